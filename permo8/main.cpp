// The make-ten drill.
#include "kit/startup.h"
#include "permo8/Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kit::startUp(app, QString()); // no application title: the window owns the taskbar button
    permo8::TForm2 Form2;
    Form2.show();
    return app.exec();
}
