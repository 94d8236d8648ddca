#pragma once
// Reads a CSV file back as a spreadsheet would, strictly: UTF-8 after a
// byte-order mark that must be there, records ending CR LF, fields quoted
// with doubled quotes inside. Anything else is an error, so that a test sees
// a file a spreadsheet would read differently.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace csvread {

struct Table {
    QList<QStringList> rows;
    QString error; // empty when the file is as it should be
};

inline Table parse(const QByteArray &bytes)
{
    Table t;
    if (!bytes.startsWith("\xEF\xBB\xBF")) {
        t.error = QStringLiteral("no byte-order mark");
        return t;
    }
    const QString text = QString::fromUtf8(bytes.mid(3));
    QStringList row;
    QString field;
    bool quoted = false;   // inside a quoted field
    bool wasQuoted = false; // the field was quoted and has ended
    qsizetype i = 0;
    const auto endField = [&] {
        row << field;
        field.clear();
        wasQuoted = false;
    };
    while (i < text.size()) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    i += 2;
                    continue;
                }
                quoted = false;
                wasQuoted = true;
            } else {
                field += c;
            }
            ++i;
            continue;
        }
        if (c == u'"') {
            if (!field.isEmpty() || wasQuoted) {
                t.error = QStringLiteral("a quote inside an unquoted field at %1").arg(i);
                return t;
            }
            quoted = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r') {
            if (i + 1 >= text.size() || text[i + 1] != u'\n') {
                t.error = QStringLiteral("a CR without LF at %1").arg(i);
                return t;
            }
            endField();
            t.rows << row;
            row.clear();
            ++i;
        } else if (c == u'\n') {
            t.error = QStringLiteral("a line ending LF alone at %1").arg(i);
            return t;
        } else {
            if (wasQuoted) {
                t.error = QStringLiteral("text after a closing quote at %1").arg(i);
                return t;
            }
            field += c;
        }
        ++i;
    }
    if (quoted)
        t.error = QStringLiteral("a quoted field not closed");
    else if (!row.isEmpty() || !field.isEmpty())
        t.error = QStringLiteral("the last record does not end CR LF");
    return t;
}

inline Table read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("cannot open %1").arg(fileName)};
    return parse(file.readAll());
}

} // namespace csvread
