#pragma once
// The two numbers through which the number-entry dialog talks to its caller.
#include <QtGlobal>

namespace value1 {

// Which number the dialog asks: 1 = number of problems, 2 = number of copies.
// Set by the caller before it shows the dialog.
inline qint32 kazumode = 0;
// The number entered, 1 or more once set. Closing the dialog by its close box
// leaves it as it was (0 if nothing was ever entered).
inline qint32 kazu = 0;

} // namespace value1
