#pragma once
// Reading a class list (名簿) as teachers keep it: a spreadsheet saved as CSV
// (or as tab-separated text), or a plain text file with one child a line.
//
// Encoding: UTF-8 with or without its byte-order mark; UTF-16 with its mark
// (a spreadsheet's "Unicode text"); code page 932 (Shift-JIS as Japanese
// Windows saves it) only when the bytes are valid code page 932 and the file
// is no UTF-8 with a few damaged bytes. In a UTF-8 list with damaged bytes the
// lines that hold them are refused; a file that is neither is refused whole.
//
// Lines end with CR LF, LF or a bare CR. A file where most lines have a comma
// outside quotes is CSV (RFC 4180: quotes, "" inside quotes, separators and
// line ends inside quotes); else where most have a tab, tab-separated with
// the same quoting; else a plain list: the number (ASCII or full-width
// digits), then blanks (ASCII or U+3000), a tab, a comma, ， or 、, then the
// name. After blanks the name is the rest of the line (names hold a space
// between family and given name); after a tab or a comma a further column is
// the reading.
//
// A heading row (番号 / 出席番号 / No, 氏名 / 名前 / なまえ, ふりがな / よみ /
// よみがな / カナ / フリガナ) names the columns in any order, other columns
// ignored; without one the columns are number, name and reading. Empty lines
// and lines starting with # are skipped. Every other line that gives no child
// is refused with its line number and why.
#include "kit/records/store.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kit::records {

// A class list file larger than this is no class's list: 60 children with
// their names, readings and a dozen further columns of a school's export stay
// well below 64 KB.
inline constexpr qsizetype kMaxRosterBytes = 256 * 1024;
// Lines of children a list may hold. A class in an elementary school has at
// most 40 children (35 in most grades); 60 leaves room for a combined class,
// while a grade's or a school's list is refused whole as not one class.
inline constexpr int kMaxClassSize = 60;
// Attendance numbers are 1 to 99: two digits, which keeps the schools that
// number the girls from 51 on.
inline constexpr int kMaxAttendanceNumber = 99;
// The longest name or reading, in characters: a Japanese name is at most a
// dozen, a foreign name in katakana or Latin letters stays within 30, and the
// drills' lists and the teacher's tables show no more.
inline constexpr int kMaxNameLength = 30;

// A line of the list that gave no child.
struct RosterProblem {
    int line = 0;   // its number in the file, from 1 (a record over several lines: its first)
    QString reason; // why, for the teacher
    QString text;   // the line as it stands in the file (at most 60 characters shown)
    bool operator==(const RosterProblem &) const = default;
};

struct Roster {
    QList<Child> children;          // in the order of the file
    QList<RosterProblem> problems;  // every line refused, in the order of the file
    QString refused;                // why the whole list is refused (then no children); empty when usable
    bool refusedWhole() const { return !refused.isEmpty(); }
    bool operator==(const Roster &) const = default;
};

// Reads a class list. Every child gets `klass` as its class.
Roster parseRoster(const QByteArray &bytes, const QString &klass);

// A refused line for the teacher: 3 行目「なまえだけ」: 番号がありません。
QString problemText(const RosterProblem &problem);

} // namespace kit::records
