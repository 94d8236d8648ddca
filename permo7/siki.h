#pragma once
// The three-integer drill's problems: a table of 100 expressions of three whole
// numbers and two of ＋ － × ÷ (brackets in one kind), made so that every step
// of the working and the answer are whole numbers of at least 0.
#include "kit/drill.h"
#include "kit/random.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <array>

namespace permo7 {

// One problem. Bracket marks are -1 (set) or 0; operator codes 1 ＋, 2 －,
// 3 ×, 4 ÷.
struct Row {
    qint32 hiraki1 = 0; // "(" before the first number
    qint32 kou1 = 0;
    qint32 enzan1 = 0;
    qint32 hiraki2 = 0; // "(" before the second number
    qint32 kou2 = 0;
    qint32 toji1 = 0; // ")" after the second number
    qint32 enzan2 = 0;
    qint32 kou3 = 0;
    qint32 toji2 = 0; // ")" after the third number
    qint32 kotae = 0;

    bool operator==(const Row &) const = default;
};

inline constexpr int kRows = 100;

// Rows 1..100 hold the set; row 0 is never used.
using MondaiTable = std::array<Row, kRows + 1>;

// Makes a whole set of 100 distinct problems of kind syurui (1..8), drawing from
// random in the order the kind's rule gives. Any other kind leaves every row 0.
// The caller reseeds random (or not, while printing) before the call.
MondaiTable sakumon(int syurui, kit::Random &random);

// The sign of operator k (1: enzan1, 2: enzan2) of row n: "＋", "－", "×", "÷",
// or an empty text for any other code.
QString enzansi(const MondaiTable &mondai, int n, int k);

// The expression text of row n, such as 12÷(1＋2), with no blanks.
QString siki(const MondaiTable &mondai, int n);

// Whether the typed text is the answer kotae. The text is read with
// kit::seisuyomu with its error position ignored: whatever it reads as is
// judged, so "12a" is 12 and an empty text or full-width digits are 0.
bool hantei(QStringView nyuryoku, qint32 kotae);

// The drill's rules. The rate divides by the problems met (a right answer to
// problem 1 shows 100, a wrong one 0); a right answer's neutral flag goes
// down once its picture is up, a wrong one's once its sound has started; a
// wrong answer marks the miss before its feedback, so a missing file still
// costs the first try.
inline const kit::DrillRules kDrillRules{.missBeforeFeedback = true};

// The rate shown with problem bango: over the problems done before it, 0 on
// the first.
inline qint32 rateBeforeProblem(qint32 seikaisu, qint32 bango)
{
    return bango < 2 ? 0 : kit::rate(seikaisu, bango - 1);
}

// A set is 100 problems unless a count was chosen.
inline constexpr qint32 kUsualCount = 100;

// The count from the number-entry dialog, at most the usual count. A dialog
// closed before any number was ever entered (0) gives a set of 10.
inline qint32 chosenCount(qint32 kazu) { return kazu <= 0 ? 10 : qMin(kazu, kUsualCount); }

// The score at the end of a set: out of the problems of the set, or, should
// the count have been lowered below the problems already done (finished),
// out of those done, so that it never passes 100.
inline qint32 score(qint32 seikaisu, qint32 mondaimax, qint32 finished)
{
    return kit::rate(seikaisu, qMax(mondaimax, finished));
}

} // namespace permo7
