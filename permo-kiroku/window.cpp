/*
 * The teacher's window over a store of drill records: a class box and a date range on top, and
 * four tabs (the class table, one child's chart, the problems most missed, and what each machine
 * delivered), with CSV and Excel export, printing, roster import and deletion of old records.
 * Reads run on a QueryThread: refresh posts the summary job, and its reply calls showSummary,
 * which fills the table and the child lists and then lets readVisiblePage ask for the chart or the
 * missed list only when their tab is in front. Each request drops the earlier Ticket and sets a
 * stale flag, so a late reply for old choices never counts. m_filling mutes the boxes' signals
 * while they are refilled, and m_acting disables the buttons while a nested event loop waits.
 * Actions that need a result at once (the workbook, a child's report, deleting) go through await,
 * which runs the job on the query thread and waits in a local event loop.
 */
#include "permo-kiroku/window.h"

#include "kit/controls/controls.h"
#include "kit/dialogs/dialogs.h"
#include "permo-kiroku/csv.h"
#include "permo-kiroku/headless.h"
#include "permo-kiroku/login.h"
#include "permo-kiroku/print.h"
#include "permo-kiroku/xlsx.h"
#include "programlist.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPointF>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QEventLoop>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kiroku {

namespace {

// The font sizes of the window, in pixels: larger than the drills' small
// print, for reading a table of a whole class.
constexpr int kTextPixels = 16;
// Used for the message line and the chart's title.
constexpr int kTitlePixels = 20;
// Each drill kind takes four columns (count, last, average, trend); the heads added in
// fillClassTable must match this count.
constexpr int kColumnsPerDrill = 4;
// The class table: number, name, time spent and last day, then the drills.
constexpr int kFrozenColumns = 2;
// Drill kind i starts at column kChildColumns + kColumnsPerDrill * i, so the third kind (i = 2)
// starts at 4 + 4 * 2 = 12.
constexpr int kChildColumns = 4;

// Every font of the window comes from here, in the kit's proportional Gothic face, so sizes are
// given in pixels rather than points.
QFont textFont(int pixels = kTextPixels, bool bold = false)
{
    return kit::pixelFont(pixels, bold, kit::kPGothic);
}

// A label and its choice at the top of a tab, wide enough for a child's name.
QHBoxLayout *choiceRow(const QString &label, QComboBox *box, QWidget *page)
{
    // The row is returned without a parent; the page's layout that adds it takes it over. The
    // stretch keeps the box at its contents' width instead of the whole row.
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(label, page));
    box->setMinimumContentsLength(14);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(box);
    row->addStretch(1);
    return row;
}

// A table the teacher reads and does not edit, with its column headers.
void readOnlyTable(QTableWidget *table, const QStringList &headers)
{
    // Columns come from the headers given, so the caller only lists the heads; rows are set later
    // by the fill methods.
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setFont(textFont(kTextPixels, true));
    table->verticalHeader()->hide();
    table->setAlternatingRowColors(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// A drill's colour in the chart, the same in every child's chart (programs.txt).
QColor drillColour(const QString &program)
{
    // A linear search over every program of programlist::all, matching only the entries marked as
    // drills; a name that matches none gets dark grey.
    for (const programlist::Program &p : programlist::all)
        if (p.drill && program == QStringView(p.name))
            return QColor(p.red, p.green, p.blue);
    return Qt::darkGray;
}

// A table head with lines above the columns: the drill's name across all its
// columns, the kind's name across its own, then each column's head. A column
// outside the groups uses the whole height.
class GroupedHeader : public QHeaderView {
public:
    // A band over `count` sections starting at section `first`; `level` says which line of the
    // head it takes, counted from the top.
    struct Group {
        int first;
        int count;
        QString text;
        int level = 0; // 0: the top line
    };

    explicit GroupedHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setDefaultAlignment(Qt::AlignCenter);
        setSectionsClickable(false);
        setHighlightSections(false);
    }

    // m_levels becomes the deepest level plus one: groups at levels 0 and 1 give 2, so the head
    // has three lines, two of bands and one of column heads. updateGeometry makes the layout ask
    // for the new sizeHint.
    void setGroups(const QList<Group> &groups)
    {
        m_groups = groups;
        m_levels = 0;
        for (const Group &g : groups)
            m_levels = std::max(m_levels, g.level + 1);
        updateGeometry();
        viewport()->update();
    }
    const QList<Group> &groups() const { return m_groups; }

    // The height is one line for each band level plus one for the column heads: with a font 20 px
    // high a line is 30 px, and two levels give 90 px.
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        s.setHeight((m_levels + 1) * lineHeight());
        return s;
    }

protected:
    // Each column's own head is pushed down below the bands over it. A drill column under a drill
    // band and a kind band has two lines above; in a 90 px head that is 60 px, leaving it the
    // bottom 30 px, while a column in no band keeps the whole height.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        const int below = linesAbove(logicalIndex) * rect.height() / (m_levels + 1);
        QHeaderView::paintSection(painter, rect.adjusted(0, below, 0, 0), logicalIndex);
    }

    // The plain heads are painted first and the bands drawn over them. A band's width is the sum
    // of its sections' sizes and its left edge is the viewport position of its first section, so
    // bands scroll with their columns; the text is elided to leave 8 px of margin.
    void paintEvent(QPaintEvent *event) override
    {
        QHeaderView::paintEvent(event);
        QPainter painter(viewport());
        const int line = height() / (m_levels + 1);
        for (const Group &g : m_groups) {
            int width = 0;
            for (int i = g.first; i < g.first + g.count; ++i)
                width += sectionSize(i);
            QStyleOptionHeader option;
            initStyleOption(&option);
            option.rect = QRect(sectionViewportPosition(g.first), g.level * line, width, line);
            option.text = fontMetrics().elidedText(g.text, Qt::ElideRight, width - 8);
            option.textAlignment = Qt::AlignCenter;
            option.section = g.first;
            option.position = QStyleOptionHeader::Middle;
            option.fontMetrics = fontMetrics();
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }

private:
    // A line is the font's height plus 10 px of padding, the same unit sizeHint multiplies.
    int lineHeight() const { return fontMetrics().height() + 10; }
    // The deepest band that covers the section decides, plus one; a section in no band gets 0.
    int linesAbove(int section) const
    {
        int lines = 0;
        for (const Group &g : m_groups)
            if (section >= g.first && section < g.first + g.count)
                lines = std::max(lines, g.level + 1);
        return lines;
    }

    QList<Group> m_groups;
    int m_levels = 0;
};

// A table whose first columns (the number and the name) stay in place when
// it scrolls sideways: a second view of the same model shows only them, laid
// over the left of the table, and scrolls up and down with it.
class FrozenTable : public QTableWidget {
public:
    // The frozen view shares the table's model and selection model, so a row chosen in either is
    // chosen in both. It takes no focus, so the keyboard stays with the table, and it has no
    // scroll bars of its own: the two vertical bars are tied both ways, which ends because a
    // slider emits valueChanged only when its value changes.
    explicit FrozenTable(QWidget *parent)
        : QTableWidget(parent), m_frozen(new QTableView(this)), m_line(new QWidget(this))
    {
        m_frozen->setObjectName(u"frozenColumns"_s);
        m_frozen->setModel(model());
        m_frozen->setSelectionModel(selectionModel());
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->verticalHeader()->hide();
        m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_frozen->horizontalHeader()->setSectionsClickable(false);
        m_frozen->horizontalHeader()->setHighlightSections(false);
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_frozen->setSelectionMode(QAbstractItemView::SingleSelection);
        m_frozen->setAlternatingRowColors(true);
        m_frozen->setFrameShape(QFrame::NoFrame);
        // A line between the names and the columns that slide under them
        // (painted as a plain grey strip: a style sheet would put the whole
        // style sheet machinery in front of the first window).
        m_line->setAutoFillBackground(true);
        QPalette grey = m_line->palette();
        grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        m_line->setPalette(grey);
        // Columns slide under the names a pixel at a time, and both views scroll up and down in
        // the same mode so their rows stay level.
        setHorizontalScrollMode(ScrollPerPixel);
        m_frozen->setVerticalScrollMode(verticalScrollMode());
        // The table's viewport goes under the frozen view, so the names are painted on top of the
        // columns scrolled beneath them.
        viewport()->stackUnder(m_frozen);
        connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
                &QAbstractSlider::setValue);
        // Only a resize of a frozen column is copied to the overlay, and the overlay is placed
        // again to the new width.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
            if (column < kFrozenColumns) {
                m_frozen->setColumnWidth(column, size);
                place();
            }
        });
        // Row heights are copied so the names stay level with their rows.
        connect(verticalHeader(), &QHeaderView::sectionResized, this,
                [this](int row, int, int size) { m_frozen->setRowHeight(row, size); });
        // A click on a name is a click on the table's row.
        connect(m_frozen, &QTableView::clicked, this,
                [this](const QModelIndex &index) { emit cellClicked(index.row(), index.column()); });
    }

    // After the table was filled: the frozen view shows its first columns only.
    void freeze()
    {
        // Called after each fill: the table's columns were cleared and set again, so the frozen
        // view hides every column but the first two and copies their widths, the header's font and
        // each row's height.
        m_frozen->horizontalHeader()->setFont(horizontalHeader()->font());
        for (int c = 0; c < columnCount(); ++c) {
            m_frozen->setColumnHidden(c, c >= kFrozenColumns);
            if (c < kFrozenColumns)
                m_frozen->setColumnWidth(c, columnWidth(c));
        }
        for (int r = 0; r < rowCount(); ++r)
            m_frozen->setRowHeight(r, rowHeight(r));
        place();
    }

