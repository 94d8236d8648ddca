#pragma once
// The print frame every printing drill follows: the checks and questions, the
// number of children, the printer set-up, the page geometry and name box, the
// order of sheets and pages, and what is put back afterwards. A drill fills a
// PrintRequest with its texts, its problem maker and its row writer.
#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

namespace kit {

class Canvas;
class Random;

// Page geometry in printer device pixels (whole-number divisions).
struct PageGeometry {
    int PW = 0;   // printable width
    int PH = 0;   // printable height
    int M = 200;  // left and right margin
    int H = 0;    // usable height, PH - 200
    int U = 0;    // row unit, H div the drill's divisions
    int C = 0;    // centre line, PW div 2
    int nameTop = 0;
    int nameBottom = 0;
};

struct PrintRequest {
    QWidget *window = nullptr;
    // What is printed, as the window names its kind and options (kept in the
    // class records when they are on).
    QString kind;

    // The problem-count check; none when empty. The information box shows its
    // text when the check fails.
    std::function<bool()> countFixed;
    QString informationText;
    QString confirmationText;

    // The message line shows printingText while printing and gets its text
    // back afterwards; with no line it is left alone. Some drills show the text
    // before the printer set-up dialog, others after it.
    QLineEdit *messageLine = nullptr;
    QString printingText;
    bool printingTextBeforeSetup = false;

    // A class set asks how many children's copies to print; a single sheet
    // (a teacher's summary) asks nothing and prints only the last sheet, the
    // one with answers = true.
    bool askCopies = true;

    // The random source the problems are drawn from, reseeded once per
    // request; absent for a drill that prints a fixed set.
    Random *random = nullptr;

    // Copy by copy: every child's sheets hold the whole set, then the answer
    // sheets. Page by page: each page gets fresh problems and comes out once
    // per child and once with the answers.
    enum class Order { CopyByCopy, PageByPage };
    Order order = Order::CopyByCopy;
    // Makes the set to print (where the drill prints one fixed set) and gives
    // the number of problems n.
    std::function<qint32()> prepare;
    // Page by page: makes the problem of one slot of the page about to print.
    std::function<void(int slot)> makeProblem;

    int rows = 10;       // slots per page
    int divisions = 12;  // the usable height is cut into this many row units
    QString fontFace;    // empty: the printer's default face
    int fontPoints = 20;
    // Every sheet a child gets carries the name box; a teacher's page does not.
    bool nameBox = true;
    // The name box's top and bottom from the row unit U.
    std::function<int(int U)> nameTop = [](int U) { return U / 2; };
    std::function<int(int U)> nameBottom = [](int U) { return U / 2 + U; };
    // A heading under the name box, on every page; none when empty.
    std::function<void(Canvas &, const PageGeometry &)> heading;
    // Writes slot (1..rows) holding problem number `problem` (counted through
    // the set from 1); `answers` on the answer sheet.
    std::function<void(Canvas &, const PageGeometry &, int slot, qint32 problem, bool answers)>
        writeRow;
    // Runs at the end of every request, printed, declined or failed.
    std::function<void()> afterPrint;
};

// Runs one print request. A printer error shows the error box; the message
// line is put back and the after-print step runs all the same, so the drill
// is never left in its printing state.
void insatu(const PrintRequest &request);

// Told of every request that printed: its kind, the problems in the set and
// the number of children's copies. None by default (the class records set one).
using PrintListener = std::function<void(const QString &kind, qint32 count, qint32 copies)>;
void setPrintListener(PrintListener listener);

// The geometry of a page of the given size for a request.
PageGeometry pageGeometry(int pageWidth, int pageHeight, const PrintRequest &request);

} // namespace kit
