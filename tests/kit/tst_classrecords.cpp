// Class records in a drill window: off by default; on, the name picker, the
// name panel and the answers of the child who picked their name. The screens
// are those of school laptops: 1024×768 and, beside it, 1366×768.
#include "kit/app/classrecords.h"
#include "kit/records/drillrecords.h"
#include "kit/records/recorder.h"
#include "kit/app/startup.h"
#include "permo8/Unit1.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace testsupport;
using kit::records::Child;

// Registers QList<Child> as a metatype so it can be a data column of
// everyNameIsWholeOnThePicker_data and be read back there with QFETCH.
Q_DECLARE_METATYPE(QList<Child>)

namespace {

// A class of 40 whose names are all 12 characters long.
QList<Child> longHiraganaNames()
{
    QList<Child> children;
    // Numbers run 1 to 40, so the picker tests find every button as child:1 to child:40; each
    // child gets the same 12-character name, so every button must hold the longest name.
    for (int n = 1; n <= 40; ++n)
        children.append({u"3-1"_s, n, u"ささきはら　しょうたろう"_s});
    return children;
}

// Builds a second class of 40, this time in class 6-2, where each child also carries a reading as
// a fourth field, so the picker must show a kanji name together with its reading.
QList<Child> longKanjiNamesWithReadings()
{
    QList<Child> children;
    for (int n = 1; n <= 40; ++n)
        children.append({u"6-2"_s, n, u"勅使河原　慎之介"_s, u"てしがわら　しんのすけ"_s});
    return children;
}

// Whether every line of the label is drawn whole: as wide as the label's
// contents at most, and all lines within its height.
bool drawnWhole(const QLabel *label, QString *why)
{
    // Each line is measured on its own; a label with no line break is checked as a single line.
    const QStringList lines = label->text().split(u'\n');
    const QFontMetrics metrics(label->font());
    // The first line wider than the label's contents fails the check. For example, a 300 px line
    // in a 280 px contents rect sets why and returns at once, leaving the remaining lines
    // unchecked.
    for (const QString &line : lines)
        if (metrics.horizontalAdvance(line) > label->contentsRect().width()) {
            *why = u"「%1」 is %2 px wide in %3 px"_s.arg(line).arg(metrics.horizontalAdvance(line))
                       .arg(label->contentsRect().width());
            return false;
        }
    // n lines need n × lineSpacing less one leading, because no gap follows the last line. For
    // example, with 2 lines, lineSpacing 30 and leading 2, 60 ≤ 58 + 2 holds, so a contents rect
    // 58 px high passes.
    if (lines.size() * metrics.lineSpacing() > label->contentsRect().height() + metrics.leading()) {
        *why = u"%1 lines in %2 px"_s.arg(lines.size()).arg(label->contentsRect().height());
        return false;
    }
    // why is written only on failure, so callers read it only when false comes back.
    return true;
}

} // namespace

// Each test opens a permo8::TForm2 through open() and closes it in cleanup(). The folder below
// lives for the whole run and holds the store, the spool and the configuration file shared by all
// tests.
class TestClassRecords : public QObject, DrillWindow<permo8::TForm2, false> {
    Q_OBJECT

    QTemporaryDir folder;
    // initTestCase fills this store with two classes, and later tests reopen the same file, either
    // as the teacher or through ClassRecords.
    QString store() const { return folder.filePath(u"kiroku.sqlite"_s); }
    // offWithoutAStore checks that this path is never created while records are off.
    QString spool() const { return folder.filePath(u"spool"_s); }

