#include "kit/app/classrecords.h"

#include "kit/controls/controls.h"
#include "kit/dialogs/dialogs.h"
#include "kit/session/drill.h"
#include "kit/records/drillrecords.h"
#include "kit/print/insatu.h"
#include "kit/records/recorder.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace kit {

namespace records {

bool withoutNameAllowed(const QString &configFile)
{
    return configValue(configFile, u"without_name"_s).compare("yes"_L1, Qt::CaseInsensitive) == 0;
}

} // namespace records

namespace {

const QString kNoName = u"（なまえなし）"_s;
const QString kPractising = u"れんしゅうしている　ひと"_s;

bool isSpace(const QString &grapheme)
{
    return grapheme == u" "_s || grapheme == u"　"_s;
}

// Characters a Japanese line does not start with.
bool noLineStart(const QString &grapheme)
{
    static const QString kinsoku = u"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶーｰ～・、。，．）」』】！？ゝゞヽヾ々,.)!?:;"_s;
    return grapheme.size() == 1 && kinsoku.contains(grapheme.front());
}

QStringList graphemes(const QString &text)
{
    QStringList list;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    while (finder.toNextBoundary() != -1) {
        list << text.mid(from, finder.position() - from);
        from = finder.position();
    }
    return list;
}

bool hasKanji(const QString &text)
{
    for (char32_t c : text.toUcs4())
        if (QChar::script(c) == QChar::Script_Han)
            return true;
    return false;
}

// Every line of the text within width, unbroken.
bool fitsUnbroken(const QString &text, const QFontMetrics &metrics, int width)
{
    const QStringList lines = text.split(u'\n');
    return std::all_of(lines.cbegin(), lines.cend(),
                       [&](const QString &l) { return metrics.horizontalAdvance(l) <= width; });
}

QString childText(const records::Child &c)
{
    return c.name.isEmpty() ? QString::number(c.number) : u"%1　%2"_s.arg(c.number).arg(c.name);
}

// Shown over a name with kanji when the list gives its reading: first
// graders read hiragana, not kanji.
bool showsReading(const records::Child &c)
{
    return !c.reading.isEmpty() && c.reading != c.name && hasKanji(c.name);
}

QString accessibleText(const records::Child &c)
{
    QString text = childText(c);
    if (!c.reading.isEmpty() && c.reading != c.name)
        text += u"（%1）"_s.arg(c.reading);
    return text;
}

// The name buttons' measures, in pixels.
constexpr int kLargestName = 30;  // the name's character height when the class fits easily
constexpr int kSmallestName = 18; // below this a child no longer reads it at arm's length
constexpr int kSpacing = 8;
constexpr int kPadX = 8;          // between a button's edge and its text
constexpr int kPadY = 6;
constexpr int kMaxColumns = 8;

int smallFor(int namePixels)
{
    return std::max(14, namePixels * 3 / 5);
}

QFont nameFont(int pixels)
{
    return pixelFont(pixels, true, kGothic);
}

QFont smallFont(int pixels)
{
    return pixelFont(pixels, false, kGothic);
}

// A name button: the number (and, over a name with kanji, its reading) in a
// small line, the name big under it. The grid sets its texts and measures.
class NameButton : public QPushButton {
public:
    NameButton(const records::Child &child, QWidget *parent) : QPushButton(parent), m_child(child)
    {
        setObjectName(u"child:%1"_s.arg(child.number));
        setAccessibleName(accessibleText(child));
        // Enter picks nothing: a key still held from the drill must not choose a name.
        setAutoDefault(false);
        m_top = new QLabel(this);
        m_top->setObjectName(u"numberAndReading"_s);
        m_name = new QLabel(this);
        m_name->setObjectName(u"name"_s);
        for (QLabel *l : {m_top, m_name}) {
            l->setAlignment(Qt::AlignCenter);
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }

    QString topText() const
    {
        return showsReading(m_child) ? u"%1　%2"_s.arg(m_child.number).arg(m_child.reading)
                                     : QString::number(m_child.number);
    }
    QString nameText() const { return m_child.name; }

    // Lines and places for these fonts in a button of this size.
    void lay(const QFont &top, const QStringList &topLines, const QFont &name,
             const QStringList &nameLines, int topHeight, int nameHeight)
    {
        m_top->setFont(top);
        m_top->setText(topLines.join(u'\n'));
        m_name->setFont(name);
        m_name->setText(nameLines.join(u'\n'));
        const int inner = width() - 2 * kPadX;
        const int y = std::max(kPadY, (height() - topHeight - nameHeight) / 2);
        m_top->setGeometry(kPadX, y, inner, topHeight);
        m_name->setGeometry(kPadX, y + topHeight, inner, nameHeight);
    }

private:
    records::Child m_child;
    QLabel *m_top;
    QLabel *m_name;
};

// How the name buttons stand in the space they have.
struct Arrangement {
    int columns = 1;
    int namePixels = kSmallestName;
    bool wrapped = false;
    int buttonWidth = 0;
    int buttonHeight = 0;
    int height = 0; // of the whole grid
    bool fits = false;
};

int linesOf(const QString &text, const QFontMetrics &metrics, int width, bool wrap)
{
    if (!wrap)
        return fitsUnbroken(text, metrics, width) ? int(text.count(u'\n') + 1) : -1;
    return int(wrapLines(text, metrics, width).size());
}

// The children's buttons: as large a name as lets the whole class stand in
// width × height, on one line each if at all possible; else wrapped; else at
// the smallest size, wrapped, to be scrolled.
class NameGrid : public QWidget {
public:
    NameGrid(QScrollArea *scroll) : QWidget(scroll), m_scroll(scroll)
    {
        scroll->viewport()->installEventFilter(this);
    }

