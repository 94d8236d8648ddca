/*
 * Writes tables of text into an Excel workbook through libxlsxwriter, which is loaded only when
 * the first workbook is written. Each column has a kind (number, time, day or text), so cells that
 * read as numbers or dates are stored as such, and anything that does not read that way stays
 * text. The workbook is written under a reserved temporary name beside the target and then renamed
 * over it, so a failed write never touches the target. Two sheets are built here: the class
 * summary from the CSV table, and every answer from the CSV rows.
 */
#include "permo-kiroku/xlsx.h"

#include "permo-kiroku/csv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "kit/base/library.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kiroku::xlsx {

namespace {

// Full-width characters (kana, kanji, full-width signs, the ideographic
// space) take two columns of a half-width one.
bool wide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Counts half-width columns, e.g. "あa" gives 2 + 1 = 3; columnWidth sizes columns by it.
int displayWidth(const QString &text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4())
        width += wide(c) ? 2 : 1;
    return width;
}

// A cell of a Number column, as a number; false when it reads as none.
bool number(const QString &text, double *value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok && !text.trimmed().isEmpty();
}

// A text for a cell: a line break inside a cell is a line feed.
QByteArray cellText(QString text)
{
    // "\r\n" is replaced first, so that one break does not become two: "a\r\nb" gives "a\nb", not
    // "a\n\nb".
    return text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n').toUtf8();
}

QDateTime timeOf(const QString &text, Cell kind)
{
    if (kind == Cell::Day) {
        const QDate day = QDate::fromString(text, u"yyyy/MM/dd"_s);
        // A text that is not a day gives a null QDateTime, which the callers test with isValid.
        return day.isValid() ? day.startOfDay() : QDateTime();
    }
    return QDateTime::fromString(text, csv::kTimeFormat);
}

// A file name of its own beside `target`, made empty with the user's usual
// rights (so that libxlsxwriter, which writes the file by name, writes into a
// name nobody else took). Empty with the reason when the folder refuses.
QByteArray reserveBeside(const QString &target, QString *why)
{
    const QFileInfo info(target);
    // Up to 100 random names are tried; O_EXCL makes the open fail if the name already exists, and
    // mode 0666 less the umask gives the user's usual rights.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = u".%1.%2.tmp"_s.arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                      QLatin1Char('0'));
        const QByteArray path = QFile::encodeName(info.absoluteDir().filePath(name));
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Any error other than a name already being taken ends the search at once.
        if (errno != EEXIST) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
    }
    *why = QString::fromLocal8Bit(std::strerror(EEXIST));
    return {};
}

// libxlsxwriter (with the compression and crypto libraries it brings) is
// opened when the first workbook is written, not when the window starts.
struct Writer {
    // Null until loadWriter fills them; every use of lib() after a successful load relies on them.
    decltype(&::workbook_new) workbook_new = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_write_datetime) worksheet_write_datetime = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::format_set_bottom) format_set_bottom = nullptr;
    decltype(&::format_set_bg_color) format_set_bg_color = nullptr;
    decltype(&::format_set_num_format) format_set_num_format = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
};

kit::Library &library()
{
    // One library object for the whole program, so it is opened once, on the first call.
    static kit::Library l(QStringLiteral("libxlsxwriter.so.4"));
    return l;
}

Writer &lib()
{
    static Writer w;
    return w;
}

// Whether the writer's functions are there; with the reason when not.
bool loadWriter(QString *why)
{
    Writer &w = lib();
    if (library().load({kit::symbol("workbook_new", w.workbook_new), kit::symbol("workbook_add_worksheet", w.workbook_add_worksheet), kit::symbol("workbook_add_format", w.workbook_add_format), kit::symbol("workbook_close", w.workbook_close), kit::symbol("worksheet_freeze_panes", w.worksheet_freeze_panes), kit::symbol("worksheet_set_column", w.worksheet_set_column), kit::symbol("worksheet_write_number", w.worksheet_write_number), kit::symbol("worksheet_write_datetime", w.worksheet_write_datetime), kit::symbol("worksheet_write_string", w.worksheet_write_string), kit::symbol("format_set_bold", w.format_set_bold), kit::symbol("format_set_bottom", w.format_set_bottom), kit::symbol("format_set_bg_color", w.format_set_bg_color), kit::symbol("format_set_num_format", w.format_set_num_format), kit::symbol("lxw_strerror", w.lxw_strerror)}))
        return true;
    *why = u"Excel のファイルを書くためのライブラリ（%1）が使えません: %2"_s.arg(library().fileName(), library().why());
    return false;
}