    // Presses the picker's button of that name, as a finger would.
    static void press(QDialog *picker, const QString &name)
    {
        // A missing or hidden button fails the test. QVERIFY2 returns only from press, so the
        // caller goes on running, but the test is already marked failed.
        auto *b = picker->findChild<QPushButton *>(name);
        QVERIFY2(b && b->isVisible(), qPrintable(name));
        // The click is a press and a release at the widget's centre, so clicked() fires just as it
        // would for a real tap.
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Writes text to records.conf in the shared folder and returns its path. Truncate makes each
    // data row replace the file written for the previous row.
    QString config(const QString &text)
    {
        const QString path = folder.filePath(u"records.conf"_s);
        QFile file(path);
        // qFatal ends the whole run, since no row can be checked without the file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(text.toUtf8());
        return path;
    }

private slots:
    void initTestCase()
    {
        kit::substituteFonts();
        // Checks the first offscreen screen that main configures; the layout tests depend on this
        // 1024×768 screen.
        QCOMPARE(QGuiApplication::primaryScreen()->availableSize(), QSize(1024, 768));
        // Opened with the teacher role so that classes can be imported. The name with an
        // apostrophe and a semicolon is later read back unchanged from the answers table.
        kit::records::Store teacher(store(), kit::records::Store::Role::Teacher);
        QCOMPARE(teacher.open(), kit::records::Store::Status::Open);
        QVERIFY(teacher.importClass(u"3-1"_s, {{u"3-1"_s, 1, u"あおき　はな"_s}, {u"3-1"_s, 2, u"いとう　けん"_s}}));
        QVERIFY(teacher.importClass(u"3-2"_s, {{u"3-2"_s, 5, u"O'Neil; 山田"_s}}));
    }

    // Runs after every test function and every data row, so each one starts with a new window.
    void cleanup() { closeWindow(); }

    void offWithoutAStore()
    {
        open();
        const QSize before = form->size();
        // The configuration path names a file that is never written, so no store is configured and
        // records stay off.
        kit::ClassRecords records(u"permo8"_s, QStringList{u"permo8"_s}, folder.filePath(u"none.conf"_s));
        QVERIFY(!records.on());
        records.attach(*form, form->drill());
        records.pickChild();
        // With records off, attach and pickChild leave no trace: the window keeps its size, gets
        // no panel, shows no dialog and creates no spool.
        QCOMPARE(form->size(), before);
        QVERIFY(!form->findChild<QWidget *>(u"namePanel"_s));
        QVERIFY(dialogs->shown.isEmpty());
        QVERIFY(!QFileInfo::exists(spool()));
    }

    void theChildPicksTheirNameAndTheirAnswersAreKept()
    {
        open();
        const QSize before = form->size();
        // Given store and spool paths, records are on, in contrast to offWithoutAStore.
        kit::ClassRecords records(u"permo8"_s, store(), spool());
        QVERIFY(records.on());
        records.attach(*form, form->drill());
        // attach widens the window by exactly kPanelWidth and leaves its height unchanged.
        QCOMPARE(form->size(), before + QSize(kit::ClassRecords::kPanelWidth, 0));
        QCOMPARE(records.changeButton()->focusPolicy(), Qt::NoFocus);
        // QTRY_COMPARE polls until the recorder reports the list or the default timeout runs out.
        QTRY_COMPARE(records.recorder()->classList().size(), 3);

        // Two classes: the class first, then the child.
        QStringList seen;
        // The hook handles the modal picker: it presses class 3-2, notes the accessible names of
        // the buttons then visible, and presses child 5.
        dialogs->onModal = [&](QDialog *picker) {
            press(picker, u"class:3-2"_s);
            for (auto *b : picker->findChildren<QPushButton *>())
                if (b->isVisible())
                    seen << b->accessibleName();
            press(picker, u"child:5"_s);
        };
        // pickChild returns true once a child has been picked.
        QVERIFY(records.pickChild());
        // After class 3-2 is chosen, only its child is listed; the child of class 3-1 is not
        // shown.
        QVERIFY(seen.contains(u"5　O'Neil; 山田"_s));
        QVERIFY(!seen.contains(u"1　あおき　はな"_s));
        // The label shows class and number on the first line and the name on the second, with
        // ideographic spaces between the parts.
        QCOMPARE(records.nameLabel()->text(), u"3-2　5\nO'Neil; 山田"_s);

        // The window's close box on a change keeps the child practising.
        dialogs->onModal = [](QDialog *picker) { picker->close(); };
        // The change button opens the picker again; closing it without a choice keeps the child
        // already picked.
        QTest::mouseClick(records.changeButton(), Qt::LeftButton);
        QCOMPARE(records.nameLabel()->text(), u"3-2　5\nO'Neil; 山田"_s);
        QCOMPARE(records.drillRecords()->child()->number, 5);

        form->Edit3->setFocus();
        // Typing 99 and pressing Return submits one answer. waitDelivered then waits up to 10 s
        // for it to reach the store.
        typeText(form->Edit3, u"99"_s);
        QTest::keyClick(form->Edit3, Qt::Key_Return);
        QVERIFY(records.recorder()->waitDelivered(10000));

        // The store is reopened as the teacher so the answers table can be read directly.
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
        // Exactly one row was written for the one answer given.
        QVERIFY(!q.next());
    }

    // The six windows' own sizes: the panel takes width only, the window with
    // it and a window manager's frame stays within 1024 pixels, and the name
    // (12 characters, with class and number) is drawn whole in a big font.
    void theNamePanelAddsWidthOnly_data()
    {
        // Each row gives a drill window's size, whether that size is fixed, and a long name to
        // show; only permo8 is resizable.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("name");
        QTest::newRow("permo8") << QSize(714, 760) << false << u"なかの　さき"_s;
        QTest::newRow("permo7") << QSize(714, 760) << true << u"ささきはら　しょうたろう"_s;
        QTest::newRow("permo3") << QSize(714, 768) << true << u"勅使河原　佐和子左衛門尉"_s;
        QTest::newRow("permo5") << QSize(714, 768) << true << u"Anne-Sophie Müller"_s;
        QTest::newRow("permo4") << QSize(703, 768) << true << u"ながさわ　きよしろう"_s;
        QTest::newRow("permo1") << QSize(714, 800) << true << u"わたなべ　りんたろうまる"_s;
    }
    void theNamePanelAddsWidthOnly()
    {
        QFETCH(QSize, size);
        QFETCH(bool, fixed);
        QFETCH(QString, name);
        open();
        // A bare QWidget of the row's size receives the panel, while the drill comes from the
        // opened form.
        QWidget window;
        if (fixed)
            window.setFixedSize(size);
        else
            window.resize(size);
        kit::ClassRecords records(u"permo8"_s, store(), spool());
        records.attach(window, form->drill());
        records.setChild(Child{u"3-1"_s, 17, name});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(window.height(), size.height());
        QCOMPARE(window.width(), size.width() + kit::ClassRecords::kPanelWidth);
        QCOMPARE(fixed, window.minimumSize() == window.maximumSize());
        // Room for a frame of 10 pixels a side.
        QVERIFY(window.width() + 20 <= 1024);
        auto *panel = window.findChild<QWidget *>(u"namePanel"_s);
        QVERIFY(panel);
        // The panel fills the new strip to the right of the old area, over the full height.
        QCOMPARE(panel->geometry(), QRect(size.width(), 0, kit::ClassRecords::kPanelWidth, size.height()));

        QLabel *label = records.nameLabel();
        // Line breaks and both kinds of space are removed, so any wrapping still has to give
        // "3-1", "17" and the name in that order.
        QCOMPARE(QString(label->text()).remove(u'\n').remove(u'　').remove(u' '),
                 QString(u"3-117"_s + name).remove(u'　').remove(u' '));
        QString why;
        QVERIFY2(drawnWhole(label, &why), qPrintable(why));
        QVERIFY(label->font().pixelSize() >= 24);
        QVERIFY(panel->rect().contains(label->geometry()));
        // The label ends above the change button, so the two never overlap.
        QVERIFY(label->geometry().bottom() < records.changeButton()->geometry().top());
        QVERIFY(panel->rect().contains(records.changeButton()->geometry()));
        // The change button's caption is narrower than the button itself.
        QVERIFY(records.changeButton()->fontMetrics().horizontalAdvance(records.changeButton()->text()) <
                records.changeButton()->width());
        // The accessible name is a fixed prefix followed by class, number and name, separated by
        // ideographic spaces.
        QCOMPARE(label->accessibleName(), u"れんしゅうしている　ひと：3-1　17　"_s + name);
    }

    void theAccessibleNameSaysWhoPractises()
    {
        open();
        kit::ClassRecords records(u"permo8"_s, store(), spool());
        records.attach(*form, form->drill());
        // Before any child is set, the accessible name ends with the no-name text.
        QCOMPARE(records.nameLabel()->accessibleName(), u"れんしゅうしている　ひと：（なまえなし）"_s);
        records.setChild(Child{u"3-1"_s, 7, u"なかの　さき"_s});
        QCOMPARE(records.nameLabel()->accessibleName(), u"れんしゅうしている　ひと：3-1　7　なかの　さき"_s);
    }

    // Lines no wider than the width, cut only between characters, at a space
    // where there is one, never with a small kana first.
    void wrapLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("characters"); // the width, in full-width characters
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << u"なかの　さき"_s << 6 << QStringList{u"なかの　さき"_s};
        // With a width of 8, the 12 characters break at the space, and the space itself goes to
        // neither line.
        QTest::newRow("at the space") << u"ささきはら　しょうたろう"_s << 8
                                      << QStringList{u"ささきはら"_s, u"しょうたろう"_s};
        // With no space in the text, lines break every 4 characters and the last line holds what
        // is left.
        QTest::newRow("no space") << u"あいうえおかきくけこ"_s << 4
                                  << QStringList{u"あいうえ"_s, u"おかきく"_s, u"けこ"_s};
        // A width of 2 would fit た and し, but ょ must not start a line, so the break comes before
        // し: た / しょ / う.
        QTest::newRow("no small kana first") << u"たしょう"_s << 2 << QStringList{u"た"_s, u"しょ"_s, u"う"_s};
        // 𠮷 is a surrogate pair; it counts as one character and is never split between its two
        // halves.
        QTest::newRow("a character outside the BMP whole") << u"𠮷野𠮷野𠮷"_s << 2
                                                           << QStringList{u"𠮷野"_s, u"𠮷野"_s, u"𠮷"_s};
        // The existing line break is kept. The second line is 6 wide in a width of 5, so it breaks
        // at its space.
        QTest::newRow("lines kept") << u"3-1　7\nなかの　さき"_s << 5 << QStringList{u"3-1　7"_s, u"なかの"_s, u"さき"_s};
    }
    void wrapLines()
    {
        QFETCH(QString, text);
        QFETCH(int, characters);
        QFETCH(QStringList, lines);
        const QFont font = kit::pixelFont(20, true, kit::kGothic);
        const QFontMetrics metrics(font);
        // The width in pixels is the given number of full-width characters, each measured as the
        // advance of あ in the same font.
        const int width = characters * metrics.horizontalAdvance(u"あ"_s);
        const QStringList got = kit::wrapLines(text, metrics, width);
        QCOMPARE(got, lines);
    }