    void add(NameButton *button) { m_buttons << button; }
    const Arrangement &arrangement() const { return m_arrangement; }

    // Arranges the buttons for the viewport as it stands. A page made while
    // the picker is already up (the class list arrived late) may get no
    // resize of its own once its viewport has its final size.
    void arrangeToViewport() { arrange(m_scroll->viewport()->width(), m_scroll->viewport()->height()); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
            arrange(m_scroll->viewport()->width(), m_scroll->viewport()->height());
        return false;
    }

private:
    // The grid of `columns` at these sizes, or one with fits false.
    Arrangement measure(int width, int height, int namePixels, int columns, bool wrap) const
    {
        Arrangement a;
        a.columns = columns;
        a.namePixels = namePixels;
        a.wrapped = wrap;
        a.buttonWidth = (width - (columns - 1) * kSpacing) / columns;
        const int inner = a.buttonWidth - 2 * kPadX;
        if (inner < namePixels)
            return a;
        const QFontMetrics big(nameFont(namePixels)), small(smallFont(smallFor(namePixels)));
        int topLines = 1, nameLines = 1;
        for (const NameButton *b : m_buttons) {
            const int t = linesOf(b->topText(), small, inner, wrap);
            const int n = linesOf(b->nameText(), big, inner, wrap);
            if (t < 0 || n < 0)
                return a;
            topLines = std::max(topLines, t);
            nameLines = std::max(nameLines, n);
        }
        a.buttonHeight = std::max(56, 2 * kPadY + topLines * small.lineSpacing() +
                                          nameLines * big.lineSpacing() + 4);
        const int rows = int((m_buttons.size() + columns - 1) / columns);
        a.height = rows * a.buttonHeight + (rows - 1) * kSpacing;
        a.fits = a.height <= height;
        return a;
    }

