// The teacher's view of the class records, and its commands without a window.
#include "kit/controls.h"
#include "kit/startup.h"
#include "kit/store.h"
#include "permo-kiroku/headless.h"
#include "permo-kiroku/window.h"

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
    // Importing a class list and exporting the answers need no display.
    if (kiroku::headless(arguments)) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return kiroku::runHeadless(QCoreApplication::arguments(), out, err);
    }

    QApplication app(argc, argv);
    kit::startUp(app, QStringLiteral("きろく"));
    // A teacher reads tables of a whole class: the family's face, larger.
    QApplication::setFont(kit::pixelFont(16, false, kit::kPGothic));
    kiroku::MainWindow window;
    window.show();
    const QString url = kit::records::storeUrlFrom(QCoreApplication::arguments());
    // Once the window is up, so that the boxes stand over it.
    QTimer::singleShot(0, &window, [&window, url] {
        if (url.isEmpty())
            window.askForStore();
        else
            window.openStore(url);
    });
    return app.exec();
}
