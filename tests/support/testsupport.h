#pragma once
// Test doubles for the kit's seams: scripted dialogs that record every box,
// a sound recorder, and a working directory holding the feedback files.
#include "kit/dialogs/canvas.h"
#include "kit/dialogs/dialogs.h"
#include "kit/controls/perA7.h"

#include <QDir>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace testsupport {

struct Shown {
    QString caption;
    QString text;
    kit::Dialogs::Icon icon;
    kit::Dialogs::Buttons buttons;
};

// Installs itself for its lifetime. Message boxes are recorded and answered
// from a queue (OK or Yes when the queue is empty); modal forms are handed to
// onModal, which plays the user's part while the form is shown; a form still
// open afterwards is closed as by its close box. The printer set-up and the
// file-open dialog are counted and answered from the script.
class ScriptedDialogs : public kit::Dialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    Answer message(QWidget *parent, const QString &caption, const QString &text, Icon icon,
                   Buttons buttons) override;
    void execModal(QDialog *dialog) override;
    void printerSetup(QWidget *parent) override;
    QString openFile(QWidget *parent, const QString &filter) override;
    QString openFileWithName(QWidget *parent, const QString &filter,
                             const QString &fileName) override;

    QList<Shown> shown;
    QList<Answer> answers;
    std::function<void(QDialog *)> onModal;
    // Printer set-ups shown; what happens while one is open.
    int printerSetups = 0;
    std::function<void()> onPrinterSetup;
    // Open dialogs: the filters they were shown with, the texts put in their
    // file-name boxes (empty where none was given), and the names chosen (an
    // empty queue cancels).
    QStringList openFilters;
    QStringList openNames;
    QStringList files;

    QStringList texts() const;
};

// Records the bare name of every sound played, for its lifetime. Names listed
// in failing raise the error of a sound file that cannot be played instead.
class SoundRecorder {
public:
    SoundRecorder();
    ~SoundRecorder();
    QStringList played;
    QStringList failing;
};

// A fresh working directory holding the six feedback files (all but those in
// `without`); it becomes the current directory for its lifetime.
class FeedbackDir {
public:
    explicit FeedbackDir(const QStringList &without = {});
    ~FeedbackDir();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// A drill's main window under test with what stands around it: the feedback
// files in a fresh working folder, scripted dialogs, recorded sounds and, in
// the drills that have it, the number-entry dialog. A test class derives from
// it, so the drill's tests read form->..., dialogs->..., sounds->....
template <class Form, bool hasNumberDialog = true>
class DrillWindow {
protected:
    std::unique_ptr<FeedbackDir> dir;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<SoundRecorder> sounds;
    std::unique_ptr<Form> form;
    std::unique_ptr<kit::TForm2> numberDialog;

    // Creates the forms in the program's order and shows the main window,
    // active, as the start-up does even when its creation handler failed.
    void open(const QStringList &withoutFiles = {})
    {
        dir = std::make_unique<FeedbackDir>(withoutFiles);
        dialogs = std::make_unique<ScriptedDialogs>();
        sounds = std::make_unique<SoundRecorder>();
        form = std::make_unique<Form>();
        if constexpr (hasNumberDialog)
            numberDialog = std::make_unique<kit::TForm2>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    // Everything gone again, in the reverse order.
    void closeWindow()
    {
        numberDialog.reset();
        form.reset();
        sounds.reset();
        dialogs.reset();
        dir.reset();
    }
};

// What a recording canvas saw on one page (one document).
struct PrintedText {
    int x, y;
    QString text;
};
struct PrintedLine {
    int x1, y1, x2, y2;
};
struct PrintedPage {
    QString fontFace;
    int fontPoints = 0;
    QList<PrintedLine> lines;
    QList<PrintedText> texts;
    QStringList textList() const;
    // The text written at (x, y), or a null text.
    QString textAt(int x, int y) const;
};

// A canvas that records every page instead of printing, installed for its
// lifetime. Its metrics are simple and fixed: a half-width character is 5
// pixels a point wide (a full-width one twice that), a line 10 pixels a point
// high, so tests can work out the positions that depend on them.
class RecordingCanvas : public kit::Canvas {
public:
    explicit RecordingCanvas(int width = 4800, int height = 6800);
    ~RecordingCanvas() override;

    QList<PrintedPage> pages;
    int finished = 0;     // requests ended
    bool open = false;    // a document is begun and not ended
    // Called at each beginDoc (before the page is recorded); may throw to act
    // as a failing printer.
    std::function<void()> onBeginDoc;

    int pageWidth() override { return m_width; }
    int pageHeight() override { return m_height; }
    void beginDoc() override;
    void endDoc() override;
    void finish() override;
    void setFont(const QString &face, int points) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void textOut(int x, int y, const QString &text) override;
    int textWidth(const QString &text) override;
    int textHeight(const QString &text) override;

private:
    int m_width, m_height;
    int m_points = 10;
    int m_x = 0, m_y = 0;
    PrintedPage &page();
};

// An onModal script for the number-entry dialog: types the text into its box
// and presses Enter, as a child would.
std::function<void(QDialog *)> enterNumber(const QString &typed);

// Types text into a box as a child would: key by key where QTest can send the
// keys (ASCII), otherwise all at once as an input method would.
void typeText(QLineEdit *box, const QString &text);

// Whether the box shows its text from its first character, as drawn: its
// picture agrees, over the first characters of its text, with that of a twin
// box holding only those characters, which cannot be scrolled. The box must
// not hold the focus (a focused box draws its caret).
bool showsTextFromStart(QLineEdit *box);

} // namespace testsupport
