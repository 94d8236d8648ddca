// Class records in a drill window: off by default; on, the name picker, the
// name bar and the answers of the child who picked their name.
#include "kit/classrecords.h"
#include "kit/drillrecords.h"
#include "kit/recorder.h"
#include "kit/startup.h"
#include "permo8/Unit1.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace testsupport;
using kit::records::Child;

class TestClassRecords : public QObject, DrillWindow<permo8::TForm2, false> {
    Q_OBJECT

    QTemporaryDir folder;
    QString store() const { return folder.filePath(u"kiroku.sqlite"_s); }
    QString spool() const { return folder.filePath(u"spool"_s); }

    // Presses the picker's button of that name, as a finger would.
    static void press(QDialog *picker, const QString &name)
    {
        auto *b = picker->findChild<QPushButton *>(name);
        QVERIFY2(b && b->isVisible(), qPrintable(name));
        QTest::mouseClick(b, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        kit::substituteFonts();
        kit::records::Store teacher(store(), kit::records::Store::Role::Teacher);
        QCOMPARE(teacher.open(), kit::records::Store::Status::Open);
        QVERIFY(teacher.importClass(u"3-1"_s, {{u"3-1"_s, 1, u"あおき　はな"_s}, {u"3-1"_s, 2, u"いとう　けん"_s}}));
        QVERIFY(teacher.importClass(u"3-2"_s, {{u"3-2"_s, 5, u"O'Neil; 山田"_s}}));
    }

    void cleanup() { closeWindow(); }

    void offWithoutAStore()
    {
        open();
        const QSize before = form->size();
        kit::ClassRecords records(u"permo8"_s, QStringList{u"permo8"_s}, folder.filePath(u"none.conf"_s));
        QVERIFY(!records.on());
        records.attach(*form, form->drill());
        records.pickChild();
        QCOMPARE(form->size(), before);
        QVERIFY(!form->findChild<QWidget *>(u"nameBar"_s));
        QVERIFY(dialogs->shown.isEmpty());
        QVERIFY(!QFileInfo::exists(spool()));
    }

    void theChildPicksTheirNameAndTheirAnswersAreKept()
    {
        open();
        const QSize before = form->size();
        kit::ClassRecords records(u"permo8"_s, store(), spool());
        QVERIFY(records.on());
        records.attach(*form, form->drill());
        QCOMPARE(form->size(), before + QSize(0, kit::ClassRecords::kBarHeight));
        QCOMPARE(records.changeButton()->focusPolicy(), Qt::NoFocus);
        QTRY_COMPARE(records.recorder()->classList().size(), 3);

        // Two classes: the class first, then the child.
        QStringList seen;
        dialogs->onModal = [&](QDialog *picker) {
            press(picker, u"class:3-2"_s);
            for (auto *b : picker->findChildren<QPushButton *>())
                if (b->isVisible())
                    seen << b->text();
            press(picker, u"child:5"_s);
        };
        records.pickChild();
        QVERIFY(seen.contains(u"5\nO'Neil; 山田"_s));
        QVERIFY(!seen.contains(u"1\nあおき　はな"_s));
        QCOMPARE(records.nameLabel()->text(), u"3-2　5　O'Neil; 山田"_s);

        // Closing the picker without a choice keeps the child practising.
        dialogs->onModal = [](QDialog *) {};
        QTest::mouseClick(records.changeButton(), Qt::LeftButton);
        QCOMPARE(records.nameLabel()->text(), u"3-2　5　O'Neil; 山田"_s);

        form->Edit3->setFocus();
        typeText(form->Edit3, u"99"_s);
        QTest::keyClick(form->Edit3, Qt::Key_Return);
        QVERIFY(records.recorder()->waitDelivered(10000));

        kit::records::Store teacher(store(), kit::records::Store::Role::Teacher);
        QCOMPARE(teacher.open(), kit::records::Store::Status::Open);
        QSqlQuery q(teacher.database());
        QVERIFY(q.exec(u"SELECT class_name, child_number, child_name, program, typed, judgement, problem "
                       "FROM answers"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"3-2"_s);
        QCOMPARE(q.value(1).toInt(), 5);
        QCOMPARE(q.value(2).toString(), u"O'Neil; 山田"_s);
        QCOMPARE(q.value(3).toString(), u"permo8"_s);
        QCOMPARE(q.value(4).toString(), u"99"_s);
        QCOMPARE(q.value(5).toString(), u"wrong"_s);
        QVERIFY2(q.value(6).toString().contains(u"□"_s), qPrintable(q.value(6).toString()));
        QVERIFY(!q.next());
    }

    // A class of 40 on a screen 1024 pixels wide: every name button stands
    // whole inside the picker, none behind a sideways scroll.
    void aWholeClassFitsAcross()
    {
        QList<Child> children;
        for (int n = 1; n <= 40; ++n)
            children.append({u"3-1"_s, n, u"長谷川　悠人"_s});
        kit::NamePicker picker(children);
        picker.resize(1000, 740);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        int shown = 0;
        for (auto *b : picker.findChildren<QPushButton *>()) {
            if (!b->objectName().startsWith(u"child:"_s))
                continue;
            ++shown;
            const QRect inPicker(b->mapTo(&picker, QPoint(0, 0)), b->size());
            QVERIFY2(picker.rect().contains(QRect(inPicker.left(), 0, inPicker.width(), 1)),
                     qPrintable(b->objectName()));
            QVERIFY(b->fontMetrics().horizontalAdvance(u"長谷川　悠人"_s) <= b->width());
        }
        QCOMPARE(shown, 40);
    }

    void withNoClassListTheChildStartsWithoutAName()
    {
        open();
        QTemporaryDir empty;
        kit::ClassRecords records(u"permo8"_s, empty.filePath(u"k.sqlite"_s), empty.filePath(u"spool"_s));
        records.attach(*form, form->drill());
        QTRY_COMPARE(records.recorder()->status(), kit::records::Store::Status::Open);
        dialogs->onModal = [](QDialog *picker) { press(picker, u"withoutName"_s); };
        records.pickChild();
        QCOMPARE(records.nameLabel()->text(), u"（なまえなし）"_s);
        QVERIFY(!records.drillRecords()->child());
    }
};

QTEST_MAIN(TestClassRecords)
#include "tst_classrecords.moc"
