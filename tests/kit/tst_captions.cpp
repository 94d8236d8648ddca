// Every caption of the six drill windows is drawn whole at the windows' own
// geometry: the text of each button, check box, radio item, group title and
// label fits the room the style leaves it, and stays within what the
// control's parent shows.
#include "kit/controls/controls.h"
#include "kit/controls/keypad.h"
#include "kit/app/startup.h"
#include "permo1/Per1.h"
#include "permo3/per4a.h"
#include "permo4/per3a.h"
#include "permo5/per5a.h"
#include "permo7/per7a.h"
#include "permo8/Unit1.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTest>
#include <memory>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QWidget> makeWindow(const QString &program)
{
    if (program == u"permo8")
        return std::make_unique<permo8::TForm2>();
    if (program == u"permo7")
        return std::make_unique<permo7::TForm1>();
    if (program == u"permo3")
        return std::make_unique<permo3::TForm1>();
    if (program == u"permo5")
        return std::make_unique<permo5::TForm1>();
    if (program == u"permo4")
        return std::make_unique<permo4::TForm1>();
    if (program == u"permo1")
        return std::make_unique<permo1::TForm1>();
    return nullptr;
}

QString name(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

// The room a control's style leaves its caption, in the control's own
// coordinates, the lines the caption is drawn in there and how they are placed.
struct Caption {
    QString text;
    QRect room;
    QStringList lines;
    Qt::Alignment alignment;
    // The style sizes a group box's title to the ink of its glyphs, not to
    // their advance: the ink is what its clip would cut.
    bool ink = false;
};

Caption captionOf(QWidget *w)
{
    QStyle *style = w->style();
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        if (b->autoDefault())
            o.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &o, b);
        auto *kb = qobject_cast<kit::CaptionButton *>(b);
        return {b->text(), room, kb ? kb->drawnLines() : QStringList{b->text()}, Qt::AlignCenter};
    }
    if (auto *r = qobject_cast<QRadioButton *>(w)) {
        QStyleOptionButton o;
        o.initFrom(r);
        o.text = r->text();
        return {r->text(), style->subElementRect(QStyle::SE_RadioButtonContents, &o, r), {r->text()},
                Qt::AlignLeft | Qt::AlignVCenter};
    }
    if (auto *c = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton o;
        o.initFrom(c);
        o.text = c->text();
        return {c->text(), style->subElementRect(QStyle::SE_CheckBoxContents, &o, c), {c->text()},
                Qt::AlignLeft | Qt::AlignVCenter};
    }
    if (auto *g = qobject_cast<QGroupBox *>(w)) {
        QStyleOptionGroupBox o;
        o.initFrom(g);
        o.text = g->title();
        o.lineWidth = 1;
        o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        o.textAlignment = g->alignment();
        return {g->title(),
                style->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g),
                {g->title()}, Qt::AlignLeft | Qt::AlignTop, true};
    }
    if (auto *l = qobject_cast<QLabel *>(w))
        return {QString(l->text()).remove(QLatin1Char('\n')), l->contentsRect(),
                l->text().split(QLatin1Char('\n')), l->alignment()};
    return {};
}

// The room inside a parent where a child's caption shows: inside the frame of
// a group box, the whole of any other parent.
QRect insideOf(QWidget *parent)
{
    auto *g = qobject_cast<QGroupBox *>(parent);
    if (!g)
        return parent->rect();
    QStyleOptionGroupBox o;
    o.initFrom(g);
    o.text = g->title();
    o.lineWidth = 1;
    o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxContents;
    return g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxContents, g);
}

// What is cut of the control's caption, or nothing.
QStringList cutOf(QWidget *w)
{
    const Caption c = captionOf(w);
    if (c.text.isEmpty())
        return {};
    QStringList cut;
    const QString what = u"%1 「%2」"_s.arg(name(w), c.text);
    if (c.lines.join(QString()) != c.text)
        cut << u"%1: drawn as 「%2」"_s.arg(what, c.lines.join(u"|"_s));
    const QFontMetrics fm(w->font());
    int widest = 0;
    for (const QString &line : c.lines) {
        const int width = c.ink ? fm.boundingRect(line).right() + 1 : fm.horizontalAdvance(line);
        widest = qMax(widest, width);
        if (width > c.room.width())
            cut << u"%1: 「%2」 is %3 px wide in %4"_s.arg(what, line).arg(width).arg(c.room.width());
    }
    const int height = fm.height() + fm.lineSpacing() * int(c.lines.size() - 1);
    if (height > c.room.height())
        cut << u"%1: %2 px high in %3"_s.arg(what).arg(height).arg(c.room.height());
    // The text where it is drawn stays within what its parent shows.
    const QRect text = QStyle::alignedRect(Qt::LeftToRight, c.alignment, QSize(widest, height),
                                           c.room)
                           .translated(w->pos());
    const QRect inside = insideOf(w->parentWidget());
    if (!inside.contains(text))
        cut << u"%1: drawn over (%2, %3)..(%4, %5), its parent shows (%6, %7)..(%8, %9)"_s
                   .arg(what)
                   .arg(text.left()).arg(text.top()).arg(text.right()).arg(text.bottom())
                   .arg(inside.left()).arg(inside.top()).arg(inside.right()).arg(inside.bottom());
    return cut;
}

