#pragma once
// The make-ten problem set: n and its partner 10 - n, for the four kinds, and
// the judging of a typed answer.
#include "kit/session/drill.h"
#include "kit/base/random.h"

#include <QString>
#include <QStringView>
#include <array>

namespace permo8 {

// Kinds, as the items of the kind choice: たしざん, ひきざん, and both with 0.
enum Kind { Tasizan = 0, Hikizan = 1, ZeroTasizan = 2, ZeroHikizan = 3 };

inline bool isAddition(int kind) { return kind == Tasizan || kind == ZeroTasizan; }

// mondai[1][k] is the n of problem k, mondai[2][k] its answer 10 - n; both
// indexes from 1 (row 0 and column 0 are unused).
struct MondaiTable {
    std::array<std::array<qint32, 11>, 3> mondai{};
    qint32 mondaimax = 0;
};

// Fills the set for the kind: n from 1 to 9 (9 problems) or 0 to 9 (10
// problems), in rising order, then, unless inOrder, shuffled by exactly
// mondaimax random exchanges of two columns drawn independently.
MondaiTable makeSet(int kind, bool inOrder, kit::Random &random);

// Whether the typed text is the answer kotae. Unlike the other drills, this
// one reads the answer with the raising conversion (kit::entryToInt): blanks
// in front, one sign, then decimal digits or hexadecimal ones after "$", "x"
// or "0x", with nothing after them and a value that fits in 32 bits. Any other
// text, the empty one included, throws kit::Error "'<text>' は整数ではありません"
// (a long text named by its start and end) before anything is judged; the
// kit's guard around the window's handler shows it as the error box.
bool hantei(QStringView nyuryoku, qint32 kotae);

// The drill's rules.
inline const kit::DrillRules kDrillRules{
    // The rate divides by the set's size: it climbs from 0 towards the final
    // score with each right answer and is the score once the last problem is
    // answered (no score rule: the rate as it stands). A wrong answer marks
    // the miss after its feedback. The drill never goes back to the mascot
    // after a judgement, so when the neutral flag comes down does not matter.
    .rateBase = kit::DrillRules::RateBase::SetSize,
    // Each kind makes its own set, started at once: nothing before it, and no
    // count to choose.
    .beforeFirstSet = {},
    // There is no answer to show: nothing is judged but a waiting problem.
    .judgeWhileShown = false,
    // A right answer moves on; past the last problem the set is over and the
    // start button (or Enter) begins the next.
    .endCheck = kit::DrillRules::EndCheck::AfterAdvance,
};

} // namespace permo8
