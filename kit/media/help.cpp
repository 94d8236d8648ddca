/*
 * Finds a help page by file name and shows it in one help window per program. The window is
 * reached through a guarded pointer, which turns null once the window closes and deletes itself,
 * so the next call builds a new window. A page that cannot be found gives an information box
 * instead.
 */
#include "kit/media/help.h"

#include "kit/dialogs/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace kit {

namespace {
QPointer<QTextBrowser> g_browser;
} // namespace

QString findHelpPage(const QString &fileName)
{
    // The working folder is tried before the program's folder, and the first readable regular file
    // found is used.
    for (const QString &dir : {QDir::currentPath(), QCoreApplication::applicationDirPath()}) {
        const QFileInfo page(QDir(dir), fileName);
        if (page.isFile() && page.isReadable())
            return page.absoluteFilePath();
    }
    return QString();
}

void showHelp(QWidget *owner, const QString &fileName)
{
    const QString path = findHelpPage(fileName);
    if (path.isEmpty()) {
        dialogs().message(owner, applicationTitle(),
                          QStringLiteral("ヘルプのファイル %1 が見つかりません。\n"
                                         "プログラムと同じフォルダに置いてください。")
                              .arg(fileName),
                          Dialogs::Icon::Information, Dialogs::Buttons::Ok);
        return;
    }
    // g_browser is a QPointer, so it becomes null again after WA_DeleteOnClose deletes the window
    // and the browser inside it.
    if (!g_browser) {
        // A window of its own that closes with the program's main window.
        auto *window = new QWidget(owner, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(720, 800);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        g_browser = new QTextBrowser(window);
        g_browser->setOpenExternalLinks(true);
        layout->addWidget(g_browser);
    }
    // An open window reuses the same browser and loads the new page into it.
    g_browser->setSource(QUrl::fromLocalFile(path));
    QWidget *window = g_browser->window();
    // The title comes from the page's own title once setSource has loaded it; a page without one
    // gets a fixed fallback.
    window->setWindowTitle(g_browser->documentTitle().isEmpty() ? QStringLiteral("ヘルプ")
                                                                : g_browser->documentTitle());
    window->show();
    window->raise();
    window->activateWindow();
}

QTextBrowser *helpBrowser() { return g_browser; }

} // namespace kit