protected:
    // The overlay follows the table's size.
    void resizeEvent(QResizeEvent *event) override
    {
        QTableWidget::resizeEvent(event);
        place();
    }
    // Header sizes and scroll ranges may have changed here, so the overlay is placed again.
    void updateGeometries() override
    {
        QTableWidget::updateGeometries();
        place();
    }
    // Keys move the current cell out from under the frozen columns.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // When a move to the left lands on a cell hidden under the frozen columns, the view
        // scrolls by how far the cell's left edge is under them: with frozen columns 200 px wide,
        // a cell at x 150 and a scroll value of 500, the value becomes 450.
        const QModelIndex current = QTableWidget::moveCursor(action, modifiers);
        const int frozenWidth = frozenColumnsWidth();
        if (action == MoveLeft && current.column() >= kFrozenColumns &&
            visualRect(current).topLeft().x() < frozenWidth) {
            const int value = horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenWidth;
            horizontalScrollBar()->setValue(value);
        }
        return current;
    }
    // A click on a frozen column would otherwise scroll sideways to show it, though the overlay
    // already shows it; the sideways position is kept.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        if (index.column() >= kFrozenColumns)
            QTableWidget::scrollTo(index, hint);
    }

private:
    // The sum of the first two column widths, or of fewer when the table has fewer columns.
    int frozenColumnsWidth() const
    {
        int width = 0;
        for (int c = 0; c < std::min(kFrozenColumns, columnCount()); ++c)
            width += columnWidth(c);
        return width;
    }
    // The overlay and its grey line are hidden while the table has fewer than two columns. The
    // frozen view covers the head and the viewport from the top frame edge, and the 2 px line sits
    // just right of the frozen columns.
    void place()
    {
        const bool frozen = columnCount() >= kFrozenColumns;
        m_frozen->setVisible(frozen);
        m_line->setVisible(frozen);
        // Over the table's own head too, which may have been put in after it.
        m_frozen->raise();
        m_line->raise();
        // The frozen head takes the grouped head's height, or its rows would not be level with the
        // table's.
        m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
        const int height = viewport()->height() + horizontalHeader()->height();
        const int left = verticalHeader()->width() + frameWidth();
        m_frozen->setGeometry(left, frameWidth(), frozenColumnsWidth(), height);
        m_line->setGeometry(left + frozenColumnsWidth(), frameWidth(), 2, height);
    }

    // The second view over the same model, showing only the frozen columns.
    QTableView *m_frozen;
    // The grey strip between the names and the sliding columns.
    QWidget *m_line;
};

// A drill and kind for a legend or a heading: "ペルモ８　たしざん", or with
// the drill's whole menu name.
QString drillKindLabel(const DrillKind &d, bool wholeName = false)
{
    // The short name is the text before the first full-width space of the program's name; with an
    // empty kind the label is the program's name alone.
    QString program = programName(d.program);
    if (!wholeName)
        program = program.section(u'　', 0, 0);
    return d.kind.isEmpty() ? program : program + u"　"_s + d.kind;
}

// Every cell of the window's tables can be selected but not edited; a cell is centred unless told
// otherwise.
QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment = Qt::AlignCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The number, a full-width space and the name, used in the child box, the scope box and the
// chart's title.
QString childLabel(const ChildRef &c)
{
    return u"%1　%2"_s.arg(c.number).arg(c.name);
}

// Where the records are, for the window's foot; never a password.
QString storePlace(const kit::records::StoreAddress &a)
{
    // A SQLite store shows its file path; a server store shows the host (localhost when none), the
    // port only when above zero, and "user@" only when a user is set: user t on host h, port 5432,
    // database d gives "PostgreSQL t@h:5432 / d".
    if (a.engine == kit::records::StoreAddress::Engine::SQLite)
        return QDir::toNativeSeparators(a.path);
    QString where = a.host.isEmpty() ? u"localhost"_s : a.host;
    if (a.port > 0)
        where += u':' + QString::number(a.port);
    return u"PostgreSQL %1%2 / %3"_s.arg(a.user.isEmpty() ? QString() : a.user + u'@', where, a.database);
}

// The program's own save dialogs: one of each for the program's life, never
// destroyed, so that Qt keeps no history of them in a settings file (the
// kit's open dialog does the same).
QFileDialog *makeSaveDialog(const QString &suffix, const QString &filter, const QString &title)
{
    // Qt's own dialog rather than the platform's, created without a parent; runSaveDialog lends it
    // a parent for each use.
    auto *d = new QFileDialog;
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    d->setDefaultSuffix(suffix);
    d->setNameFilters({filter, u"すべてのファイル (*)"_s});
    d->setWindowTitle(title);
    return d;
}

// Declared ahead because saveDialog and workbookDialog use it before its body.
QString runSaveDialog(QFileDialog *dialog, QWidget *parent, const QString &proposed);

// The static is made on the first call and the same dialog serves every later export to CSV.
QString saveDialog(QWidget *parent, const QString &proposed)
{
    static QFileDialog *const dialog =
        makeSaveDialog(u"csv"_s, u"CSV ファイル (*.csv)"_s, u"CSV ファイルに書き出す"_s);
    return runSaveDialog(dialog, parent, proposed);
}

// The same for Excel workbooks, with its own dialog and ".xlsx" added to a name typed without it.
QString workbookDialog(QWidget *parent, const QString &proposed)
{
    static QFileDialog *const dialog =
        makeSaveDialog(u"xlsx"_s, u"Excel ブック (*.xlsx)"_s, u"Excel に書き出す"_s);
    return runSaveDialog(dialog, parent, proposed);
}

// The class name box for an imported list, with the proposed name in it.
std::optional<QString> classNameDialog(QWidget *parent, const QString &proposed)
{
    // Cancelling gives nullopt; an accepted box gives the trimmed text, which may be empty, and
    // importRoster checks that.
    QInputDialog dialog(parent);
    dialog.setWindowTitle(u"名簿を取り込む"_s);
    dialog.setLabelText(u"どのクラスの名簿として取り込みますか（そのクラスの名簿はこの名簿に入れかわります）。"_s);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(proposed);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().trimmed();
}

// The dialog gets the window as parent only while it runs, keeping its window flags (setParent
// alone would reset them), and is unparented afterwards so the static dialog outlives any window.
// The folder and the file name are split from the proposed path; a cancel gives an empty string.
QString runSaveDialog(QFileDialog *dialog, QWidget *parent, const QString &proposed)
{
    const Qt::WindowFlags flags = dialog->windowFlags();
    dialog->setParent(parent, flags);
    dialog->setDirectory(QFileInfo(proposed).absolutePath());
    dialog->selectFile(QFileInfo(proposed).fileName());
    const bool chosen = dialog->exec() == QDialog::Accepted;
    dialog->setParent(nullptr, flags);
    return chosen ? dialog->selectedFiles().value(0) : QString();
}

} // namespace