QStringList cutsIn(QWidget *window)
{
    QStringList cut;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // The keypad's keys size their captions to the key themselves.
        if (qobject_cast<kit::TouchKeyboard *>(w->parentWidget()))
            continue;
        cut << cutOf(w);
    }
    return cut;
}

} // namespace

class TestCaptions : public QObject {
    Q_OBJECT

private slots:
    // The fonts, as the programs set them up.
    void initTestCase() { kit::startUp(*qApp, QString()); }

    void captionsAreWhole_data()
    {
        QTest::addColumn<QString>("program");
        // Captions a program gives its buttons later on, as "Button=caption".
        QTest::addColumn<QStringList>("later");
        QTest::newRow("permo8") << u"permo8"_s << QStringList{u"Button1=もういちど"_s};
        QTest::newRow("permo7") << u"permo7"_s
                                << QStringList{u"Button3=せいかいを見る"_s, u"Button3=つぎのもんだい"_s};
        QTest::newRow("permo3") << u"permo3"_s << QStringList{u"Button2=次の問題"_s};
        QTest::newRow("permo5") << u"permo5"_s << QStringList{u"Button2=次に進む"_s};
        QTest::newRow("permo4") << u"permo4"_s
                                << QStringList{u"Button3=答を見る"_s, u"Button3=次をやる"_s};
        QTest::newRow("permo1") << u"permo1"_s << QStringList{u"Button2=つぎのもんだい"_s};
    }

    void captionsAreWhole()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, later);
        FeedbackDir dir;
        ScriptedDialogs dialogs;
        SoundRecorder sounds;
        const std::unique_ptr<QWidget> window = makeWindow(program);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        QStringList cut = cutsIn(window.get());
        for (const QString &entry : later) {
            const QString button = entry.section(QLatin1Char('='), 0, 0);
            auto *b = window->findChild<QPushButton *>(button);
            QVERIFY2(b, qPrintable(button));
            b->setText(entry.section(QLatin1Char('='), 1));
            cut << cutOf(b);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(u"\n"_s + cut.join(u"\n"_s)));
    }

    // A caption too wide for its button is broken into as few lines as it
    // needs, the widest of them as narrow as that allows (これに / きめる, not
    // これにきめ / る); one that fits stays whole.
    void captionLines_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << u"もういちど"_s << 27 << 135 << QStringList{u"もういちど"_s};
        QTest::newRow("two even lines")
            << u"これにきめる"_s << 27 << 135 << QStringList{u"これに"_s, u"きめる"_s};
    }

    void captionLines()
    {
        QFETCH(QString, caption);
        QFETCH(int, pixels);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        const QFont font = kit::pixelFont(pixels);
        QCOMPARE(kit::captionLines(caption, font, width), lines);
    }

    // The button draws the lines it reports: its picture is that of a plain
    // button given those lines as its text.
    void buttonDrawsItsLines()
    {
        QWidget window;
        QPushButton *button = kit::makeButton(&window, {0, 0, 137, 97}, u"これにきめる"_s,
                                              kit::pixelFont(27));
        const QStringList lines = qobject_cast<kit::CaptionButton *>(button)->drawnLines();
        QCOMPARE(lines.size(), 2);
        QPushButton plain(lines.join(QLatin1Char('\n')), &window);
        plain.setFont(button->font());
        plain.setGeometry(0, 100, 137, 97);
        plain.setAutoDefault(button->autoDefault());
        QCOMPARE(button->grab().toImage(), plain.grab().toImage());
    }

    // The tick boxes and radio items, drawn in a style of their own, keep the
    // hint delay a program sets.
    void controlsKeepTheHintDelay()
    {
        QWidget window;
        QCheckBox *box = kit::makeCheckBox(&window, {0, 0, 100, 20}, u"じゅんばんにやる"_s,
                                           kit::pixelFont(19));
        kit::setHints(*qApp, QColor(0, 255, 255), 100);
        QCOMPARE(box->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, box), 100);
    }
};

QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
