// The teacher's view of the class records, and its commands without a window.
#include "kit/controls/controls.h"
#include "kit/app/startup.h"
#include "kit/records/store.h"
#include "permo-kiroku/headless.h"
#include "permo-kiroku/window.h"
#include "programlist.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The machine's store, or another configuration file for trying the view
    // out (the teacher's view is no setgid program: nothing to guard here).
    const QString configFile = qEnvironmentVariableIsEmpty("PERMO_KIROKU_CONFIG")
                                   ? kit::records::kSystemConfig
                                   : qEnvironmentVariable("PERMO_KIROKU_CONFIG");
    // Importing a class list and exporting the answers need no display.
    if (kiroku::headless(arguments)) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return kiroku::runHeadless(QCoreApplication::arguments(), out, err, configFile);
    }

    QApplication app(argc, argv);
    kit::startUp(app, QString::fromUtf16(programlist::permo_kiroku.title));
    // A teacher reads tables of a whole class: the family's face, larger.
    QApplication::setFont(kit::pixelFont(16, false, kit::kPGothic));
    kiroku::MainWindow window;
    window.show();
    // Once the window is up, so that the boxes stand over it.
    QTimer::singleShot(0, &window, [&window, configFile] { window.start(QCoreApplication::arguments(), configFile); });
    return app.exec();
}
