// The ratio and percentage drill.
#include "kit/controls/perA7.h"
#include "kit/app/classrecords.h"
#include "kit/app/startup.h"
#include "permo5/per5a.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kit::startUp(app, QStringLiteral("ペルモ５"));
    kit::setHints(app, QColor(0, 255, 255), 100);
    // Class records: off unless a store is named (--store URL or the system configuration).
    kit::ClassRecords records(QStringLiteral("permo5"), app.arguments());
    permo5::TForm1 Form1;
    records.attach(Form1, Form1.drill());
    kit::TForm2 Form2;
    Form1.show();
    records.pickChild();
    return app.exec();
}
