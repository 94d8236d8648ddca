#pragma once
// Test doubles for the kit's seams: scripted dialogs that record every box,
// a sound recorder, and a working directory holding the feedback files.
#include "kit/dialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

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
// open afterwards is closed as by its close box.
class ScriptedDialogs : public kit::Dialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    Answer message(QWidget *parent, const QString &caption, const QString &text, Icon icon,
                   Buttons buttons) override;
    void execModal(QDialog *dialog) override;

    QList<Shown> shown;
    QList<Answer> answers;
    std::function<void(QDialog *)> onModal;

    QStringList texts() const;
};

// Records the bare name of every sound played, for its lifetime. Names listed
// in failing raise a device error instead, as a machine with no sound output
// would.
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

// Types text into a box as a child would: key by key where QTest can send the
// keys (ASCII), otherwise all at once as an input method would.
void typeText(QLineEdit *box, const QString &text);

} // namespace testsupport
