#pragma once
// The three-integer drill's problems: a table of 100 expressions of three whole
// numbers and two of ＋ － × ÷ (brackets in one kind), made so that every step
// of the working and the answer are whole numbers of at least 0.
#include "kit/session/drill.h"
#include "kit/base/random.h"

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

// The score at the end of a set: out of the problems of the set, or, should
// the count have been lowered below the problems already done, out of those
// done, so that it never passes 100.
inline qint32 score(const kit::Counters &c, qint32 done) { return kit::rate(c.seikaisu, qMax(c.mondaimax, done)); }

// The drill's rules.
inline const kit::DrillRules kDrillRules{
    // The rate divides by the problems met (a right answer to problem 1 shows
    // 100, a wrong one 0); a right answer's neutral flag goes down once its
    // picture is up, a wrong one's once its sound has started; a wrong answer
    // marks the miss before its feedback, so a missing file still costs the
    // first try.
    .missBeforeFeedback = true,
    // A set is 100 problems unless a count was chosen, at most 100. A dialog
    // closed before any number was ever entered (0) gives a set of 10. The
    // chosen count holds at once, also in the middle of a set; unticking the
    // box brings 100 back only with the next set.
    .usualCount = 100,
    .largestCount = 100,
    .countIfClosed = 10,
    .usualCountAtOnce = false,
    // An answer typed while the answer is shown is judged as any other.
    .judgeWhileShown = true,
    // A right answer moves on; past the count the set is over.
    .endCheck = kit::DrillRules::EndCheck::AfterAdvance,
    // The answer of the last problem ends the set as it is shown.
    .show = kit::DrillRules::Show::EndsOnLast,
    .score = score,
    // The set stops, its problem number back at 1.
    .afterScore = kit::DrillRules::AfterScore::Stop,
    .afterScoreLeaves = {.numberToOne = true},
    // The rate shown with a problem is over the problems done before it, 0
    // on the first.
    .rateShown = kit::DrillRules::RateShown::BeforeProblem,
};

} // namespace permo7