// The file choosers, the login box and the login memory file are members set here to their
// defaults, so they can be replaced before use; the message line is the kit's show box in green.
MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent), chooseCsvFile(saveDialog), chooseXlsxFile(workbookDialog), askLogin(kiroku::askLogin),
      loginMemoryFile(LoginMemory::defaultFile()), m_classBox(new QComboBox(this)),
      m_fromEdit(new QDateEdit(this)), m_toEdit(new QDateEdit(this)),
      m_storeButton(new QPushButton(u"保存先を選ぶ…"_s, this)),
      m_csvButton(new QPushButton(u"CSV に書き出す"_s, this)),
      m_xlsxButton(new QPushButton(u"Excel に書き出す…"_s, this)), m_printButton(new QPushButton(u"印刷"_s, this)),
      m_messageLine(kit::showBox(this, {}, QString(), kit::pixelFont(kTitlePixels, false, kit::kGothic), kit::kGreen)),
      m_tabs(new QTabWidget(this)), m_classTable(new FrozenTable(this)), m_childBox(new QComboBox(this)),
      m_missedScope(new QComboBox(this)),
      m_missedTable(new QTableWidget(this)), m_deliveryTable(new QTableWidget(this)),
      m_deliveryHint(new QLabel(this)), m_deliveryWarning(new QLabel(this)), m_storeLabel(new QLabel(this))
{
    // Every widget of the window inherits the 16 px font unless it sets its own.
    setWindowTitle(u"きろく　－　クラスのきろく"_s);
    setFont(textFont());
    // Large enough for a class of 35 without scrolling, where the screen allows.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // (The window manager's frame comes on top of it.)
    resize(std::min(1260, screen.width() - 8), std::min(1000, screen.height() - 40));

    // The date range starts at three months before today and ends today.
    const QDate today = QDate::currentDate();
    for (QDateEdit *edit : {m_fromEdit, m_toEdit}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(u"yyyy/MM/dd"_s);
    }
    // The last three months, today included.
    m_fromEdit->setDate(today.addMonths(-3));
    m_toEdit->setDate(today);
    // Wide enough for eight characters, growing with longer class names.
    m_classBox->setMinimumContentsLength(8);
    m_classBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Taller buttons for the top row's actions.
    for (QPushButton *b : {m_storeButton, m_csvButton, m_xlsxButton, m_printButton})
        b->setMinimumHeight(40);

    // The class, the range and the actions share one row, the stretch pushing the buttons to the
    // right.
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"クラス"_s, this));
    top->addWidget(m_classBox);
    top->addSpacing(24);
    top->addWidget(new QLabel(u"期間"_s, this));
    top->addWidget(m_fromEdit);
    top->addWidget(new QLabel(u"～"_s, this));
    top->addWidget(m_toEdit);
    top->addStretch(1);
    top->addWidget(m_storeButton);
    top->addWidget(m_csvButton);
    top->addWidget(m_xlsxButton);
    top->addWidget(m_printButton);

    // Room for one line of the larger message font.
    m_messageLine->setMinimumHeight(kTitlePixels + 16);

    // The class at a glance.
    auto *header = new GroupedHeader(m_classTable);
    // Set before the header goes into the table, so its sizeHint is measured with the bold font.
    header->setFont(textFont(kTextPixels, true));
    // The table takes the grouped header in place of its own; the frozen view keeps a plain one,
    // whose height place copies.
    m_classTable->setHorizontalHeader(header);
    m_classTable->verticalHeader()->hide();
    m_classTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_classTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_classTable->setAlternatingRowColors(true);
    m_classTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are chosen whole and one at a time, so a click on any cell picks one child.
    m_classTable->setToolTip(u"子どもをクリックすると、その子の点数のグラフが出ます（番号と氏名は横に動かしても見えたままです）"_s);
    m_tabs->addTab(m_classTable, u"クラスの様子"_s);

    // One child's scores.
    // (The chart itself comes when the page is first shown: createChartView.)
    m_chartPage = new QWidget(this);
    // The page gets only its row of choices here; the chart is added below them when the page is
    // first shown.
    auto *childLayout = new QVBoxLayout(m_chartPage);
    QHBoxLayout *childRow = choiceRow(u"子ども"_s, m_childBox, m_chartPage);
    // Enabled only once a child is charted (see enableButtons).
    m_reportButton = new QPushButton(u"面談用に印刷…"_s, m_chartPage);
    m_reportButton->setMinimumHeight(40);
    m_reportButton->setToolTip(u"この子の記録を 1 枚にまとめて印刷します（PDF にもできます）"_s);
    childRow->addWidget(m_reportButton);
    childLayout->addLayout(childRow);
    m_tabs->addTab(m_chartPage, u"子どもごとの点数"_s);

    // The problems most often missed.
    auto *missedPage = new QWidget(this);
    auto *missedLayout = new QVBoxLayout(missedPage);
    missedLayout->addLayout(choiceRow(u"対象"_s, m_missedScope, missedPage));
    // Column 3 (the number of children who missed) is hidden when one child is chosen.
    readOnlyTable(m_missedTable, {u"プログラム"_s, u"種類"_s, u"問題"_s, u"間違えた人数"_s, u"間違えた回数"_s,
                                  u"答えた回数"_s, u"多かった間違い"_s});
    m_missedTable->setToolTip(u"間違えた回数には、答えを見た（せいかいをみる）回数も入ります"_s);
    missedLayout->addWidget(m_missedTable, 1);
    m_tabs->addTab(missedPage, u"間違いの多い問題"_s);

    // When each machine last delivered, and what the store refused.
    auto *deliveryPage = new QWidget(this);
    auto *deliveryLayout = new QVBoxLayout(deliveryPage);
    m_deliveryHint->setWordWrap(true);
    deliveryLayout->addWidget(m_deliveryHint);
    // One row per machine and account, filled by fillDeliveries.
    readOnlyTable(m_deliveryTable,
                  {u"マシン"_s, u"アカウント"_s, u"最後に届いた日時"_s, u"届いた数"_s, u"取りのけた数"_s});
    deliveryLayout->addWidget(m_deliveryTable, 1);
    m_tabs->addTab(deliveryPage, u"届いた記録"_s);
    // The tab names stand out in a larger bold font.
    m_tabs->tabBar()->setFont(textFont(kTextPixels + 2, true));

    // The store's place can be selected and copied, but not changed here.
    m_storeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The tabs take all the spare height; the warning and the foot sit below them.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_messageLine);
    layout->addWidget(m_tabs, 1);
    // Seen whatever page is in front.
    m_deliveryWarning->setWordWrap(true);
    // Red and bold, hidden until fillDeliveries finds a warning.
    m_deliveryWarning->setFont(textFont(kTextPixels, true));
    kit::setTextColour(m_deliveryWarning, kit::kRed);
    m_deliveryWarning->hide();
    layout->addWidget(m_deliveryWarning);
    // At the year's end: old records go.
    m_deleteButton = new QPushButton(u"古い記録を削除…"_s, this);
    // At the year's start: the new class lists come in.
    m_importButton = new QPushButton(u"名簿を取り込む…"_s, this);
    // The roster file is read as number, name and reading; see importRoster.
    m_importButton->setToolTip(u"CSV やテキストの名簿（番号・氏名・ふりがな）を、クラスの名簿として取り込みます"_s);
    // The default chooser opens the kit's file dialog with roster filters.
    chooseClassListFile = [](QWidget *parent) {
        return kit::dialogs().openFile(parent, u"名簿 (*.csv *.txt *.tsv);;すべてのファイル (*)"_s);
    };
    // The default asks the class name with classNameDialog.
    askClassName = classNameDialog;
    auto *foot = new QHBoxLayout;
    foot->addWidget(m_storeLabel, 1);
    foot->addWidget(m_importButton);
    foot->addWidget(m_deleteButton);
    layout->addLayout(foot);

    // Each control paired with an identifier and a label for kit::nameControls.
    kit::nameControls({
        {m_classBox, "classBox", u"クラス"_s},
        {m_fromEdit, "fromEdit", u"期間の始め"_s},
        {m_toEdit, "toEdit", u"期間の終わり"_s},
        {m_storeButton, "storeButton", u"保存先を選ぶ"_s},
        {m_csvButton, "csvButton", u"CSV に書き出す"_s},
        {m_xlsxButton, "xlsxButton", u"Excel に書き出す"_s},
        {m_printButton, "printButton", u"印刷"_s},
        {m_messageLine, "messageLine", u"おしらせ"_s},
        {m_tabs, "tabs", u"見るもの"_s},
        {m_classTable, "classTable", u"クラスの様子"_s},
        {m_childBox, "childBox", u"グラフを見る子ども"_s},
        {m_missedScope, "missedScope", u"間違いを見る対象"_s},
        {m_missedTable, "missedTable", u"間違いの多い問題"_s},
        {m_deliveryTable, "deliveryTable", u"届いた記録"_s},
        {m_deliveryHint, "deliveryHint", u"届いた記録の説明"_s},
        {m_deliveryWarning, "deliveryWarning", u"届いた記録の注意"_s},
        {m_reportButton, "reportButton", u"面談用に印刷"_s},
        {m_deleteButton, "deleteButton", u"古い記録を削除"_s},
        {m_importButton, "importButton", u"名簿を取り込む"_s},
        {m_storeLabel, "storeLabel", u"保存先"_s},
    });

    // A class chosen by hand reloads at once; while a box is refilled, clear and addItems fire
    // this signal too, and m_filling keeps those from refreshing.
    connect(m_classBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            refresh();
    });
    // A wheel turned over a date runs through several dates: one refresh
    // when they stop.
    m_refreshTimer = new QTimer(this);
    // One shot of 300 ms: each date change restarts it through askAgain, so refresh runs 300 ms
    // after the last change.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(300);
    connect(m_refreshTimer, &QTimer::timeout, this, &MainWindow::refresh);
    for (QDateEdit *edit : {m_fromEdit, m_toEdit})
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            if (!m_filling)
                askAgain();
        });
    // A tab brought to the front reads what it needs, if it is stale.
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::readVisiblePage);
    // Column 0 holds the child's number as user data; clicks on the frozen names come here too,
    // since the frozen view emits the table's cellClicked.
    connect(m_classTable, &QTableWidget::cellClicked, this, [this](int row) {
        if (QTableWidgetItem *item = m_classTable->item(row, 0))
            showChild(item->data(Qt::UserRole).toInt());
    });
    // activated fires only for a choice made by hand, not for setCurrentIndex in fillChildLists or
    // showChild.
    connect(m_childBox, &QComboBox::activated, this, [this](int index) {
        showChild(m_childBox->itemData(index).toInt());
    });
    // A new scope makes the missed list stale; it is read now only if its tab is in front,
    // otherwise when the tab is shown.
    connect(m_missedScope, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        m_missedJob.drop();
        m_missedStale = true;
        readVisiblePage();
    });
    // Each button's work runs through kit::guard.
    connect(m_storeButton, &QPushButton::clicked, this, [this] { kit::guard([this] { chooseStore(); }); });
    connect(m_csvButton, &QPushButton::clicked, this, [this] { kit::guard([this] { exportSummary(); }); });
    connect(m_xlsxButton, &QPushButton::clicked, this, [this] { kit::guard([this] { exportWorkbook(); }); });
    connect(m_printButton, &QPushButton::clicked, this, [this] { kit::guard([this] { printSummary(); }); });
    connect(m_reportButton, &QPushButton::clicked, this, [this] { kit::guard([this] { printChildReport(); }); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { kit::guard([this] { deleteOldRecords(); }); });
    connect(m_importButton, &QPushButton::clicked, this, [this] { kit::guard([this] { importRoster(); }); });

    // With no store open yet, refresh shows an empty summary and asks for no data.
    say(u"きろくの保存先をひらいてください。"_s);
    refresh();
}

MainWindow::~MainWindow() = default;

