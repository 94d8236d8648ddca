#pragma once
// Comma-separated files for a spreadsheet: UTF-8 with its byte-order mark (so
// that a spreadsheet opened by double-click reads Japanese right), lines
// ending CR LF, and a field quoted when it holds a quote, a comma or a line
// break, its quotes doubled. A text a spreadsheet would run as a formula is
// kept as text by a leading apostrophe.
#include "permo-kiroku/kiroku.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace kiroku::csv {

inline const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

QString field(const QString &text);
// One record with its line end, in UTF-8.
QByteArray line(const QStringList &fields);

// The class at a glance as a table: a heading line, then one line a child.
QList<QStringList> summaryTable(const ClassSummary &summary);
// Writes a table into fileName, whole or not at all. False with the reason.
bool writeTable(const QList<QStringList> &table, const QString &fileName, QString *error);

// The columns of the answers' file.
QStringList answerHeading();
// How the answers' file writes a local time.
inline const QString kTimeFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");
// Reads every answer of the range (of one class, unless klass is empty) in
// the order answered and hands each to `row` as the answers' file writes it.
// False with the reason when the store fails.
bool answerRows(const QSqlDatabase &db, const Range &range, const QString &klass,
                const std::function<void(const QStringList &fields)> &row, QString *error);
// Every answer of the range, one line each in the order answered, into
// fileName (whole or not at all): the same file as answerRows() and line()
// make, streamed from the store with its memory flat whatever the number of
// answers. The number of answers written, or -1 with the reason.
qint64 exportAnswers(const QSqlDatabase &db, const Range &range, const QString &fileName, QString *error);

} // namespace kiroku::csv
