/*
 * Lets a child pick their name and puts that child's drill records in a class store. NamePicker
 * keeps one QStackedWidget and rebuilds its pages whenever the list or the waiting state changes:
 * a reading label, a page for going on without a name, a class page (only for several classes) and
 * one child page at a time. ClassRecords exists in a useful form only when a store URL is found;
 * it owns the Recorder and the DrillRecords, adds the name bar in attach(), and runs the picker in
 * pickChild(). While the picker is open, m_picker points at it, so the Recorder's signals can
 * refresh its list and note.
 */
#include "kit/classrecords.h"

#include "kit/controls.h"
#include "kit/dialogs.h"
#include "kit/drill.h"
#include "kit/drillrecords.h"
#include "kit/insatu.h"
#include "kit/recorder.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kit {

namespace {
// Five buttons a row; six for a class of more than 30, so that 40 names
// still fit a screen 768 pixels high.
int columnsFor(qsizetype buttons)
{
    // Example: 40 children give 6 columns and 7 rows; 30 give 5 columns and 6 rows.
    return buttons > 30 ? 6 : 5;
}
const QString kNoName = u"（なまえなし）"_s;

QString childText(const records::Child &c)
{
    // With no name only the number shows, e.g. "3"; the name bar puts the class in front of this.
    return c.name.isEmpty() ? QString::number(c.number) : u"%1　%2"_s.arg(c.number).arg(c.name);
}

// On a button: the number over the name, so that long names still fit.
QString buttonText(const records::Child &c)
{
    // An empty name leaves an empty second line, so every button keeps two lines.
    return u"%1\n%2"_s.arg(c.number).arg(c.name);
}
} // namespace

NamePicker::NamePicker(const QList<records::Child> &children, QWidget *parent)
    : QDialog(parent), m_children(children)
{
    setWindowTitle(u"なまえを　えらんでね"_s);
    setObjectName(u"NamePicker"_s);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->setFont(pixelFont(16, false, kGothic));
    m_note->setStyleSheet(u"color: #800000"_s);
    m_note->hide();
    layout->addWidget(m_note);
    // As large as the screen allows, up to what 40 names need.
    QSize size(1080, 740);
    // The dialog takes the parent's screen, or else the primary one; with neither, it keeps
    // 1080×740.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize());
    resize(size);
    // build() comes last, because it uses m_pages, which must exist first.
    build();
}

void NamePicker::setChildren(const QList<records::Child> &children)
{
    // An unchanged list must not rebuild: a rebuild would drop the child page the child is looking
    // at and go back to the class page.
    if (children == m_children)
        return;
    m_children = children;
    build();
}

void NamePicker::setWaiting(bool waiting)
{
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    build();
}

void NamePicker::setNote(const QString &text)
{
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

QStringList NamePicker::classes() const
{
    QStringList list;
    for (const records::Child &c : m_children)
        if (!list.contains(c.klass))
            list << c.klass;
    return list;
}

QPushButton *NamePicker::bigButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFont(pixelFont(22, true, kGothic));
    b->setMinimumSize(140, 84);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setAccessibleName(text);
    // Enter picks nothing: a key still held from the drill must not choose a name.
    b->setAutoDefault(false);
    return b;
}

// A page of big buttons in a scroll area that a finger can drag.
static QWidget *buttonPage(QStackedWidget *pages, const QString &heading, QGridLayout **grid,
                           QVBoxLayout **below)
{
    auto *page = new QWidget(pages);
    auto *v = new QVBoxLayout(page);
    auto *title = new QLabel(heading, page);
    title->setFont(pixelFont(30, true, kGothic));
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A scroll bar a finger can hold, for a class longer than the screen;
    // the buttons always fit across.
    scroll->verticalScrollBar()->setStyleSheet(u"QScrollBar:vertical { width: 40px; }"_s);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(scroll);
    *grid = new QGridLayout(inner);
    (*grid)->setSpacing(10);
    scroll->setWidget(inner);
    v->addWidget(scroll, 1);
    *below = v;
    pages->addWidget(page);
    return page;
}

static void dropPage(QStackedWidget *pages, QWidget *page)
{
    // Deletion is put off because the page may hold the button whose click led here (the back
    // button calls showClass), and that sender must outlive its own signal.
    pages->removeWidget(page);
    page->deleteLater();
}