// The class box's text, empty when no store or class is loaded.
QString MainWindow::klass() const { return m_classBox->currentText(); }

// Not checked here; refresh and enableButtons treat a start after the end as nothing to read.
Range MainWindow::range() const { return {m_fromEdit->date(), m_toEdit->date()}; }

// Green for news, red for trouble; the text replaces whatever was said before.
void MainWindow::say(const QString &text, bool trouble)
{
    kit::setTextColour(m_messageLine, trouble ? kit::kRed : kit::kGreen);
    m_messageLine->setText(text);
}

// A store named on the command line comes first; then the one in the config file, opened with the
// teacher's remembered name in place of the drills' user; otherwise the teacher is asked.
void MainWindow::start(const QStringList &arguments, const QString &configFile)
{
    if (const QString named = kit::records::storeUrlFrom(arguments, QString()); !named.isEmpty()) {
        openStore(named);
        return;
    }
    if (const QString machine = kit::records::storeUrlFrom({}, configFile); !machine.isEmpty()) {
        openStore(machine, true);
        return;
    }
    askForStore();
}

// Tries to open the store in a loop: opened on a fresh query thread, then on the window's own
// Store. On failure a server store asks the login box and tries again with its name and password;
// with no answer (cancelled, a file store, or no askLogin) it reports the trouble, returns false
// and leaves any open store in place. On success the name is remembered, the old queries go and
// the class list is read again.
bool MainWindow::openStore(const QString &url, bool teacherName)
{
    using kit::records::Store;
    using kit::records::StoreAddress;
    const StoreAddress given = kit::records::parseStoreUrl(url);
    const bool server = given.valid() && given.engine == StoreAddress::Engine::PostgreSQL;
    const LoginMemory memory(loginMemoryFile);
    // Only a server store has a place to remember a name for.
    const QString place = server ? serverOf(given) : QString();
    // The first try: the URL as it stands, or the teacher's name on the
    // drills' URL (never a password written there for the drills).
    QString name = given.user;
    QString tryUrl = url;
    // For a URL from the config file, or one with no user, the name remembered for this server and
    // database is tried first.
    if (server && (teacherName || name.isEmpty())) {
        name = memory.nameFor(place, given.database);
        tryUrl = urlWithLogin(url, name);
    }
    std::optional<QString> password;
    std::unique_ptr<Store> store;
    std::unique_ptr<QueryThread> queries;
    for (;;) {
        // Opened on the query thread first, where an upgrade of an old store
        // runs with the window going on; here, it is current by then.
        queries = std::make_unique<QueryThread>(tryUrl, password);
        store = std::make_unique<Store>(tryUrl, Store::Role::Teacher);
        if (password)
            store->setPassword(*password);
        // The window's store is opened only once the query thread has opened it, and only if that
        // succeeded.
        QString why = awaitOpening(*queries);
        if (why.isEmpty())
            why = kiroku::openStore(*store, false);
        if (why.isEmpty())
            break;
        // The error is turned into a kind, a text and a detail, the password given being passed to
        // explain.
        const Trouble trouble = explain(why, store->address(), password.value_or(QString()));
        std::optional<LoginAnswer> answer;
        if (server && askLogin) {
            // A missing password at the first try is no trouble to report.
            const bool quiet = trouble.kind == Trouble::Kind::NoPassword && !password;
            answer = askLogin(this, {place, given.database, name, quiet ? QString() : trouble.text,
                                     quiet ? QString() : trouble.detail});
        }
        // The store shown before, if any, stays open.
        if (!answer) {
            say(trouble.text, true);
            kit::showError(troubleText(trouble));
            return false;
        }
        // The next try uses the name and password from the box.
        name = answer->name;
        password = answer->password;
        tryUrl = urlWithLogin(url, name);
    }
    // The user the store actually connected as, which may differ from the name tried first.
    if (server)
        memory.remember(place, given.database, store->address().user);
    // The queries of the store before are of no use any more.
    dropQueries();
    // Old tickets are dropped first, so no reply of the old thread reaches the window, and the old
    // thread goes before the new one takes its place.
    m_queries.reset();
    m_store = std::move(store);
    m_queries = std::move(queries);
    m_queries->setParent(this);
    // The new query thread is named "queries" and given the window as its parent.
    m_queries->setObjectName(u"queries"_s);
    // Every finished job updates the busy cursor and the greyed contents.
    connect(m_queries.get(), &QueryThread::finished, this, &MainWindow::showBusy);
    m_storeLabel->setText(u"保存先: "_s + storePlace(m_store->address()));
    QueryError error;
    // Read on the window's own connection, not the query thread.
    const QStringList list = classes(m_store->database(), &error);
    // Refilling the box would fire currentIndexChanged; refresh runs once below instead.
    m_filling = true;
    m_classBox->clear();
    m_classBox->addItems(list);
    m_filling = false;
    // No child is charted in a newly opened store.
    m_chartChild = 0;
    if (!error.text.isEmpty())
        say(error.text, true);
    refresh();
    // Said after refresh, so it stands over refresh's own message.
    if (error.text.isEmpty() && list.isEmpty())
        say(u"この保存先には、まだクラスの名簿がありません（「名簿を取り込む…」で取り込みます）。"_s);
    return true;
}

// Says in red that no store is set; a Yes in the box goes straight to choosing a SQLite file.
void MainWindow::askForStore()
{
    say(u"きろくの保存先が決まっていません。"_s, true);
    if (kit::dialogs().message(this, kit::applicationTitle(),
                               noStoreText() + u"\n\nいま、きろくのファイル（SQLite）をえらびますか？"_s,
                               kit::Dialogs::Icon::Question, kit::Dialogs::Buttons::YesNo) == kit::Dialogs::Answer::Yes)
        chooseStore();
}

// An empty name means the dialog was cancelled, and the open store stays.
void MainWindow::chooseStore()
{
    const QString file = kit::dialogs().openFile(
        this, u"きろくのファイル (*.sqlite *.sqlite3 *.db);;すべてのファイル (*)"_s);
    if (!file.isEmpty())
        openStore(file);
}

// Waits 50 ms for the opening. If it is slower, a local loop waits for the opened signal; the
// second check catches an opening that came between the first wait and the connect, which would
// otherwise leave the loop waiting for a signal already gone. The result is the thread's error
// text, empty on success.
QString MainWindow::awaitOpening(QueryThread &queries)
{
    // Most stores open at once; one that takes longer (an upgrade, a slow
    // server) is shown as being opened, the window going on meanwhile.
    if (!queries.waitOpened(50)) {
        QEventLoop loop;
        connect(&queries, &QueryThread::opened, &loop, &QEventLoop::quit);
        if (!queries.waitOpened(0))
            holdWhile(loop, u"保存先を開いています…"_s);
    }
    return queries.openError();
}

// True while dates are still settling or any of the four jobs awaits its reply.
bool MainWindow::loading() const
{
    return m_refreshTimer->isActive() || m_summaryJob.pending() || m_chartJob.pending() || m_missedJob.pending() ||
           m_deliveryJob.pending();
}

// Each ticket dropped, so its reply is not run.
void MainWindow::dropQueries()
{
    for (QueryThread::Ticket *job : {&m_summaryJob, &m_chartJob, &m_missedJob, &m_deliveryJob})
        job->drop();
}

// Gives whether the summary shown fits the current choices. Dates still settling are asked for
// now. A stale summary with no job (no store, so none was posted) gives false; otherwise a local
// loop waits, buttons disabled, until the summary's ticket is no longer pending.
bool MainWindow::summaryReady()
{
    // A change of the dates still waiting: asked for now.
    if (m_refreshTimer->isActive())
        refresh();
    if (!m_summaryStale)
        return true;
    if (!m_summaryJob.pending())
        return false;
    QEventLoop loop;
    // finished fires for every job, so the loop ends only once the summary's own ticket is no
    // longer pending.
    connect(m_queries.get(), &QueryThread::finished, &loop, [&loop, this] {
        if (!m_summaryJob.pending())
            loop.quit();
    });
    m_acting = true;
    enableButtons();
    loop.exec();
    m_acting = false;
    enableButtons();
    showBusy();
    // Still stale means the loop ended without the summary's reply.
    return !m_summaryStale;
}

// Runs one job on the query thread and waits for its value in a local loop. The reply stores the
// value and ends the loop; with no query thread, or a loop that ended otherwise, the result is
// nullopt.
template <class T>
std::optional<T> MainWindow::await(const QString &what, std::function<T(const QSqlDatabase &)> job)
{
    if (!m_queries)
        return std::nullopt;
    std::optional<T> result;
    QEventLoop loop;
    QueryThread::Ticket ticket =
        m_queries->post(what, [job = std::move(job), &result, &loop](const QSqlDatabase &db) -> QueryThread::Reply {
            // On the query thread: only the job's own values are touched here.
            T value = job(db);
            // The reply refers to result and loop, which live only during this call.
            return [value = std::move(value), &result, &loop] {
                result = value;
                loop.quit();
            };
        });
    holdWhile(loop, u"読み込み中…"_s);
    // Ended without its result (the program ends): the result must not come.
    ticket.drop();
    return result;
}

// Shows the message, disables the buttons and marks the contents busy while the loop runs, then
// brings back the text and colours said before, only when nothing new was said meanwhile: an error
// said by a reply during the wait stays.
void MainWindow::holdWhile(QEventLoop &loop, const QString &message)
{
    const QString said = m_messageLine->text();
    const QPalette colours = m_messageLine->palette();
    say(message);
    m_acting = true;
    enableButtons();
    showBusy();
    loop.exec();
    m_acting = false;
    enableButtons();
    showBusy();
    // What was said before comes back, unless something else was said meanwhile.
    if (m_messageLine->text() == message) {
        m_messageLine->setPalette(colours);
        m_messageLine->setText(said);
    }
}