    Arrangement choose(int width, int height) const
    {
        const int count = int(m_buttons.size());
        const int most = std::max(1, std::min(count, kMaxColumns));
        // Four columns read best; others nearest to four first.
        QList<int> columns;
        for (int c = 1; c <= most; ++c)
            columns << c;
        const int preferred = std::min(count, 4);
        std::stable_sort(columns.begin(), columns.end(),
                         [&](int a, int b) { return std::abs(a - preferred) < std::abs(b - preferred); });
        for (bool wrap : {false, true})
            for (int px = kLargestName; px >= kSmallestName; --px)
                for (int c : columns)
                    if (const Arrangement a = measure(width, height, px, c, wrap); a.fits)
                        return a;
        // The class does not fit at all: the smallest names, wrapped, in the
        // fewest rows that still stand across; the rest is scrolled to.
        Arrangement best;
        for (int c = 1; c <= most; ++c) {
            const Arrangement a = measure(width, height, kSmallestName, c, true);
            if (a.buttonHeight > 0 && (best.buttonHeight == 0 || a.height < best.height))
                best = a;
        }
        if (best.buttonHeight == 0)
            best = measure(width, INT_MAX, kSmallestName, 1, true);
        return best;
    }

    void arrange(int width, int height)
    {
        if (m_buttons.isEmpty() || width <= 0 || height <= 0)
            return;
        if (QSize(width, height) == m_arrangedFor)
            return;
        m_arrangedFor = QSize(width, height);
        m_arrangement = choose(width, height);
        const Arrangement &a = m_arrangement;
        const QFont big = nameFont(a.namePixels), small = smallFont(smallFor(a.namePixels));
        const QFontMetrics bigMetrics(big), smallMetrics(small);
        const int inner = a.buttonWidth - 2 * kPadX;
        int topLines = 1, nameLines = 1;
        QList<QStringList> tops, names;
        for (const NameButton *b : std::as_const(m_buttons)) {
            tops << (a.wrapped ? wrapLines(b->topText(), smallMetrics, inner) : b->topText().split(u'\n'));
            names << (a.wrapped ? wrapLines(b->nameText(), bigMetrics, inner) : b->nameText().split(u'\n'));
            topLines = std::max(topLines, int(tops.last().size()));
            nameLines = std::max(nameLines, int(names.last().size()));
        }
        const int topHeight = topLines * smallMetrics.lineSpacing() + 2;
        const int nameHeight = nameLines * bigMetrics.lineSpacing() + 2;
        for (qsizetype i = 0; i < m_buttons.size(); ++i) {
            const int row = int(i / a.columns), column = int(i % a.columns);
            m_buttons[i]->setGeometry(column * (a.buttonWidth + kSpacing), row * (a.buttonHeight + kSpacing),
                                      a.buttonWidth, a.buttonHeight);
            m_buttons[i]->lay(small, tops[i], big, names[i], topHeight, nameHeight);
        }
        resize(width, a.height);
    }

    QScrollArea *m_scroll;
    QList<NameButton *> m_buttons;
    Arrangement m_arrangement;
    QSize m_arrangedFor;
};

} // namespace

QStringList wrapLines(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        const QStringList parts = graphemes(paragraph);
        QStringList line;
        const auto endLine = [&](qsizetype count) {
            QStringList done = line.mid(0, count);
            while (!done.isEmpty() && isSpace(done.last()))
                done.removeLast();
            lines << done.join(QString());
            line = line.mid(count);
        };
        for (qsizetype i = 0; i < parts.size();) {
            const QString &g = parts[i];
            if (line.isEmpty() && isSpace(g)) {
                ++i; // no line starts with a space
                continue;
            }
            if (line.isEmpty() || metrics.horizontalAdvance(line.join(QString()) + g) <= width) {
                line << g;
                ++i;
                continue;
            }
            // g does not fit: the line ends after its last space, or before
            // g, or one character earlier so that g does not start a line.
            qsizetype cut = line.size();
            for (qsizetype k = line.size() - 1; k > 0; --k)
                if (isSpace(line[k])) {
                    cut = k + 1;
                    break;
                }
            if (cut == line.size() && noLineStart(g) && line.size() > 1)
                cut = line.size() - 1;
            endLine(cut);
        }
        if (!line.isEmpty() || lines.isEmpty())
            endLine(line.size());
    }
    return lines;
}

