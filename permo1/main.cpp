// The file-driven drill: problems from a teacher's text file.
#include "kit/perA7.h"
#include "kit/startup.h"
#include "permo1/Per1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kit::startUp(app, QStringLiteral("ペルモ１"));
    permo1::TForm1 Form1;
    kit::TForm2 Form2;
    Form1.show();
    return app.exec();
}
