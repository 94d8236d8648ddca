/*
 * Implements the test doubles declared in the header. ScriptedDialogs, SoundRecorder and
 * RecordingCanvas each install themselves into a kit hook in their constructor, and their
 * destructor clears that hook, even if another double was installed since. FeedbackDir copies the
 * feedback assets into a temporary folder and makes that folder current until it is destroyed.
 * RecordingCanvas stores drawing calls per document and aborts the test on misordered calls. The
 * free helpers script the number-entry dialog, type into line edits, and compare a line edit's
 * pixels against a twin.
 */
#include "testsupport.h"

#include "kit/base/error.h"
#include "kit/controls/perA7.h"
#include "kit/media/sound.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

namespace testsupport {

ScriptedDialogs::ScriptedDialogs() { kit::setDialogs(this); }
ScriptedDialogs::~ScriptedDialogs() { kit::setDialogs(nullptr); }

kit::Dialogs::Answer ScriptedDialogs::message(QWidget *, const QString &caption, const QString &text,
                                              Icon icon, Buttons buttons)
{
    shown.append({caption, text, icon, buttons});
    if (!answers.isEmpty())
        return answers.takeFirst();
    // When the answer queue is empty, an Ok-only box answers Ok and any other button set answers
    // Yes.
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
}

void ScriptedDialogs::execModal(QDialog *dialog)
{
    // The form is shown without an event loop of its own, so control returns once onModal does.
    dialog->show();
    if (onModal)
        onModal(dialog);
    // A form the script left open is closed as by its close box.
    if (dialog->isVisible())
        dialog->close();
}

void ScriptedDialogs::printerSetup(QWidget *)
{
    ++printerSetups;
    if (onPrinterSetup)
        onPrinterSetup();
}

QString ScriptedDialogs::openFile(QWidget *, const QString &filter)
{
    openFilters.append(filter);
    // Keeps openNames aligned with openFilters index by index. A direct call appends an empty
    // name. openFileWithName has already appended its name, so both lists have the same size and
    // nothing is added here.
    if (openNames.size() < openFilters.size())
        openNames.append(QString());
    return files.isEmpty() ? QString() : files.takeFirst();
}

QString ScriptedDialogs::openFileWithName(QWidget *parent, const QString &filter,
                                          const QString &fileName)
{
    openNames.append(fileName);
    return openFile(parent, filter); // a derived script still answers
}

QStringList ScriptedDialogs::texts() const
{
    QStringList t;
    for (const Shown &s : shown)
        t.append(s.text);
    return t;
}

SoundRecorder::SoundRecorder()
{
    // A name in failing throws before it is recorded, so played lists only the sounds that played.
    kit::SoundPlayer::setRecorder([this](const QString &name) {
        if (failing.contains(name))
            throw kit::Error(QStringLiteral("サウンドファイル %1 を再生できません。 壊れています。").arg(name));
        played.append(name);
    });
}

SoundRecorder::~SoundRecorder() { kit::SoundPlayer::setRecorder({}); }

FeedbackDir::FeedbackDir(const QStringList &without) : m_previous(QDir::currentPath())
{
    const QDir assets(QStringLiteral(DRILL_ASSETS_DIR));
    for (const char *name :
         {"mascot.bmp", "maru1.bmp", "batu1.bmp", "maru1.wav", "batu1.wav", "p.wav"}) {
        const QString n = QString::fromLatin1(name);
        // A missing asset makes the copy fail, and qFatal then aborts the whole test run.
        if (!without.contains(n) &&
            !QFile::copy(assets.filePath(n), QDir(m_dir.path()).filePath(n)))
            qFatal("feedback file %s missing from %s", name, DRILL_ASSETS_DIR);
    }
    QDir::setCurrent(m_dir.path());
}

// The body restores the old directory before m_dir is destroyed and removes the temporary folder.
FeedbackDir::~FeedbackDir() { QDir::setCurrent(m_previous); }

QStringList PrintedPage::textList() const
{
    QStringList list;
    for (const PrintedText &t : texts)
        list.append(t.text);
    return list;
}

QString PrintedPage::textAt(int x, int y) const
{
    // Only the first text recorded at exactly that point is returned.
    for (const PrintedText &t : texts)
        if (t.x == x && t.y == y)
            return t.text;
    return QString();
}

RecordingCanvas::RecordingCanvas(int width, int height) : m_width(width), m_height(height)
{
    kit::setCanvas(this);
}

RecordingCanvas::~RecordingCanvas() { kit::setCanvas(nullptr); }

void RecordingCanvas::beginDoc()
{
    if (open)
        qFatal("a page was begun inside another");
    // The hook runs before the page is appended and before open is set. A throwing hook therefore
    // leaves no page and no open document.
    if (onBeginDoc)
        onBeginDoc();
    pages.append(PrintedPage());
    open = true;
}

void RecordingCanvas::endDoc()
{
    if (!open)
        qFatal("a page was ended that was not begun");
    open = false;
}

void RecordingCanvas::finish() { ++finished; }

PrintedPage &RecordingCanvas::page()
{
    if (!open)
        qFatal("drawing outside a page");
    // Every drawing call goes through page(), so lineTo or textOut outside beginDoc/endDoc ends
    // the test.
    return pages.last();
}

void RecordingCanvas::setFont(const QString &face, int points)
{
    // The size is kept even with no document open, so textWidth and textHeight follow it. Face and
    // size are written to a page only while one is open.
    m_points = points;
    if (open) {
        page().fontFace = face;
        page().fontPoints = points;
    }
}

void RecordingCanvas::moveTo(int x, int y)
{
    m_x = x;
    m_y = y;
}

void RecordingCanvas::lineTo(int x, int y)
{
    page().lines.append({m_x, m_y, x, y});
    m_x = x;
    m_y = y;
}

void RecordingCanvas::textOut(int x, int y, const QString &text) { page().texts.append({x, y, text}); }

int RecordingCanvas::textWidth(const QString &text)
{
    int w = 0;
    for (QChar c : text)
        w += (c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)) ? m_points * 5
                                                                                     : m_points * 10;
    return w;
}

