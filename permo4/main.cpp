// The unit-conversion drill.
#include "kit/perA7.h"
#include "kit/startup.h"
#include "permo4/per3a.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Hints show on the print button alone, with the toolkit's colour and delay.
    kit::startUp(app, QStringLiteral("ペルモ４"));
    permo4::TForm1 Form1;
    kit::TForm2 Form2;
    Form1.show();
    return app.exec();
}
