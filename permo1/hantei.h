#pragma once
// Judging a typed answer against the answer line of a problem file, and the
// drill's rules for counting and scoring.
#include "kit/session/drill.h"

#include <QStringView>

namespace permo1 {

// Whether the typed text is the answer written in the file as kotaebun. Both
// are read with kit::seisuyomu, error positions ignored, and the two numbers
// are compared, never the texts: an answer line "20こ" accepts 20, and a line
// that reads as no number (empty, full-width digits) accepts whatever reads
// as 0, the untouched "こたえ" of the answer box included.
bool hantei(QStringView nyuryoku, QStringView kotaebun);

// The score at the end of a set: first-try right answers out of the file's
// count, truncated.
inline qint32 score(const kit::Counters &c, qint32 /*done*/) { return kit::rate(c.seikaisu, c.mondaimax); }

// The drill's rules.
inline const kit::DrillRules kDrillRules{
    // The window shows no rate; the one kept divides by the set's size, so it
    // ends at the score.
    .rateBase = kit::DrillRules::RateBase::SetSize,
    // A right answer takes the neutral flag down only once its sound has
    // started, like a wrong one, so a missing picture or sound leaves the
    // mascot's flag up; a wrong answer marks the miss before its feedback, so
    // a missing file still costs the first try.
    .rightNeutralOff = kit::DrillRules::NeutralOff::AfterSound,
    .missBeforeFeedback = true,
    // The set is the file's; there is no count to choose.
    // Before any file the current problem counts as missed; starting again
    // with no file shows the empty table, unmissed, with no set.
    .beforeFirstSet = {.ayamarif = true},
    // A right answer moves on; past the file's count the set is over.
    .endCheck = kit::DrillRules::EndCheck::AfterAdvance,
    // The answer button shows the answer; its next press moves on, and past
    // the last problem ends the set, again at each further press.
    .show = kit::DrillRules::Show::EndsPastLast,
    .score = score,
};

} // namespace permo1
