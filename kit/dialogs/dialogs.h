#pragma once
// Everything modal goes through Dialogs: production shows real Qt dialogs,
// tests install a scripted implementation so that no window ever blocks.
#include <QString>
#include <functional>

class QWidget;
class QDialog;

namespace kit {

class Dialogs {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class Buttons { Ok, YesNo };
    // Closed: the box was closed by its close box or Escape, no button pressed.
    enum class Answer { Ok, Yes, No, Closed };

    virtual ~Dialogs() = default;

    virtual Answer message(QWidget *parent, const QString &caption, const QString &text,
                           Icon icon, Buttons buttons) = 0;
    // Shows a form modally and returns when it is closed.
    virtual void execModal(QDialog *dialog) = 0;
    // The printer set-up: choose a printer or a PDF file for printer(). Its
    // answer is not used: cancelling keeps the printer chosen before.
    virtual void printerSetup(QWidget *parent) = 0;
    // The file-open dialog, starting in the working folder; filter in Qt's
    // form ("name (*.txt);;name (*)"). An empty name: cancelled.
    virtual QString openFile(QWidget *parent, const QString &filter) = 0;
    // The same with fileName already in the dialog's file-name box; a pattern
    // there, such as "*.txt", filters the list when it is accepted.
    virtual QString openFileWithName(QWidget *parent, const QString &filter,
                                     const QString &fileName)
    {
        Q_UNUSED(fileName);
        return openFile(parent, filter);
    }
};

// The real dialogs, with Japanese button texts from Qt's own translations.
class QtDialogs : public Dialogs {
public:
    Answer message(QWidget *parent, const QString &caption, const QString &text, Icon icon,
                   Buttons buttons) override;
    void execModal(QDialog *dialog) override;
    void printerSetup(QWidget *parent) override;
    QString openFile(QWidget *parent, const QString &filter) override;
    QString openFileWithName(QWidget *parent, const QString &filter,
                             const QString &fileName) override;
};

Dialogs &dialogs();
// Installs d (not owned); nullptr puts the real dialogs back.
void setDialogs(Dialogs *d);

// The caption of error boxes: the application title, or the program's file
// name when the program sets none.
QString applicationTitle();
void setApplicationTitle(const QString &title);

// The error box: the text with a stop icon and an OK button.
void showError(const QString &text);

// Runs an event handler. A kit::Error (or any other exception) raised inside
// ends the handler; the error box shows its text and the program goes on with
// what the handler had already changed. Returns false when an error ended it.
bool guard(const std::function<void()> &handler);

// A slot that runs one of a form's event handlers inside the guard, for
// connecting a control's signal to it.
template <class Form>
auto guarded(Form *form, void (Form::*handler)())
{
    return [form, handler] { guard([form, handler] { (form->*handler)(); }); };
}

} // namespace kit
