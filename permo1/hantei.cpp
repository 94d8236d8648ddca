/*
 * Compares a typed answer with a file's answer line as two integers.
 */
#include "permo1/hantei.h"

#include "kit/base/numbers.h"

namespace permo1 {

bool hantei(QStringView nyuryoku, QStringView kotaebun)
{
    int errpos = 0;
    const qint32 kotae = kit::seisuyomu(kotaebun, errpos);
    return kit::seisuyomu(nyuryoku, errpos) == kotae;
}

} // namespace permo1
