// A class set of the three-integer drill into a PDF file through the real
// printer back end: 100 problems for 40 children, copy by copy (five pages a
// child), then the five answer pages.
#include "kit/app/startup.h"
#include "permo7/per7a.h"
#include "windowbench.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

class BenchPrintPermo7 : public QObject, DrillWindow<permo7::TForm1> {
    Q_OBJECT

    QTemporaryDir m_out;

private slots:
    void initTestCase() { kit::startUp(*qApp, QStringLiteral("ペルモ７")); }
    void cleanup() { closeWindow(); }

    void classSet()
    {
        open();
        dialogs->onModal = enterNumber(QStringLiteral("100"));
        form->CheckBox1->click();
        form->Button1->click();
        QCOMPARE(form->drill().mondaimax(), 100);
        dialogs->onModal = enterNumber(QStringLiteral("40"));

        const QString pdf = m_out.filePath(QStringLiteral("permo7-class.pdf"));
        qint64 size = 0;
        QBENCHMARK {
            size = bench::printToPdf(QStringLiteral("permo7 100 problems x 40 children"), pdf,
                                     [this] { form->BitBtn1->click(); });
        }
        // Only the confirmations were shown: no printer error.
        for (const QString &text : dialogs->texts())
            QVERIFY2(text.contains(QStringLiteral("いんさつしますか")), qPrintable(text));
        QVERIFY(size > 0);
        const int pages = bench::pdfPages(pdf);
        if (pages >= 0)
            QCOMPARE(pages, 40 * 5 + 5);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchPrintPermo7 bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "print_permo7.moc"
