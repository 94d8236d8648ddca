// The file-driven drill: problems from a teacher's text file.
#include "kit/controls/perA7.h"
#include "kit/app/classrecords.h"
#include "kit/app/startup.h"
#include "permo1/Per1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kit::startUp(app, QStringLiteral("ペルモ１"));
    // Class records: off unless a store is named (--store URL or the system configuration).
    kit::ClassRecords records(QStringLiteral("permo1"), app.arguments());
    permo1::TForm1 Form1;
    records.attach(Form1, Form1.drill());
    kit::TForm2 Form2;
    Form1.show();
    records.pickChild();
    return app.exec();
}