// Like refresh but put off: the jobs are dropped and everything made stale now, while the reading
// waits for the timer. The deliveries are not asked again here.
void MainWindow::askAgain()
{
    dropQueries();
    m_summaryStale = m_chartStale = m_missedStale = true;
    if (m_store && !klass().isEmpty())
        say(u"読み込み中…"_s);
    m_refreshTimer->start();
    enableButtons();
    showBusy();
}

// Stops the timer, drops the jobs and asks for the deliveries each time. With no store, no class,
// or a range whose start is after its end, an empty summary is shown at once; only the last case
// gets an error text, since the first two have nothing to complain of.
void MainWindow::refresh()
{
    m_refreshTimer->stop();
    dropQueries();
    m_summaryStale = m_chartStale = m_missedStale = true;
    const QString current = klass();
    const Range asked = range();
    askForDeliveries();
    if (!m_store || current.isEmpty() || asked.from > asked.to) {
        showSummary(ClassSummary{current, asked, {}, {}, {}},
                    m_store && !current.isEmpty() ? u"期間の始めが、終わりより後になっています。"_s : QString());
        return;
    }
    say(u"読み込み中…"_s);
    // The class and the range are copied into the job; its reply calls showSummary with whatever
    // error text came back.
    m_summaryJob = m_queries->post(u"summary"_s, [this, current, asked](const QSqlDatabase &db) -> QueryThread::Reply {
        QueryError error;
        ClassSummary summary = classSummary(db, current, asked, &error);
        return [this, summary = std::move(summary), error] { showSummary(summary, error.text); };
    });
    enableButtons();
    showBusy();
}

// Keeps the charted child only if the new summary has that child, fills the table and the child
// boxes, says the class, its size and its total number of sets (or the error), then reads the
// visible page.
void MainWindow::showSummary(const ClassSummary &summary, const QString &error)
{
    m_summary = summary;
    m_summaryStale = false;
    const bool known = std::any_of(m_summary.children.cbegin(), m_summary.children.cend(),
                                   [this](const ChildSummary &c) { return c.child.number == m_chartChild; });
    if (!known)
        m_chartChild = 0;
    fillClassTable();
    fillChildLists();
    if (!error.isEmpty()) {
        say(error, true);
    } else if (m_store && !m_summary.klass.isEmpty()) {
        // The sets of every drill of every child, counted again from the summary's children.
        int sets = 0;
        for (const ChildSummary &c : m_summary.children)
            for (const DrillSummary &d : c.drills)
                sets += d.sets;
        say(sets == 0 ? u"クラス %1（%2 人）: この期間の記録はありません。"_s.arg(m_summary.klass).arg(m_summary.children.size())
                      : u"クラス %1（%2 人）: この期間に %3 回の練習。子どもをクリックすると点数のグラフが出ます。"_s
                            .arg(m_summary.klass)
                            .arg(m_summary.children.size())
                            .arg(sets));
    }
    enableButtons();
    readVisiblePage();
}

// While the summary is stale the buttons follow what it will most likely allow: a store, a class
// and a range with its start not after its end. Once read, they follow whether it has any
// children; m_acting turns off every button while a local loop runs.
void MainWindow::enableButtons()
{
    // While the summary is read, what it will most likely allow.
    const bool some = m_summaryStale ? m_store && !klass().isEmpty() && range().from <= range().to
                                     : !m_summary.children.isEmpty();
    m_csvButton->setEnabled(some && !m_acting);
    m_xlsxButton->setEnabled(some && !m_acting);
    m_printButton->setEnabled(some && !m_acting);
    // The report needs a child chosen in the chart.
    m_reportButton->setEnabled(m_chartChild > 0 && !m_acting);
    m_deleteButton->setEnabled(bool(m_store) && !m_acting);
    m_importButton->setEnabled(bool(m_store) && !m_acting);
    m_storeButton->setEnabled(!m_acting);
}

// The chart is built the first time its page is shown. The chart and the missed list are asked for
// only once the summary is current, since their jobs take its class and range; the deliveries come
// from refresh.
void MainWindow::readVisiblePage()
{
    if (m_tabs->currentWidget() == m_chartPage)
        createChartView();
    if (!m_summaryStale) {
        if (m_tabs->currentWidget() == m_chartPage && m_chartStale && !m_chartJob.pending())
            askForChart();
        if (m_tabs->currentIndex() == 2 && m_missedStale && !m_missedJob.pending())
            askForMissed();
    }
    showBusy();
}

// Decides whether the tab in front is busy: its own job pending, or for the first three tabs a
// summary still to come. Only the front tab's contents are greyed; a busy tab or a local loop
// shows the busy cursor over the tabs.
void MainWindow::showBusy()
{
    const int tab = m_tabs->currentIndex();
    const bool summary = m_summaryStale && (m_refreshTimer->isActive() || m_summaryJob.pending());
    bool busy = false;
    switch (tab) {
    case 0: busy = summary; break;
    case 1: busy = summary || m_chartJob.pending(); break;
    case 2: busy = summary || m_missedJob.pending(); break;
    default: busy = m_deliveryJob.pending(); break;
    }
    // The contents greyed; the choices above them stay usable.
    const QList<QWidget *> contents{m_classTable, m_chartView, m_missedTable, m_deliveryTable};
    // The list's order follows the tabs' order; the chart's entry is null until the chart page has
    // been shown.
    for (int i = 0; i < contents.size(); ++i)
        if (contents[i])
            contents[i]->setEnabled(i != tab || !busy);
    if (busy || m_acting)
        m_tabs->setCursor(Qt::BusyCursor);
    else
        m_tabs->unsetCursor();
}

// The deliveries do not depend on the class or the range, so they are read for the store as a
// whole.
void MainWindow::askForDeliveries()
{
    m_deliveryJob.drop();
    if (!m_store) {
        // With no store the delivery page is cleared.
        fillDeliveries(std::nullopt, QString());
        return;
    }
    m_deliveryJob = m_queries->post(u"deliveries"_s, [this](const QSqlDatabase &db) -> QueryThread::Reply {
        QueryError error;
        std::optional<QList<Delivery>> list = deliveries(db, &error);
        return [this, list = std::move(list), error] { fillDeliveries(list, error.text); };
    });
}

// Without a store, or with a child not in the current summary, the chart gets only a title: empty
// for an empty class, otherwise asking to choose a child.
void MainWindow::askForChart()
{
    m_chartJob.drop();
    const auto child = std::find_if(m_summary.children.cbegin(), m_summary.children.cend(),
                                    [this](const ChildSummary &c) { return c.child.number == m_chartChild; });
    if (!m_store || child == m_summary.children.cend()) {
        titleChart(m_summary.children.isEmpty() ? QString() : u"子どもを選んでください"_s);
        m_chartStale = false;
        return;
    }
    // Taken from the summary shown rather than the boxes, so the chart matches the table.
    const QString klass = m_summary.klass;
    const Range asked = m_summary.range;
    const int number = m_chartChild;
    m_chartJob = m_queries->post(u"childScores"_s, [this, klass, number, asked](const QSqlDatabase &db) -> QueryThread::Reply {
        QueryError error;
        QList<SetScore> sets = childScores(db, klass, number, asked, &error);
        return [this, sets = std::move(sets), error] {
            if (!error.text.isEmpty())
                say(error.text, true);
            fillChart(sets);
        };
    });
}

// Without a store, a class or a range in order the list is emptied and no job posted.
void MainWindow::askForMissed()
{
    m_missedJob.drop();
    if (!m_store || m_summary.klass.isEmpty() || m_summary.range.from > m_summary.range.to) {
        m_missedTable->setRowCount(0);
        m_missedStale = false;
        return;
    }
    // 0 is the whole class (the first item); any other value is a child's number.
    const int who = m_missedScope->currentData().toInt();
    const QString klass = m_summary.klass;
    const Range asked = m_summary.range;
    m_missedJob = m_queries->post(u"mostMissed"_s, [this, klass, who, asked](const QSqlDatabase &db) -> QueryThread::Reply {
        QueryError error;
        QList<Missed> list =
            mostMissed(db, klass, who > 0 ? std::optional<int>(who) : std::nullopt, asked, 200, &error);
        return [this, list = std::move(list), error, who] {
            if (!error.text.isEmpty())
                say(error.text, true);
            fillMissed(list, who > 0);
        };
    });
}

// Built once; when chart::makeView gives no chart, a label with its reason takes the chart's
// place, so neither is tried again.
void MainWindow::createChartView()
{
    if (m_chartView)
        return;
    QString why;
    m_chart = chart::makeView(m_chartPage,
                              {textFont(kTitlePixels, true), textFont(), textFont(13), textFont(14), textFont(14)},
                              &why);
    if (m_chart) {
        m_chartView = m_chart->widget();
        kit::nameControls({{m_chartView, "chartView", u"点数のグラフ"_s}});
    } else {
        auto *missing = new QLabel(why, m_chartPage);
        missing->setWordWrap(true);
        missing->setAlignment(Qt::AlignCenter);
        m_chartView = missing;
    }
    // Added below the row of choices, taking the page's spare height.
    m_chartPage->layout()->addWidget(m_chartView);
    static_cast<QVBoxLayout *>(m_chartPage->layout())->setStretchFactor(m_chartView, 1);
}

