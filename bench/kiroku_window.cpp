// The teacher's window on a store of a school's size (bench/make_stores.cpp),
// under a real window system: each step a teacher takes, how long until the
// window shows its result, and the longest the window stood still meanwhile
// (a timer every 10 ms, which waits as long as the window's thread is busy).
//
//   bench_kiroku_window URL [--class 3-1] [--next 3-2]
//
// The steps: opening the store, the three months up to the last day with
// records, the "from" year turned back three notches (a wheel: three dates
// 40 ms apart), the most-missed page, the deliveries page, the chart of the
// first child, and the next class. Prints one line a step: its name, the
// milliseconds until the window showed it, and the longest stand-still.
#include "kit/app/startup.h"
#include "kit/controls/controls.h"
#include "kit/records/store.h"
#include "permo-kiroku/chart.h"
#include "permo-kiroku/kiroku.h"
#include "permo-kiroku/window.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

// Runs the event loop for `ms` milliseconds.
void wait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: bench_kiroku_window URL [--class NAME] [--next NAME]\n";
        return 2;
    }
    const QString url = args.takeFirst();
    QString klass, next;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--class"_L1)
            klass = args[i + 1];
        else if (args[i] == "--next"_L1)
            next = args[i + 1];
    }
    kit::startUp(app, u"きろく"_s);
    QApplication::setFont(kit::pixelFont(16, false, kit::kPGothic));
    kiroku::chart::setModuleForTest(QCoreApplication::applicationDirPath() + u"/../bin/libpermo-kiroku-chart.so"_s);

    // The last day with records, as the window's "today".
    QDate today;
    {
        kit::records::Store store(url, kit::records::Store::Role::Teacher);
        if (store.open() != kit::records::Store::Status::Open) {
            QTextStream(stderr) << store.error() << "\n";
            return 1;
        }
        QSqlQuery last(store.database());
        last.exec(u"SELECT max(answered_at) FROM answers"_s);
        last.next();
        today = kiroku::localTime(last.value(0).toString()).date();
    }

    kiroku::MainWindow window;
    window.resize(1024, 768);
    window.show();
    wait(300);

    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();
    qint64 worst = 0;
    // One step: `act`, then the events until the window has read what it
    // shows (and a moment more, for the tick after the last stand-still).
    const auto step = [&](const QString &name, const std::function<void()> &act) {
        wait(50);
        longest = 0;
        QElapsedTimer clock;
        clock.start();
        act();
        while (window.loading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 ms = clock.elapsed();
        wait(30);
        worst = std::max(worst, longest);
        out << qSetFieldWidth(28) << Qt::left << name << qSetFieldWidth(0) << qSetFieldWidth(8) << Qt::right << ms
            << qSetFieldWidth(0) << " ms, stood still at most " << longest << " ms" << Qt::endl;
    };

    auto *from = window.findChild<QDateEdit *>(u"fromEdit"_s);
    auto *to = window.findChild<QDateEdit *>(u"toEdit"_s);
    auto *tabs = window.findChild<QTabWidget *>(u"tabs"_s);
    auto *classes = window.findChild<QComboBox *>(u"classBox"_s);
    step(u"open the store"_s, [&] {
        if (!window.openStore(url))
            qFatal("the store did not open");
    });
    if (!klass.isEmpty())
        step(u"class "_s + klass, [&] { classes->setCurrentIndex(classes->findText(klass)); });
    step(u"three months"_s, [&] {
        to->setDate(today);
        from->setDate(today.addMonths(-3));
    });
    step(u"from: three notches back"_s, [&] {
        for (int notch = 1; notch <= 3; ++notch) {
            from->setDate(today.addMonths(-3).addYears(-notch));
            wait(40);
        }
    });
    step(u"most missed"_s, [&] { tabs->setCurrentIndex(2); });
    step(u"deliveries"_s, [&] { tabs->setCurrentIndex(3); });
    step(u"chart of the first child"_s, [&] {
        tabs->setCurrentIndex(1);
        if (!window.summary().children.isEmpty())
            window.showChild(window.summary().children.first().child.number);
    });
    step(u"class summary again"_s, [&] { tabs->setCurrentIndex(0); });
    if (!next.isEmpty())
        step(u"next class "_s + next, [&] { classes->setCurrentIndex(classes->findText(next)); });
    out << "longest stand-still: " << worst << " ms" << Qt::endl;
    return 0;
}
