// The fraction drill.
#include "kit/perA7.h"
#include "kit/startup.h"
#include "permo3/per4a.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kit::startUp(app, QStringLiteral("ペルモ３"));
    kit::setHints(app, QColor(0, 255, 255), 100);
    permo3::TForm1 Form1;
    kit::TForm2 Form2;
    Form1.show();
    return app.exec();
}
