#pragma once
// Reading and writing numbers in the drills' answer and problem boxes.
//
// seisuyomu, yomu, mojika and zerokesi never raise: a text that is not a clean
// number still reads as some number, and the drill judges that number, so a
// stray key of the child never brings up an error box. strToInt and entryToInt
// are the raising conversion used where a wrong entry should be reported (the
// number-entry dialog, the make-ten answer boxes); they throw kit::Error.
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace kit {

// Reads text as a whole number: leading blanks, one "+" or "-", then decimal
// digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X".
// errpos is 0 when the whole text was read; otherwise it is the 1-based position
// of the character at which reading stopped (text length + 1 when the text ran
// out too early, so 1 for an empty text). On a 32-bit overflow of a decimal
// number the value read is wrapped to 32 bits; on any other error the value is
// that of the digits read so far, without the minus sign.
qint32 seisuyomu(QStringView text, int &errpos);

// Reads text as a decimal number: leading blanks, one sign, digits with at most
// one ".", and an optional exponent "E"/"e" with its own sign and digits. If a
// character stops the reading before the end of the text, the value is the
// digits of the mantissa taken as one whole number (no sign, point or exponent).
// Does not depend on the C locale.
double yomu(QStringView text);

// Writes v in fixed point with d decimals ("." as the point), blanks in front up
// to width w (a longer text is kept whole), then takes the trailing zeros off
// with zerokesi. Negative zero is written as 0. Does not depend on the C locale.
QString mojika(double v, int w, int d);

// Takes the trailing "0"s, then a trailing ".", off a text that holds a ".".
// A text without a point is returned unchanged.
QString zerokesi(const QString &t);

// The raising conversion: accepts exactly the texts seisuyomu reads with
// errpos 0 and gives the same number; any other text throws
// kit::Error("'<text>' は整数ではありません").
qint32 strToInt(QStringView text);

// A typed entry converted with the raising conversion (strToInt). Its error
// box names a long entry by its start and end around "…", so that the message
// stays whole on one line: an entry of more than 20 characters keeps its first
// 8 and last 8. Shorter entries are named exactly as typed.
qint32 entryToInt(QStringView typed);
QString entryAsNamed(QStringView typed);

} // namespace kit