void NamePicker::build()
{
    while (m_pages->count() > 0)
        dropPage(m_pages, m_pages->widget(0));
    // The dropped pages still exist until the event loop deletes them, so the pointers are cleared
    // now.
    m_classPage = m_childPage = nullptr;
    const QStringList list = classes();
    // The waiting text shows only when no list is known; a list is always offered, even while the
    // store has not answered.
    if (list.isEmpty() && m_waiting) {
        auto *text = new QLabel(u"なまえを　よみこんでいます…"_s, m_pages);
        text->setFont(pixelFont(30, true, kGothic));
        text->setAlignment(Qt::AlignCenter);
        m_pages->addWidget(text);
        return;
    }
    if (list.isEmpty()) {
        // No class list yet: the child can still practise, without a name.
        auto *page = new QWidget(m_pages);
        auto *v = new QVBoxLayout(page);
        auto *text = new QLabel(u"なまえの　リストが　まだ　ありません。\nせんせいに　きいてね。"_s, page);
        text->setFont(pixelFont(30, true, kGothic));
        text->setAlignment(Qt::AlignCenter);
        v->addWidget(text, 1);
        QPushButton *go = bigButton(u"なまえなしで　はじめる"_s, page);
        go->setObjectName(u"withoutName"_s);
        connect(go, &QPushButton::clicked, this, [this] {
            // Cleared so that chosen() is empty after an accept without a name.
            m_chosen.reset();
            accept();
        });
        v->addWidget(go);
        m_pages->addWidget(page);
        return;
    }
    // With a single class there is no class page, and m_classPage stays null; that also decides
    // below whether a back button is added.
    if (list.size() > 1) {
        QGridLayout *grid;
        QVBoxLayout *below;
        m_classPage = buttonPage(m_pages, u"クラスを　えらんでね"_s, &grid, &below);
        for (qsizetype i = 0; i < list.size(); ++i) {
            QPushButton *b = bigButton(list[i], m_classPage);
            b->setObjectName(u"class:"_s + list[i]);
            connect(b, &QPushButton::clicked, this, [this, k = list[i]] { showClass(k); });
            // The number of columns follows the number of classes, not the number of children.
            const int columns = columnsFor(list.size());
            grid->addWidget(b, int(i / columns), int(i % columns));
        }
        // An empty row that stretches, below the last row, keeps the buttons at the top of the
        // scroll area.
        grid->setRowStretch(grid->rowCount(), 1);
    }
    // One class goes straight to its children; several pass an empty name, which shows the class
    // page.
    showClass(list.size() == 1 ? list.first() : QString());
}

void NamePicker::showClass(const QString &klass)
{
    // Only one child page exists at a time; the old one is dropped before the new one is built.
    if (m_childPage) {
        dropPage(m_pages, m_childPage);
        m_childPage = nullptr;
    }
    if (klass.isEmpty()) {
        m_pages->setCurrentWidget(m_classPage);
        return;
    }
    QGridLayout *grid;
    QVBoxLayout *below;
    m_childPage = buttonPage(m_pages, u"じぶんの　なまえを　おしてね（%1）"_s.arg(klass), &grid, &below);
    // Counted first so that all of this class's buttons share the grid width: e.g. 31 children
    // give 6 columns.
    const int columns = columnsFor(std::count_if(m_children.cbegin(), m_children.cend(),
                                                 [&](const records::Child &c) { return c.klass == klass; }));
    int i = 0;
    for (const records::Child &c : std::as_const(m_children)) {
        if (c.klass != klass)
            continue;
        QPushButton *b = bigButton(buttonText(c), m_childPage);
        b->setObjectName(u"child:%1"_s.arg(c.number));
        // The child is captured by value, so a later setChildren does not change what this button
        // picks.
        connect(b, &QPushButton::clicked, this, [this, c] {
            m_chosen = c;
            accept();
        });
        grid->addWidget(b, i / columns, i % columns);
        ++i;
    }
    grid->setRowStretch(grid->rowCount(), 1);
    // The way back exists only when a class page was built (several classes).
    if (m_classPage) {
        QPushButton *back = bigButton(u"クラスを　えらびなおす"_s, m_childPage);
        back->setObjectName(u"backToClasses"_s);
        connect(back, &QPushButton::clicked, this, [this] { showClass({}); });
        below->addWidget(back);
    }
    m_pages->setCurrentWidget(m_childPage);
}

ClassRecords::ClassRecords(const QString &program, const QStringList &arguments, const QString &configFile)
    : m_program(program)
{
    // An empty URL leaves m_recorder null, so on() is false and every public method below does
    // nothing.
    const QString url = records::storeUrlFrom(arguments, configFile);
    if (!url.isEmpty())
        start(url, records::defaultSpoolFolder());
}

