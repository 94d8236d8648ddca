#pragma once
// Judging a typed answer against the answer line of a problem file, and the
// drill's rules for counting and scoring.
#include "kit/drill.h"

#include <QStringView>

namespace permo1 {

// Whether the typed text is the answer written in the file as kotaebun. Both
// are read with kit::seisuyomu, error positions ignored, and the two numbers
// are compared, never the texts: an answer line "20こ" accepts 20, and a line
// that reads as no number (empty, full-width digits) accepts whatever reads
// as 0, the untouched "こたえ" of the answer box included.
bool hantei(QStringView nyuryoku, QStringView kotaebun);

// The drill's rules. A right answer takes the neutral flag down only once
// its sound has started, like a wrong one, so a missing picture or sound
// leaves the mascot's flag up; a wrong answer marks the miss before its
// feedback, so a missing file still costs the first try. The window shows no
// rate; the one kept divides by the set's size, so it ends at the score.
inline const kit::DrillRules kDrillRules{
    .rateBase = kit::DrillRules::RateBase::SetSize,
    .rightNeutralOff = kit::DrillRules::NeutralOff::AfterSound,
    .missBeforeFeedback = true,
};

// The score at the end of a set: first-try right answers out of the file's
// count, truncated.
inline qint32 score(qint32 seikaisu, qint32 mondaimax) { return kit::rate(seikaisu, mondaimax); }

} // namespace permo1