int RecordingCanvas::textHeight(const QString &) { return m_points * 10; }

std::function<void(QDialog *)> enterNumber(const QString &typed)
{
    return [typed](QDialog *d) {
        // The dialog is cast unchecked, so this script suits only the number-entry form. The key
        // handler is called directly, with no real key event.
        auto *form = static_cast<kit::TForm2 *>(d);
        form->Edit2->setText(typed);
        int key = 13;
        form->Edit2KeyDown(key);
    };
}

void typeText(QLineEdit *box, const QString &text)
{
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // Non-ASCII text goes in through insert, as a single edit at the cursor.
    if (ascii)
        QTest::keyClicks(box, text);
    else
        box->insert(text);
}

bool showsTextFromStart(QLineEdit *box)
{
    const QString text = box->text();
    if (text.isEmpty())
        return true;
    // The first characters that fill at most half the box.
    const QFontMetrics metrics(box->font());
    const int room = box->contentsRect().width() / 2;
    // n starts at 1, so at least one character is compared. With 10-pixel characters and a
    // 100-pixel content width, room is 50, and n stops at 5.
    qsizetype n = 1;
    while (n < text.size() && metrics.horizontalAdvance(text.left(n + 1)) <= room)
        ++n;

    // The twin holds only the prefix, which fits, and copies every drawing setting of the box.
    QLineEdit twin(text.left(n));
    twin.setFont(box->font());
    twin.setPalette(box->palette());
    twin.setFrame(box->hasFrame());
    twin.setAlignment(box->alignment());
    twin.setTextMargins(box->textMargins());
    twin.setReadOnly(box->isReadOnly());
    twin.resize(box->size());
    twin.setCursorPosition(0);

    // A child box is grabbed with an alpha channel, a window without one.
    const QImage shown = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = twin.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Grabs of different sizes cannot match, so the box counts as not showing its start.
    if (shown.size() != expected.size())
        return false;
    // Up to just short of where the next character begins; the text starts
    // after the frame and the box's own margin.
    const int left = box->contentsRect().left() + box->textMargins().left();
    const int width = left + metrics.horizontalAdvance(text.left(n)) - 2;
    // The width is in logical pixels; scaling it by the device pixel ratio turns it into image
    // pixels.
    const qreal ratio = shown.devicePixelRatio();
    return shown.copy(0, 0, int(width * ratio), shown.height()) ==
           expected.copy(0, 0, int(width * ratio), expected.height());
}

} // namespace testsupport
