// Holds the Enter key over right answers in a drill window on a real X server,
// as a child does, and counts the judgements. Built once per drill (the
// window's header comes from HOLD_HEADER); run by tools/hold-enter.sh, which
// starts the server with its own auto-repeat and keeps the CPU busy.
//
//   hold_permo7 [holds] [seconds]
//
// Each problem's right answer is typed with xdotool; Enter is pressed in the
// last box, held for the given time and released. After every hold exactly one
// right answer and no wrong one must have been judged, and the last hold, which
// ends the set, must open no dialog through the button that then has the
// focus. Prints one line of figures and exits non-zero on any extra judgement,
// or when the server delivered no repeats at all (nothing was shown then).
#include "kit/app/classrecords.h"
#include "kit/controls/perA7.h"
#include "kit/records/recorder.h"
#include "kit/app/startup.h"
#include "testsupport.h"
#include HOLD_HEADER

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace testsupport;

namespace {

// Counts the Enter presses the window system delivers while a key is held,
// to show that the server really repeated the key.
class EnterCounter : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(e);
            // A press that a widget ignores comes again for its parent.
            if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && ke->timestamp() != 0 &&
                (ke != m_last || ke->timestamp() != m_time)) {
                ++presses;
                m_last = ke;
                m_time = ke->timestamp();
            }
        }
        return false;
    }

private:
    const QEvent *m_last = nullptr;
    quint64 m_time = 0;
};

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs xdotool with the arguments while the event loop goes on.
bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(5000))
        return false;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (std::getenv("HOLD_DEBUG"))
        std::fprintf(stderr, "xdotool %s: %d %s\n", qPrintable(args.join(u' ')), p.exitCode(),
                     p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The keys for one box: the text, then Enter (held on the last box).
struct Step {
    QLineEdit *box;
    QString text;
};

bool waitForFocus(QWidget *w)
{
    QElapsedTimer t;
    t.start();
    while (QApplication::focusWidget() != w && t.elapsed() < 5000)
        settle(20);
    return QApplication::focusWidget() == w;
}

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "hold_enter: %s\n", qPrintable(why));
    std::exit(2);
}

// Fixes the problem count through the drill's check box, then starts.
template <class F> void beginCounted(F *f, ScriptedDialogs *dialogs, int holds)
{
    dialogs->onModal = enterNumber(QString::number(holds));
    f->CheckBox1->click();
    dialogs->onModal = nullptr;
    f->Button1->click();
}

