#pragma once
// The help pages shipped beside the programs, shown in a help window of the
// program's own.
#include <QString>

class QWidget;
class QTextBrowser;

namespace kit {

// Where a help page is looked for: the working folder, then the program's
// folder. An empty text when it is in neither.
QString findHelpPage(const QString &fileName);

// Opens the page in the program's help window (one per program, raised if it
// is already open). A missing page gives an information box naming it.
void showHelp(QWidget *owner, const QString &fileName);

// The help window's browser while it exists (for tests), else nullptr.
QTextBrowser *helpBrowser();

} // namespace kit
