// The ratio and percentage drill.
#include "kit/perA7.h"
#include "kit/startup.h"
#include "permo5/per5a.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kit::startUp(app, QStringLiteral("ペルモ５"));
    kit::setHints(app, QColor(0, 255, 255), 100);
    permo5::TForm1 Form1;
    kit::TForm2 Form2;
    Form1.show();
    return app.exec();
}
