#pragma once
// The make-ten problem set: n and its partner 10 - n, for the four kinds.
#include "kit/random.h"

#include <QString>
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

} // namespace permo8