    // A class on the screen of a school laptop: every name whole on its
    // button, in a size a child reads, and every button on the screen (or,
    // for a class that cannot fit, reachable by scrolling).
    void everyNameIsWholeOnThePicker_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QList<Child>>("children");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<bool>("later"); // the store answers after the picker opened
        // A short Latin name and a kanji name with its reading are mixed with kana names.
        QList<Child> few{{u"1-1"_s, 1, u"あべ　ゆい"_s}, {u"1-1"_s, 2, u"Li"_s}, {u"1-1"_s, 3, u"小林　蓮"_s, u"こばやし　れん"_s}};
        QList<Child> huge;
        // 120 children cannot fit on one screen, so this row expects the list to scroll.
        for (int n = 1; n <= 120; ++n)
            huge.append({u"9-9"_s, n, u"ささきはら　しょうたろう"_s});
        // Every case runs twice: on screen 0 (1024 wide) and on screen 1 (1366 wide), as main lays
        // them out.
        for (int screen : {0, 1}) {
            const char *at = screen ? "1366" : "1024";
            QTest::addRow("%s: 40 names in hiragana", at) << screen << longHiraganaNames() << false << false;
            QTest::addRow("%s: 40 names in kanji with readings", at)
                << screen << longKanjiNamesWithReadings() << false << false;
            QTest::addRow("%s: 3 names", at) << screen << few << false << false;
            QTest::addRow("%s: 120 names", at) << screen << huge << true << false;
            QTest::addRow("%s: 40 names, the list arriving late", at) << screen << longHiraganaNames() << false << true;
        }
    }
    void everyNameIsWholeOnThePicker()
    {
        QFETCH(int, screen);
        QFETCH(QList<Child>, children);
        QFETCH(bool, scrolls);
        QFETCH(bool, later);
        QScreen *on = QGuiApplication::screens().at(screen);
        QWidget window;
        window.setScreen(on);
        // A small parent window is placed 20,40 in from the chosen screen's corner, so the picker
        // opens on that screen.
        window.setGeometry(QRect(on->geometry().topLeft() + QPoint(20, 40), QSize(300, 200)));
        window.show();
        // In the late rows the picker starts empty and waiting, and receives the children only
        // after it is shown.
        kit::NamePicker picker(later ? QList<Child>() : children, &window);
        picker.setWaiting(later);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // The short waits let layout events run before any geometry is read.
        QTest::qWait(50);
        if (later) {
            picker.setChildren(children);
            QTest::qWait(50);
        }
        // The picker's frame must lie within the screen's available area; the failure message
        // gives its position and size.
        QVERIFY2(on->availableGeometry().contains(picker.frameGeometry()),
                 qPrintable(u"%1,%2 %3×%4"_s.arg(picker.frameGeometry().x()).arg(picker.frameGeometry().y())
                                .arg(picker.frameGeometry().width()).arg(picker.frameGeometry().height())));
        // The whole screen is used, not a fixed size.
        QVERIFY(picker.frameGeometry().width() >= on->availableGeometry().width() - 20);

        auto *scroll = picker.findChild<QScrollArea *>();
        QVERIFY(scroll && scroll->isVisible());
        const QRect visible(QPoint(0, 0), scroll->viewport()->size());
        QList<QRect> placed;
        int smallest = INT_MAX;
        for (const Child &c : children) {
            auto *b = picker.findChild<QPushButton *>(u"child:%1"_s.arg(c.number));
            QVERIFY(b && b->isVisible());
            // The viewport position is used when every button must be visible; the grid position
            // is used for overlap and scroll checks.
            const QRect inViewport(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
            const QRect inGrid = b->geometry();
            if (scrolls) {
                QVERIFY(inGrid.left() >= 0 && inGrid.right() < visible.width());
                // When the list scrolls, a button may lie below the viewport, but only as far as
                // the scroll bar can reach.
                QVERIFY(inGrid.bottom() - visible.height() <= scroll->verticalScrollBar()->maximum());
            } else {
                QVERIFY2(visible.contains(inViewport), qPrintable(b->objectName()));
            }
            // Comparing every pair of buttons finds any two that overlap.
            for (const QRect &other : std::as_const(placed))
                QVERIFY2(!other.intersects(inGrid), qPrintable(b->objectName()));
            placed << inGrid;
            // Every label with text must be drawn whole and lie inside its button.
            for (auto *label : b->findChildren<QLabel *>()) {
                if (label->text().isEmpty())
                    continue;
                QString why;
                QVERIFY2(drawnWhole(label, &why), qPrintable(b->objectName() + u": "_s + why));
                QVERIFY(b->rect().contains(label->geometry()));
            }
            auto *name = b->findChild<QLabel *>(u"name"_s);
            // With line breaks and ideographic spaces removed, the name label must read back as
            // the child's name.
            QCOMPARE(QString(name->text()).remove(u'\n').remove(u'　'), QString(c.name).remove(u'　'));
            smallest = std::min(smallest, name->font().pixelSize());
        }
        QVERIFY2(smallest >= 18, qPrintable(QString::number(smallest)));
        // The scroll bar has a range exactly in the rows that expect scrolling.
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, scrolls);
    }

    // Over a name in kanji, its reading, small; a name in kana needs none.
    void theReadingStandsOverAKanjiName()
    {
        // Three children: a kanji name with a reading, a kana name whose reading is the same text,
        // and a kana name with a katakana reading.
        const QList<Child> children{{u"1-1"_s, 3, u"小林　蓮"_s, u"こばやし　れん"_s},
                                    {u"1-1"_s, 4, u"あべ　ゆい"_s, u"あべ　ゆい"_s},
                                    {u"1-1"_s, 5, u"いとう　けん"_s, u"イトウ　ケン"_s}};
        kit::NamePicker picker(children);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        auto *kanji = picker.findChild<QPushButton *>(u"child:3"_s);
        auto *over = kanji->findChild<QLabel *>(u"numberAndReading"_s);
        auto *name = kanji->findChild<QLabel *>(u"name"_s);
        QCOMPARE(over->text(), u"3　こばやし　れん"_s);
        QCOMPARE(name->text(), u"小林　蓮"_s);
        QVERIFY(over->geometry().bottom() < name->geometry().top());
        QVERIFY(over->font().pixelSize() < name->font().pixelSize());
        QCOMPARE(kanji->accessibleName(), u"3　小林　蓮（こばやし　れん）"_s);

        auto *kana = picker.findChild<QPushButton *>(u"child:5"_s);
        // Child 5 shows only its number above the name, yet its accessible name still gives the
        // reading in parentheses.
        QCOMPARE(kana->findChild<QLabel *>(u"numberAndReading"_s)->text(), u"5"_s);
        QCOMPARE(kana->accessibleName(), u"5　いとう　けん（イトウ　ケン）"_s);
        // Child 4's reading equals the name, so the accessible name carries no reading.
        QCOMPARE(picker.findChild<QPushButton *>(u"child:4"_s)->accessibleName(), u"4　あべ　ゆい"_s);
    }

    // The first pick with a class list: the window's close box ends the
    // program (nothing is practised under no name); Escape does nothing.
    void closingTheFirstPick()
    {
        open();
        kit::ClassRecords records(u"permo8"_s, store(), spool());
        records.attach(*form, form->drill());
        QTRY_COMPARE(records.recorder()->classList().size(), 3);
        bool stillOpen = false;
        dialogs->onModal = [&](QDialog *picker) {
            // Escape leaves the picker open, and the no-name button stays hidden because a class
            // list exists.
            QTest::keyClick(picker, Qt::Key_Escape);
            stillOpen = picker->isVisible();
            QVERIFY(!picker->findChild<QPushButton *>(u"withoutName"_s)->isVisible());
            picker->close();
        };
        // Closing the first pick makes pickChild return false and leaves no child set; the form is
        // then hidden, polled with QTRY_VERIFY.
        QVERIFY(!records.pickChild());
        QVERIFY(stillOpen);
        QVERIFY(!records.drillRecords()->child());
        QTRY_VERIFY(!form->isVisible());
    }

    // With no list yet, practising without a name is all there is: offered,
    // and closing the picker starts so too.
    void withNoClassListTheChildStartsWithoutAName_data()
    {
        QTest::addColumn<bool>("button");
        QTest::newRow("the button") << true;
        QTest::newRow("the close box") << false;
    }
    void withNoClassListTheChildStartsWithoutAName()
    {
        QFETCH(bool, button);
        open();
        // A new empty folder gives a store that opens with no classes.
        QTemporaryDir empty;
        kit::ClassRecords records(u"permo8"_s, empty.filePath(u"k.sqlite"_s), empty.filePath(u"spool"_s));
        records.attach(*form, form->drill());
        QTRY_COMPARE(records.recorder()->status(), kit::records::Store::Status::Open);
        dialogs->onModal = [&](QDialog *picker) {
            auto *go = picker->findChild<QPushButton *>(u"withoutName"_s);
            QVERIFY(go && go->isVisible());
            if (button)
                QTest::mouseClick(go, Qt::LeftButton);
            else
                picker->close();
        };
        // Whether by the button or by the close box, pickChild succeeds with no child and the form
        // stays shown.
        QVERIFY(records.pickChild());
        QCOMPARE(records.nameLabel()->text(), u"（なまえなし）"_s);
        QVERIFY(!records.drillRecords()->child());
        QVERIFY(form->isVisible());
    }

    void theSchoolMayAllowNoName_data()
    {
        QTest::addColumn<QString>("conf");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("yes") << u"store=/x.sqlite\nwithout_name=yes\n"_s << true;
        // Spaces around the key and the value, capital letters and a CRLF ending are all accepted.
        QTest::newRow("spaces, capitals") << u"  without_name = YES  \r\n"_s << true;
        QTest::newRow("no") << u"without_name=no\n"_s << false;
        QTest::newRow("commented out") << u"# without_name=yes\n"_s << false;
        QTest::newRow("another key") << u"without_names=yes\n"_s << false;
        QTest::newRow("absent") << u"store=/x.sqlite\n"_s << false;
    }
    void theSchoolMayAllowNoName()
    {
        QFETCH(QString, conf);
        QFETCH(bool, allowed);
        const QString path = config(conf);
        // The file is checked both by the parse function directly and through ClassRecords, which
        // takes the path as its fourth argument.
        QCOMPARE(kit::records::withoutNameAllowed(path), allowed);
        open();
        kit::ClassRecords records(u"permo8"_s, store(), spool(), path);
        records.attach(*form, form->drill());
        QTRY_COMPARE(records.recorder()->classList().size(), 3);
        bool offered = false;
        dialogs->onModal = [&](QDialog *picker) {
            auto *go = picker->findChild<QPushButton *>(u"withoutName"_s);
            offered = go->isVisible();
            if (offered)
                QTest::mouseClick(go, Qt::LeftButton);
            else {
                // When no-name is not offered, the hook picks class 3-1, child 2 instead.
                press(picker, u"class:3-1"_s);
                press(picker, u"child:2"_s);
            }
        };
        QVERIFY(records.pickChild());
        QCOMPARE(offered, allowed);
        // A child is set exactly when practising without a name was not offered.
        QCOMPARE(bool(records.drillRecords()->child()), !allowed);
        QCOMPARE(records.nameLabel()->text(), allowed ? u"（なまえなし）"_s : u"3-1　2\nいとう　けん"_s);
    }

    // The program's own constructor reads the same file for both keys.
    void theConfigurationFileAllowsNoName()
    {
        // This constructor configures no store, so records are off, yet it still reads the no-name
        // key from the same file.
        kit::ClassRecords allowed(u"permo8"_s, QStringList{u"permo8"_s}, config(u"without_name=yes\n"_s));
        QVERIFY(!allowed.on());
        QVERIFY(allowed.withoutNameAllowed());
        kit::ClassRecords absent(u"permo8"_s, QStringList{u"permo8"_s}, folder.filePath(u"none.conf"_s));
        QVERIFY(!absent.withoutNameAllowed());
    }
};

// Two school laptops' screens side by side, each with its whole area free,
// and windows with frames.
int main(int argc, char **argv)
{
    // The temporary folder lives until main returns, so screens.json stays in place while the
    // application runs.
    QTemporaryDir dir;
    // Only on the offscreen platform: the file sets up two screens side by side and turns on
    // window frame margins.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == "offscreen"_L1) {
        const QString path = dir.filePath(u"screens.json"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(R"({"windowFrameMargins": true, "screens": [
            {"name": "A", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "B", "x": 1024, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        // This is set before QApplication is constructed, which is when the platform reads it.
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toUtf8());
    }
    QApplication app(argc, argv);
    TestClassRecords test;
    // Lets QFINDTESTDATA look for files relative to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_classrecords.moc"