ClassRecords::ClassRecords(const QString &program, const QString &storeUrl, const QString &spoolFolder)
    : m_program(program)
{
    if (!storeUrl.isEmpty())
        start(storeUrl, spoolFolder);
}

ClassRecords::~ClassRecords()
{
    // The listener uses m_records, so it is cleared first; then m_records, which was made from
    // *m_recorder, goes before the recorder.
    setPrintListener({});
    m_records.reset();
    m_recorder.reset(); // keeps what is not delivered in the spool
}

void ClassRecords::start(const QString &storeUrl, const QString &spoolFolder)
{
    m_recorder = std::make_unique<records::Recorder>(storeUrl, spoolFolder);
    // Both handlers do something only while pickChild has a picker open.
    connect(m_recorder.get(), &records::Recorder::classListChanged, this, [this] {
        if (m_picker)
            m_picker->setChildren(m_recorder->classList());
    });
    connect(m_recorder.get(), &records::Recorder::statusChanged, this, [this] {
        if (m_picker) {
            m_picker->setNote(storeTrouble());
            // Any status change ends the waiting, whatever the store answered; the note then shows
            // a refusal, if any.
            m_picker->setWaiting(false);
        }
    });
}

// Only a store that refuses is worth a line in front of the class: one that
// does not answer gets its records later, and the drill goes on either way.
QString ClassRecords::storeTrouble() const
{
    if (m_recorder && m_recorder->status() == records::Store::Status::Refused)
        return u"せんせいへ：きろくを　保存できません。"_s + m_recorder->lastError();
    return {};
}

void ClassRecords::attach(QWidget &window, const Drill &drill)
{
    if (!on())
        return;
    m_window = &window;
    // Each attach makes a new DrillRecords for this drill, replacing the one before.
    m_records = std::make_unique<records::DrillRecords>(*m_recorder, m_program, drill);
    setPrintListener([this](const QString &kind, qint32 count, qint32 copies) {
        m_records->printed(kind, count, copies);
    });

    // The bar: the child's name, and the button that gives the name picker back.
    const int width = window.width();
    // The window height before growing is where the bar starts, below all existing controls.
    const int top = window.height();
    auto *bar = new QWidget(&window);
    bar->setObjectName(u"nameBar"_s);
    bar->setGeometry(0, top, width, kBarHeight);
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 224));
    bar->setPalette(p);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 4, 12, 4);
    m_name = new QLabel(kNoName, bar);
    m_name->setObjectName(u"childName"_s);
    m_name->setFont(pixelFont(24, true, kGothic));
    m_name->setAccessibleName(u"れんしゅうしている　ひと"_s);
    h->addWidget(m_name, 1);
    m_change = new QPushButton(u"なまえを　かえる"_s, bar);
    m_change->setObjectName(u"changeName"_s);
    m_change->setAccessibleName(u"なまえを　かえる"_s);
    m_change->setFont(pixelFont(20, false, kGothic));
    m_change->setMinimumHeight(kBarHeight - 8);
    // Never the focus: a held Enter must not open the picker.
    m_change->setFocusPolicy(Qt::NoFocus);
    connect(m_change, &QPushButton::clicked, this, [this] { pickChild(); });
    h->addWidget(m_change);
    // A window whose minimum and maximum size match stays fixed, at the new height; otherwise it
    // is only resized.
    if (window.minimumSize() == window.maximumSize())
        window.setFixedSize(width, top + kBarHeight);
    else
        window.resize(width, top + kBarHeight);
    bar->show();
}

void ClassRecords::setChild(const std::optional<records::Child> &child)
{
    if (m_records)
        m_records->setChild(child);
    if (m_name)
        m_name->setText(child ? u"%1　%2"_s.arg(child->klass, childText(*child)) : kNoName);
}

void ClassRecords::pickChild()
{
    if (!on())
        return;
    // The picker lives on this stack frame; m_picker is cleared right after the modal run, so the
    // Recorder's handlers never reach a destroyed dialog.
    NamePicker picker(m_recorder->classList(), m_window);
    picker.setNote(storeTrouble());
    // Closed means the store has not answered yet, so the picker reads "loading" rather than
    // offering to go on without a name.
    picker.setWaiting(m_recorder->status() == records::Store::Status::Closed);
    m_picker = &picker;
    dialogs().execModal(&picker);
    m_picker = nullptr;
    // Closed without a choice: whoever was practising goes on.
    if (picker.result() == QDialog::Accepted)
        setChild(picker.chosen());
}

} // namespace kit
