#pragma once
// The fraction drill's problems: one problem at a time of seven kinds (adding
// and subtracting with equal and unequal denominators, multiplying, dividing,
// reducing), with or without whole parts, easy or hard, and its answer in the
// one form that counts as right: a whole part and a proper fraction in lowest
// terms.
#include "kit/session/drill.h"
#include "kit/base/random.h"

#include <QString>
#include <QtGlobal>

namespace permo3 {

// Kinds of problem, the index of the kind box.
enum Syurui : qint32 {
    DobunboTasu = 0,  // same-denominator addition
    DobunboHiku = 1,  // same-denominator subtraction
    IbunboTasu = 2,   // different-denominator addition
    IbunboHiku = 3,   // different-denominator subtraction
    Kakeru = 4,       // multiplication
    Waru = 5,         // division
    Yakubun = 6,      // reducing a fraction
};

// One problem. A whole part of 0 means the number has none. The answer is
// kotaeseisu plus kotaebunsi/kotaebunbo with 0 < kotaebunsi < kotaebunbo in
// lowest terms, or kotaebunbo = kotaebunsi = 0 when the answer is whole.
struct Mondai {
    qint32 seisu1 = 0, bunbo1 = 0, bunsi1 = 0;
    qint32 seisu2 = 0, bunbo2 = 0, bunsi2 = 0; // all 0 when reducing
    qint32 kotaeseisu = 0, kotaebunbo = 0, kotaebunsi = 0;
    QString kigo; // "＋", "－", "×", "÷", or empty when reducing
    // The child's last entry, kept while it is judged.
    qint32 nyuryokuseisu = 0, nyuryokubunbo = 0, nyuryokubunsi = 0;

    bool operator==(const Mondai &) const = default;
};

// The greatest common divisor and the least common multiple.
struct YakusuBaisu {
    qint64 saidaikoyakusu = 0;
    qint64 saisyokobaisu = 0;
};

// Euclid's greatest common divisor of two whole numbers, neither 0. Negative
// entries are taken as they come (the sign of the result follows the
// remainders), so a child's stray minus sign gives some divisor, never a fault.
qint64 saidaikoyakusu(qint64 a, qint64 b);

// Both numbers for a and b, neither 0; the multiple is found by trying the
// multiples of the larger one in turn, which only suits the small
// denominators of the problems (2 to 10).
YakusuBaisu yakusubaisu(qint64 a, qint64 b);

// The answer W + N/D (N and D not negative) in its one accepted form.
struct Answer {
    qint32 whole = 0, denominator = 0, numerator = 0;
    bool operator==(const Answer &) const = default;
};
Answer acceptedForm(qint64 W, qint64 N, qint64 D);

// The sign of a kind.
QString kigo(qint32 syurui);

// Makes one problem of kind syurui (0..6); taibunsu non-zero gives the
// fractions whole parts; nanido non-zero is the hard level. The draws come
// from random in the order the kind's rule gives; the caller reseeds it.
Mondai sakumon(qint32 syurui, qint32 taibunsu, qint32 nanido, kit::Random &random);

// What a child's entry (whole part w, denominator d, numerator n; empty boxes
// read as 0) comes to against the problem's answer.
enum class Hantei {
    Right,   // exactly the accepted form
    Simpler, // the right value, but it can be written more simply
    Wrong,
};
Hantei hantei(const Mondai &mondai, qint32 w, qint32 d, qint32 n);

// The score at the end of a set: the rate over the problems met, the last
// one included. That is the set's size, unless the count was changed in the
// middle of the set.
inline qint32 score(const kit::Counters &c, qint32 done) { return kit::rate(c.seikaisu, done); }

// The drill's rules.
inline const kit::DrillRules kDrillRules{
    // The rate divides by the number of the problem being tried, so a wrong
    // first try at problem 1 shows 0 and a right one 100. A right answer's
    // neutral flag goes down only once its sound has started, and a wrong
    // one's before its message: after a missing right picture or sound the
    // next key leaves the feedback up, after a missing wrong one it brings
    // the prompt back. A wrong answer marks the miss with the other counters,
    // after its sound, so a missing file does not cost the first try.
    .rightNeutralOff = kit::DrillRules::NeutralOff::AfterSound,
    .wrongNeutralOff = kit::DrillRules::NeutralOff::BeforeFeedback,
    // A set is 100 problems until a count is chosen, and never more; a dialog
    // closed before any number was ever entered gives 0, taken as it is. The
    // count applies from the next judgement; the counters go on.
    .usualCount = 100,
    .largestCount = 100,
    .usualCountAtOnce = true,
    // An answer typed while the answer is shown is judged (it cannot count).
    .judgeWhileShown = true,
    // The answer to the last problem ends the set where it stands; otherwise
    // the window's display step moves on to a fresh problem.
    .endCheck = kit::DrillRules::EndCheck::OnLastProblem,
    // The answer of the last problem ends the set as it is shown; before it,
    // showing an answer recomputes the rate.
    .show = kit::DrillRules::Show::EndsOnLast,
    .rateOnShow = true,
    .score = score,
    // Not locked: the drill runs on with the problem on the screen as number
    // 1 and no right answers, until the next start; the rate box keeps the
    // score, and an answer on show stays on show.
    .afterScore = kit::DrillRules::AfterScore::CarryOn,
    .afterScoreLeaves = {.numberToOne = true, .rightCleared = true, .rateIsScore = true},
};

} // namespace permo3