#if defined(HOLD_PERMO7)
const char *kName = "permo7";
using Form = permo7::TForm1;
void begin(Form *f, ScriptedDialogs *dialogs, int holds) { beginCounted(f, dialogs, holds); }
QList<Step> steps(Form *f) { return {{f->Edit2, QString::number(f->problems().at(f->drill().mondaibango()).kotae)}}; }
#elif defined(HOLD_PERMO3)
const char *kName = "permo3";
using Form = permo3::TForm1;
void begin(Form *f, ScriptedDialogs *dialogs, int holds) { beginCounted(f, dialogs, holds); }
QString orEmpty(qint32 v) { return v == 0 ? QString() : QString::number(v); }
QList<Step> steps(Form *f)
{
    const permo3::Mondai &m = f->problems();
    return {{f->Edit7, orEmpty(m.kotaeseisu)}, {f->Edit8, orEmpty(m.kotaebunbo)}, {f->Edit9, orEmpty(m.kotaebunsi)}};
}
#elif defined(HOLD_PERMO5)
const char *kName = "permo5";
using Form = permo5::TForm1;
void begin(Form *f, ScriptedDialogs *dialogs, int holds) { beginCounted(f, dialogs, holds); }
QList<Step> steps(Form *f)
{
    const permo5::Row &row = f->problems().at(f->drill().mondaibango());
    if (f->awaitedBox() >= 11) {
        const permo5::RatioDigits d = permo5::ratioDigits(row);
        return {{f->Edit11, QString::number(d.wari)}, {f->Edit12, QString::number(d.bu)}, {f->Edit13, QString::number(d.rin)}};
    }
    // The asked field is the negative cell; kind 10 asks the compared ratio.
    qint32 milli = row[permo5::kurabewariai];
    for (qint32 v : row.cells)
        if (v < 0)
            milli = -v;
    return {{f->box(f->awaitedBox()), permo5::text(milli)}};
}
#elif defined(HOLD_PERMO4)
const char *kName = "permo4";
using Form = permo4::TForm1;
void begin(Form *f, ScriptedDialogs *dialogs, int holds) { beginCounted(f, dialogs, holds); }
QList<Step> steps(Form *f) { return {{f->Edit2, f->problems().kotaemoji.trimmed()}}; }
#elif defined(HOLD_PERMO1)
const char *kName = "permo1";
using Form = permo1::TForm1;
void begin(Form *f, ScriptedDialogs *dialogs, int holds)
{
    // A teacher's file of as many problems as there are holds: k＋1 = k + 1.
    QStringList lines{QStringLiteral("たしざん"), QStringLiteral("%1もん").arg(holds)};
    for (int k = 1; k <= holds; ++k)
        lines << QStringLiteral("%1＋１").arg(k) << QString::number(k + 1);
    QFile file(QStringLiteral("hold.txt"));
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write the problem file"));
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    file.close();
    dialogs->files = {file.fileName()};
    f->Button1->click();
}
QList<Step> steps(Form *f) { return {{f->Edit5, QString::number(f->drill().mondaibango() + 1)}}; }
#endif

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    kit::startUp(app, QString());
    const int holds = argc > 1 ? std::atoi(argv[1]) : 15;
    const QString seconds = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("1.2");

    FeedbackDir dir;
    ScriptedDialogs dialogs;
    SoundRecorder sounds;
    EnterCounter counter;
    app.installEventFilter(&counter);
    Form form;
    kit::TForm2 numberDialog;
    // With HOLD_STORE naming a SQLite file, class records are on as well, and
    // each hold must leave exactly one answer in the store.
    const QString store = qEnvironmentVariable("HOLD_STORE");
    kit::ClassRecords records(QString::fromLatin1(kName), store, store + QStringLiteral(".spool"));
    records.attach(form, form.drill());
    records.setChild(kit::records::Child{QStringLiteral("3-1"), 1, QStringLiteral("あおき　はな")});
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        fail(QStringLiteral("the window never became active"));
    // A click into a box that shows a message gives the window the keyboard,
    // as a child's first click does (there is no window manager to do it).
    QLineEdit *shown = nullptr;
    for (QLineEdit *e : form.findChildren<QLineEdit *>())
        if (e->isReadOnly() && e->isVisible() && e->focusPolicy() == Qt::ClickFocus && !shown)
            shown = e;
    if (!shown)
        fail(QStringLiteral("no box to click"));
    const QPoint at = shown->mapToGlobal(shown->rect().center());
    if (!xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                  QStringLiteral("click"), QStringLiteral("1")}))
        fail(QStringLiteral("xdotool failed"));
    settle(300);
    if (std::getenv("HOLD_DEBUG"))
        std::fprintf(stderr, "platform %s, window %s at %d,%d, clicked %d,%d, focus %s\n",
                     qPrintable(QGuiApplication::platformName()), form.isVisible() ? "shown" : "hidden",
                     form.x(), form.y(), at.x(), at.y(),
                     QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");
    begin(&form, &dialogs, holds);
    const qint32 mondaimax = form.drill().mondaimax();
    if (mondaimax != holds)
        fail(QStringLiteral("the set has %1 problems, not %2").arg(mondaimax).arg(holds));

    int extra = 0, wrong = 0, missed = 0, held = 0;
    int enterPresses = 0;
    for (int n = 1; n <= holds; ++n) {
        const QList<Step> keys = steps(&form);
        sounds.played.clear();
        for (int i = 0; i < keys.size(); ++i) {
            if (!waitForFocus(keys[i].box)) {
                QWidget *f = QApplication::focusWidget();
                int at = -1;
                for (int k = 0; k < keys.size(); ++k)
                    if (keys[k].box == f)
                        at = k;
                fail(QStringLiteral("problem %1: the focus is not in answer box %2 but in %3 (box %4)")
                         .arg(n).arg(i + 1).arg(f ? QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("nothing"))
                         .arg(at + 1));
            }
            // xdotool's type takes all its arguments as text: each command
            // is a run of its own.
            if (!keys[i].text.isEmpty() &&
                !xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), keys[i].text}))
                fail(QStringLiteral("xdotool failed"));
            if (i + 1 < keys.size()) {
                if (!xdotool({QStringLiteral("key"), QStringLiteral("Return")}))
                    fail(QStringLiteral("xdotool failed"));
                continue;
            }
            const int before = counter.presses;
            if (!xdotool({QStringLiteral("keydown"), QStringLiteral("Return")}))
                fail(QStringLiteral("xdotool failed"));
            settle(int(seconds.toDouble() * 1000));
            if (!xdotool({QStringLiteral("keyup"), QStringLiteral("Return")}))
                fail(QStringLiteral("xdotool failed"));
            enterPresses += counter.presses - before;
        }
        settle(300);
        ++held;
        const int right = int(sounds.played.count(kit::kRightSound));
        const int wrongHere = int(sounds.played.count(kit::kWrongSound));
        wrong += wrongHere;
        if (right == 0)
            ++missed;
        extra += std::max(0, right + wrongHere - 1);
        if (right != 1 || wrongHere != 0)
            std::fprintf(stderr, "%s problem %d: judged right %d, wrong %d times; typed \"%s\", box holds \"%s\"\n",
                         kName, n, right, wrongHere, qPrintable(keys.last().text), qPrintable(keys.last().box->text()));
    }
    const int dialogsShown = int(dialogs.shown.size() + dialogs.openFilters.size()) -
                             (QString::fromLatin1(kName) == u"permo1" ? 1 : 0) + dialogs.printerSetups;
    std::printf("%s: %d holds of %ss, %d Enter presses delivered while held, %d extra judgements "
                "(%d wrong), %d right answers not judged, dialogs opened by the held key: %d\n",
                kName, held, qPrintable(seconds), enterPresses, extra, wrong, missed, dialogsShown);
    std::fflush(stdout);
    bool recorded = true;
    if (records.on()) {
        int kept = -1, right = -1;
        recorded = records.recorder()->waitDelivered(30000);
        kit::records::Store teacher(store, kit::records::Store::Role::Teacher);
        if (recorded && teacher.open() == kit::records::Store::Status::Open) {
            QSqlQuery q(teacher.database());
            if (q.exec(QStringLiteral("SELECT count(*), sum(judgement = 'right' AND first_try = 1) FROM answers")) && q.next()) {
                kept = q.value(0).toInt();
                right = q.value(1).toInt();
            }
        }
        recorded = recorded && kept == held && right == held;
        std::printf("%s with records: %d answers kept (%d right at the first try) for %d holds\n", kName, kept, right,
                    held);
    }
    return extra == 0 && missed == 0 && dialogsShown == 0 && enterPresses > held && recorded ? 0 : 1;
}