// Builds the heads and the bands, one row per child, then widens columns for the kind names and
// fixes the head's height. Kinds of one program that come one after another share a drill band:
// kinds A/x, A/y, B/(none) give drill bands A over columns 4–11 and B over 12–15, and kind bands
// x, y and "－" over four columns each.
void MainWindow::fillClassTable()
{
    const QList<DrillKind> &kinds = m_summary.kinds;
    auto *header = static_cast<GroupedHeader *>(m_classTable->horizontalHeader());
    // clear removes the items and the head labels; the counts are set again just below.
    m_classTable->clear();
    m_classTable->setColumnCount(kChildColumns + kColumnsPerDrill * int(kinds.size()));
    m_classTable->setRowCount(int(m_summary.children.size()));
    QStringList heads{u"番号"_s, u"氏名"_s, u"時間（分）"_s, u"最後の日"_s};
    // The drill's name over all its kinds, the kind's over its columns.
    QList<GroupedHeader::Group> groups;
    qsizetype drillGroup = -1;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const int column = kChildColumns + kColumnsPerDrill * int(i);
        heads << u"回数"_s << u"最後"_s << u"平均"_s << u"傾向"_s;
        // A new drill band starts with each change of program; the same program later again, not
        // next to its kinds, gets a band of its own.
        if (i == 0 || kinds[i - 1].program != kinds[i].program) {
            drillGroup = groups.size();
            groups.append({column, 0, programName(kinds[i].program), 0});
        }
        // Each kind of the drill widens its band by four columns.
        groups[drillGroup].count += kColumnsPerDrill;
        groups.append({column, kColumnsPerDrill, kinds[i].kind.isEmpty() ? u"－"_s : kinds[i].kind, 1});
    }
    m_classTable->setHorizontalHeaderLabels(heads);
    header->setGroups(groups);

    for (int row = 0; row < m_summary.children.size(); ++row) {
        const ChildSummary &c = m_summary.children[row];
        // The number is also stored as user data, which the click handler reads.
        QTableWidgetItem *number = cell(QString::number(c.child.number), Qt::AlignRight | Qt::AlignVCenter);
        number->setData(Qt::UserRole, c.child.number);
        m_classTable->setItem(row, 0, number);
        m_classTable->setItem(row, 1, cell(c.child.name, Qt::AlignLeft | Qt::AlignVCenter));
        m_classTable->setItem(row, 2, cell(minutesText(c.ms), Qt::AlignRight | Qt::AlignVCenter));
        m_classTable->setItem(row, 3, cell(dayText(c.lastDay)));
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const int column = kChildColumns + kColumnsPerDrill * int(i);
            const auto it = c.kinds.constFind(kinds[i]);
            // A kind the child never did shows 0 sets; its last, average and trend cells stay
            // empty.
            if (it == c.kinds.cend()) {
                m_classTable->setItem(row, column, cell(u"0"_s));
                continue;
            }
            const DrillSummary &d = it.value();
            m_classTable->setItem(row, column, cell(QString::number(d.sets)));
            // A negative last score means none, shown as an empty cell.
            m_classTable->setItem(row, column + 1, cell(d.last < 0 ? QString() : QString::number(d.last)));
            m_classTable->setItem(row, column + 2, cell(scoreText(d.average)));
            // The arrow is larger and bold: green when rising, red when falling.
            QTableWidgetItem *trend = cell(trendArrow(d.trend));
            trend->setFont(textFont(kTextPixels + 4, true));
            if (d.trend == Trend::Up)
                trend->setForeground(kit::kGreen);
            else if (d.trend == Trend::Down)
                trend->setForeground(kit::kRed);
            m_classTable->setItem(row, column + 3, trend);
        }
    }
    // Sized to the cells first; the kind bands may then widen their columns.
    m_classTable->resizeColumnsToContents();
    m_classTable->resizeRowsToContents();
    // A kind's name must fit over its columns (a drill's name may be cut).
    const QFontMetrics metrics(header->font());
    for (const GroupedHeader::Group &g : groups) {
        if (g.level == 0)
            continue;
        int width = 0;
        for (int i = g.first; i < g.first + g.count; ++i)
            width += m_classTable->columnWidth(i);
        // The kind's name needs its width plus 24 px. The shortfall is shared evenly, rounded up:
        // wanted 130 over 100 px of four columns gives (30 + 3) / 4 = 8, so each column grows by 8
        // px.
        const int wanted = metrics.horizontalAdvance(g.text) + 24;
        if (width < wanted) {
            const int extra = (wanted - width + g.count - 1) / g.count;
            for (int i = g.first; i < g.first + g.count; ++i)
                m_classTable->setColumnWidth(i, m_classTable->columnWidth(i) + extra);
        }
    }
    // Fixed to the grouped header's full height so the bands keep their room.
    m_classTable->horizontalHeader()->setMinimumHeight(header->sizeHint().height());
    m_classTable->horizontalHeader()->setMaximumHeight(header->sizeHint().height());
    // Only now are the columns, widths and heights final for the frozen view to copy.
    static_cast<FrozenTable *>(m_classTable)->freeze();
}

// Refills both child boxes with m_filling set, so the scope box asks for nothing while it changes.
// The scope is kept by the child's number and falls back to the whole class when that child is
// gone; the chart's box shows no choice when no child is charted, since findData gives -1.
void MainWindow::fillChildLists()
{
    m_filling = true;
    const QVariant scope = m_missedScope->currentData();
    m_childBox->clear();
    m_missedScope->clear();
    m_missedScope->addItem(u"クラス全体"_s, 0);
    for (const ChildSummary &c : m_summary.children) {
        m_childBox->addItem(childLabel(c.child), c.child.number);
        m_missedScope->addItem(childLabel(c.child), c.child.number);
    }
    m_childBox->setCurrentIndex(m_childBox->findData(m_chartChild));
    const int kept = m_missedScope->findData(scope);
    m_missedScope->setCurrentIndex(kept < 0 ? 0 : kept);
    m_filling = false;
}

// Charts a child and brings its tab in front. Changing tabs already reads the page; the call after
// it covers the chart tab being in front already, when currentChanged does not fire, and the
// pending check keeps the chart from being asked twice.
void MainWindow::showChild(int number)
{
    m_chartChild = number;
    m_childBox->setCurrentIndex(m_childBox->findData(number));
    m_chartJob.drop();
    m_chartStale = true;
    enableButtons();
    m_tabs->setCurrentIndex(1);
    readVisiblePage();
}

// A picture with only a title, used when there is nothing to draw; without a chart it does
// nothing.
void MainWindow::titleChart(const QString &title)
{
    chart::Picture picture;
    picture.title = title;
    if (m_chart)
        m_chart->show(picture);
}

// The scores of the chart's child, read for the summary shown.
void MainWindow::fillChart(const QList<SetScore> &sets)
{
    // The summary may have changed while the scores were read, so the child is looked up again.
    m_chartStale = false;
    const auto child = std::find_if(m_summary.children.cbegin(), m_summary.children.cend(),
                                    [this](const ChildSummary &c) { return c.child.number == m_chartChild; });
    if (child == m_summary.children.cend()) {
        titleChart(m_summary.children.isEmpty() ? QString() : u"子どもを選んでください"_s);
        return;
    }
    chart::Picture picture;
    picture.axes = true;
    picture.title = sets.isEmpty() ? u"%1　この期間の点数はありません"_s.arg(childLabel(child->child))
                                   : u"%1　の点数（%2 回）"_s.arg(childLabel(child->child)).arg(sets.size());

    // The sets one after another, each its own place across, so that the
    // sets of one day stand side by side; the day is written under the first
    // set of each day (every few days, where there are many).
    picture.across = std::max<double>(1.5, double(sets.size()) + 0.5);
    picture.acrossTitle = u"練習した順（日付は、その日の最初の回）"_s;
    picture.upTitle = u"点"_s;
    // A day label's width: "12/31" plus 24 px of gap.
    const int labelWidth = QFontMetrics(textFont(13)).horizontalAdvance(u"12/31"_s) + 24;
    // (The page of the chart may not be laid out yet; the tabs are.)
    const int room = std::max(4, (m_tabs->width() - 420) / labelWidth);
    const int every = std::max<int>(1, int((sets.size() + room - 1) / room));
    QDate previousDay;
    // Set back by one step, so the first set always gets its day.
    int lastLabel = -every;
    for (int i = 0; i < sets.size(); ++i) {
        const QDate day = sets[i].at.toLocalTime().date();
        // A day is written at its first set only when enough sets have passed since the last
        // label; the first set of a day too close to it stays unlabelled.
        if (day != previousDay && i - lastLabel >= every) {
            picture.days.append({day.toString(u"M/d"_s), double(i + 1)});
            lastLabel = i;
        }
        previousDay = day;
    }

    // A line a drill and kind, in the drill's colour, a shade a kind.
    QMap<DrillKind, QList<QPointF>> lines;
    // One line per drill kind, its points at the sets' places across.
    for (int i = 0; i < sets.size(); ++i)
        lines[sets[i].drill].append(QPointF(i + 1, sets[i].score));
    QMap<QString, int> shade;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        // The kinds of one program take turns: the first in the program's colour, then lighter
        // 135, darker 135, lighter 170, darker 170, and so on.
        const int k = shade[it.key().program]++;
        QColor colour = drillColour(it.key().program);
        colour = k % 2 ? colour.lighter(100 + 35 * ((k + 1) / 2)) : colour.darker(100 + 35 * (k / 2));
        picture.lines.append({drillKindLabel(it.key()), colour, it.value()});
    }
    if (m_chart)
        m_chart->show(picture);
}

