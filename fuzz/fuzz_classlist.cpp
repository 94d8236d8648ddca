// Fuzz target for the class-list reader of the class records
// (kit/records/roster.h, parseRoster): any bytes as a class list file.
//
// Every child read has an attendance number within range and met once, a
// name of one line without surrounding blanks and neither name nor reading
// over the length limit; a class holds at most its limit of children;
// children and refused lines together are never more than the lines, and the
// refused lines come in order; a list refused as a whole has no children; and
// reading the same bytes again gives the same list.
#include "expect.h"
#include "kit/records/roster.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>

namespace {

qsizetype characters(const QString &s)
{
    qsizetype n = 0;
    for (QChar c : s)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kit::records;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Roster roster = parseRoster(bytes, QStringLiteral("3-1"));
    // Every line end (CR LF counts twice here) and the line after the last.
    const qsizetype lines = bytes.count('\n') + bytes.count('\r') + 1;
    EXPECT(roster.children.size() + roster.problems.size() <= lines,
           QStringLiteral("%1 children and %2 problems from %3 lines")
               .arg(roster.children.size())
               .arg(roster.problems.size())
               .arg(lines));
    EXPECT(roster.children.size() <= kMaxClassSize, QString::number(roster.children.size()));
    EXPECT(!roster.refusedWhole() || roster.children.isEmpty(), roster.refused);
    QSet<int> numbers;
    for (const Child &c : roster.children) {
        EXPECT(c.number >= 1 && c.number <= kMaxAttendanceNumber, QString::number(c.number));
        EXPECT(!numbers.contains(c.number), QString::number(c.number));
        numbers.insert(c.number);
        EXPECT(c.klass == QStringLiteral("3-1"), c.klass);
        EXPECT(!c.name.isEmpty() && !c.name.contains(u'\n') && !c.name.contains(u'\r'), c.name);
        EXPECT(c.name == c.name.trimmed() && c.reading == c.reading.trimmed(), c.name + u'|' + c.reading);
        EXPECT(characters(c.name) <= kMaxNameLength && characters(c.reading) <= kMaxNameLength, c.name);
    }
    int previous = 0;
    for (const RosterProblem &p : roster.problems) {
        EXPECT(p.line > previous && p.line <= lines && !p.reason.isEmpty(), problemText(p));
        previous = p.line;
    }
    EXPECT(parseRoster(bytes, QStringLiteral("3-1")) == roster, QString::fromUtf8(bytes.left(200).toHex()));
    return 0;
}
