#pragma once
// The file-driven drill's problems: a plain text file that a teacher writes,
// read line by line into the problem table.
//
// Line 1 names the set, line 2 gives the number of problems, then each problem
// takes two lines, its text and its answer. Line k of the file goes to record
// (k-1)/2 of the table: into mondaibun when k is odd, into kotaebun when k is
// even. Every text is cut to 30 bytes of code page 932 (Shift-JIS with the
// Windows extensions), whichever encoding the file is in, so that a file stores
// the same texts in either.
#include <QString>
#include <QStringList>

#include <array>

class QIODevice;

namespace permo1 {

// One record: a problem and its answer; record 0 holds the set name and the
// count text. Each text is at most kLineBytes bytes in code page 932.
struct Record {
    QString mondaibun;
    QString kotaebun;

    bool operator==(const Record &) const = default;
};

inline constexpr int kMaxProblems = 100;
inline constexpr int kLineBytes = 30;  // bytes of a line that are kept (counted in code page 932)
inline constexpr int kTableLines = 202; // lines the table can hold
// No file of 100 problems comes near this size; reading stops here, so that a
// huge or endless file cannot hold the window.
inline constexpr qint64 kMaxFileBytes = 1 << 20;

// Records 0..100. The table lives as long as the program: a record that a file
// does not reach keeps what an earlier file put there.
using MondaiTable = std::array<Record, kMaxProblems + 1>;
static_assert(kTableLines == 2 * int(std::tuple_size_v<MondaiTable>));

// The lines of a problem file as the table stores them: at most kTableLines
// lines, each cut to kLineBytes code page 932 bytes (a double-byte character
// that would cross the limit is dropped whole; a character that code page 932
// cannot write counts as two bytes).
//
// A line ends at LF; CR bytes are dropped wherever they stand. A line end at
// the very end of the file makes no extra empty line, and an empty file gives
// one empty line. A file that starts with a UTF-8 byte-order mark (dropped), or
// whose bytes read are valid UTF-8 and not all ASCII, is read as UTF-8; any
// other file as code page 932, with undecodable bytes read as U+FFFD.
//
// Reading stops after the last line the table can hold, and of each line only
// a bounded prefix is kept while the rest is skipped, so neither a huge file
// nor a huge line costs memory.
//
// Throws kit::Error "ファイル <absolute path> を読めません。 <reason>" when the
// file cannot be opened or read, when it is not a regular file (a folder, a
// FIFO or a device, which are never waited for), or when it is larger than
// kMaxFileBytes.
QStringList readProblemLines(const QString &filename);

// The same from an open device, read until read() gives no more bytes (a file
// or a buffer), or refused once more than kMaxFileBytes have come. A read
// error throws kit::Error, naming the file when the device is one.
QStringList readProblemLines(QIODevice &device);

enum class LoadOutcome { Loaded, CountOutOfRange };

// Reads filename into mondai. The count is line 2 read with kit::seisuyomu
// (its error position ignored, so "10もん" is 10 and full-width "１０" is 0).
// When it is 1..kMaxProblems, every line read is stored (lines past the
// count's problems as well) and Loaded is returned; records the file does not
// reach keep what they held. Otherwise CountOutOfRange is returned and nothing
// changes, so the drill never runs a set of no problems or one larger than the
// table. Throws kit::Error, changing nothing, when the file cannot be opened
// or read.
LoadOutcome yomikomi(const QString &filename, MondaiTable &mondai);

} // namespace permo1
