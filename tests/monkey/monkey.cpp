/*
 * Drives one program's window with seeded random events and checks the window after each one. The
 * events are key strokes, held keys, input-method text, keypad taps, clicks on buttons, radio
 * groups and boxes, help-window and end-button actions. run() takes a seed from seedRows(), builds
 * a Monkey and opens a world for it: a fresh feedback folder, problem files, scripted dialogs, a
 * sound recorder and a recording canvas. It then calls step() until a failure text comes back or
 * the event count is reached, and report() turns that failure into a message that can be replayed.
 * MonkeyDialogs passes each box, printer setup and open dialog back to the Monkey, which answers
 * from the same generator, so one seed replays one run. A watchdog thread and a terminate handler
 * print the seed when the run freezes or crashes.
 */
#include "monkey.h"

#include "kit/dialogs/dialogs.h"
#include "kit/base/error.h"
#include "kit/media/feedback.h"
#include "kit/media/help.h"
#include "kit/controls/perA7.h"
#include "kit/media/sound.h"
#include "kit/controls/value1.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace monkey {

// Reads the box's trimmed text as a whole number and returns fallback when that fails. For example
// " 7 " gives 7, while "7.0", "abc" or an empty box give fallback.
qint64 shown(const QLineEdit *box, qint64 fallback)
{
    bool ok = false;
    const qint64 v = box->text().trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

// True when the box's palette draws its text in kit::kRed.
bool red(const QWidget *box) { return box->palette().color(QPalette::Text) == kit::kRed; }

// Formats a named value for a check's message, e.g. state("kazu", 3) gives "kazu = 3".
QString state(const char *name, qint64 value) { return QStringLiteral("%1 = %2").arg(QLatin1StringView(name)).arg(value); }

namespace {

// The files a faulty world may leave out at opening, or that toggleFeedbackFile may take away,
// damage or put back later.
const QStringList kFeedbackFiles = {QStringLiteral("mascot.bmp"), QStringLiteral("maru1.bmp"),
                                    QStringLiteral("batu1.bmp"),  QStringLiteral("maru1.wav"),
                                    QStringLiteral("batu1.wav"),  QStringLiteral("p.wav")};
// The subset that damageSound may corrupt and that chooseFailingSounds may mark as failing in the
// recorder.
const QStringList kSounds = {QStringLiteral("maru1.wav"), QStringLiteral("batu1.wav"), QStringLiteral("p.wav")};
// Files that stand beside the programs: help pages and the example problem files.
const QStringList kHelpPages = {QStringLiteral("permo1.html"), QStringLiteral("permo3.html")};
// Copied from the assets folder into each world's folder by writeProblemFiles. An example that
// fails to copy is simply left out of the open dialog's choices.
const QStringList kExamples = {QStringLiteral("tashizan-utf8.txt"), QStringLiteral("kakezan-sjis.txt")};

// What a child or a teacher types into the number-entry dialog.
const QStringList kCounts = {QStringLiteral("10"), QStringLiteral("7"), QStringLiteral("3"), QStringLiteral("1"),
                             QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("+7"), QStringLiteral(" 7"),
                             QStringLiteral("7 "), QStringLiteral("7.0"), QStringLiteral("250"),
                             QStringLiteral("2147483647"), QStringLiteral("2147483648"), QStringLiteral("$1F"),
                             QStringLiteral("0x10"), QString(), QStringLiteral("abc"), QStringLiteral("１２")};
// Copies stay few, so that a print request stays short.
const QStringList kCopies = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("-1"), QStringLiteral(" 2"), QStringLiteral("$2"), QStringLiteral("x"),
                             QString(), QStringLiteral("2.5"), QStringLiteral("２")};
// Text committed by an input method: full-width digits and signs, kana.
const QStringList kImeTexts = {QStringLiteral("１２"), QStringLiteral("３．５"), QStringLiteral("こたえ"),
                               QStringLiteral("－５"), QStringLiteral("１０"), QStringLiteral("１／２"),
                               QStringLiteral("ｘ"), QStringLiteral("　"), QStringLiteral("２０こ"),
                               QStringLiteral("わり")};

// Texts of the errors the kit raises on purpose; any other error box comes
// from an exception the drills do not mean to raise.
const QRegularExpression kExpectedError(
    QStringLiteral("^(ファイル .+ は開けません。|サウンドファイル .+ を開けません。|サウンドファイル .+ を再生できません。"
                   "|音を出す装置が見つかりません。"
                   "|'.*' は整数ではありません$|プリンタ |PDF ファイル |ファイル .+ を読めません。"
                   "|ファイルを読めません。|文字コード )"),
    QRegularExpression::DotMatchesEverythingOption);

// Thrown by the printing stub that choosePrinter installs. Both texts start with the printer
// prefix that kExpectedError accepts, so their error boxes do not fail the run.
const QString kPrinterFailure = QStringLiteral("プリンタ テスト で印刷できません。");
const QString kPaperOut = QStringLiteral("プリンタ テスト の用紙がなくなりました。");
// Once more documents than this have begun in one print request, the stub throws kPaperOut, which
// bounds how long a print can run.
constexpr int kPaperTray = 2000;

// A key to send: the Qt key code, the text it types, the modifiers it carries on its press, and a
// static name that is only used in the log.
struct Key {
    int code;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char *name;
};

// Declared ahead so that MonkeyDialogs can hold a reference to it.
class Monkey;

// Answers every box and dialog at random, as a child clicking about would.
class MonkeyDialogs : public testsupport::ScriptedDialogs {
public:
    // The Monkey owns this object through m_dialogs, so the reference outlives every call made
    // through it.
    explicit MonkeyDialogs(Monkey &monkey) : m_monkey(monkey) {}
    Answer message(QWidget *parent, const QString &caption, const QString &text, Icon icon,
                   Buttons buttons) override;
    void printerSetup(QWidget *parent) override;
    QString openFile(QWidget *parent, const QString &filter) override;

private:
    Monkey &m_monkey;
};

// Holds the seeded generator, the world of the open window and the event log, and plays one event
// per step() call. Every random choice, including those made inside dialogs and file writes, is
// drawn from m_random. As a result, the same seed on the same program gives the same sequence as
// long as the window reacts the same way.
class Monkey {
public:
    Monkey(const Program &program, quint64 seed, bool trace)
        : m_program(program), m_seed(seed), m_trace(trace), m_random(seed)
    {
    }
    // The destructor tears the world down in the same order as closeWorld.
    ~Monkey() { closeWorld(); }

    // Opens a window in a fresh world; a failure text, or empty.
    QString openWorld();
    // Destroys the world in a fixed order; see the definition.
    void closeWorld();
    // One random event and the checks after it; a failure text, or empty.
    QString step();

    // Builds the failure message from the program name, the failure text, the seed, the event
    // reached, the total, the clean or faulty world with its missing files and failing sounds, and
    // the last logged events. QString::arg replaces every copy of the lowest marker, so seed 42 at
    // event 17 of 500 reads "seed 42, event 17 of 500 (replay: MONKEY_SEED=42 MONKEY_EVENTS=500)".
    QString report(qint64 event, qint64 events, const QString &what) const
    {
        return QStringLiteral("%1: %2\nseed %3, event %4 of %5 (replay: MONKEY_SEED=%3 MONKEY_EVENTS=%5)\n"
                              "%6 world%7; the last events:\n  %8")
            .arg(QLatin1StringView(m_program.name), what)
            .arg(m_seed)
            .arg(event)
            .arg(events)
            .arg(m_faulty ? QStringLiteral("faulty") : QStringLiteral("clean"),
                 m_faulty ? QStringLiteral(" (missing or damaged: %1; failing sounds: %2)")
                                .arg(m_missing.join(u' '),
                                     m_sounds ? m_sounds->failing.join(u' ') : QStringLiteral("none, real sound output"))
                          : QString(),
                 m_log.join(QStringLiteral("\n  ")));
    }
    int windowsOpened() const { return m_windows; }
    quint64 seed() const { return m_seed; }
    // Returned as a copy, so onTerminate can print it without touching the live list.
    QStringList lastEvents() const { return m_log; }

    // Called by the dialogs while an event runs.
    kit::Dialogs::Answer answer(kit::Dialogs::Buttons buttons);
    void choosePrinter();
    QString chooseFile();
    void answerNumberDialog(QDialog *dialog);

private:
    using Answer = kit::Dialogs::Answer;

    // Returns a value from 0 to n-1. When n is 0 or 1 it returns 0 without drawing, so the number
    // of draws taken depends on n.
    int below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    // True with probability p; each call takes exactly one draw.
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < p; }
    // Returns a uniformly chosen element through below(), using one draw when the list has two or
    // more elements.
    template <class T> const T &pick(const QList<T> &list) { return list.at(below(int(list.size()))); }

    // Adds to the description of the current event; step() joins these pieces into one log line.
    void note(const QString &text) { m_event.append(text); }
    QWidget *focus();
    static QString nameOf(const QObject *o);
    Key randomKey();
    void sendKey(QWidget *target, QEvent::Type type, const Key &k, bool autoRepeat);

    void keyStroke();
    QString heldKey(); // what went wrong, or a null text
    void inputMethodText();
    void keypadTap(kit::TouchKeyboard *pad, bool allowDigits = true, bool allowEnter = true);
    void click(QWidget *w);
    void writeProblemFiles();
    void toggleFeedbackFile();
    void damageSound(const QString &name, const QString &path);
    void chooseFailingSounds();

    const Program &m_program;
    quint64 m_seed;
    bool m_trace;
    std::mt19937_64 m_random;

    // The world of one window, made afresh at every opening.
    bool m_faulty = false;
    unsigned long m_clock = 1000; // the X server's time of the timed key events, in ms
    // Names of feedback files that are absent or damaged in the world's folder. The folder is
    // built from this list, toggleFeedbackFile updates it, and report() prints it.
    QStringList m_missing;
    // The world's feedback folder. It is created with m_missing so that the listed files are left
    // out of it.
    std::unique_ptr<testsupport::FeedbackDir> m_dir;
    std::unique_ptr<MonkeyDialogs> m_dialogs;
    // Null in the faulty worlds that play through the real sound output; every use checks for
    // that.
    std::unique_ptr<testsupport::SoundRecorder> m_sounds;
    std::unique_ptr<testsupport::RecordingCanvas> m_canvas;
    std::unique_ptr<QWidget> m_form;
    // Created only for programs that have a number dialog. step() fails when this dialog is still
    // visible after an event.
    std::unique_ptr<kit::TForm2> m_numberDialog;
    // The widgets the program names for its window (keypad, buttons, radio groups, boxes,
    // restarts, end button), its drill session and its check.
    Target m_target;
    // Paths the open dialog may return, including a path that does not exist and a folder.
    QStringList m_files;
    // Passed to m_target.check in faulty worlds. It is cleared by an error box and set again by a
    // click on a restarting control.
    bool m_countersInStep = true;
    QString m_modelBroken; // the first invariant the session broke in this step
    QString m_refused;     // the first step the session refused, since the last check
    // Counts every openWorld call, including the reopenings after the end button.
    int m_windows = 0;

    QStringList m_event; // what the current event did
    QStringList m_log;   // the last events
};

