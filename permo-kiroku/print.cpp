/*
 * Prints the class summary, a table of children by drill over as many pages as needed, and a
 * one-page report for one child. Each print job is a kit::PrintRequest handed to kit::insatu,
 * whose heading and writeRow callbacks draw on a kit::Canvas. The data is copied into shared
 * pointers so the callbacks own what they draw. For the summary, the heading callback works out
 * the column Layout and stores it in a shared object, and writeRow relies on that object having
 * been filled. Both layouts try font sizes from large to small until the text fits. The print
 * functions set the page orientation and the proposed PDF name before starting the job.
 */
#include "permo-kiroku/print.h"

#include "kit/dialogs/canvas.h"
#include "kit/dialogs/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>

#include <memory>

using namespace Qt::StringLiterals;

namespace kiroku {

namespace {

// Rows of children a page, and the row units the page is cut into: the
// heading and the three lines of column heads come first.
constexpr int kRowsPerPage = 30;
constexpr int kHeadUnits = 4;
// With 30 rows and 4 head units, each page is cut into 35 row units.
constexpr int kDivisions = kRowsPerPage + kHeadUnits + 1;
constexpr int kTitlePoints = 14;
constexpr int kLargestPoints = 11;
constexpr int kSmallestPoints = 6;

const QString kNumber = u"番号"_s;
const QString kName = u"氏名"_s;
const QString kMinutes = u"時間（分）"_s;
const QString kLastDay = u"最後の日"_s;

const QStringList &columnHeads()
{
    // Each drill gets these four columns. The list is built once and shared by measuring and
    // drawing.
    static const QStringList heads{u"回数"_s, u"最後"_s, u"平均"_s, u"傾向"_s};
    return heads;
}

// A drill's name over its columns, on two lines: "ペルモ７" above
// "３つのかずのけいさん", which together take less width than the full name
// on one line.
QStringList nameLines(const QString &program)
{
    const QString name = programName(program);
    // The name is split at its first full-width space. A name with no such space keeps an empty
    // second line, which the heading then skips.
    const qsizetype space = name.indexOf(u'　');
    if (space < 0)
        return {name, QString()};
    return {name.left(space), name.mid(space + 1)};
}

// Where each column stands across the page, at the largest font size (down
// to the smallest) with which every column fits between the margins.
struct Layout {
    int points = 0;
    int numberRight = 0; // numbers end here
    int nameLeft = 0;
    int minutesMid = 0;
    int lastDayMid = 0;
    // groupLeft, groupWidth and columnMid run parallel to s.programs, one entry per drill in the
    // same order.
    QList<int> groupLeft;        // a drill's first column
    QList<int> groupWidth;
    QList<QList<int>> columnMid; // the centre of each of a drill's columns
    int right = 0;
};

// Sizes from 11 down to 6 points are tried, and the first size whose right edge fits within PW − M
// is kept. If none fits, the 6-point layout is returned as it is.
Layout layOut(kit::Canvas &canvas, const ClassSummary &s, const kit::PageGeometry &g, const QString &face)
{
    Layout l;
    for (int points = kLargestPoints; points >= kSmallestPoints; --points) {
        canvas.setFont(face, points);
        l = Layout{};
        l.points = points;
        // Wide gaps between column groups are the width of a full-width space, and the gaps
        // between a drill's own columns are half that.
        const int gap = canvas.textWidth(u"　"_s);
        const int narrow = gap / 2;
        l.numberRight = g.M + canvas.textWidth(kNumber);
        int nameWidth = canvas.textWidth(kName);
        for (const ChildSummary &c : s.children)
            nameWidth = std::max(nameWidth, canvas.textWidth(c.child.name));
        l.nameLeft = l.numberRight + gap;
        int x = l.nameLeft + nameWidth + gap;
        const int minutesWidth = canvas.textWidth(kMinutes);
        l.minutesMid = x + minutesWidth / 2;
        x += minutesWidth + gap;
        // The day column is as wide as the wider of its head and a sample date string.
        const int dayWidth = std::max(canvas.textWidth(kLastDay), canvas.textWidth(u"2026/12/31"_s));
        l.lastDayMid = x + dayWidth / 2;
        x += dayWidth + gap;
        int cell = 0;
        // One cell width serves all four columns: the widest of the heads and "100".
        for (const QString &text : columnHeads() + QStringList{u"100"_s})
            cell = std::max(cell, canvas.textWidth(text));
        const int columns = int(columnHeads().size());
        // For example, 4 columns with cell 30 and narrow 5 take 4·30 + 3·5 = 135.
        const int columnsWidth = columns * cell + (columns - 1) * narrow;
        for (const QString &program : s.programs) {
            int width = columnsWidth;
            for (const QString &line : nameLines(program))
                width = std::max(width, canvas.textWidth(line));
            QList<int> mids;
            // When a drill's name is wider than its columns, the columns are centred under it.
            // With width 175 and columnsWidth 135, the first column starts at x + 20.
            const int first = x + (width - columnsWidth) / 2;
            for (int i = 0; i < columns; ++i)
                mids << first + i * (cell + narrow) + cell / 2;
            l.groupLeft << x;
            l.groupWidth << width;
            l.columnMid << mids;
            x += width + gap;
        }
        // The last group's trailing gap is taken off, so right is the true edge of the text.
        l.right = x - gap;
        if (l.right <= g.PW - g.M)
            break;
    }
    return l;
}

void centred(kit::Canvas &canvas, int mid, int y, const QString &text)
{
    canvas.textOut(mid - canvas.textWidth(text) / 2, y, text);
}

void rule(kit::Canvas &canvas, int left, int right, int y)
{
    canvas.moveTo(left, y);
    canvas.lineTo(right, y);
}

QString days(const Range &range)
{
    return range.from.toString(u"yyyy/MM/dd"_s) + u" ～ "_s + range.to.toString(u"yyyy/MM/dd"_s);
}

// A class or a child's name in a file name: no folder separators.
QString fileSafe(QString text)
{
    // Slashes and backslashes become hyphens; every other character is kept.
    return text.replace(u'/', u'-').replace(u'\\', u'-');
}

// The PDF file the print dialog proposes: the printer's document name, and
// where a PDF file was chosen before, the same folder under the new name.
void proposePdf(const QString &name)
{
    QPrinter &p = kit::printer();
    p.setDocName(name);
    // The folder is reused only when PDF output with a file name was chosen before; otherwise only
    // the document name is set.
    if (p.outputFormat() == QPrinter::PdfFormat && !p.outputFileName().isEmpty())
        p.setOutputFileName(QFileInfo(p.outputFileName()).absoluteDir().filePath(name + u".pdf"_s));
}

} // namespace

QString summaryFileName(const QString &klass, const QDate &day)
{
    // fileSafe is applied to the whole name, so a class "3/1" appears as "3-1".
    return fileSafe(u"きろく_%1_%2"_s.arg(klass, day.toString(Qt::ISODate)));
}

QString childReportFileName(const QString &klass, const ChildRef &child, const QDate &day)
{
    // The number is filled in as an integer, and the name and ISO day fill the last two places.
    return fileSafe(u"きろく_%1_%2番_%3_%4"_s.arg(klass).arg(child.number).arg(child.name, day.toString(Qt::ISODate)));
}

kit::PrintRequest summaryPrintRequest(const ClassSummary &summary, QWidget *window, QLineEdit *messageLine)
{
    const auto s = std::make_shared<const ClassSummary>(summary);
    // The Layout is empty until the heading callback fills it for each page.
    const auto layout = std::make_shared<Layout>();
    const QString face = kit::defaultPrinterFace();

    kit::PrintRequest r;
    r.window = window;
    r.askCopies = false; // one summary, not a sheet per child
    r.nameBox = false;   // the teacher's page
    // countFixed is false when the class has no children.
    r.countFixed = [s] { return !s->children.isEmpty(); };
    r.informationText = u"印刷する記録がありません。\r\n名簿のあるクラスを選んでください。"_s;
    const QString period = days(s->range);
    r.confirmationText = u"クラス %1 の記録（%2）を印刷しますか？"_s.arg(s->klass, period);
    r.messageLine = messageLine;
    r.printingText = u"印刷しています"_s;
    // One row per child; writeRow counts rows from 1, as its at(k - 1) shows.
    r.prepare = [s] { return qint32(s->children.size()); };
    r.rows = kRowsPerPage;
    r.divisions = kDivisions;
    r.fontFace = face;
    r.fontPoints = kLargestPoints;
    r.heading = [s, layout, face, period](kit::Canvas &canvas, const kit::PageGeometry &g) {
        canvas.setFont(face, kTitlePoints);
        canvas.textOut(g.M, g.U / 2, u"クラス %1 の記録　%2"_s.arg(s->klass, period));
        *layout = layOut(canvas, *s, g, face);
        const Layout &l = *layout;
        const int h = canvas.textHeight(u"あ"_s);
        // The drill names take the two lines from 2U down, and all column heads share the line
        // under them.
        const int top = 2 * g.U;
        const int headTop = top + 2 * h;
        canvas.textOut(l.numberRight - canvas.textWidth(kNumber), headTop, kNumber);
        canvas.textOut(l.nameLeft, headTop, kName);
        centred(canvas, l.minutesMid, headTop, kMinutes);
        centred(canvas, l.lastDayMid, headTop, kLastDay);
        for (qsizetype i = 0; i < s->programs.size(); ++i) {
            const int mid = l.groupLeft[i] + l.groupWidth[i] / 2;
            const QStringList lines = nameLines(s->programs[i]);
            centred(canvas, mid, top, lines[0]);
            if (!lines[1].isEmpty())
                centred(canvas, mid, top + h, lines[1]);
            for (qsizetype k = 0; k < columnHeads().size(); ++k)
                centred(canvas, l.columnMid[i][k], headTop, columnHeads()[k]);
        }
        // The rule lies an eighth of a unit above the first row, and runs at least to the right
        // margin even when the columns end sooner.
        rule(canvas, g.M, std::max(l.right, g.PW - g.M), (kHeadUnits + 1) * g.U - g.U / 8);
    };
    r.writeRow = [s, layout, face](kit::Canvas &canvas, const kit::PageGeometry &g, int slot, qint32 k, bool) {
        const Layout &l = *layout;
        const ChildSummary &c = s->children.at(k - 1);
        canvas.setFont(face, l.points);
        // Rows start under the head units, one unit per slot.
        const int y = (kHeadUnits + slot) * g.U;
        const QString number = QString::number(c.child.number);
        canvas.textOut(l.numberRight - canvas.textWidth(number), y, number);
        canvas.textOut(l.nameLeft, y, c.child.name);
        centred(canvas, l.minutesMid, y, minutesText(c.ms));
        // A child who never practised gets no day at all.
        if (c.lastDay.isValid())
            centred(canvas, l.lastDayMid, y, dayText(c.lastDay));
        for (qsizetype i = 0; i < s->programs.size(); ++i) {
            // A drill missing from the child's map gives a default-constructed DrillSummary.
            const DrillSummary d = c.drills.value(s->programs[i]);
            // A negative last score gives an empty cell, and empty cells are not drawn.
            const QStringList cells{QString::number(d.sets), d.last < 0 ? QString() : QString::number(d.last),
                                    scoreText(d.average), trendArrow(d.trend)};
            for (qsizetype col = 0; col < cells.size(); ++col)
                if (!cells[col].isEmpty())
                    centred(canvas, l.columnMid[i][col], y, cells[col]);
        }
        rule(canvas, g.M, std::max(l.right, g.PW - g.M), y + g.U - g.U / 8);
    };
    return r;
}

void printSummary(const ClassSummary &summary, QWidget *window, QLineEdit *messageLine)
{
    // A line of a child with every drill beside it is wide.
    kit::printer().setPageOrientation(QPageLayout::Landscape);
    proposePdf(summaryFileName(summary.klass, QDate::currentDate()));
    kit::insatu(summaryPrintRequest(summary, window, messageLine));
}

namespace {

// One child's report: lines of text and two tables, laid out at the largest
// size with which the whole fits the page's width and height.
struct Table {
    QStringList heads;
    QList<QStringList> rows;
    // Only body cells are right-aligned; heads always start at the column's left.
    QList<bool> numeric; // right-aligned columns
};

constexpr int kReportTitlePoints = 18;
constexpr int kReportLargest = 12;
constexpr int kReportSmallest = 6;
// A 30-character problem becomes its first 27 characters plus "…", 28 in all.
constexpr int kProblemChars = 28; // a long problem is cut, with "…"

QString oneLine(QString text)
{
    // CRLF is replaced first, so it becomes one space rather than two.
    text.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ');
    if (text.size() > kProblemChars)
        text = text.left(kProblemChars - 1) + u'…';
    return text;
}

Table kindsTable(const ChildReport &r)
{
    Table t{{u"プログラム"_s, u"種類"_s, u"回数"_s, u"最後の点"_s, u"平均点"_s, u"傾向"_s, u"時間（分）"_s,
             u"最後の日"_s},
            {},
            {false, false, true, true, true, false, true, false}};
    // Rows follow the order of r.kinds, looked up in the summary's map.
    for (const DrillKind &k : r.kinds) {
        const DrillSummary d = r.summary.kinds.value(k);
        t.rows << QStringList{programName(k.program), k.kind, QString::number(d.sets),
                              d.last < 0 ? QString() : QString::number(d.last), scoreText(d.average),
                              trendArrow(d.trend), minutesText(d.ms), dayText(d.lastDay)};
    }
    return t;
}

Table missedTable(const ChildReport &r)
{
    Table t{{u"プログラム"_s, u"種類"_s, u"問題"_s, u"間違えた回数"_s, u"答えた回数"_s, u"間違えた答え"_s},
            {},
            {false, false, false, true, true, false}};
    for (const Missed &m : r.missed)
        t.rows << QStringList{programName(m.program), m.kind, oneLine(m.problem), QString::number(m.misses),
                              QString::number(m.answered), wrongAnswersText(m.wrongAnswers, true)};
    return t;
}

// Each column is as wide as its widest text, head or cell. Every row must have at least as many
// cells as there are heads.
QList<int> columnWidths(kit::Canvas &canvas, const Table &t)
{
    QList<int> widths;
    for (qsizetype c = 0; c < t.heads.size(); ++c) {
        int w = canvas.textWidth(t.heads[c]);
        for (const QStringList &row : t.rows)
            w = std::max(w, canvas.textWidth(row[c]));
        widths << w;
    }
    return widths;
}

int tableWidth(kit::Canvas &canvas, const Table &t)
{
    const QList<int> widths = columnWidths(canvas, t);
    int total = 0;
    for (int w : widths)
        total += w;
    // The total is the column widths plus one full-width gap between each pair: widths 40, 50 and
    // 60 with a gap of 10 give 170.
    return total + int(widths.size() - 1) * canvas.textWidth(u"　"_s);
}

// Draws the table from y down; gives the y under it.
int drawTable(kit::Canvas &canvas, const kit::PageGeometry &g, const Table &t, int y, int line)
{
    const QList<int> widths = columnWidths(canvas, t);
    const int gap = canvas.textWidth(u"　"_s);
    // drawRow reads y by reference, so it draws on the line the caller has just advanced to.
    const auto drawRow = [&](const QStringList &cells, bool head) {
        int x = g.M;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const int w = canvas.textWidth(cells[c]);
            canvas.textOut(t.numeric[c] && !head ? x + widths[c] - w : x, y, cells[c]);
            x += widths[c] + gap;
        }
    };
    const int right = g.M + tableWidth(canvas, t);
    drawRow(t.heads, true);
    y += line;
    // The rule is drawn under the heads, an eighth of a line above the first row.
    rule(canvas, g.M, right, y - line / 8);
    for (const QStringList &row : t.rows) {
        drawRow(row, false);
        y += line;
    }
    return y;
}

void drawReport(kit::Canvas &canvas, const kit::PageGeometry &g, const ChildReport &r, const QString &face)
{
    const ChildSummary &c = r.summary;
    int sets = 0;
    for (const DrillSummary &d : c.kinds)
        sets += d.sets;
    const QStringList about{
        u"クラス %1　　番号 %2　　氏名 %3"_s.arg(r.klass).arg(c.child.number).arg(c.child.name),
        u"期間 %1"_s.arg(days(r.range)),
        u"練習した回数 %1 回　　練習した時間 %2 分　　最後に練習した日 %3"_s.arg(sets)
            .arg(minutesText(c.ms), c.lastDay.isValid() ? dayText(c.lastDay) : u"なし"_s)};
    const Table kinds = kindsTable(r);
    const Table missed = missedTable(r);
    const QString kindsTitle = u"プログラムと種類ごとの記録"_s;
    const QString trendNote = u"傾向: ↑ 上がっている　→ 変わらない　↓ 下がっている（%1 回以上練習したとき）"_s.arg(kTrendSets);
    const QString missedTitle = u"よく間違えた問題"_s;
    const QString noneText = u"この期間の記録はありません。"_s;

    // Title, three lines, a gap; each table with its title, heads and a gap;
    // the note under the first.
    const int lines = 1 + 3 + 1 + (2 + std::max<int>(1, int(kinds.rows.size())) + 1 + 1) +
                      (2 + std::max<int>(1, int(missed.rows.size())));
    int points = kReportLargest;
    // Sizes 12 down to 7 are tested against both the page's width and height. If none passes, 6 is
    // reached untested and used.
    for (; points > kReportSmallest; --points) {
        canvas.setFont(face, points);
        const int line = canvas.textHeight(u"あ"_s) * 4 / 3;
        const int wide = std::max({tableWidth(canvas, kinds), tableWidth(canvas, missed), canvas.textWidth(trendNote)});
        // The title's height depends only on its own size, but it is measured here because it is
        // part of the height check.
        canvas.setFont(face, kReportTitlePoints);
        const int title = canvas.textHeight(u"あ"_s) * 3 / 2;
        if (wide <= g.PW - 2 * g.M && g.U / 2 + title + lines * line <= g.H)
            break;
    }

    int y = g.U / 2;
    canvas.setFont(face, kReportTitlePoints);
    canvas.textOut(g.M, y, u"学習の記録（面談用）"_s);
    y += canvas.textHeight(u"あ"_s) * 3 / 2;
    canvas.setFont(face, points);
    const int line = canvas.textHeight(u"あ"_s) * 4 / 3;
    for (const QString &text : about) {
        canvas.textOut(g.M, y, text);
        y += line;
    }
    y += line;
    canvas.textOut(g.M, y, kindsTitle);
    y += line;
    if (kinds.rows.isEmpty()) {
        canvas.textOut(g.M, y, noneText);
        y += line;
    } else {
        y = drawTable(canvas, g, kinds, y, line);
    }
    canvas.textOut(g.M, y, trendNote);
    // After the note comes a blank line before the second table.
    y += 2 * line;
    canvas.textOut(g.M, y, missedTitle);
    y += line;
    if (missed.rows.isEmpty())
        canvas.textOut(g.M, y, u"この期間に間違えた問題はありません。"_s);
    else
        drawTable(canvas, g, missed, y, line);
}

} // namespace