FittedText fitText(const QString &text, QFont font, int width, int largest, int smallest)
{
    for (int px = largest; px >= smallest; --px) {
        font.setPixelSize(px);
        if (fitsUnbroken(text, QFontMetrics(font), width))
            return {font, text.split(u'\n')};
    }
    font.setPixelSize(smallest);
    return {font, wrapLines(text, QFontMetrics(font), width)};
}

NamePicker::NamePicker(const QList<records::Child> &children, QWidget *parent)
    : QDialog(parent), m_children(children)
{
    setWindowTitle(u"なまえを　えらんでね"_s);
    setObjectName(u"NamePicker"_s);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);
    m_withoutName = bigButton(u"なまえなしで　はじめる"_s, this);
    m_withoutName->setObjectName(u"withoutName"_s);
    connect(m_withoutName, &QPushButton::clicked, this, [this] {
        m_chosen.reset();
        m_outcome = Outcome::WithoutName;
        accept();
    });
    layout->addWidget(m_withoutName);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->setFont(pixelFont(16, false, kGothic));
    m_note->setStyleSheet(u"color: #800000"_s);
    m_note->hide();
    layout->addWidget(m_note);
    // The whole screen it opens on, a window manager's frame included: a
    // class of 40 needs all of it.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect free = screen->availableGeometry();
        setGeometry(free.adjusted(0, 0, -16, -48));
        setWindowState(Qt::WindowMaximized);
    }
    build();
}