// The base call records the box in shown, where step() and heldKey inspect it, before the Monkey
// picks the answer.
kit::Dialogs::Answer MonkeyDialogs::message(QWidget *parent, const QString &caption, const QString &text,
                                            Icon icon, Buttons buttons)
{
    ScriptedDialogs::message(parent, caption, text, icon, buttons); // recorded for the checks
    return m_monkey.answer(buttons);
}

// After recording, this arms the canvas so that the print that follows may fail.
void MonkeyDialogs::printerSetup(QWidget *parent)
{
    ScriptedDialogs::printerSetup(parent);
    m_monkey.choosePrinter();
}

// The base records the filter in openFilters, which heldKey counts. An empty return from
// chooseFile stands for a cancelled dialog.
QString MonkeyDialogs::openFile(QWidget *parent, const QString &filter)
{
    ScriptedDialogs::openFile(parent, filter);
    return m_monkey.chooseFile();
}

// An OK-only box is answered OK 85% of the time and closed otherwise. Any other box gets Yes 60%
// of the time, No 24% (0.4 × 0.6), and is closed 16% of the time.
kit::Dialogs::Answer Monkey::answer(kit::Dialogs::Buttons buttons)
{
    Answer a;
    if (buttons == kit::Dialogs::Buttons::Ok)
        a = chance(0.85) ? Answer::Ok : Answer::Closed;
    else
        a = chance(0.6) ? Answer::Yes : chance(0.6) ? Answer::No : Answer::Closed;
    static const char *const names[] = {"OK", "Yes", "No", "closed"};
    note(QStringLiteral("box answered %1").arg(QLatin1StringView(names[int(a)])));
    return a;
}

