#include "testsupport.h"

#include "kit/error.h"
#include "kit/sound.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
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
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
}

void ScriptedDialogs::execModal(QDialog *dialog)
{
    dialog->show();
    if (onModal)
        onModal(dialog);
    // A form the script left open is closed as by its close box.
    if (dialog->isVisible())
        dialog->close();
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
    kit::SoundPlayer::setRecorder([this](const QString &name) {
        if (failing.contains(name))
            throw kit::Error(QStringLiteral("音を出す装置が見つかりません。"));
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
        if (!without.contains(n) &&
            !QFile::copy(assets.filePath(n), QDir(m_dir.path()).filePath(n)))
            qFatal("feedback file %s missing from %s", name, DRILL_ASSETS_DIR);
    }
    QDir::setCurrent(m_dir.path());
}

FeedbackDir::~FeedbackDir() { QDir::setCurrent(m_previous); }

void typeText(QLineEdit *box, const QString &text)
{
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        QTest::keyClicks(box, text);
    else
        box->insert(text);
}

} // namespace testsupport
