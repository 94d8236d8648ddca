#pragma once
// The ratio drill's problems: a table of 100 pairs of a base quantity and a
// compared quantity, each with its ratio and its percentage, in which the one
// field the child must find is stored negated.
//
// Every cell is an exact decimal of at most three places, held as a whole
// number of thousandths: 0.07 is 70, 2.5 is 2500. Texts are written from these
// whole numbers, and a double is only ever made by reading such a text, so no
// box, sheet or comparison ever sees a binary approximation such as
// 0.07000000000000001.
#include "kit/session/drill.h"
#include "kit/base/random.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <array>

namespace permo5 {

// The columns of a row, in the order of the table.
enum Column {
    motoryo,            // base quantity a, 1..100
    motowariai,         // ratio of the base quantity, always 1
    motohyakubunritu,   // percentage of the base quantity, always 100
    kuraberyo,          // compared quantity
    kurabewariai,       // ratio of the compared quantity
    kurabehyakubunritu, // percentage of the compared quantity
};
inline constexpr int kColumns = 6;

// Thousandths in one.
inline constexpr qint32 kMilli = 1000;

struct Row {
    std::array<qint32, kColumns> cells{}; // each cell in thousandths; negative: asked

    qint32 &operator[](Column c) { return cells[c]; }
    qint32 operator[](Column c) const { return cells[c]; }
    bool operator==(const Row &) const = default;
};

inline constexpr int kRows = 100;

// Rows 1..100 hold the table; row 0 is never used.
using MondaiTable = std::array<Row, kRows + 1>;

// Makes the table for kind syurui (1..10), drawing from random in the fixed
// order: per row a base quantity not yet used and a ratio in hundredths until
// the compared quantity is whole, then per row the draw that picks the asked
// field; kinds 9 and 10 ask nothing and take a tenth of the compared side.
// The caller reseeds random (or not, while printing) before the call.
MondaiTable sakumon(int syurui, kit::Random &random);

// The shortest exact decimal text of a number of thousandths, with a "-" when
// it is negative: 37, 1, 259, 0.07, 2.5.
QString text(qint32 milli);

// The double a box compares with: the exact decimal text read back as the
// answer boxes read, so that it equals what the child's correct entry gives.
double value(qint32 milli);

// The 割・分・厘 of a ratio below 1 (kinds 9 and 10): its tenths, hundredths
// and thousandths, each a digit 0..9.
struct RatioDigits {
    qint32 wari = 0;
    qint32 bu = 0;
    qint32 rin = 0;
    bool operator==(const RatioDigits &) const = default;
};
RatioDigits ratioDigits(const Row &row);

// Whether the text typed in answer box 1..6 is the expected value seikai. The
// text is read with kit::yomu, which never fails, and compared exactly, with
// no tolerance: 0.5, .5, 0.50 and 5e-1 are the same answer, while "0.5 " with
// a blank after it reads as 5.
bool hantei(QStringView nyuryoku, double seikai);

// Whether the 割・分・厘 typed are the expected wari, bu and rin. Each text is
// what its box held when Enter was pressed in it, read with kit::yomu. Only the
// weighted total counts, 割 x 100 + 分 x 10 + 厘, worked in doubles, so
// 2割15分0厘 is accepted for 3割5分0厘.
bool judgeDigits(QStringView nyuryokuwari, QStringView nyuryokubu, QStringView nyuryokurin,
                 double wari, double bu, double rin);

// The drill's rules.
inline const kit::DrillRules kDrillRules{
    // The rate divides by the number of the current problem, counted before
    // it advances (a right answer to problem 1 shows 100); a right answer
    // takes the neutral flag down once its sound has started, so a missing
    // right file leaves the flag as it was; a wrong answer takes it down and
    // marks the miss before its feedback, so a missing wrong file still costs
    // the first try and the next key brings the mascot back.
    .rateBase = kit::DrillRules::RateBase::ProblemsMet,
    .rightNeutralOff = kit::DrillRules::NeutralOff::AfterSound,
    .wrongNeutralOff = kit::DrillRules::NeutralOff::BeforeFeedback,
    .missBeforeFeedback = true,
    // A set is 100 problems unless a count was chosen, at most 100; a dialog
    // closed before any number was ever entered gives 0, taken as it is. The
    // count holds at once, for the set under way too.
    .usualCount = 100,
    .largestCount = 100,
    .usualCountAtOnce = true,
    // At start-up the problem number stands at 100 too, the last problem of
    // a full set: "せいかいを見る" before the first start ends that empty set
    // at once. A new table awaits its start with its problem counted as
    // missed until it is shown.
    .beforeFirstSet = {.mondaimax = 100, .mondaibango = 100},
    .missedWhileAwaiting = true,
    // Nothing is judged while an answer is shown.
    .judgeWhileShown = false,
    // A right answer moves on; past the count the set is over.
    .endCheck = kit::DrillRules::EndCheck::AfterAdvance,
    // Showing the answer takes the rate and passes the problem at once (which
    // may end the set); the answer stays shown, after the score too, and the
    // next press brings the problem the number stands at.
    .show = kit::DrillRules::Show::PassesProblem,
    // The score is the rate of the set's last problem as it stands; the set
    // stops with the count kept and everything else back to the start.
    .afterScore = kit::DrillRules::AfterScore::Stop,
    .afterScoreLeaves = {.numberToOne = true, .rightCleared = true, .rateCleared = true, .missCleared = true},
};

} // namespace permo5
