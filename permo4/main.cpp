// The unit-conversion drill.
#include "kit/controls/perA7.h"
#include "kit/app/classrecords.h"
#include "kit/app/startup.h"
#include "permo4/per3a.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Hints show on the print button alone, with the toolkit's colour and delay.
    kit::startUp(app, QStringLiteral("ペルモ４"));
    // Class records: off unless a store is named (--store URL or the system configuration).
    kit::ClassRecords records(QStringLiteral("permo4"), app.arguments());
    permo4::TForm1 Form1;
    records.attach(Form1, Form1.drill());
    kit::TForm2 Form2;
    Form1.show();
    records.pickChild();
    return app.exec();
}