QString libraryError(lxw_error error)
{
    // Creation and temporary-file errors share one message; any other code falls back to the
    // library's own text.
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return u"メモリが足りません。"_s;
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return u"ファイルを書けません（ディスクがいっぱいか、書き込みが許されていません）。"_s;
    default:
        return u"Excel のファイルを作れません（%1）。"_s.arg(QString::fromUtf8(lib().lxw_strerror(error)));
    }
}

// Writes one sheet; the first error of libxlsxwriter, or none.
lxw_error fill(lxw_workbook *book, lxw_worksheet *ws, const Sheet &sheet)
{
    // Formats are added to the workbook afresh for each sheet that is filled.
    lxw_format *heading = lib().workbook_add_format(book);
    lib().format_set_bold(heading);
    lib().format_set_bottom(heading, LXW_BORDER_THIN);
    lib().format_set_bg_color(heading, 0xE8F0E0);
    lxw_format *time = lib().workbook_add_format(book);
    lib().format_set_num_format(time, "yyyy-mm-dd hh:mm:ss");
    lxw_format *day = lib().workbook_add_format(book);
    lib().format_set_num_format(day, "yyyy-mm-dd");

    // Freezes the first row, so the headings stay in view while scrolling.
    lib().worksheet_freeze_panes(ws, 1, 0);
    const int columns = int(sheet.columns.size());
    for (int c = 0; c < columns; ++c)
        lib().worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), columnWidth(sheet.rows, c), nullptr);

    lxw_error first = LXW_NO_ERROR;
    // Keeps only the first error, while the remaining cells are still written.
    auto keep = [&first](lxw_error e) {
        if (first == LXW_NO_ERROR)
            first = e;
    };
    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QStringList &row = sheet.rows[r];
        for (int c = 0; c < row.size(); ++c) {
            const QString &text = row[c];
            if (text.isEmpty())
                continue;
            const lxw_row_t at = lxw_row_t(r);
            const lxw_col_t col = lxw_col_t(c);
            // Row 0 holds the headings and is always text, as is any cell beyond the declared
            // columns.
            const Cell kind = r == 0 || c >= columns ? Cell::Text : sheet.columns[c];
            if (kind == Cell::Number) {
                double value = 0;
                // A cell of a Number column that does not read as a number falls through and is
                // written as a string.
                if (number(text, &value)) {
                    keep(lib().worksheet_write_number(ws, at, col, value, nullptr));
                    continue;
                }
            } else if (kind == Cell::Time || kind == Cell::Day) {
                const QDateTime t = timeOf(text, kind);
                // Likewise, a time or day that does not parse is written as its text.
                if (t.isValid()) {
                    lxw_datetime d{t.date().year(), t.date().month(), t.date().day(),
                                   t.time().hour(), t.time().minute(), double(t.time().second())};
                    keep(lib().worksheet_write_datetime(ws, at, col, &d, kind == Cell::Day ? day : time));
                    continue;
                }
            }
            const QByteArray utf8 = cellText(text);
            keep(lib().worksheet_write_string(ws, at, col, utf8.constData(), r == 0 ? heading : nullptr));
        }
    }
    return first;
}

} // namespace

// Skips the heading row and blank cells; a kind is chosen only when every filled cell fits it,
// with number first. For example "3" and "4.5" give Number, "3" and "x" give Text, and a column
// with no filled cell gives Text.
Cell kindOf(const QList<QStringList> &rows, int column)
{
    bool filled = false;
    bool numbers = true;
    bool times = true;
    bool days = true;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QString text = rows[r].value(column);
        if (text.isEmpty())
            continue;
        filled = true;
        double value = 0;
        numbers = numbers && number(text, &value);
        times = times && timeOf(text, Cell::Time).isValid();
        days = days && timeOf(text, Cell::Day).isValid();
    }
    if (!filled)
        return Cell::Text;
    return numbers ? Cell::Number : times ? Cell::Time : days ? Cell::Day : Cell::Text;
}

// Counts the heading row too. For example, a longest cell of five full-width characters is 10
// wide, giving 12; an empty column gives 9, and anything past 78 gives 80.
double columnWidth(const QList<QStringList> &rows, int column)
{
    int longest = 0;
    for (const QStringList &row : rows)
        if (column < row.size())
            longest = std::max(longest, displayWidth(row[column]));
    // Room for the margins; never narrower than a spreadsheet's own column
    // (8.43), never wider than a screen.
    return std::clamp(longest + 2, 9, 80);
}

