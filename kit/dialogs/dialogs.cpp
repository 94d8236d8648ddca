#include "kit/dialogs/dialogs.h"

#include "kit/dialogs/canvas.h"
#include "kit/base/error.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace kit {

namespace {
QtDialogs g_qtDialogs;
Dialogs *g_dialogs = nullptr;
QString g_title;

QWidget *activeWindowOrNull()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) ? QApplication::activeWindow()
                                                                      : nullptr;
}
} // namespace

Dialogs::Answer QtDialogs::message(QWidget *parent, const QString &caption, const QString &text,
                                   Icon icon, Buttons buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    // The drills write their line breaks as CR LF; the box wants plain LF.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    if (buttons == Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    } else {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    }
    const int result = box.exec();
    switch (result) {
    case QMessageBox::Ok: return box.clickedButton() ? Answer::Ok : Answer::Closed;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return box.clickedButton() ? Answer::No : Answer::Closed;
    default: return Answer::Closed;
    }
}

void QtDialogs::execModal(QDialog *dialog) { dialog->exec(); }

void QtDialogs::printerSetup(QWidget *parent)
{
    QPrinter &p = printer();
    // With no printer to print on, the dialog proposes a PDF file; only
    // accepting it makes that the output, so cancelling still ends in the
    // error box that no printer gives, and no file is written unasked.
    const bool noPrinter = nowhereToPrint(p);
    if (noPrinter)
        p.setOutputFileName(defaultPdfFile());
    QPrintDialog dialog(&p, parent);
    // Each page is printed on its own, so page ranges would mean nothing here.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted && noPrinter) {
        p.setOutputFileName(QString());
        p.setOutputFormat(QPrinter::NativeFormat);
    }
    usePdfResolutionIfPdf(p);
}

QString QtDialogs::openFile(QWidget *parent, const QString &filter)
{
    return openFileWithName(parent, filter, QString());
}

QString QtDialogs::openFileWithName(QWidget *parent, const QString &filter, const QString &fileName)
{
    // A QFileDialog writes its history and the last folder visited into the
    // user's "QtProject" settings file when it is destroyed, and a platform's
    // own dialog keeps lists of recent files. The programs write no file: the
    // one dialog is Qt's own, lives as long as the program and is never
    // destroyed; it belongs to the window only while it is open, so that the
    // window's end does not take it along.
    static QFileDialog *const dialog = [] {
        auto *d = new QFileDialog;
        d->setOption(QFileDialog::DontUseNativeDialog);
        d->setFileMode(QFileDialog::ExistingFile);
        d->setAcceptMode(QFileDialog::AcceptOpen);
        return d;
    }();
    const Qt::WindowFlags flags = dialog->windowFlags();
    dialog->setParent(parent, flags);
    dialog->setNameFilters(filter.split(QStringLiteral(";;")));
    dialog->setDirectory(QDir::currentPath());
    dialog->selectFile(fileName);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    // The name box's completion list is a window of its own, which a dialog
    // that is only hidden would leave on the screen.
    for (QCompleter *completer : dialog->findChildren<QCompleter *>())
        completer->popup()->hide();
    dialog->setParent(nullptr, flags);
    return chosen ? dialog->selectedFiles().value(0) : QString();
}

Dialogs &dialogs() { return g_dialogs ? *g_dialogs : g_qtDialogs; }

void setDialogs(Dialogs *d) { g_dialogs = d; }

QString applicationTitle()
{
    if (!g_title.isEmpty())
        return g_title;
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QString();
    return QFileInfo(path).completeBaseName();
}

void setApplicationTitle(const QString &title) { g_title = title; }

void showError(const QString &text)
{
    dialogs().message(activeWindowOrNull(), applicationTitle(), text, Dialogs::Icon::Error,
                      Dialogs::Buttons::Ok);
}

bool guard(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const Error &e) {
        showError(e.text());
    } catch (const std::exception &e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace kit
