/*
 * Makes the make-ten sets: each column pairs n with 10 - n, filled in rising order, then shuffled
 * in place unless the order box is ticked. The judging reads the typed text as a whole number and
 * compares it with the answer.
 */
#include "permo8/maketen.h"

#include "kit/base/numbers.h"

namespace permo8 {

MondaiTable makeSet(int kind, bool inOrder, kit::Random &random)
{
    MondaiTable t;
    auto &mondai = t.mondai;
    qint32 m;
    // Any kind other than 0 or 1 takes the branch with 0, so for kind 2 column 1 holds 0 and 10.
    if (kind == Tasizan || kind == Hikizan) {
        for (qint32 i = 1; i <= 9; ++i) {
            mondai[1][i] = i;
            mondai[2][i] = 10 - i;
        }
        m = 9;
    } else {
        for (qint32 i = 1; i <= 10; ++i) {
            mondai[1][i] = i - 1;
            mondai[2][i] = 10 - mondai[1][i];
        }
        m = 10;
    }
    if (!inOrder) {
        // m exchanges, each of two columns drawn independently (they may be
        // the same column).
        for (qint32 j = 1; j <= m; ++j) {
            const qint32 s1 = random.R(m) + 1;
            const qint32 s2 = random.R(m) + 1;
            // Both rows of a column move together, so each n keeps its own answer 10 - n.
            const qint32 w1 = mondai[1][s1];
            const qint32 w2 = mondai[2][s1];
            mondai[1][s1] = mondai[1][s2];
            mondai[2][s1] = mondai[2][s2];
            mondai[1][s2] = w1;
            mondai[2][s2] = w2;
        }
    }
    t.mondaimax = m;
    return t;
}

bool hantei(QStringView nyuryoku, qint32 kotae)
{
    return kit::entryToInt(nyuryoku) == kotae;
}

} // namespace permo8
