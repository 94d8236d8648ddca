/*
 * Runs one print request from its first question to its last page. A failed count check or a
 * declined confirmation ends the request at once; otherwise the copies are asked, the message line
 * switched and the printer set up. printSheets then draws every page through printPage on one
 * canvas, each page a document of its own. The listener hears of requests that printed without
 * error, and afterPrint runs on every path.
 */
#include "kit/print/insatu.h"

#include "kit/dialogs/canvas.h"
#include "kit/dialogs/dialogs.h"
#include "kit/base/error.h"
#include "kit/controls/perA7.h"
#include "kit/base/random.h"

#include <QLineEdit>
#include <algorithm>

namespace kit {

namespace {

// filled is how many slots hold a problem; slot s shows problem firstProblem + s - 1, so the slots
// past filled on a short last page stay empty.
void printPage(Canvas &canvas, const PageGeometry &g, const PrintRequest &r, int filled,
               qint32 firstProblem, bool answers)
{
    canvas.beginDoc();
    canvas.setFont(r.fontFace, r.fontPoints);
    if (r.nameBox) {
        canvas.moveTo(g.M, g.nameTop);
        canvas.lineTo(g.PW - g.M, g.nameTop);
        canvas.lineTo(g.PW - g.M, g.nameBottom);
        canvas.lineTo(g.M, g.nameBottom);
        canvas.lineTo(g.M, g.nameTop);
        canvas.textOut(g.C, g.nameTop + 20, QStringLiteral("なまえ"));
    }
    if (r.heading)
        r.heading(canvas, g);
    for (int slot = 1; slot <= filled; ++slot)
        r.writeRow(canvas, g, slot, firstProblem + slot - 1, answers);
    canvas.endDoc();
}

PrintListener &printListener()
{
    // Function-local, so it starts empty; insatu calls it only when one has been set.
    static PrintListener listener;
    return listener;
}

// Steps 6 to 8: the problems and every page. Gives the number of problems.
qint32 printSheets(const PrintRequest &r, qint32 copies)
{
    if (r.random)
        r.random->reseedFromClock();
    const qint32 n = r.prepare ? r.prepare() : 0;
    const std::shared_ptr<Canvas> canvas = openCanvas();
    const PageGeometry g = pageGeometry(canvas->pageWidth(), canvas->pageHeight(), r);
    // 64 bits: the copies may be any whole number the dialog took, up to the
    // largest, and the answer sheet comes after the last of them.
    const qint64 answerSheet = qint64(copies) + 1;

    if (r.order == PrintRequest::Order::CopyByCopy) {
        // Pages round up: 25 problems at 10 rows give 3 pages, and the last has first = 21 and 25
        // - 21 + 1 = 5 filled slots. With copies 0 the sheet loop runs once and prints only the
        // answer sheet.
        const qint32 pages = n > 0 ? (n + r.rows - 1) / r.rows : 0;
        for (qint64 sheet = 1; sheet <= answerSheet; ++sheet) {
            for (qint32 page = 0; page < pages; ++page) {
                const qint32 first = page * r.rows + 1;
                printPage(*canvas, g, r, int(std::min<qint32>(r.rows, n - first + 1)), first,
                          sheet == answerSheet);
            }
        }
    } else {
        for (qint32 q = 1; q <= n; q += r.rows) {
            // Every slot gets a problem, even slots past n on the last page, before the page
            // prints copies + 1 times with the same problems.
            for (int slot = 1; slot <= r.rows; ++slot)
                r.makeProblem(slot);
            const int filled = int(std::min<qint32>(r.rows, n - q + 1));
            for (qint64 sheet = 1; sheet <= answerSheet; ++sheet)
                printPage(*canvas, g, r, filled, q, sheet == answerSheet);
        }
    }
    canvas->finish();
    return n;
}

} // namespace

void setPrintListener(PrintListener listener)
{
    printListener() = std::move(listener);
}

PageGeometry pageGeometry(int pageWidth, int pageHeight, const PrintRequest &r)
{
    PageGeometry g;
    g.PW = pageWidth;
    g.PH = pageHeight;
    // With a printable height of 3400 and 12 divisions, H is 3200 and U is 266, so the default
    // name box spans 133 to 399.
    g.H = pageHeight - 200;
    g.U = g.H / r.divisions;
    g.C = pageWidth / 2;
    g.nameTop = r.nameTop(g.U);
    g.nameBottom = r.nameBottom(g.U);
    return g;
}

void insatu(const PrintRequest &r)
{
    auto end = [&r] {
        if (r.afterPrint)
            r.afterPrint();
    };

    if (r.countFixed && !r.countFixed()) {
        dialogs().message(r.window, applicationTitle(), r.informationText,
                          Dialogs::Icon::Information, Dialogs::Buttons::Ok);
        end();
        return;
    }
    if (dialogs().message(r.window, applicationTitle(), r.confirmationText, Dialogs::Icon::Warning,
                          Dialogs::Buttons::YesNo) != Dialogs::Answer::Yes) {
        end();
        return;
    }

    const qint32 copies = r.askCopies ? askNumber(2) : 0;
    const QString kept = r.messageLine ? r.messageLine->text() : QString();
    auto showPrinting = [&r] {
        if (r.messageLine && !r.printingText.isEmpty())
            r.messageLine->setText(r.printingText);
    };
    if (r.printingTextBeforeSetup)
        showPrinting();
    dialogs().printerSetup(r.window); // cancelling still prints, on the printer chosen before
    if (!r.printingTextBeforeSetup)
        showPrinting();

    // A printer error must not leave the drill in its printing state: report
    // it, then put things back as after a finished run.
    try {
        const qint32 n = printSheets(r, copies);
        // Reached only when printSheets returned, so a failed print is never reported as printed.
        if (printListener())
            printListener()(r.kind, n, copies);
    } catch (const Error &e) {
        showError(e.text());
    } catch (const std::exception &e) {
        showError(QString::fromLocal8Bit(e.what()));
    }

    // Same condition as showPrinting, so a line that was never changed is left alone; kept holds
    // the text from before the dialogs.
    if (r.messageLine && !r.printingText.isEmpty())
        r.messageLine->setText(kept);
    end();
}

} // namespace kit