kit::PrintRequest childReportPrintRequest(const ChildReport &report, QWidget *window, QLineEdit *messageLine)
{
    const auto r = std::make_shared<const ChildReport>(report);
    const QString face = kit::defaultPrinterFace();
    kit::PrintRequest p;
    p.window = window;
    p.askCopies = false;
    p.nameBox = false;
    p.confirmationText = u"%1 番 %2 の記録（%3）を 1 枚に印刷しますか？"_s.arg(report.summary.child.number)
                             .arg(report.summary.child.name, days(report.range));
    p.messageLine = messageLine;
    p.printingText = u"印刷しています"_s;
    // The whole report is the one row of its one page.
    p.prepare = [] { return qint32(1); };
    p.rows = 1;
    p.fontFace = face;
    p.fontPoints = kReportLargest;
    // The slot and row number are ignored; the report is drawn from the top of the page each time.
    p.writeRow = [r, face](kit::Canvas &canvas, const kit::PageGeometry &g, int, qint32, bool) {
        drawReport(canvas, g, *r, face);
    };
    return p;
}

void printChildReport(const ChildReport &report, QWidget *window, QLineEdit *messageLine)
{
    // The report is laid out for a portrait page, which drawReport's width and height checks
    // measure against.
    kit::printer().setPageOrientation(QPageLayout::Portrait);
    proposePdf(childReportFileName(report.klass, report.summary.child, QDate::currentDate()));
    kit::insatu(childReportPrintRequest(report, window, messageLine));
}

} // namespace kiroku
