// A class set of the fraction drill into a PDF file through the real printer
// back end: 100 problems for 40 children, page by page (each page of ten
// problems once per child, then once with the answers).
#include "kit/app/startup.h"
#include "permo3/per4a.h"
#include "windowbench.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

class BenchPrintPermo3 : public QObject, DrillWindow<permo3::TForm1> {
    Q_OBJECT

    QTemporaryDir m_out;

private slots:
    void initTestCase() { kit::startUp(*qApp, QStringLiteral("ペルモ３")); }
    void cleanup() { closeWindow(); }

    void classSet()
    {
        open();
        dialogs->onModal = enterNumber(QStringLiteral("100"));
        form->CheckBox1->click();
        form->RadioGroup2->item(1)->click(); // with whole parts: the widest rows
        form->Button1->click();
        QCOMPARE(form->drill().mondaimax(), 100);
        dialogs->onModal = enterNumber(QStringLiteral("40"));

        const QString pdf = m_out.filePath(QStringLiteral("permo3-class.pdf"));
        qint64 size = 0;
        QBENCHMARK {
            size = bench::printToPdf(QStringLiteral("permo3 100 problems x 40 children"), pdf,
                                     [this] { form->BitBtn1->click(); });
        }
        for (const QString &text : dialogs->texts())
            QVERIFY2(text.contains(QStringLiteral("印刷を開始しますか")), qPrintable(text));
        QVERIFY(size > 0);
        const int pages = bench::pdfPages(pdf);
        if (pages >= 0)
            QCOMPARE(pages, 10 * (40 + 1));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchPrintPermo3 bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "print_permo3.moc"