// Clears the rows, hides the number of children for one child, and fills a row per problem; the
// most frequent wrong answers are worded according to whether one child was chosen.
void MainWindow::fillMissed(const QList<Missed> &list, bool oneChild)
{
    m_missedStale = false;
    m_missedTable->setRowCount(0);
    // One child: how many children is always one.
    m_missedTable->setColumnHidden(3, oneChild);
    m_missedTable->setRowCount(int(list.size()));
    for (int row = 0; row < list.size(); ++row) {
        const Missed &m = list[row];
        m_missedTable->setItem(row, 0, cell(programName(m.program), Qt::AlignLeft | Qt::AlignVCenter));
        m_missedTable->setItem(row, 1, cell(m.kind, Qt::AlignLeft | Qt::AlignVCenter));
        m_missedTable->setItem(row, 2, cell(m.problem, Qt::AlignLeft | Qt::AlignVCenter));
        m_missedTable->setItem(row, 3, cell(QString::number(m.children)));
        m_missedTable->setItem(row, 4, cell(QString::number(m.misses)));
        m_missedTable->setItem(row, 5, cell(QString::number(m.answered)));
        m_missedTable->setItem(row, 6, cell(wrongAnswersText(m.wrongAnswers, oneChild),
                                            Qt::AlignLeft | Qt::AlignVCenter));
    }
    m_missedTable->resizeColumnsToContents();
    m_missedTable->resizeRowsToContents();
}

// Clears the table and the warning, then shows one of four things: nothing with no store, the
// error, a note for a store that keeps no deliveries (nullopt), or the table with the store's
// versions.
void MainWindow::fillDeliveries(const std::optional<QList<Delivery>> &list, const QString &error)
{
    m_deliveryTable->setRowCount(0);
    m_deliveryWarning->clear();
    m_deliveryWarning->hide();
    if (!m_store) {
        m_deliveryHint->clear();
        return;
    }
    if (!error.isEmpty()) {
        m_deliveryHint->setText(error);
        return;
    }
    if (!list) {
        m_deliveryHint->setText(u"この保存先は古い版で、記録がいつ届いたかを残していません。"_s);
        return;
    }
    // Which drills the store still takes: machines updated one by one keep
    // recording until a change that older drills cannot write.
    const QString versions = u"\nこの保存先の版は %1 で、版 %2 以降のドリルの記録を受け付けます。"_s
                                 .arg(m_store->revision())
                                 .arg(m_store->version());
    // The hint opens with a note for an empty list or an explanation of the table, and ends with
    // the store's versions.
    m_deliveryHint->setText(
        (list->isEmpty() ? u"まだどのマシンからも、記録が届いていません。"_s
                         : u"マシンとアカウントごとに、記録が最後に届いた日時と、保存先が受け付けずマシンに取りのけた数です。"_s) +
        versions);
    m_deliveryTable->setRowCount(int(list->size()));
    for (int row = 0; row < list->size(); ++row) {
        const Delivery &d = list->at(row);
        // A machine with no time of delivery shows an empty cell.
        const QString last = d.last.isValid() ? d.last.toLocalTime().toString(u"yyyy/MM/dd HH:mm"_s) : QString();
        QList<QTableWidgetItem *> cells{cell(d.machine, Qt::AlignLeft | Qt::AlignVCenter),
                                        cell(d.account, Qt::AlignLeft | Qt::AlignVCenter), cell(last),
                                        cell(QString::number(d.records)), cell(QString::number(d.setAside))};
        // A quiet machine's time and any records set aside are shown in red.
        if (d.quiet)
            cells[2]->setForeground(kit::kRed);
        if (d.setAside > 0)
            cells[4]->setForeground(kit::kRed);
        for (int column = 0; column < cells.size(); ++column)
            m_deliveryTable->setItem(row, column, cells[column]);
    }
    m_deliveryTable->resizeColumnsToContents();
    m_deliveryTable->resizeRowsToContents();
    // The warnings are worked out from the list itself.
    const QStringList warnings = deliveryWarnings(*list);
    if (!warnings.isEmpty()) {
        // Under every page: a school's forty machines would push the class
        // off a small screen, so past two the rest are counted, and the
        // page of deliveries (and the hint of this line) has them all.
        constexpr int kShown = 2;
        QString text = u"注意（「届いた記録」）: "_s;
        // Two or fewer are shown whole; with more, the first is shown and the rest counted: three
        // warnings give the first and "2 more". The tooltip then holds every warning.
        if (warnings.size() <= kShown)
            text += warnings.join(u'\n');
        else
            text += warnings.first() + u"\nほかに %1 件の注意があります（「届いた記録」のページに、マシンごとにあります）。"_s
                                            .arg(warnings.size() - 1);
        m_deliveryWarning->setText(text);
        m_deliveryWarning->setToolTip(warnings.size() <= kShown ? QString() : warnings.join(u'\n'));
        m_deliveryWarning->show();
    }
}

// Waits for a current summary and writes it as CSV; an empty class exports nothing. The proposed
// name, in the home folder, is the class and both ends of the range, and a chooser that gives no
// name ends it quietly.
void MainWindow::exportSummary()
{
    if (!summaryReady() || m_summary.children.isEmpty())
        return;
    // A class name is free text: no folder separators in the proposed name.
    QString name = u"%1_%2_%3.csv"_s.arg(m_summary.klass, m_summary.range.from.toString(Qt::ISODate),
                                         m_summary.range.to.toString(Qt::ISODate));
    name.replace(u'/', u'-').replace(u'\\', u'-');
    const QString proposed = QDir::home().filePath(name);
    const QString file = chooseCsvFile ? chooseCsvFile(this, proposed) : QString();
    if (file.isEmpty())
        return;
    QString why;
    // A failure is said in red and shown in an error box.
    if (!csv::writeTable(csv::summaryTable(m_summary), file, &why)) {
        say(why, true);
        kit::showError(why);
        return;
    }
    say(u"クラス %1 の様子を %2 に書き出しました。"_s.arg(m_summary.klass, QDir::toNativeSeparators(file)));
}

// Needs an open store as well, since the answers are read from it. The summary sheet is built here
// from the summary shown; the answers are read and the file written on the query thread, so the
// window keeps drawing while it waits.
void MainWindow::exportWorkbook()
{
    if (!m_store || !summaryReady() || m_summary.children.isEmpty())
        return;
    QString name = u"%1_%2_%3.xlsx"_s.arg(m_summary.klass, m_summary.range.from.toString(Qt::ISODate),
                                          m_summary.range.to.toString(Qt::ISODate));
    name.replace(u'/', u'-').replace(u'\\', u'-');
    const QString file = chooseXlsxFile ? chooseXlsxFile(this, QDir::home().filePath(name)) : QString();
    if (file.isEmpty())
        return;
    // The class at a glance, and every answer of the class in the range:
    // read and written on the query thread.
    struct Written {
        // Whether both the answers were read and the file written.
        bool done = false;
        qsizetype answers = 0;
        QString why;
    };
    // Built on the window's thread and copied into the job.
    const xlsx::Sheet summary = xlsx::summarySheet(m_summary);
    const QString klass = m_summary.klass;
    const Range asked = m_summary.range;
    const std::optional<Written> written =
        await<Written>(u"workbook"_s, [summary, klass, asked, file](const QSqlDatabase &db) {
            Written w;
            xlsx::Sheet answers;
            // The file is written only when the answers were read.
            w.done = xlsx::answerSheet(db, asked, klass, &answers, &w.why) &&
                     xlsx::write({summary, answers}, file, &w.why);
            // The number of answers, not counting the sheet's heading row.
            w.answers = answers.rows.size() - 1;
            return w;
        });
    // No result: the wait ended without a reply, and nothing is said.
    if (!written)
        return;
    if (!written->done) {
        say(written->why, true);
        kit::showError(written->why);
        return;
    }
    say(u"クラス %1 の様子と答え（%2 件）を %3 に書き出しました。"_s.arg(klass)
            .arg(written->answers)
            .arg(QDir::toNativeSeparators(file)));
}

// Prints only the summary that fits the current choices.
void MainWindow::printSummary()
{
    if (summaryReady())
        kiroku::printSummary(m_summary, this, m_messageLine);
}

// Needs a store, a current summary and a charted child; the report is read on the query thread for
// the summary's class and range.
void MainWindow::printChildReport()
{
    if (!m_store || !summaryReady() || m_chartChild <= 0)
        return;
    QueryError error;
    const QString klass = m_summary.klass;
    const Range asked = m_summary.range;
    const int number = m_chartChild;
    using Read = std::pair<std::optional<ChildReport>, QueryError>;
    // The report and the error come back together as a pair.
    const std::optional<Read> read = await<Read>(u"childReport"_s, [klass, number, asked](const QSqlDatabase &db) {
        QueryError error;
        std::optional<ChildReport> report = childReport(db, klass, number, asked, &error);
        return Read{std::move(report), error};
    });
    if (!read)
        return;
    const std::optional<ChildReport> &report = read->first;
    error = read->second;
    // No report with no error text means the child was not found.
    if (!report) {
        const QString why = error.text.isEmpty() ? u"この子の記録が見つかりません。"_s : error.text;
        say(why, true);
        kit::showError(why);
        return;
    }
    kiroku::printChildReport(*report, this, m_messageLine);
}

