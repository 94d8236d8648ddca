#pragma once
// What the window benchmarks share. A drill's window is opened as the tests
// open it (feedback files in a fresh working folder, scripted dialogs, sounds
// recorded instead of played) and a driver for that window knows where its
// answer goes and how a set starts again. The judging benchmark and the shape
// report are the same for every window; only the driver differs.
#include "kit/media/feedback.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace bench {

class JudgeDriver {
public:
    virtual ~JudgeDriver() = default;

    // The program's name, for the printed figures.
    virtual QString program() const = 0;
    // Opens the main window (and the number dialog where the drill has one)
    // and starts a set.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual QWidget *window() = 0;
    virtual kit::Drill::Counters counters() = 0;
    virtual const testsupport::SoundRecorder &recordedSounds() = 0;
    virtual const testsupport::ScriptedDialogs &scriptedDialogs() = 0;

    // Puts a right or a wrong answer to the problem on the screen into the
    // answer boxes, as the child's typing leaves them, and returns the box in
    // which Enter judges.
    virtual QLineEdit *fill(bool right) = 0;
    // The set is over and Enter judges nothing until a new one is started.
    virtual bool over() = 0;
    virtual void restart() = 0;
};

// A driver built on the test fixture: open() and close() as the tests do.
template <class Form, bool hasNumberDialog = true>
class FormDriver : public JudgeDriver, protected testsupport::DrillWindow<Form, hasNumberDialog> {
protected:
    using Fixture = testsupport::DrillWindow<Form, hasNumberDialog>;

public:
    void open() override
    {
        Fixture::open();
        start();
    }
    void close() override { this->closeWindow(); }
    QWidget *window() override { return this->form.get(); }
    kit::Drill::Counters counters() override { return this->form->drill().counters(); }
    const testsupport::SoundRecorder &recordedSounds() override { return *this->sounds; }
    const testsupport::ScriptedDialogs &scriptedDialogs() override { return *this->dialogs; }
    bool over() override { return false; }
    void restart() override { start(); }

protected:
    // Starts a set as the child does; the drills that start with one do nothing.
    virtual void start() {}
};

// Defined once per program: the driver of its window.
std::unique_ptr<JudgeDriver> makeDriver();

// The benchmark's iterations (QBENCHMARK) of one answer judged: each puts the
// answer in, releases a key in the box as the child's typing does (the Enter
// gate opens), presses Enter, timing its key-down into keyDown (nanoseconds),
// and releases it; a finished set is started again.
void judgeEnters(JudgeDriver &driver, bool right, QList<qint64> &keyDown);

// One answer judged: Enter pressed in the answer box (the key-down that judges
// and sets the message line, picture, sound and counters), by judgeEnters.
// Besides the benchmark's figure for the whole cycle, the Enter key-down alone
// is timed on every iteration; its median, 99th percentile and worst over all
// the benchmark's passes are printed at the end.
class JudgeBench : public QObject {
    Q_OBJECT
private slots:
    void judge_data();
    void judge();
    void cleanupTestCase();

private:
    QString m_program;
    QList<qint64> m_keyDown[2]; // nanoseconds, wrong and right
};

// The main of a judging benchmark. With --shape it only opens the window and
// prints its size and its child widgets counted by Qt class, one line
// "shape <width> <height> <class>=<count>...", for the bare window the
// start-up figures are compared with.
int judgeMain(int argc, char **argv);

// A class set printed through the real PDF back end: pdfPath becomes the
// printer's output file at the PDF resolution, print() runs the request, and
// the time and the file's size are printed. Returns the file's size in bytes.
qint64 printToPdf(const QString &label, const QString &pdfPath, const std::function<void()> &print);

// The pages of a PDF file as pdfinfo counts them; -1 when pdfinfo is missing.
int pdfPages(const QString &pdfPath);

} // namespace bench
