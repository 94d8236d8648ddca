// The three-integer drill.
#include "kit/perA7.h"
#include "kit/startup.h"
#include "permo7/per7a.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kit::startUp(app, QStringLiteral("ペルモ７"));
    kit::setHints(app, QColor(0, 255, 255), 200);
    permo7::TForm1 Form1;
    kit::TForm2 Form2;
    Form1.show();
    return app.exec();
}
