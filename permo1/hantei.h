#pragma once
// Judging a typed answer against the answer line of a problem file.
#include <QStringView>

namespace permo1 {

// Whether the typed text is the answer written in the file as kotaebun. Both
// are read with kit::seisuyomu, error positions ignored, and the two numbers
// are compared, never the texts: an answer line "20こ" accepts 20, and a line
// that reads as no number (empty, full-width digits) accepts whatever reads
// as 0, the untouched "こたえ" of the answer box included.
bool hantei(QStringView nyuryoku, QStringView kotaebun);

} // namespace permo1