void NamePicker::setChildren(const QList<records::Child> &children)
{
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

void NamePicker::setWithoutNameAllowed(bool allowed)
{
    m_withoutNameAllowed = allowed;
    updateWithoutName();
}

// With no list the child can only practise without a name; with one, only
// where the school allows it.
void NamePicker::updateWithoutName()
{
    const bool offered = m_children.isEmpty() ? !m_waiting : m_withoutNameAllowed;
    m_withoutName->setVisible(offered);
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

void NamePicker::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_escapeIgnored && hasList()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QPushButton *NamePicker::bigButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFont(pixelFont(22, true, kGothic));
    b->setMinimumSize(140, 64);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setAccessibleName(text);
    // Enter picks nothing: a key still held from the drill must not choose a name.
    b->setAutoDefault(false);
    return b;
}

// A page of big buttons in a scroll area that a finger can drag.
static QScrollArea *buttonPage(QStackedWidget *pages, const QString &heading, QWidget **page,
                               QVBoxLayout **below)
{
    *page = new QWidget(pages);
    auto *v = new QVBoxLayout(*page);
    v->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(heading, *page);
    title->setFont(pixelFont(28, true, kGothic));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    v->addWidget(title);
    auto *scroll = new QScrollArea(*page);
    scroll->setFrameShape(QFrame::NoFrame);
    // A scroll bar a finger can hold, for a class longer than the screen;
    // the buttons always fit across.
    scroll->verticalScrollBar()->setStyleSheet(u"QScrollBar:vertical { width: 40px; }"_s);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(scroll, 1);
    *below = v;
    pages->addWidget(*page);
    return scroll;
}

// A page of the buttons before: out of the picker at once (its buttons may
// still be in the middle of a click, so it is deleted later).
static void dropPage(QStackedWidget *pages, QWidget *page)
{
    pages->removeWidget(page);
    page->hide();
    page->setParent(nullptr);
    page->deleteLater();
}

void NamePicker::build()
{
    while (m_pages->count() > 0)
        dropPage(m_pages, m_pages->widget(0));
    m_classPage = m_childPage = nullptr;
    updateWithoutName();
    const QStringList list = classes();
    if (list.isEmpty()) {
        auto *text = new QLabel(m_waiting ? u"なまえを　よみこんでいます…"_s
                                          : u"なまえの　リストが　まだ　ありません。\nせんせいに　きいてね。"_s,
                                m_pages);
        text->setFont(pixelFont(30, true, kGothic));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        m_pages->addWidget(text);
        return;
    }
    if (list.size() > 1) {
        QVBoxLayout *below;
        QScrollArea *scroll = buttonPage(m_pages, u"クラスを　えらんでね"_s, &m_classPage, &below);
        scroll->setWidgetResizable(true);
        auto *inner = new QWidget(scroll);
        auto *grid = new QGridLayout(inner);
        grid->setSpacing(10);
        constexpr int columns = 5;
        for (qsizetype i = 0; i < list.size(); ++i) {
            QPushButton *b = bigButton(list[i], inner);
            b->setObjectName(u"class:"_s + list[i]);
            connect(b, &QPushButton::clicked, this, [this, k = list[i]] { showClass(k); });
            grid->addWidget(b, int(i / columns), int(i % columns));
        }
        grid->setRowStretch(grid->rowCount(), 1);
        scroll->setWidget(inner);
    }
    showClass(list.size() == 1 ? list.first() : QString());
}

void NamePicker::showClass(const QString &klass)
{
    if (m_childPage) {
        dropPage(m_pages, m_childPage);
        m_childPage = nullptr;
    }
    if (klass.isEmpty()) {
        m_pages->setCurrentWidget(m_classPage);
        return;
    }
    QVBoxLayout *below;
    QScrollArea *scroll =
        buttonPage(m_pages, u"じぶんの　なまえを　おしてね（%1）"_s.arg(klass), &m_childPage, &below);
    auto *grid = new NameGrid(scroll);
    for (const records::Child &c : std::as_const(m_children)) {
        if (c.klass != klass)
            continue;
        auto *b = new NameButton(c, grid);
        connect(b, &QPushButton::clicked, this, [this, c] {
            m_chosen = c;
            m_outcome = Outcome::Chosen;
            accept();
        });
        grid->add(b);
    }
    scroll->setWidget(grid);
    grid->arrangeToViewport();
    // Once the page's layout has settled (it may have been made while the
    // picker was showing).
    QTimer::singleShot(0, grid, [grid] { grid->arrangeToViewport(); });
    if (m_classPage) {
        QPushButton *back = bigButton(u"クラスを　えらびなおす"_s, m_childPage);
        back->setObjectName(u"backToClasses"_s);
        connect(back, &QPushButton::clicked, this, [this] { showClass({}); });
        below->addWidget(back);
    }
    m_pages->setCurrentWidget(m_childPage);
}

ClassRecords::ClassRecords(const QString &program, const QStringList &arguments, const QString &configFile)
    : m_program(program), m_withoutNameAllowed(records::withoutNameAllowed(configFile))
{
    const QString url = records::storeUrlFrom(arguments, configFile);
    if (!url.isEmpty())
        start(url, records::defaultSpoolFolder());
}

ClassRecords::ClassRecords(const QString &program, const QString &storeUrl, const QString &spoolFolder,
                           const QString &configFile)
    : m_program(program), m_withoutNameAllowed(records::withoutNameAllowed(configFile))
{
    if (!storeUrl.isEmpty())
        start(storeUrl, spoolFolder);
}

ClassRecords::~ClassRecords()
{
    setPrintListener({});
    m_records.reset();
    m_recorder.reset(); // keeps what is not delivered in the spool
}

void ClassRecords::start(const QString &storeUrl, const QString &spoolFolder)
{
    m_recorder = std::make_unique<records::Recorder>(storeUrl, spoolFolder);
    connect(m_recorder.get(), &records::Recorder::classListChanged, this, [this] {
        if (m_picker)
            m_picker->setChildren(m_recorder->classList());
    });
    connect(m_recorder.get(), &records::Recorder::statusChanged, this, [this] {
        if (m_picker) {
            m_picker->setNote(storeTrouble());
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

namespace {
constexpr int kPanelMargin = 12;
constexpr int kLargestShown = 30; // the name in the panel
constexpr int kSmallestShown = 24;
} // namespace

void ClassRecords::attach(QWidget &window, const Drill &drill)
{
    if (!on())
        return;
    m_window = &window;
    m_records = std::make_unique<records::DrillRecords>(*m_recorder, m_program, drill);
    setPrintListener([this](const QString &kind, qint32 count, qint32 copies) {
        m_records->printed(kind, count, copies);
    });

    // The panel at the right of the window's controls: the child's name, and
    // the button that gives the name picker back. The window keeps its height
    // (a school laptop's screen is 768 pixels high) and grows in width.
    const int width = window.width();
    const int height = window.height();
    auto *panel = new QWidget(&window);
    panel->setObjectName(u"namePanel"_s);
    panel->setGeometry(width, 0, kPanelWidth, height);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 224));
    panel->setPalette(p);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    v->setSpacing(10);
    auto *caption = new QLabel(kPractising, panel);
    caption->setFont(pixelFont(18, false, kGothic));
    caption->setWordWrap(true);
    v->addWidget(caption);
    m_name = new QLabel(panel);
    m_name->setObjectName(u"childName"_s);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(m_name);
    m_change = new QPushButton(u"なまえを　かえる"_s, panel);
    m_change->setObjectName(u"changeName"_s);
    m_change->setAccessibleName(u"なまえを　かえる"_s);
    m_change->setFont(pixelFont(22, true, kGothic));
    m_change->setMinimumHeight(64);
    // Never the focus: a held Enter must not open the picker.
    m_change->setFocusPolicy(Qt::NoFocus);
    connect(m_change, &QPushButton::clicked, this, [this] { pickChild(); });
    v->addWidget(m_change);
    v->addStretch(1);
    showChild(std::nullopt);
    if (window.minimumSize() == window.maximumSize())
        window.setFixedSize(width + kPanelWidth, height);
    else
        window.resize(width + kPanelWidth, height);
    panel->show();
}

void ClassRecords::showChild(const std::optional<records::Child> &child)
{
    if (!m_name)
        return;
    // The class and number on the first line, the name under it, wrapped
    // where it is too long for the panel even in the smaller size.
    const QString text = child ? u"%1　%2\n%3"_s.arg(child->klass).arg(child->number).arg(child->name).trimmed()
                               : kNoName;
    const FittedText fitted = fitText(text, pixelFont(kLargestShown, true, kGothic),
                                      kPanelWidth - 2 * kPanelMargin, kLargestShown, kSmallestShown);
    m_name->setFont(fitted.font);
    m_name->setText(fitted.text());
    // A screen reader says whose session it is.
    m_name->setAccessibleName(kPractising + u"："_s + (child ? u"%1　%2"_s.arg(child->klass, childText(*child)) : kNoName));
}

void ClassRecords::setChild(const std::optional<records::Child> &child)
{
    m_started = true;
    if (m_records)
        m_records->setChild(child);
    showChild(child);
}

bool ClassRecords::pickChild()
{
    if (!on())
        return true;
    const bool first = !m_started;
    NamePicker picker(m_recorder->classList(), m_window);
    picker.setWithoutNameAllowed(m_withoutNameAllowed);
    picker.setEscapeIgnored(first);
    picker.setNote(storeTrouble());
    picker.setWaiting(m_recorder->status() == records::Store::Status::Closed);
    m_picker = &picker;
    dialogs().execModal(&picker);
    m_picker = nullptr;
    switch (picker.outcome()) {
    case NamePicker::Outcome::Chosen:
        setChild(picker.chosen());
        return true;
    case NamePicker::Outcome::WithoutName:
        setChild(std::nullopt);
        return true;
    case NamePicker::Outcome::Closed:
        break;
    }
    // Closed on a change: whoever was practising goes on.
    if (!first)
        return true;
    // Closed at the start with no list to pick from: practising without a
    // name is all there is.
    if (!picker.hasList()) {
        setChild(std::nullopt);
        return true;
    }
    // Closed at the start although the list is there: the child meant to
    // close the program, not to practise under no name. The window closes as
    // soon as the event loop runs, and with it the program.
    if (m_window)
        QTimer::singleShot(0, m_window, &QWidget::close);
    else
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return false;
}

} // namespace kit
