#pragma once
// The unit-conversion drill's problems: a quantity in one unit to be written in
// the other unit of one of eleven kinds (lengths, a weight, areas, volumes, and
// a ratio as a decimal against a percentage).
#include "kit/session/drill.h"
#include "kit/base/random.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>
#include <array>

namespace permo4 {

// One kind: the two units and how their numbers are written. The number in
// the larger unit is the number in the smaller unit divided by F, and F is
// always 10 to the power k, so it has at most k decimals.
struct Syurui {
    QString itemText; // item text of the kind box
    qint32 F;         // factor from the larger unit to the smaller
    int w;            // width of the number texts
    int k;            // decimals of the larger-unit number
    QString smallerUnit; // its number is whole
    QString largerUnit;
    // Draws: R(spread) + lowest for the smaller-unit number, or with integer-only
    // problems R(integerSpread) + 1 for the larger-unit number.
    qint32 spread;
    qint32 lowest;
    qint32 integerSpread;
};

inline constexpr int kSyuruiSu = 11;
// Kind 10: percentage (smaller unit) against the ratio as a decimal.
inline constexpr int kWariai = 10;

const std::array<Syurui, kSyuruiSu> &syuruiHyo();
// The item texts of the kind box, in kind order.
QStringList itemTexts();

// One problem. muki 0 asks for the smaller-unit number in the larger unit,
// muki 1 the other way round.
struct Mondai {
    QString mondaimoji; // problem: number text and unit
    QString kotaetani;  // unit of the answer
    double kotaeatai = 0.0; // the expected answer
    QString kotaemoji;  // the expected answer's number text
    bool operator==(const Mondai &) const = default;
};

// The problem of kind syurui for a drawn quantity: the smaller-unit number n,
// or with seisudake the larger-unit number m.
Mondai tukuru(int syurui, bool seisudake, qint32 quantity, int muki);

// Draws the quantity of kind syurui, then the direction, and makes the
// problem. The caller reseeds random beforehand: the screen before each
// problem, the print frame once for all the sheets.
Mondai sakumon(int syurui, bool seisudake, kit::Random &random);

// Whether the typed text is the expected answer. The text is read with
// kit::yomu, which never fails, and compared exactly.
bool seikai(QStringView typed, double kotaeatai);

// The one line of a problem on a printed sheet: "   123mm(cm) =" on a sheet
// without answers, "   123mm =   12.3 cm" on the answer sheet.
QString sheetLine(const Mondai &mondai, bool withAnswers);

// The drill's rules.
inline const kit::DrillRules kDrillRules{
    // The rate divides by the problems met, the one being answered included
    // (a wrong first answer shows 0); the neutral flag goes down once a
    // judgement's sound has started, right or wrong, so a missing file leaves
    // the mascot counted as showing; a wrong answer marks the miss after its
    // sound, so a sound that fails leaves the first try untouched.
    .rateBase = kit::DrillRules::RateBase::ProblemsMet,
    .rightNeutralOff = kit::DrillRules::NeutralOff::AfterSound,
    .wrongNeutralOff = kit::DrillRules::NeutralOff::AfterSound,
    .missBeforeFeedback = false,
    // A set is 100 problems unless a count was chosen, and never more. A
    // dialog closed before any number was ever entered gives 0, taken as it
    // is: the first problem is then the last.
    .usualCount = 100,
    .largestCount = 100,
    .usualCountAtOnce = true,
    // An answer typed while the answer is shown is judged (it cannot count).
    .judgeWhileShown = true,
    // The answer to the last problem ends the set where it stands; otherwise
    // the window's display step moves on to a fresh problem.
    .endCheck = kit::DrillRules::EndCheck::OnLastProblem,
    // The last problem's answer ends the set; the problem stays on the screen
    // as the first of the next, missed, with the button still offering its
    // answer. Before it, showing an answer recomputes the rate.
    .show = kit::DrillRules::Show::EndsOnLastUnshown,
    .rateOnShow = true,
    // The score is the rate recomputed at the end, so that the rate box
    // agrees with it whichever way the last problem went.
    .rateBeforeScore = true,
    // Not locked: answering on carries on from problem 1 with no right
    // answers, the last problem as it was (missed or not).
    .afterScore = kit::DrillRules::AfterScore::CarryOn,
    .afterScoreLeaves = {.numberToOne = true, .rightCleared = true},
};

} // namespace permo4
