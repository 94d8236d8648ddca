// The make-ten drill.
#include "kit/app/classrecords.h"
#include "kit/app/startup.h"
#include "permo8/Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kit::startUp(app, QString()); // no application title: the window owns the taskbar button
    // Class records: off unless a store is named (--store URL or the system configuration).
    kit::ClassRecords records(QStringLiteral("permo8"), app.arguments());
    permo8::TForm2 Form2;
    records.attach(Form2, Form2.drill());
    Form2.show();
    records.pickChild();
    return app.exec();
}