// Reads the class list again, keeping the current class when it is still there and the first
// otherwise (indexOf gives -1, raised to 0); m_filling stops the box from refreshing, which is
// left to the caller.
void MainWindow::fillClassBox()
{
    QueryError error;
    const QStringList list = classes(m_store->database(), &error);
    const QString current = klass();
    m_filling = true;
    m_classBox->clear();
    m_classBox->addItems(list);
    m_classBox->setCurrentIndex(std::max(0, int(list.indexOf(current))));
    m_filling = false;
    if (!error.text.isEmpty())
        say(error.text, true);
}

// Picks a roster file, asks the class name (proposing one from the file), and imports it;
// cancelling either step ends it quietly. When anything was stored, the class box is refilled, the
// class chosen and its summary waited for, so the import's message comes after the summary's own.
void MainWindow::importRoster()
{
    if (!m_store)
        return;
    const QString file = chooseClassListFile ? chooseClassListFile(this) : QString();
    if (file.isEmpty())
        return;
    const std::optional<QString> name =
        askClassName ? askClassName(this, kit::records::classOfFile(file)) : std::nullopt;
    if (!name || name->trimmed().isEmpty())
        return;
    const QString klass = name->trimmed();
    const ClassImport result = importClassList(*m_store, file, klass);
    if (!result.done.isEmpty()) {
        fillClassBox();
        m_filling = true;
        m_classBox->setCurrentIndex(std::max(0, m_classBox->findText(klass)));
        m_filling = false;
        refresh();
        // (What was stored is said over the class's own line.)
        summaryReady();
    }
    // The report: what was stored, and every line that was not, with its number.
    const QStringList report = (result.done.isEmpty() ? QStringList{} : QStringList{result.done}) + result.trouble;
    // A clean import is said in green, with no box.
    if (result.exitCode == kDone) {
        say(result.done);
        return;
    }
    // With troubles: said in red, and a box lists them all, an error when nothing was stored and a
    // warning otherwise.
    say(result.done.isEmpty() ? result.trouble.last() : result.done + u"（取り込まなかった行があります）"_s, true);
    kit::dialogs().message(this, kit::applicationTitle(), report.join(u'\n'),
                           result.done.isEmpty() ? kit::Dialogs::Icon::Error : kit::Dialogs::Icon::Warning,
                           kit::Dialogs::Buttons::Ok);
}

namespace {

// The start of the school year (1 April) that `day` is in.
QDate schoolYearStart(const QDate &day)
{
    // 1 April of the year, or of the year before for January to March: a day in March of one year
    // gives 1 April of the year before.
    return QDate(day.month() >= 4 ? day.year() : day.year() - 1, 4, 1);
}

// Four wordings: every class before a date when no class is named; one class before a date; or a
// whole class, with or without its roster.
QString scopeText(const DeleteScope &scope)
{
    const QString before = scope.before.toString(u"yyyy/MM/dd"_s);
    if (scope.klass.isEmpty())
        return u"すべてのクラスの、%1 より前の記録"_s.arg(before);
    if (scope.before.isValid())
        return u"クラス %1 の、%2 より前の記録"_s.arg(scope.klass, before);
    return scope.classList ? u"クラス %1 のすべての記録と名簿"_s.arg(scope.klass)
                           : u"クラス %1 のすべての記録（名簿は残します）"_s.arg(scope.klass);
}

// Answers and sets are always listed; prints and children only when above zero.
QString countsText(const DeleteCounts &c)
{
    QStringList lines{u"解答 %1 件"_s.arg(c.answers), u"練習（セット） %1 件"_s.arg(c.sets)};
    if (c.prints > 0)
        lines << u"印刷 %1 件"_s.arg(c.prints);
    if (c.children > 0)
        lines << u"名簿 %1 人"_s.arg(c.children);
    return lines.join(u'\n');
}

} // namespace

// Asks which records go in a dialog, counts them on the query thread, asks to confirm with the
// counts, deletes on the query thread, then reloads the classes and the summary.
void MainWindow::deleteOldRecords()
{
    if (!m_store)
        return;
    // What goes: a class, the days before a date, or both.
    QDialog dialog(this);
    dialog.setObjectName(u"deleteDialog"_s);
    dialog.setWindowTitle(u"古い記録の削除"_s);
    auto *byClass = new QCheckBox(u"このクラスの記録"_s, &dialog);
    auto *classBox = new QComboBox(&dialog);
    classBox->addItems(classes(m_store->database()));
    classBox->setCurrentText(klass());
    auto *byDay = new QCheckBox(u"この日より前の記録"_s, &dialog);
    // The start of this school year, so "before" means the years gone by.
    auto *before = new QDateEdit(schoolYearStart(QDate::currentDate()), &dialog);
    before->setCalendarPopup(true);
    before->setDisplayFormat(u"yyyy/MM/dd"_s);
    auto *classList = new QCheckBox(u"クラスの名簿も削除する（日付を選ばないときだけ）"_s, &dialog);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(u"次へ（件数を確かめる）"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"やめる"_s);
    byClass->setObjectName(u"deleteByClass"_s);
    classBox->setObjectName(u"deleteClass"_s);
    byDay->setObjectName(u"deleteByDay"_s);
    before->setObjectName(u"deleteBefore"_s);
    classList->setObjectName(u"deleteClassList"_s);
    // The class box follows its check and the date its check; the roster can go only for a class
    // with no date and is unchecked whenever it cannot; OK needs at least one check.
    const auto follow = [=] {
        classBox->setEnabled(byClass->isChecked());
        before->setEnabled(byDay->isChecked());
        classList->setEnabled(byClass->isChecked() && !byDay->isChecked());
        if (!classList->isEnabled())
            classList->setChecked(false);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(byClass->isChecked() || byDay->isChecked());
    };
    connect(byClass, &QCheckBox::toggled, &dialog, follow);
    connect(byDay, &QCheckBox::toggled, &dialog, follow);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // By date is the starting choice; follow is then applied to the whole starting state.
    byDay->setChecked(true);
    follow();
    auto *layout = new QVBoxLayout(&dialog);
    auto *hint = new QLabel(u"年度の終わりに、いらなくなった記録を保存先から削除します。削除した記録は元に戻せません。"_s,
                            &dialog);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *classRow = new QHBoxLayout;
    classRow->addWidget(byClass);
    classRow->addWidget(classBox, 1);
    layout->addLayout(classRow);
    auto *dayRow = new QHBoxLayout;
    dayRow->addWidget(byDay);
    dayRow->addWidget(before, 1);
    layout->addLayout(dayRow);
    layout->addWidget(classList);
    layout->addWidget(buttons);
    kit::dialogs().execModal(&dialog);
    if (dialog.result() != QDialog::Accepted)
        return;

    DeleteScope scope;
    if (byClass->isChecked())
        scope.klass = classBox->currentText();
    if (byDay->isChecked())
        scope.before = before->date();
    // Only ever true with a class and no date, since follow unchecks it otherwise.
    scope.classList = classList->isChecked();
    // Counting and deleting, each on the query thread with the window going on.
    using Counted = std::pair<std::optional<DeleteCounts>, QueryError>;
    using Step = std::optional<DeleteCounts> (*)(const QSqlDatabase &, const DeleteScope &, QueryError *);
    // Counting and deleting share one signature, so either runs through the same await.
    const auto onQueryThread = [this, scope](const QString &what, Step step) {
        return await<Counted>(what, [scope, step](const QSqlDatabase &db) {
            QueryError error;
            std::optional<DeleteCounts> counts = step(db, scope, &error);
            return Counted{counts, error};
        });
    };
    const std::optional<Counted> counted = onQueryThread(u"countToDelete"_s, countToDelete);
    if (!counted)
        return;
    const std::optional<DeleteCounts> &counts = counted->first;
    QueryError error = counted->second;
    // No counts: the error is said in red and shown in a box.
    if (!counts) {
        say(error.text, true);
        kit::showError(error.text);
        return;
    }
    const QString what = scopeText(scope);
    // Nothing to delete is said in an information box, and the store is left as it is.
    if (counts->total() == 0) {
        kit::dialogs().message(this, kit::applicationTitle(), u"%1はありません。"_s.arg(what),
                               kit::Dialogs::Icon::Information, kit::Dialogs::Buttons::Ok);
        return;
    }
    const QString question = u"%1を削除します。\n\n%2\n\n合計 %3 行。削除した記録は元に戻せません。\n削除しますか？"_s
                                 .arg(what, countsText(*counts))
                                 .arg(counts->total());
    if (kit::dialogs().message(this, kit::applicationTitle(), question, kit::Dialogs::Icon::Warning,
                               kit::Dialogs::Buttons::YesNo) != kit::Dialogs::Answer::Yes) {
        say(u"削除をやめました。"_s);
        return;
    }
    // Deletes with the same scope that was counted and confirmed.
    const std::optional<Counted> deleted = onQueryThread(u"deleteRecords"_s, deleteRecords);
    if (!deleted)
        return;
    const std::optional<DeleteCounts> &done = deleted->first;
    error = deleted->second;
    if (!done) {
        say(error.text, true);
        kit::showError(error.text);
        return;
    }
    // A deleted roster can take a class away, so the list is read again; the summary is waited for
    // so the final message comes after its own.
    fillClassBox();
    refresh();
    summaryReady();
    say(u"%1を削除しました（合計 %2 行）。"_s.arg(what).arg(done->total()));
}

} // namespace kiroku