void setLibraryForTest(const QString &fileName)
{
    library().setFileNameForTest(fileName);
}

// On success the target holds the new workbook; on any failure the temporary file is removed and,
// where error is given, it is set to a message that names the target.
bool write(const QList<Sheet> &sheets, const QString &fileName, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = u"ファイル %1 に書き出せません。 %2"_s.arg(QDir::toNativeSeparators(fileName), why);
        return false;
    };
    QString why;
    if (!loadWriter(&why))
        return fail(why);
    const QByteArray temporary = reserveBeside(fileName, &why);
    if (temporary.isEmpty())
        return fail(why);

    // A failure here is reported as lack of memory, and the reserved file is removed.
    lxw_workbook *book = lib().workbook_new(temporary.constData());
    if (!book) {
        ::unlink(temporary.constData());
        return fail(libraryError(LXW_ERROR_MEMORY_MALLOC_FAILED));
    }
    lxw_error failed = LXW_NO_ERROR;
    for (const Sheet &sheet : sheets) {
        lxw_worksheet *ws = lib().workbook_add_worksheet(book, sheet.name.toUtf8().constData());
        // A name the library refuses ends the writing; that reason then takes precedence over any
        // library error.
        if (!ws) {
            why = u"シートの名前「%1」は使えません。"_s.arg(sheet.name);
            break;
        }
        failed = fill(book, ws, sheet);
        if (failed != LXW_NO_ERROR)
            break;
    }
    // Closing writes the file, and frees the workbook in any case.
    const lxw_error closed = lib().workbook_close(book);
    // An error from closing counts only when nothing failed before it.
    if (why.isEmpty() && failed == LXW_NO_ERROR && closed != LXW_NO_ERROR)
        failed = closed;
    if (why.isEmpty() && failed != LXW_NO_ERROR)
        why = libraryError(failed);

    // A file that is there already keeps its rights; a new one gets the user's usual.
    struct stat existing{};
    // When the target exists, its permission bits (07777 drops the file-type bits) are copied onto
    // the temporary file before the rename.
    if (why.isEmpty() && ::stat(QFile::encodeName(fileName).constData(), &existing) == 0 &&
        ::chmod(temporary.constData(), existing.st_mode & 07777) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    // The rename puts the new file in place of the target in one step, so the target is either the
    // old file or the complete new one.
    if (why.isEmpty() && ::rename(temporary.constData(), QFile::encodeName(fileName).constData()) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    if (!why.isEmpty()) {
        ::unlink(temporary.constData());
        return fail(why);
    }
    return true;
}

Sheet summarySheet(const ClassSummary &summary)
{
    Sheet sheet;
    sheet.name = u"クラスの様子"_s;
    sheet.rows = csv::summaryTable(summary);
    const int columns = sheet.rows.isEmpty() ? 0 : int(sheet.rows.first().size());
    for (int c = 0; c < columns; ++c)
        sheet.columns << (c == 1 ? Cell::Text : kindOf(sheet.rows, c));
    return sheet;
}

bool answerSheet(const QSqlDatabase &db, const Range &range, const QString &klass, Sheet *sheet, QString *error)
{
    sheet->name = u"答え"_s;
    // Time, class, number, name, drill, kind, problem number, problem, the
    // answer as typed, judgement, first try, milliseconds.
    sheet->columns = {Cell::Time, Cell::Text,   Cell::Number, Cell::Text,   Cell::Text,   Cell::Text,
                      Cell::Number, Cell::Text, Cell::Text,   Cell::Text,   Cell::Number, Cell::Number};
    sheet->rows = {csv::answerHeading()};
    // Rows are appended as answerRows produces them, and its result is passed on unchanged.
    return csv::answerRows(db, range, klass, [sheet](const QStringList &fields) { sheet->rows << fields; }, error);
}

qint64 exportAnswers(const QSqlDatabase &db, const Range &range, const QString &fileName, QString *error)
{
    Sheet sheet;
    if (!answerSheet(db, range, {}, &sheet, error))
        return -1;
    if (!write({sheet}, fileName, error))
        return -1;
    // Counts the answers without the heading: a heading plus 250 rows gives 250; -1 means failure,
    // with error set.
    return sheet.rows.size() - 1;
}

} // namespace kiroku::xlsx
