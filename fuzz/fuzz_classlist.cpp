// Fuzz target for the class-list reader of the class records
// (kit/store.h, parseClassList): any bytes as a class list file.
//
// Every child read has a number above 0 and a name of one line without
// surrounding blanks; children and reported lines together are never more
// than the lines; and reading the same bytes again gives the same list.
#include "expect.h"
#include "kit/store.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList problems;
    const QList<kit::records::Child> children = kit::records::parseClassList(bytes, QStringLiteral("3-1"), &problems);
    const qsizetype lines = bytes.count('\n') + 1;
    EXPECT(children.size() + problems.size() <= lines,
           QStringLiteral("%1 children and %2 problems from %3 lines").arg(children.size()).arg(problems.size()).arg(lines));
    for (const kit::records::Child &c : children) {
        EXPECT(c.number > 0, QString::number(c.number));
        EXPECT(c.klass == QStringLiteral("3-1"), c.klass);
        EXPECT(!c.name.contains(u'\n') && !c.name.contains(u'\r'), c.name);
        EXPECT(c.name == c.name.trimmed(), c.name);
    }
    QStringList again;
    EXPECT(kit::records::parseClassList(bytes, QStringLiteral("3-1"), &again) == children && again == problems,
           QString::fromUtf8(bytes.left(200).toHex()));
    return 0;
}
