// The number-entry dialog, typed into as a child or a teacher would: the
// keyboard and its own keypad, Enter to accept, the close box to give up.
#include "kit/controls/perA7.h"
#include "kit/dialogs/dialogs.h"
#include "kit/app/startup.h"
#include "kit/controls/value1.h"
#include "testsupport.h"

#include <QApplication>
#include <QTest>
#include <memory>

using namespace testsupport;

class TestPerA7 : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<kit::TForm2> form;

    // Shows the dialog for the mode, as a caller does, with the focus in it.
    void open(int mode)
    {
        value1::kazumode = mode;
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
    }

private slots:
    void initTestCase() { kit::substituteFonts(); }

    void init()
    {
        value1::kazu = 0;
        value1::kazumode = 0;
        dialogs = std::make_unique<ScriptedDialogs>();
        form = std::make_unique<kit::TForm2>();
    }
    void cleanup()
    {
        form.reset();
        dialogs.reset();
    }

    void looksAsDesigned()
    {
        open(1);
        QCOMPARE(form->windowTitle(), QStringLiteral("かずの　にゅうりょく"));
        QCOMPARE(form->size(), QSize(339, 403));
        QCOMPARE(form->Edit2->geometry(), QRect(231, 24, 97, 31));
        QCOMPARE(form->TouchKeyboard1->geometry(), QRect(8, 80, 318, 297));
        QVERIFY(form->Edit1->isReadOnly());
        QCOMPARE(form->Edit1->focusPolicy(), Qt::NoFocus);
        QVERIFY(form->TouchKeyboard1->key(QStringLiteral("けす")));
        QVERIFY(form->TouchKeyboard1->key(QStringLiteral("エンター")));
    }

    // What the box shows, and what Enter gives, for each mode.
    void questionAndDefault_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("kazu");
        QTest::newRow("problems") << 1 << QStringLiteral("もんだいすうは→") << "10" << 10;
        QTest::newRow("copies") << 2 << QStringLiteral("なんにんぶんですか→") << "1" << 1;
    }
    void questionAndDefault()
    {
        QFETCH(int, mode);
        QFETCH(QString, question);
        QFETCH(QString, shown);
        QFETCH(int, kazu);
        form->Edit2->setText(QStringLiteral("stale")); // left from an earlier showing
        open(mode);
        QCOMPARE(form->Edit1->text(), question);
        QCOMPARE(form->Edit2->text(), shown);
        QCOMPARE(form->Edit2->cursorPosition(), shown.size());
        QTest::keyClick(form->Edit2, Qt::Key_Return);
        QCOMPARE(value1::kazu, kazu);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QVERIFY(dialogs->shown.isEmpty());
    }

    // Typed entries replace the default; Enter takes them.
    void entries_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kazu"); // -1: the conversion error
        QTest::newRow("0 gives 1") << "0" << 1;
        QTest::newRow("-5 gives 1") << "-5" << 1;
        QTest::newRow("+7") << "+7" << 7;
        QTest::newRow("blank then 7") << " 7" << 7;
        QTest::newRow("no upper bound") << "250" << 250;
        QTest::newRow("hexadecimal") << "$1A" << 26;
        QTest::newRow("7 then blank") << "7 " << -1;
        QTest::newRow("decimal point") << "7.0" << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("too large") << "2147483648" << -1;
    }
    void entries()
    {
        QFETCH(QString, typed);
        QFETCH(int, kazu);
        value1::kazu = 42; // from an earlier use
        open(1);
        QTest::keyClicks(form->Edit2, typed);
        QCOMPARE(form->Edit2->text(), typed);
        QTest::keyClick(form->Edit2, Qt::Key_Return);
        if (kazu > 0) {
            QCOMPARE(value1::kazu, kazu);
            QVERIFY(!form->isVisible());
            QVERIFY(dialogs->shown.isEmpty());
        } else {
            QCOMPARE(dialogs->texts(), QStringList{QStringLiteral("'%1' は整数ではありません").arg(typed)});
            QCOMPARE(dialogs->shown[0].icon, kit::Dialogs::Icon::Error);
            QCOMPARE(value1::kazu, 42);
            QVERIFY(form->isVisible());
            QCOMPARE(form->Edit2->text(), typed);
            // The entry can be corrected and taken.
            form->Edit2->setText(QStringLiteral("7"));
            QTest::keyClick(form->Edit2, Qt::Key_Return);
            QCOMPARE(value1::kazu, 7);
            QVERIFY(!form->isVisible());
        }
    }

    // A long entry is named by its start and end, so that the error box's
    // message stays whole; up to 20 characters it is named as typed.
    void longEntryNamedShortened_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("20 characters") << "1234567890123456789x" << "1234567890123456789x";
        QTest::newRow("21 characters") << "1234567890123456789xy" << "12345678…456789xy";
        QTest::newRow("60 digits and a point")
            << QStringLiteral("1").repeated(30) + "." + QStringLiteral("2").repeated(29)
            << "11111111…22222222";
    }
    void longEntryNamedShortened()
    {
        QFETCH(QString, typed);
        QFETCH(QString, named);
        open(1);
        QTest::keyClicks(form->Edit2, typed);
        QTest::keyClick(form->Edit2, Qt::Key_Return);
        QCOMPARE(dialogs->texts(), QStringList{QStringLiteral("'%1' は整数ではありません").arg(named)});
        QVERIFY(form->isVisible());
        QCOMPARE(form->Edit2->text(), typed); // the box keeps the whole entry
    }

    void emptyBoxIsAnError()
    {
        open(2);
        QTest::keyClick(form->Edit2, Qt::Key_Backspace); // deletes the selected default
        QTest::keyClick(form->Edit2, Qt::Key_Return);
        QCOMPARE(dialogs->texts(), QStringList{QStringLiteral("'' は整数ではありません")});
        QVERIFY(form->isVisible());
        QCOMPARE(value1::kazu, 0);
    }

    void keypadEntersAndAccepts()
    {
        open(2);
        for (const char *k : {"1", "2", "けす", "5"})
            QTest::mouseClick(form->TouchKeyboard1->key(QString::fromUtf8(k)), Qt::LeftButton);
        QCOMPARE(form->Edit2->text(), QStringLiteral("15"));
        QTest::mouseClick(form->TouchKeyboard1->key(QStringLiteral("エンター")), Qt::LeftButton);
        QCOMPARE(value1::kazu, 15);
        QVERIFY(!form->isVisible());
    }

    void closeBoxKeepsKazu_data()
    {
        QTest::addColumn<int>("before");
        QTest::newRow("first use") << 0;
        QTest::newRow("after an entry") << 30;
    }
    void closeBoxKeepsKazu()
    {
        QFETCH(int, before);
        value1::kazu = before;
        open(1);
        QTest::keyClicks(form->Edit2, QStringLiteral("5"));
        QVERIFY(form->close());
        QVERIFY(!form->isVisible());
        QCOMPARE(value1::kazu, before);
    }

    // The calling protocol through the modal seam: mode set, form shown (and
    // so filled), kazu read back; the dialog is reused between showings.
    void askNumberProtocol()
    {
        QStringList questions;
        dialogs->onModal = [&](QDialog *d) {
            QCOMPARE(d, kit::Form2());
            questions << form->Edit1->text();
            form->Edit2->setText(QStringLiteral("3"));
            int key = 13;
            form->Edit2KeyDown(key);
        };
        QCOMPARE(kit::askNumber(1), 3);
        QCOMPARE(kit::askNumber(2), 3);
        QCOMPARE(value1::kazumode, 2);
        QCOMPARE(questions, (QStringList{QStringLiteral("もんだいすうは→"), QStringLiteral("なんにんぶんですか→")}));
        dialogs->onModal = nullptr; // the user closes the dialog
        value1::kazu = 8;
        QCOMPARE(kit::askNumber(1), 8);
    }
};

QTEST_MAIN(TestPerA7)
#include "tst_perA7.moc"
