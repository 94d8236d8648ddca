#include "permo-kiroku/print.h"

#include "kit/canvas.h"
#include "kit/dialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QPrinter>

#include <memory>

using namespace Qt::StringLiterals;

namespace kiroku {

namespace {

// Rows of children a page, and the row units the page is cut into: the name
// box, the heading and the three lines of column heads come first.
constexpr int kRowsPerPage = 30;
constexpr int kHeadUnits = 5;
constexpr int kDivisions = kRowsPerPage + kHeadUnits + 1;
constexpr int kTitlePoints = 14;
constexpr int kLargestPoints = 11;
constexpr int kSmallestPoints = 6;

const QStringList &columnHeads()
{
    static const QStringList heads{u"回数"_s, u"最後"_s, u"平均"_s, u"傾向"_s};
    return heads;
}

// A drill's name over its columns, on two lines: "ペルモ７" above
// "３つのかずのけいさん", which together take less width than the full name
// on one line.
QStringList nameLines(const QString &program)
{
    const QString name = programName(program);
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
    QList<int> groupLeft;        // a drill's first column
    QList<int> groupWidth;
    QList<QList<int>> columnMid; // the centre of each of a drill's columns
    int right = 0;
};

Layout layOut(kit::Canvas &canvas, const ClassSummary &s, const kit::PageGeometry &g, const QString &face)
{
    Layout l;
    for (int points = kLargestPoints; points >= kSmallestPoints; --points) {
        canvas.setFont(face, points);
        l = Layout{};
        l.points = points;
        const int gap = canvas.textWidth(u"　"_s);
        const int narrow = gap / 2;
        l.numberRight = g.M + canvas.textWidth(u"ばんごう"_s);
        int nameWidth = canvas.textWidth(u"なまえ"_s);
        for (const ChildSummary &c : s.children)
            nameWidth = std::max(nameWidth, canvas.textWidth(c.child.name));
        l.nameLeft = l.numberRight + gap;
        int x = l.nameLeft + nameWidth + gap;
        int cell = 0;
        for (const QString &text : columnHeads() + QStringList{u"100"_s})
            cell = std::max(cell, canvas.textWidth(text));
        const int columns = int(columnHeads().size());
        const int columnsWidth = columns * cell + (columns - 1) * narrow;
        for (const QString &program : s.programs) {
            int width = columnsWidth;
            for (const QString &line : nameLines(program))
                width = std::max(width, canvas.textWidth(line));
            QList<int> mids;
            const int first = x + (width - columnsWidth) / 2;
            for (int i = 0; i < columns; ++i)
                mids << first + i * (cell + narrow) + cell / 2;
            l.groupLeft << x;
            l.groupWidth << width;
            l.columnMid << mids;
            x += width + gap;
        }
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

} // namespace

kit::PrintRequest summaryPrintRequest(const ClassSummary &summary, QWidget *window, QLineEdit *messageLine)
{
    const auto s = std::make_shared<const ClassSummary>(summary);
    const auto layout = std::make_shared<Layout>();
    const QString face = kit::defaultPrinterFace();

    kit::PrintRequest r;
    r.window = window;
    r.askCopies = false; // one summary, not a sheet per child
    r.countFixed = [s] { return !s->children.isEmpty(); };
    r.informationText = u"印刷するきろくがありません。\r\n子どもの名簿があるクラスをえらんでください。"_s;
    const QString days = s->range.from.toString(u"yyyy/MM/dd"_s) + u" ～ "_s + s->range.to.toString(u"yyyy/MM/dd"_s);
    r.confirmationText = u"クラス %1 のきろく（%2）を印刷しますか？"_s.arg(s->klass, days);
    r.messageLine = messageLine;
    r.printingText = u"印刷しています"_s;
    r.prepare = [s] { return qint32(s->children.size()); };
    r.rows = kRowsPerPage;
    r.divisions = kDivisions;
    r.fontFace = face;
    r.fontPoints = kLargestPoints;
    r.heading = [s, layout, face, days](kit::Canvas &canvas, const kit::PageGeometry &g) {
        canvas.setFont(face, kTitlePoints);
        canvas.textOut(g.M, 2 * g.U, u"クラス %1 のきろく　%2"_s.arg(s->klass, days));
        *layout = layOut(canvas, *s, g, face);
        const Layout &l = *layout;
        const int h = canvas.textHeight(u"あ"_s);
        const int top = 3 * g.U;
        const int headTop = top + 2 * h;
        canvas.textOut(l.numberRight - canvas.textWidth(u"ばんごう"_s), headTop, u"ばんごう"_s);
        canvas.textOut(l.nameLeft, headTop, u"なまえ"_s);
        for (qsizetype i = 0; i < s->programs.size(); ++i) {
            const int mid = l.groupLeft[i] + l.groupWidth[i] / 2;
            const QStringList lines = nameLines(s->programs[i]);
            centred(canvas, mid, top, lines[0]);
            if (!lines[1].isEmpty())
                centred(canvas, mid, top + h, lines[1]);
            for (qsizetype k = 0; k < columnHeads().size(); ++k)
                centred(canvas, l.columnMid[i][k], headTop, columnHeads()[k]);
        }
        rule(canvas, g.M, std::max(l.right, g.PW - g.M), (kHeadUnits + 1) * g.U - g.U / 8);
    };
    r.writeRow = [s, layout, face](kit::Canvas &canvas, const kit::PageGeometry &g, int slot, qint32 k, bool) {
        const Layout &l = *layout;
        const ChildSummary &c = s->children.at(k - 1);
        canvas.setFont(face, l.points);
        const int y = (kHeadUnits + slot) * g.U;
        const QString number = QString::number(c.child.number);
        canvas.textOut(l.numberRight - canvas.textWidth(number), y, number);
        canvas.textOut(l.nameLeft, y, c.child.name);
        for (qsizetype i = 0; i < s->programs.size(); ++i) {
            const DrillSummary d = c.drills.value(s->programs[i]);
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
    // A line of a child with every drill beside it is wide: the first
    // summary goes across the sheet, and the print dialog may turn it back.
    static const bool landscape = [] {
        kit::printer().setPageOrientation(QPageLayout::Landscape);
        return true;
    }();
    Q_UNUSED(landscape);
    kit::insatu(summaryPrintRequest(summary, window, messageLine));
}

} // namespace kiroku