void Monkey::choosePrinter()
{
    // Now and then the printer fails at one of the first pages. Its tray holds
    // kPaperTray sheets: a copies dialog closed by its close box prints as
    // many copies as the last number entered, which may be any count at all.
    const int failAt = chance(0.25) ? 1 + below(3) : 0;
    note(failAt ? QStringLiteral("printer fails at page %1").arg(failAt) : QStringLiteral("printer works"));
    // The lambda keeps its own call count, starting from 0 at each printer setup. With failAt 2,
    // the second begun document throws kPrinterFailure. With failAt 0 the count never equals it,
    // so only a count past kPaperTray throws.
    m_canvas->onBeginDoc = [failAt, pages = 0]() mutable {
        ++pages;
        if (pages == failAt)
            throw kit::Error(kPrinterFailure);
        if (pages > kPaperTray)
            throw kit::Error(kPaperOut);
    };
}

// Cancels 10% of the time. Otherwise it returns one of the world's problem paths.
QString Monkey::chooseFile()
{
    if (chance(0.1)) {
        note(QStringLiteral("open dialog cancelled"));
        return QString();
    }
    const QString file = pick(m_files);
    // The garbage file is rewritten with 0 to 2999 random bytes each time it is chosen, and those
    // draws also come from the seeded stream.
    if (file.endsWith(QStringLiteral("garbage.txt"))) {
        // Fresh bytes every time.
        QByteArray bytes(below(3000), Qt::Uninitialized);
        for (char &c : bytes)
            c = char(below(256));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    note(QStringLiteral("open %1").arg(QFileInfo(file).fileName()));
    return file;
}

// Plays a modal number-entry dialog for up to three rounds. Each round makes 0 to 3 edits, then
// closes the dialog 25% of the time or presses Enter by keypad or keyboard. A round ends the
// dialog once it is hidden; an entry the dialog refuses keeps it open for the next round. When the
// count mode is 2, copy texts are typed and keypad digits are skipped.
void Monkey::answerNumberDialog(QDialog *dialog)
{
    auto *form = static_cast<kit::TForm2 *>(dialog);
    const bool copies = value1::kazumode == 2;
    // Activation and focus come first because keypad taps type into whatever widget has the focus.
    dialog->activateWindow();
    form->Edit2->setFocus();
    for (int round = 0; round < 3; ++round) {
        for (int action = below(4); action > 0; --action) {
            switch (below(3)) {
            case 0: {
                const QString text = pick(copies ? kCopies : kCounts);
                note(QStringLiteral("dialog types '%1'").arg(text));
                // Selecting everything makes the typed text replace the previous entry rather than
                // extend it.
                form->Edit2->selectAll();
                testsupport::typeText(form->Edit2, text);
                break;
            }
            case 1:
                // The pad types into whatever has the focus, as it does for real.
                if (QApplication::focusWidget() == form->Edit2)
                    keypadTap(form->TouchKeyboard1, !copies, false);
                break;
            default: {
                static const QList<Qt::Key> edits = {Qt::Key_Backspace, Qt::Key_Left, Qt::Key_Home, Qt::Key_Delete};
                note(QStringLiteral("dialog key"));
                QTest::keyClick(form->Edit2, pick(edits));
                break;
            }
            }
        }
        if (chance(0.25)) {
            note(QStringLiteral("dialog closed"));
            return; // the close box: ScriptedDialogs closes what is left open
        }
        // The keypad Enter counts only while the edit has the focus, since the pad sends to the
        // focused widget.
        if (chance(0.3) && QApplication::focusWidget() == form->Edit2) {
            note(QStringLiteral("dialog keypad Enter"));
            QTest::mouseClick(form->TouchKeyboard1->key(QStringLiteral("エンター")), Qt::LeftButton);
        } else {
            note(QStringLiteral("dialog Enter on '%1'").arg(form->Edit2->text()));
            QTest::keyClick(form->Edit2, Qt::Key_Return);
        }
        if (!dialog->isVisible())
            return;
    }
}

// Uses the object name when it has one, otherwise a button's text in brackets, otherwise the class
// name. A null object gives "nothing".
QString Monkey::nameOf(const QObject *o)
{
    if (!o)
        return QStringLiteral("nothing");
    if (!o->objectName().isEmpty())
        return o->objectName();
    if (auto *b = qobject_cast<const QAbstractButton *>(o))
        return QStringLiteral("「%1」").arg(b->text());
    return QString::fromLatin1(o->metaObject()->className());
}

// Never returns null; when activation still leaves no focused widget, the main window stands in.
QWidget *Monkey::focus()
{
    QWidget *w = QApplication::focusWidget();
    if (!w) {
        // A modal that closed leaves no active window here; the window system
        // would give the main window back its activation.
        m_form->activateWindow();
        QCoreApplication::processEvents();
        w = QApplication::focusWidget();
    }
    return w ? w : m_form.get();
}

// Twelve equally likely cases: digits take 3 of them, Return 2, and keypad Enter, Shift,
// Backspace, letters, signs, Tab and the moves 1 each. For example, below(10) = 4 gives Key_4 with
// text "4". A letter is upper case 30% of the time and then carries Shift.
Key Monkey::randomKey()
{
    switch (below(12)) {
    case 0:
    case 1:
    case 2: {
        const int d = below(10);
        return {Qt::Key_0 + d, QString(QChar(u'0' + d)), Qt::NoModifier, "digit"};
    }
    case 3:
    case 4: return {Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, "Enter"};
    case 5: return {Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier, "keypad Enter"};
    case 6: return {Qt::Key_Shift, QString(), Qt::ShiftModifier, "Shift"};
    case 7: return {Qt::Key_Backspace, QStringLiteral("\b"), Qt::NoModifier, "Backspace"};
    case 8: {
        const int l = below(26);
        const bool upper = chance(0.3);
        return {Qt::Key_A + l, QString(QChar((upper ? u'A' : u'a') + l)),
                upper ? Qt::ShiftModifier : Qt::NoModifier, "letter"};
    }
    case 9: {
        static const QList<Key> signs = {{Qt::Key_Minus, QStringLiteral("-"), Qt::NoModifier, "-"},
                                         {Qt::Key_Period, QStringLiteral("."), Qt::NoModifier, "."},
                                         {Qt::Key_Slash, QStringLiteral("/"), Qt::NoModifier, "/"},
                                         {Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier, "space"},
                                         {Qt::Key_Plus, QStringLiteral("+"), Qt::NoModifier, "+"},
                                         {Qt::Key_Dollar, QStringLiteral("$"), Qt::ShiftModifier, "$"}};
        return pick(signs);
    }
    case 10: return {Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier, "Tab"};
    default: {
        static const QList<Key> moves = {{Qt::Key_Left, QString(), Qt::NoModifier, "Left"},
                                         {Qt::Key_Home, QString(), Qt::NoModifier, "Home"},
                                         {Qt::Key_Delete, QString(), Qt::NoModifier, "Delete"},
                                         {Qt::Key_Escape, QString(), Qt::NoModifier, "Escape"}};
        return pick(moves);
    }
    }
}

void Monkey::sendKey(QWidget *target, QEvent::Type type, const Key &k, bool autoRepeat)
{
    // Modifiers go only with the press; a release carries none.
    QKeyEvent event(type, k.code, type == QEvent::KeyPress ? k.modifiers : Qt::NoModifier, k.text, autoRepeat);
    QApplication::sendEvent(target, &event);
}

// Sends a press only 5% of the time, a release only 7%, and a full press-release pair otherwise,
// to exercise handlers that get half a key.
void Monkey::keyStroke()
{
    const Key k = randomKey();
    QWidget *target = focus();
    const int r = below(100);
    const QString what = QStringLiteral("%1 '%2' to %3").arg(QLatin1StringView(k.name), k.text, nameOf(target));
    if (r < 5) {
        note(QStringLiteral("key press only: ") + what);
        sendKey(target, QEvent::KeyPress, k, false);
    } else if (r < 12) {
        note(QStringLiteral("key release only: ") + what);
        sendKey(target, QEvent::KeyRelease, k, false);
    } else {
        note(QStringLiteral("key: ") + what);
        sendKey(target, QEvent::KeyPress, k, false);
        // The release goes where the focus is now: the press may have moved it.
        sendKey(focus(), QEvent::KeyRelease, k, false);
    }
}

QString Monkey::heldKey()
{
    // An X server sends a held key as release+press pairs that share a
    // timestamp; Qt flags them as repeats only when it sees both at once, so
    // they come flagged or not, the release first or (seldom) the press. Half
    // the time they come as a real server's do: timed, to the window, which
    // hands them to the focused widget.
    const Key k = chance(0.6) ? Key{Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, "Enter"} : randomKey();
    // The repeat count runs from 1 to 6. Untimed sends are always flagged as repeats. A timed send
    // is flagged 30% of the time, and only a timed send can put the press first (20%).
    const int repeats = 1 + below(6);
    const bool timed = chance(0.5);
    const bool flagged = !timed || chance(0.3);
    const bool pressFirst = timed && chance(0.2);
    note(QStringLiteral("held %1 x%2 in %3 (%4)")
             .arg(QLatin1StringView(k.name))
             .arg(repeats)
             .arg(nameOf(focus()),
                  timed ? QStringLiteral("timed, %1, %2")
                              .arg(flagged ? QStringLiteral("flagged") : QStringLiteral("unflagged"),
                                   pressFirst ? QStringLiteral("press first") : QStringLiteral("release first"))
                        : QStringLiteral("untimed")));
    // Counts the right and wrong sounds played. Without a recorder it stays 0, so in worlds with
    // real sound output this check cannot fail.
    auto judgements = [this] {
        return m_sounds ? m_sounds->played.count(kit::kRightSound) + m_sounds->played.count(kit::kWrongSound) : 0;
    };
    auto boxes = [this] { return m_dialogs->shown.size() + m_dialogs->openFilters.size(); };
    // An untimed event goes straight to the focused widget. A timed event carries m_clock and goes
    // to the focused top-level's window handle when it has one, so Qt routes it as it would a
    // server's event.
    auto send = [&](QEvent::Type type, bool repeat) {
        if (!timed)
            return sendKey(focus(), type, k, repeat);
        QKeyEvent event(type, k.code, type == QEvent::KeyPress ? k.modifiers : Qt::NoModifier, k.text,
                        repeat && flagged);
        event.setTimestamp(m_clock);
        QWidget *w = focus();
        QApplication::sendEvent(w->window()->windowHandle() ? static_cast<QObject *>(w->window()->windowHandle())
                                                            : w,
                                &event);
    };
    // Time advances 1000 ms before the press, 500 ms before the first repeat, 30 ms per pair and
    // 40 ms before the final release. Each pair shares one timestamp; from a clock of 1000 the
    // press lands at 2000 and the first pair at 2530.
    m_clock += 1000;
    send(QEvent::KeyPress, false);
    // What the press did is its own; its repeats must add nothing.
    const qsizetype judgedBefore = judgements();
    const qsizetype boxesBefore = boxes();
    m_clock += 500;
    for (int i = 0; i < repeats; ++i) {
        m_clock += 30;
        send(pressFirst ? QEvent::KeyPress : QEvent::KeyRelease, true);
        send(pressFirst ? QEvent::KeyRelease : QEvent::KeyPress, true);
    }
    m_clock += 40;
    send(QEvent::KeyRelease, false);
    // Only a held Return is judged, since its repeats are the ones that could confirm an answer
    // again.
    if (k.code != Qt::Key_Return)
        return QString();
    if (judgements() > judgedBefore)
        return QStringLiteral("a held Enter's repeats judged %1 times").arg(judgements() - judgedBefore);
    if (boxes() > boxesBefore)
        return QStringLiteral("a held Enter's repeats opened %1 boxes or dialogs").arg(boxes() - boxesBefore);
    return QString();
}

// Sends a preedit event and then a commit with the same text. When the focused widget does not
// accept input methods, a random key stroke is sent instead.
void Monkey::inputMethodText()
{
    const QString text = pick(kImeTexts);
    QWidget *target = focus();
    // An input method talks only to a widget that asks for one.
    if (!target->testAttribute(Qt::WA_InputMethodEnabled) || !target->inputMethodQuery(Qt::ImEnabled).toBool())
        return keyStroke();
    note(QStringLiteral("input method '%1' to %2").arg(text, nameOf(target)));
    QInputMethodEvent preedit(text, {});
    QApplication::sendEvent(target, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(target, &commit);
}

// A tap on a disallowed key (a digit when digits are off, Enter when Enter is off) sends and logs
// nothing, although its pick has already used a draw.
void Monkey::keypadTap(kit::TouchKeyboard *pad, bool allowDigits, bool allowEnter)
{
    kit::TouchKey *key = pick(pad->keys());
    const QString text = key->keyText();
    if ((!allowDigits && !text.isEmpty() && text.at(0).isDigit()) || (!allowEnter && text == u"\r"))
        return;
    note(QStringLiteral("keypad %1 to %2").arg(key->text(), nameOf(QApplication::focusWidget())));
    QTest::mouseClick(key, Qt::LeftButton);
}

void Monkey::click(QWidget *w)
{
    note(QStringLiteral("click %1").arg(nameOf(w)));
    QTest::mouseClick(w, Qt::LeftButton);
}

// Rebuilds m_files for the world's folder. Three random sets each declare 1 to 12 problems; 20% of
// the time fewer are written, e.g. count 5 with only 3 written. Then come files with bad counts,
// one declaring 100 but holding 300 lines, an empty one, a garbage one, a path never written, and
// a folder with a .txt name.
void Monkey::writeProblemFiles()
{
    const QDir dir(m_dir->path());
    const QDir assets(QStringLiteral(DRILL_ASSETS_DIR));
    m_files.clear();
    for (const QString &name : kExamples)
        if (QFile::copy(assets.filePath(name), dir.filePath(name)))
            m_files.append(dir.filePath(name));
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        m_files.append(dir.filePath(name));
    };
    // A set of a random size, sometimes with fewer problems than it says.
    for (int file = 0; file < 3; ++file) {
        const int count = 1 + below(12);
        const int written = chance(0.2) ? below(count) : count;
        // The count line sometimes carries a suffix after the number, and answers sometimes do
        // too, to test how the reader handles text after a number.
        QByteArray text = "れんしゅう\n" + QByteArray::number(count) + (chance(0.3) ? "もん\n" : "\n");
        for (int p = 0; p < written; ++p) {
            const int a = below(20), b = below(20);
            text += QByteArray::number(a) + "+" + QByteArray::number(b) + "\n" + QByteArray::number(a + b) +
                    (chance(0.2) ? "こ" : "") + "\n";
        }
        write(QStringLiteral("set%1.txt").arg(file), text);
    }
    // Each name uses the list size at the time of writing, so the names stay distinct. With both
    // examples copied, these files become count5.txt to count11.txt.
    for (const char *count : {"0", "101", "-3", "abc", "１０", "2147483648", ""})
        write(QStringLiteral("count%1.txt").arg(m_files.size()), QByteArray("かず\n") + count + "\n1+1\n2\n");
    QByteArray many = "ながい\n100\n";
    for (int i = 0; i < 300; ++i)
        many += QByteArray::number(i) + "\n";
    write(QStringLiteral("many.txt"), many);
    write(QStringLiteral("empty.txt"), QByteArray());
    write(QStringLiteral("garbage.txt"), QByteArray("\xff\xfe\x00\x01", 4));
    m_files.append(dir.filePath(QStringLiteral("nothere.txt")));
    dir.mkdir(QStringLiteral("folder.txt"));
    m_files.append(dir.filePath(QStringLiteral("folder.txt")));
}

// Each sound is marked failing with a 15% chance, from a cleared list. This does nothing when
// there is no recorder.
void Monkey::chooseFailingSounds()
{
    if (!m_sounds)
        return;
    m_sounds->failing.clear();
    for (const QString &s : kSounds)
        if (chance(0.15))
            m_sounds->failing.append(s);
}

// A damaged sound in the file's place, in one of the forms that once froze a
// program or that the player must refuse: cut short, sizes of a streamed file,
// a junk format, a format that cannot play, no data, a FIFO, a folder.
void Monkey::damageSound(const QString &name, const QString &path)
{
    // An unreadable asset leaves bytes empty; put32 then writes nothing, since it only writes
    // where four bytes fit.
    QFile asset(QDir(QStringLiteral(DRILL_ASSETS_DIR)).filePath(name));
    QByteArray bytes = asset.open(QIODevice::ReadOnly) ? asset.readAll() : QByteArray();
    auto put32 = [&](int at, quint32 v) {
        if (bytes.size() >= at + 4)
            qToLittleEndian(v, bytes.data() + at);
    };
    static const char *const forms[] = {"cut to half", "streamed sizes", "20 bytes", "junk fmt",
                                        "float",       "header only",    "FIFO",     "folder"};
    const int form = below(8);
    switch (form) {
    case 0: bytes.truncate(bytes.size() / 2); break;
    // In a canonical 44-byte WAV header, offsets 4 and 40 hold the RIFF and data chunk sizes; both
    // are set to all ones.
    case 1: put32(4, 0xFFFFFFFF); put32(40, 0xFFFFFFFF); break;
    case 2: bytes.truncate(20); break;
    case 3:
        for (int i = 20; i < 36 && i < bytes.size(); ++i)
            bytes[i] = char(below(256));
        break;
    case 4: put32(20, 0x00010003); break; // the format tag of 32-bit float, one channel
    // Keeps only the 44-byte header and sets its data size to 0.
    case 5: bytes.truncate(44); put32(40, 0); break;
    default: break;
    }
    // The FIFO and folder forms ignore bytes. They rely on the caller having removed the file at
    // path first.
    if (form == 6)
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
    else if (form == 7)
        QDir().mkdir(path);
    else {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    // The damaged name joins m_missing, so the next toggle of this name takes it away instead of
    // damaging it again.
    m_missing.append(name);
    note(QStringLiteral("%1 damaged: %2").arg(name, QLatin1StringView(forms[form])));
}

// A sound is chosen 75% of the time (0.5 + 0.5 × 3/6). An intact sound that is present is damaged
// 70% of the time. Any other present file is taken away, and an absent one is copied back from the
// assets.
void Monkey::toggleFeedbackFile()
{
    // The sounds half the time: their damaged forms are many.
    const QString name = chance(0.5) ? pick(kSounds) : pick(kFeedbackFiles);
    const QString path = QDir(m_dir->path()).filePath(name);
    const QFileInfo there(path);
    if (there.exists() && !m_missing.contains(name) && kSounds.contains(name) && chance(0.7)) {
        QFile::remove(path);
        damageSound(name, path);
    } else if (there.exists()) {
        // The folder form needs rmdir; a FIFO or a file is removed by QFile::remove.
        if (there.isDir())
            QDir().rmdir(path);
        else
            QFile::remove(path);
        if (!m_missing.contains(name))
            m_missing.append(name);
        note(QStringLiteral("%1 taken away").arg(name));
    } else {
        QFile::copy(QDir(QStringLiteral(DRILL_ASSETS_DIR)).filePath(name), path);
        m_missing.removeAll(name);
        note(QStringLiteral("%1 put back").arg(name));
    }
}

// Resets the program's globals, draws whether the world is faulty, and builds the folder, problem
// files, dialogs, sound output and canvas. It then creates and shows the window. In a faulty world
// each feedback file is missing with a 20% chance. Clean worlds always record sounds, while faulty
// ones do so 60% of the time.
QString Monkey::openWorld()
{
    ++m_windows;
    // Every opening is a fresh start of the program.
    value1::kazu = 0;
    value1::kazumode = 0;
    m_faulty = chance(0.5);
    m_missing.clear();
    if (m_faulty)
        for (const QString &f : kFeedbackFiles)
            if (chance(0.2))
                m_missing.append(f);
    m_dir = std::make_unique<testsupport::FeedbackDir>(m_missing);
    if (chance(0.6))
        for (const QString &page : kHelpPages)
            QFile::copy(QDir(QStringLiteral(DRILL_ASSETS_DIR)).filePath(page), QDir(m_dir->path()).filePath(page));
    writeProblemFiles();
    m_dialogs = std::make_unique<MonkeyDialogs>(*this);
    // The dialogs object hands a modal dialog to this hook, and the Monkey fills that dialog in.
    m_dialogs->onModal = [this](QDialog *d) { answerNumberDialog(d); };
    // Some faulty worlds play through the real sound output, so that a sound
    // file that hangs the player freezes the run (and the watchdog reports it).
    kit::SoundPlayer::forgetMissingDevice();
    if (!m_faulty || chance(0.6))
        m_sounds = std::make_unique<testsupport::SoundRecorder>();
    if (m_faulty)
        chooseFailingSounds();
    m_canvas = std::make_unique<testsupport::RecordingCanvas>();

    m_event.clear();
    m_refused.clear();
    m_form = m_program.create();
    m_target = m_program.describe(m_form.get());
    // Without a drill session there is nothing to connect or check, so the opening fails at once.
    if (!m_target.drill)
        return QStringLiteral("the window names no drill session");
    // A window asks the session only for the steps its state allows, from the
    // window's first showing on: a refused step is the window's fault.
    QObject::connect(m_target.drill, &kit::Drill::refused, m_form.get(),
                     [this, drill = m_target.drill](const QString &operation) {
                         const QString what =
                             QStringLiteral("the drill session refused %1 in state %2")
                                 .arg(operation, QLatin1StringView(QMetaEnum::fromType<kit::Drill::State>().valueToKey(
                                                     int(drill->state()))));
                         note(what);
                         if (m_refused.isEmpty())
                             m_refused = what;
                     });
    if (m_program.numberDialog)
        m_numberDialog = std::make_unique<kit::TForm2>();
    m_form->show();
    m_form->activateWindow();
    // Fails when the window is not active within the default wait of QTest::qWaitForWindowActive.
    if (!QTest::qWaitForWindowActive(m_form.get()))
        return QStringLiteral("the window did not become active");
    // Keeps the first violation seen at any counter or state change during a step, even one that
    // is undone before the step's own check.
    const auto watch = [this] {
        const QString broken = m_target.drill->invariantViolation();
        if (!broken.isEmpty() && m_modelBroken.isEmpty())
            m_modelBroken = QStringLiteral("drill session: ") + broken;
    };
    QObject::connect(m_target.drill, &kit::Drill::countersChanged, m_form.get(), watch);
    QObject::connect(m_target.drill, &kit::Drill::stateChanged, m_form.get(), watch);
    m_countersInStep = true;
    // An error box raised while the window opened means the counters may not be checked strictly.
    for (const testsupport::Shown &s : std::as_const(m_dialogs->shown))
        if (s.icon == kit::Dialogs::Icon::Error)
            m_countersInStep = false;
    m_log.append(QStringLiteral("window opened (%1%2)")
                     .arg(m_faulty ? QStringLiteral("faulty") : QStringLiteral("clean"),
                          m_missing.isEmpty() ? QString() : QStringLiteral(", missing ") + m_missing.join(u' ')));
    m_dialogs->shown.clear();
    // A refusal during opening is returned and cleared, so it is reported only once.
    if (!m_refused.isEmpty())
        return std::exchange(m_refused, QString()) + QStringLiteral(" while the window opened");
    return QString();
}

// The target is cleared first so that it holds no pointers into the destroyed window. The windows
// go before the stubs, and the folder goes last.
void Monkey::closeWorld()
{
    m_target = Target();
    m_numberDialog.reset();
    m_form.reset();
    m_canvas.reset();
    m_sounds.reset();
    m_dialogs.reset();
    m_dir.reset();
}

// Draws the event: keys 32%, held keys 6%, input method 4%, keypad 18%, buttons 14%, radio groups
// 8%, boxes 14%, help or activation 2%, and the end button or a key for the rest. A failed
// condition falls through, so with no buttons an r of 65 clicks a radio group. Afterwards it
// checks the dialogs, the printing, the refusals, the invariants and the window.
QString Monkey::step()
{
    m_event.clear();
    QWidget *restart = nullptr;
    bool ended = false;
    QString held;
    try {
        if (m_faulty && chance(0.02))
            toggleFeedbackFile();
        if (m_faulty && chance(0.03))
            chooseFailingSounds();
        const int r = below(100);
        if (r < 32) {
            keyStroke();
        } else if (r < 38) {
            held = heldKey();
        } else if (r < 42) {
            inputMethodText();
        } else if (r < 60) {
            keypadTap(m_target.keypad);
        } else if (r < 74 && !m_target.buttons.isEmpty()) {
            QAbstractButton *b = pick(m_target.buttons);
            // Clicks on controls listed in restarts may allow strict counter checks again (see
            // below).
            if (m_target.restarts.contains(b))
                restart = b;
            click(b);
        } else if (r < 82 && !m_target.groups.isEmpty()) {
            kit::RadioGroup *g = pick(m_target.groups);
            if (m_target.restarts.contains(g))
                restart = g;
            const int before = g->itemIndex();
            click(g->item(below(g->count())));
            if (g->itemIndex() == before) // choosing the item already chosen does nothing
                restart = nullptr;
        } else if (r < 96 && !m_target.boxes.isEmpty()) {
            click(pick(m_target.boxes));
        } else if (r < 98) {
            // The help window, if any, is closed, or the main window clicked active again.
            QTextBrowser *help = kit::helpBrowser();
            if (help && help->window()->isVisible() && chance(0.5)) {
                note(QStringLiteral("help window closed"));
                help->window()->close();
            } else {
                note(QStringLiteral("main window activated"));
                m_form->activateWindow();
            }
        } else if (m_target.endButton && chance(0.1)) {
            click(m_target.endButton);
            ended = true;
        } else {
            keyStroke();
        }
        // Lets queued work run before the checks look at the results.
        QCoreApplication::processEvents();
    } catch (const std::exception &e) {
        return QStringLiteral("an exception reached the event loop: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return QStringLiteral("an exception of unknown type reached the event loop");
    }

    m_log.append(m_event.join(QStringLiteral("; ")));
    // Only the last 30 event lines are kept for report() and onTerminate.
    while (m_log.size() > 30)
        m_log.removeFirst();
    if (m_trace)
        std::fprintf(stderr, "%s\n", qPrintable(m_log.last()));
    // A held-key failure is returned before the records are cleared, which ends the run.
    if (!held.isEmpty())
        return held;

    bool errorBox = false;
    for (const testsupport::Shown &s : std::as_const(m_dialogs->shown)) {
        if (s.icon != kit::Dialogs::Icon::Error)
            continue;
        errorBox = true;
        // Every error box must match kExpectedError; the first one that does not ends the run.
        if (!kExpectedError.match(s.text).hasMatch())
            return QStringLiteral("error box from an unexpected exception: %1").arg(s.text);
    }
    // The records are cleared so that the next step sees only what that step caused.
    m_dialogs->shown.clear();
    m_dialogs->openFilters.clear();
    if (m_sounds)
        m_sounds->played.clear();
    m_canvas->pages.clear();
    // A page that was begun and never ended.
    if (m_canvas->open)
        return QStringLiteral("a printed page was left open");
    if (m_numberDialog && m_numberDialog->isVisible())
        return QStringLiteral("the number-entry dialog is still open");
    if (!m_refused.isEmpty())
        return std::exchange(m_refused, QString());

    // The window must close itself. A new world then replaces it, and any opening failure becomes
    // this step's result.
    if (ended) {
        if (m_form->isVisible())
            return QStringLiteral("the end button left the window open");
        closeWorld();
        return openWorld();
    }
    // An error box in this step turns the strict counter check off, and a restart without one
    // turns it back on.
    if (errorBox)
        m_countersInStep = false;
    else if (restart)
        m_countersInStep = true;
    if (!m_modelBroken.isEmpty())
        return std::exchange(m_modelBroken, QString());
    if (const QString broken = m_target.drill->invariantViolation(); !broken.isEmpty())
        return QStringLiteral("drill session: ") + broken;
    // A clean world always checks its counters strictly; a faulty world does so only while
    // m_countersInStep holds.
    const QStringList broken = m_target.check(!m_faulty || m_countersInStep);
    if (!broken.isEmpty())
        return broken.join(QStringLiteral("; "));
    return QString();
}

// For a crash the test cannot report itself: the seed and the last events.
Monkey *g_running = nullptr;

// A frozen main thread cannot report itself either: this thread aborts the run
// with the seed and the event that did not come back.
class Watchdog {
public:
    // A frozen event is caught between kSeconds and twice kSeconds after it began, since the
    // thread compares the counter at successive wakes.
    static constexpr int kSeconds = 30;
    // Wakes every kSeconds and aborts when the event counter has not changed since the last wake.
    // If openWorld freezes, the counter stays 0: the first wake records it and the second aborts
    // with "event 0".
    Watchdog(const char *program, quint64 seed)
        : m_thread([this, program, seed] {
              std::unique_lock lock(m_mutex);
              qint64 seen = -1;
              while (!m_stop) {
                  // The predicate returns early, and correctly, when m_stop is set; a spurious
                  // wake just waits again.
                  if (m_wake.wait_for(lock, std::chrono::seconds(kSeconds), [this] { return m_stop; }))
                      break;
                  const qint64 now = event.load();
                  if (now == seen) {
                      std::fprintf(stderr,
                                   "monkey %s frozen: event %lld did not come back within %d s "
                                   "(replay: MONKEY_SEED=%llu MONKEY_TRACE=1)\n",
                                   program, static_cast<long long>(now), kSeconds,
                                   static_cast<unsigned long long>(seed));
                      std::fflush(stderr);
                      std::abort();
                  }
                  seen = now;
              }
          })
    {
    }
    // m_stop is set under the lock so that the thread cannot miss the notification between its
    // check and its wait. The join is needed before the members are destroyed.
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Written by the main thread and read by the watchdog thread, hence atomic.
    std::atomic<qint64> event{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    // Declared last so that the thread starts only after the mutex, the condition variable and
    // m_stop exist.
    std::thread m_thread;
};

// Installed by run() only while a Monkey runs, so the seed and last events are printed before
// aborting.
void onTerminate()
{
    if (g_running)
        std::fprintf(stderr, "monkey terminated: seed %llu; last events:\n  %s\n",
                     static_cast<unsigned long long>(g_running->seed()),
                     qPrintable(g_running->lastEvents().join(QStringLiteral("\n  "))));
    std::abort();
}

} // namespace

// Fills the seed column. MONKEY_SEED gives a single row; otherwise each line of the seeds file is
// read, text after "#" is dropped, and blank lines are skipped. For example "42 # slow" gives seed
// 42. A seed that is not a whole number, or one listed twice, fails with path:line. Rows are named
// by the decimal seed.
void seedRows()
{
    QTest::addColumn<quint64>("seed");
    const QByteArray one = qgetenv("MONKEY_SEED").trimmed();
    if (!one.isEmpty()) {
        bool ok = false;
        const quint64 seed = one.toULongLong(&ok);
        if (!ok)
            QFAIL(qPrintable(QStringLiteral("MONKEY_SEED=%1 is not a seed (a whole number)").arg(QLatin1StringView(one))));
        QTest::newRow(QByteArray::number(seed).constData()) << seed;
        return;
    }
    // One seed a line; "#" begins a comment.
    const QString path = QStringLiteral(MONKEY_SEEDS_FILE);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        QFAIL(qPrintable(QStringLiteral("cannot read the seeds from %1").arg(path)));
    QList<quint64> seeds;
    for (int line = 1; !file.atEnd(); ++line) {
        QByteArray text = file.readLine();
        if (const qsizetype hash = text.indexOf('#'); hash >= 0)
            text.truncate(hash);
        text = text.trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        const quint64 seed = text.toULongLong(&ok);
        if (!ok || seeds.contains(seed))
            QFAIL(qPrintable(QStringLiteral("%1:%2: '%3' is %4")
                                 .arg(path)
                                 .arg(line)
                                 .arg(QLatin1StringView(text), ok ? QStringLiteral("listed twice")
                                                                  : QStringLiteral("not a seed (a whole number)"))));
        seeds.append(seed);
    }
    if (seeds.isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1 lists no seed").arg(path)));
    for (const quint64 seed : std::as_const(seeds))
        QTest::newRow(QByteArray::number(seed).constData()) << seed;
}

// Uses MONKEY_EVENTS when it parses and is not negative, and the program's default otherwise. With
// 0 events the run only opens a window. The seed and event count are printed first so that a
// frozen or crashed run can still be replayed.
void run(const Program &program)
{
    QFETCH(quint64, seed);
    bool ok = false;
    qint64 events = qEnvironmentVariable("MONKEY_EVENTS").toLongLong(&ok);
    if (!ok || events < 0)
        events = program.defaultEvents;
    const bool trace = qEnvironmentVariableIntValue("MONKEY_TRACE") != 0;
    std::fprintf(stderr, "monkey %s: seed %llu, %lld events\n", program.name,
                 static_cast<unsigned long long>(seed), static_cast<long long>(events));

    Monkey monkey(program, seed, trace);
    g_running = &monkey;
    // g_running and the terminate handler are set before any event, so a crash in openWorld is
    // also reported.
    const auto previous = std::set_terminate(onTerminate);
    QElapsedTimer clock;
    clock.start();
    Watchdog watchdog(program.name, seed);
    QString failure = monkey.openWorld();
    qint64 done = 0;
    while (failure.isEmpty() && done < events) {
        ++done;
        // Updated before each step so the watchdog sees progress at every event.
        watchdog.event = done;
        failure = monkey.step();
    }
    // Built while the world is still open, from its current log and world state.
    const QString message = failure.isEmpty() ? QString() : monkey.report(done, events, failure);
    // The old handler is restored before QFAIL returns from the function. The watchdog is then
    // joined, and the world is closed by the Monkey's destructor.
    std::set_terminate(previous);
    g_running = nullptr;
    if (!message.isEmpty())
        QFAIL(qPrintable(message));
    const double seconds = clock.elapsed() / 1000.0;
    std::fprintf(stderr, "monkey %s: %lld events in %.2f s (%.0f events/s), %d windows opened\n", program.name,
                 static_cast<long long>(done), seconds, seconds > 0 ? done / seconds : 0.0,
                 monkey.windowsOpened());
}

} // namespace monkey
