#pragma once
// Excel workbooks (.xlsx, through libxlsxwriter). Unlike a CSV file, where a
// spreadsheet guesses each field's type and turns the class 1-2 into a date or
// the answer 8/6 into "Aug 06", every cell here has its type set: texts are
// text cells, counts and scores numbers, times real date cells (local time,
// shown yyyy-mm-dd hh:mm:ss). The heading row stays in view, and each column
// is as wide as its longest text, full-width characters counted double.
#include "permo-kiroku/kiroku.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kiroku::xlsx {

// What a column holds: text, numbers, local times as the CSV files write
// them (2026/10/02 09:15:00) or days (2026/10/02). A cell whose text reads as
// no number, time or day is written as text, an empty one stays empty.
enum class Cell { Text, Number, Time, Day };

// The kind of a column from what it holds below its heading: numbers, times
// or days when every filled cell reads as one, else text.
Cell kindOf(const QList<QStringList> &rows, int column);

// One sheet: its name (at most 31 characters, none of []:*?/\), the kind of
// each column, and the rows, the first of them the heading.
struct Sheet {
    QString name;
    QList<Cell> columns;
    QList<QStringList> rows;
};

// The width of a column in Excel's units (one half-width character) for its
// longest text, with a little room.
double columnWidth(const QList<QStringList> &rows, int column);

// Writes the sheets into fileName, whole or not at all: the workbook is made
// under a temporary name beside it and renamed at the end. False with the
// reason (in Japanese).
bool write(const QList<Sheet> &sheets, const QString &fileName, QString *error);
// Test seam: the file name of the workbook library to open instead of
// libxlsxwriter's (a missing one: writing fails with the reason, no file).
// Only before the first workbook.
void setLibraryForTest(const QString &fileName);

// The class at a glance (as the CSV file of the window writes it): the name
// is text, the other columns what they hold.
Sheet summarySheet(const ClassSummary &summary);
// The answers of the range (of one class unless klass is empty), as the CSV
// export writes them; false with the reason when the store fails.
bool answerSheet(const QSqlDatabase &db, const Range &range, const QString &klass, Sheet *sheet, QString *error);

// Every answer of the range into a workbook of one sheet. The number of
// answers written, or -1 with the reason.
qint64 exportAnswers(const QSqlDatabase &db, const Range &range, const QString &fileName, QString *error);

} // namespace kiroku::xlsx
