#include "permo-kiroku/window.h"

#include "kit/controls.h"
#include "kit/dialogs.h"
#include "permo-kiroku/csv.h"
#include "permo-kiroku/headless.h"
#include "permo-kiroku/print.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kiroku {

namespace {

// The font sizes of the window, in pixels: larger than the drills' small
// print, for reading a table of a whole class.
constexpr int kTextPixels = 16;
constexpr int kTitlePixels = 20;
constexpr int kColumnsPerDrill = 4;

QFont textFont(int pixels = kTextPixels, bool bold = false)
{
    return kit::pixelFont(pixels, bold, kit::kPGothic);
}

// A label and its choice at the top of a tab, wide enough for a child's name.
QHBoxLayout *choiceRow(const QString &label, QComboBox *box, QWidget *page)
{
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
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setFont(textFont(kTextPixels, true));
    table->verticalHeader()->hide();
    table->setAlternatingRowColors(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// A drill's colour in the chart, the same in every child's chart.
QColor drillColour(const QString &program)
{
    static const QMap<QString, QColor> colours{
        {u"permo8"_s, QColor(0, 128, 0)},   {u"permo7"_s, QColor(0, 0, 192)},
        {u"permo3"_s, QColor(200, 0, 0)},   {u"permo5"_s, QColor(200, 120, 0)},
        {u"permo4"_s, QColor(128, 0, 128)}, {u"permo1"_s, QColor(0, 128, 128)},
    };
    return colours.value(program, Qt::darkGray);
}

// A table head with a second line above the columns of each drill, naming
// the drill across its columns; columns outside a drill use both lines.
class GroupedHeader : public QHeaderView {
public:
    struct Group {
        int first;
        int count;
        QString text;
    };

    explicit GroupedHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setDefaultAlignment(Qt::AlignCenter);
        setSectionsClickable(false);
        setHighlightSections(false);
    }

    void setGroups(const QList<Group> &groups)
    {
        m_groups = groups;
        viewport()->update();
    }
    const QList<Group> &groups() const { return m_groups; }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        s.setHeight(2 * fontMetrics().height() + 16);
        return s;
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (groupOf(logicalIndex))
            QHeaderView::paintSection(painter, rect.adjusted(0, rect.height() / 2, 0, 0), logicalIndex);
        else
            QHeaderView::paintSection(painter, rect, logicalIndex);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QHeaderView::paintEvent(event);
        QPainter painter(viewport());
        for (const Group &g : m_groups) {
            int width = 0;
            for (int i = g.first; i < g.first + g.count; ++i)
                width += sectionSize(i);
            QStyleOptionHeader option;
            initStyleOption(&option);
            option.rect = QRect(sectionViewportPosition(g.first), 0, width, height() / 2);
            option.text = g.text;
            option.textAlignment = Qt::AlignCenter;
            option.section = g.first;
            option.position = QStyleOptionHeader::Middle;
            option.fontMetrics = fontMetrics();
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }

private:
    const Group *groupOf(int section) const
    {
        for (const Group &g : m_groups)
            if (section >= g.first && section < g.first + g.count)
                return &g;
        return nullptr;
    }

    QList<Group> m_groups;
};

QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment = Qt::AlignCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QString childLabel(const ChildRef &c)
{
    return u"%1　%2"_s.arg(c.number).arg(c.name);
}

// Where the records are, for the window's foot; never a password.
QString storePlace(const kit::records::StoreAddress &a)
{
    if (a.engine == kit::records::StoreAddress::Engine::SQLite)
        return QDir::toNativeSeparators(a.path);
    QString where = a.host.isEmpty() ? u"localhost"_s : a.host;
    if (a.port > 0)
        where += u':' + QString::number(a.port);
    return u"PostgreSQL %1%2 / %3"_s.arg(a.user.isEmpty() ? QString() : a.user + u'@', where, a.database);
}

// The program's own save dialog: one for the program's life, never
// destroyed, so that Qt keeps no history of it in a settings file (the kit's
// open dialog does the same).
QString saveDialog(QWidget *parent, const QString &proposed)
{
    static QFileDialog *const dialog = [] {
        auto *d = new QFileDialog;
        d->setOption(QFileDialog::DontUseNativeDialog);
        d->setAcceptMode(QFileDialog::AcceptSave);
        d->setFileMode(QFileDialog::AnyFile);
        d->setDefaultSuffix(u"csv"_s);
        d->setNameFilters({u"CSV ファイル (*.csv)"_s, u"すべてのファイル (*)"_s});
        d->setWindowTitle(u"CSV ファイルに書き出す"_s);
        return d;
    }();
    const Qt::WindowFlags flags = dialog->windowFlags();
    dialog->setParent(parent, flags);
    dialog->setDirectory(QFileInfo(proposed).absolutePath());
    dialog->selectFile(QFileInfo(proposed).fileName());
    const bool chosen = dialog->exec() == QDialog::Accepted;
    dialog->setParent(nullptr, flags);
    return chosen ? dialog->selectedFiles().value(0) : QString();
}

// The program's own password box: the typed text is shown as dots.
std::optional<QString> passwordDialog(QWidget *parent, const QString &text)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(u"パスワード"_s);
    dialog.setLabelText(text);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent), chooseCsvFile(saveDialog), askPassword(passwordDialog), m_classBox(new QComboBox(this)),
      m_fromEdit(new QDateEdit(this)), m_toEdit(new QDateEdit(this)),
      m_storeButton(new QPushButton(u"保存先をえらぶ…"_s, this)),
      m_csvButton(new QPushButton(u"CSV に書き出す"_s, this)), m_printButton(new QPushButton(u"印刷"_s, this)),
      m_messageLine(kit::showBox(this, {}, QString(), kit::pixelFont(kTitlePixels, false, kit::kGothic), kit::kGreen)),
      m_tabs(new QTabWidget(this)), m_classTable(new QTableWidget(this)), m_childBox(new QComboBox(this)),
      m_chartView(new QChartView(new QChart, this)), m_missedScope(new QComboBox(this)),
      m_missedTable(new QTableWidget(this)), m_deliveryTable(new QTableWidget(this)),
      m_deliveryHint(new QLabel(this)), m_deliveryWarning(new QLabel(this)), m_storeLabel(new QLabel(this))
{
    setWindowTitle(u"きろく　－　クラスのきろく"_s);
    setFont(textFont());
    // Large enough for a class of 35 without scrolling, where the screen allows.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    resize(std::min(1260, screen.width()), std::min(1000, screen.height()));

    const QDate today = QDate::currentDate();
    for (QDateEdit *edit : {m_fromEdit, m_toEdit}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(u"yyyy/MM/dd"_s);
    }
    // The last three months, today included.
    m_fromEdit->setDate(today.addMonths(-3));
    m_toEdit->setDate(today);
    m_classBox->setMinimumContentsLength(8);
    m_classBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (QPushButton *b : {m_storeButton, m_csvButton, m_printButton})
        b->setMinimumHeight(40);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"クラス"_s, this));
    top->addWidget(m_classBox);
    top->addSpacing(24);
    top->addWidget(new QLabel(u"きかん"_s, this));
    top->addWidget(m_fromEdit);
    top->addWidget(new QLabel(u"～"_s, this));
    top->addWidget(m_toEdit);
    top->addStretch(1);
    top->addWidget(m_storeButton);
    top->addWidget(m_csvButton);
    top->addWidget(m_printButton);

    m_messageLine->setMinimumHeight(kTitlePixels + 16);

    // The class at a glance.
    auto *header = new GroupedHeader(m_classTable);
    header->setFont(textFont(kTextPixels, true));
    m_classTable->setHorizontalHeader(header);
    m_classTable->verticalHeader()->hide();
    m_classTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_classTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_classTable->setAlternatingRowColors(true);
    m_classTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_classTable->setToolTip(u"子どもをクリックすると、その子の点数のグラフが出ます"_s);
    m_tabs->addTab(m_classTable, u"クラスのようす"_s);

    // One child's scores.
    auto *childPage = new QWidget(this);
    auto *childLayout = new QVBoxLayout(childPage);
    childLayout->addLayout(choiceRow(u"子ども"_s, m_childBox, childPage));
    childLayout->addWidget(m_chartView, 1);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    QChart *chart = m_chartView->chart();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitleFont(textFont(kTitlePixels, true));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(textFont());
    m_tabs->addTab(childPage, u"ひとりずつの点数"_s);

    // The problems most often missed.
    auto *missedPage = new QWidget(this);
    auto *missedLayout = new QVBoxLayout(missedPage);
    missedLayout->addLayout(choiceRow(u"だれの"_s, m_missedScope, missedPage));
    readOnlyTable(m_missedTable,
                  {u"プログラム"_s, u"しゅるい"_s, u"もんだい"_s, u"まちがえた回数"_s, u"こたえた回数"_s});
    missedLayout->addWidget(m_missedTable, 1);
    m_tabs->addTab(missedPage, u"まちがいの多い問題"_s);

    // When each machine last delivered, and what the store refused.
    auto *deliveryPage = new QWidget(this);
    auto *deliveryLayout = new QVBoxLayout(deliveryPage);
    m_deliveryHint->setWordWrap(true);
    deliveryLayout->addWidget(m_deliveryHint);
    readOnlyTable(m_deliveryTable,
                  {u"マシン"_s, u"アカウント"_s, u"最後にとどいた日時"_s, u"とどいた数"_s, u"とりのけた数"_s});
    deliveryLayout->addWidget(m_deliveryTable, 1);
    m_tabs->addTab(deliveryPage, u"とどいたきろく"_s);
    m_tabs->tabBar()->setFont(textFont(kTextPixels + 2, true));

    m_storeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_messageLine);
    layout->addWidget(m_tabs, 1);
    // Seen whatever page is in front.
    m_deliveryWarning->setWordWrap(true);
    m_deliveryWarning->setFont(textFont(kTextPixels, true));
    kit::setTextColour(m_deliveryWarning, kit::kRed);
    m_deliveryWarning->hide();
    layout->addWidget(m_deliveryWarning);
    layout->addWidget(m_storeLabel);

    kit::nameControls({
        {m_classBox, "classBox", u"クラス"_s},
        {m_fromEdit, "fromEdit", u"きかんのはじめ"_s},
        {m_toEdit, "toEdit", u"きかんのおわり"_s},
        {m_storeButton, "storeButton", u"保存先をえらぶ"_s},
        {m_csvButton, "csvButton", u"CSV に書き出す"_s},
        {m_printButton, "printButton", u"印刷"_s},
        {m_messageLine, "messageLine", u"おしらせ"_s},
        {m_tabs, "tabs", u"見るもの"_s},
        {m_classTable, "classTable", u"クラスのようす"_s},
        {m_childBox, "childBox", u"グラフを見る子ども"_s},
        {m_chartView, "chartView", u"点数のグラフ"_s},
        {m_missedScope, "missedScope", u"まちがいを見る子ども"_s},
        {m_missedTable, "missedTable", u"まちがいの多い問題"_s},
        {m_deliveryTable, "deliveryTable", u"とどいたきろく"_s},
        {m_deliveryHint, "deliveryHint", u"とどいたきろくのせつめい"_s},
        {m_deliveryWarning, "deliveryWarning", u"とどいたきろくの注意"_s},
        {m_storeLabel, "storeLabel", u"保存先"_s},
    });

    connect(m_classBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            refresh();
    });
    for (QDateEdit *edit : {m_fromEdit, m_toEdit})
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            if (!m_filling)
                refresh();
        });
    connect(m_classTable, &QTableWidget::cellClicked, this, [this](int row) {
        if (QTableWidgetItem *item = m_classTable->item(row, 0))
            showChild(item->data(Qt::UserRole).toInt());
    });
    connect(m_childBox, &QComboBox::activated, this, [this](int index) {
        showChild(m_childBox->itemData(index).toInt());
    });
    connect(m_missedScope, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            fillMissed();
    });
    connect(m_storeButton, &QPushButton::clicked, this, [this] { kit::guard([this] { chooseStore(); }); });
    connect(m_csvButton, &QPushButton::clicked, this, [this] { kit::guard([this] { exportSummary(); }); });
    connect(m_printButton, &QPushButton::clicked, this, [this] { kit::guard([this] { printSummary(); }); });

    say(u"きろくの保存先をひらいてください。"_s);
    refresh();
}

MainWindow::~MainWindow() = default;

QString MainWindow::klass() const { return m_classBox->currentText(); }

Range MainWindow::range() const { return {m_fromEdit->date(), m_toEdit->date()}; }

void MainWindow::say(const QString &text, bool trouble)
{
    kit::setTextColour(m_messageLine, trouble ? kit::kRed : kit::kGreen);
    m_messageLine->setText(text);
}

bool MainWindow::openStore(const QString &url)
{
    std::optional<QString> password;
    std::unique_ptr<kit::records::Store> store;
    for (;;) {
        store = std::make_unique<kit::records::Store>(url, kit::records::Store::Role::Teacher);
        if (password)
            store->setPassword(*password);
        const QString why = kiroku::openStore(*store, false);
        if (why.isEmpty())
            break;
        if (store->passwordWanted() && askPassword) {
            const kit::records::StoreAddress &a = store->address();
            const QString text = (password ? u"パスワードがちがうようです。\n"_s : QString()) +
                                 u"きろくの保存先 %1 の\nユーザー %2 のパスワードを入れてください。"_s.arg(
                                     storePlace(a), a.user.isEmpty() ? u"（ログイン名）"_s : a.user);
            password = askPassword(this, text);
            if (password)
                continue;
        }
        say(why, true);
        kit::showError(why);
        return false;
    }
    m_store = std::move(store);
    m_storeLabel->setText(u"保存先: "_s + storePlace(m_store->address()));
    QueryError error;
    const QStringList list = classes(m_store->database(), &error);
    m_filling = true;
    m_classBox->clear();
    m_classBox->addItems(list);
    m_filling = false;
    m_chartChild = 0;
    if (!error.text.isEmpty())
        say(error.text, true);
    refresh();
    if (error.text.isEmpty() && list.isEmpty())
        say(u"この保存先には、まだクラスの名簿がありません（permo-kiroku --import-class で取り込みます）。"_s);
    return true;
}

void MainWindow::askForStore()
{
    say(u"きろくの保存先が決まっていません。"_s, true);
    if (kit::dialogs().message(this, kit::applicationTitle(),
                               noStoreText() + u"\n\nいま、きろくのファイル（SQLite）をえらびますか？"_s,
                               kit::Dialogs::Icon::Question, kit::Dialogs::Buttons::YesNo) == kit::Dialogs::Answer::Yes)
        chooseStore();
}

void MainWindow::chooseStore()
{
    const QString file = kit::dialogs().openFile(
        this, u"きろくのファイル (*.sqlite *.sqlite3 *.db);;すべてのファイル (*)"_s);
    if (!file.isEmpty())
        openStore(file);
}

void MainWindow::refresh()
{
    const QString current = klass();
    m_summary = ClassSummary{current, range(), {}, {}};
    QueryError error;
    if (m_store && !current.isEmpty()) {
        if (range().from > range().to)
            error.text = u"きかんのはじめが、おわりより後になっています。"_s;
        else
            m_summary = classSummary(m_store->database(), current, range(), &error);
    }
    const bool known = std::any_of(m_summary.children.cbegin(), m_summary.children.cend(),
                                   [this](const ChildSummary &c) { return c.child.number == m_chartChild; });
    if (!known)
        m_chartChild = 0;
    fillClassTable();
    fillChildLists();
    fillChart();
    fillMissed();
    fillDeliveries();
    if (!error.text.isEmpty()) {
        say(error.text, true);
    } else if (m_store && !current.isEmpty()) {
        int sets = 0;
        for (const ChildSummary &c : m_summary.children)
            for (const DrillSummary &d : c.drills)
                sets += d.sets;
        say(sets == 0 ? u"クラス %1（%2 人）: この期間のきろくはありません。"_s.arg(current).arg(m_summary.children.size())
                      : u"クラス %1（%2 人）: この期間に %3 回のれんしゅう。子どもをクリックすると点数のグラフが出ます。"_s
                            .arg(current)
                            .arg(m_summary.children.size())
                            .arg(sets));
    }
    m_csvButton->setEnabled(!m_summary.children.isEmpty());
    m_printButton->setEnabled(!m_summary.children.isEmpty());
}

void MainWindow::fillClassTable()
{
    const QStringList &used = m_summary.programs;
    auto *header = static_cast<GroupedHeader *>(m_classTable->horizontalHeader());
    m_classTable->clear();
    m_classTable->setColumnCount(2 + kColumnsPerDrill * int(used.size()));
    m_classTable->setRowCount(int(m_summary.children.size()));
    QStringList heads{u"ばんごう"_s, u"なまえ"_s};
    QList<GroupedHeader::Group> groups;
    for (qsizetype i = 0; i < used.size(); ++i) {
        heads << u"回数"_s << u"最後"_s << u"平均"_s << u"傾向"_s;
        groups.append({2 + kColumnsPerDrill * int(i), kColumnsPerDrill, programName(used[i])});
    }
    m_classTable->setHorizontalHeaderLabels(heads);
    header->setGroups(groups);

    for (int row = 0; row < m_summary.children.size(); ++row) {
        const ChildSummary &c = m_summary.children[row];
        QTableWidgetItem *number = cell(QString::number(c.child.number), Qt::AlignRight | Qt::AlignVCenter);
        number->setData(Qt::UserRole, c.child.number);
        m_classTable->setItem(row, 0, number);
        m_classTable->setItem(row, 1, cell(c.child.name, Qt::AlignLeft | Qt::AlignVCenter));
        for (qsizetype i = 0; i < used.size(); ++i) {
            const int column = 2 + kColumnsPerDrill * int(i);
            const auto it = c.drills.constFind(used[i]);
            if (it == c.drills.cend()) {
                m_classTable->setItem(row, column, cell(u"0"_s));
                continue;
            }
            const DrillSummary &d = it.value();
            m_classTable->setItem(row, column, cell(QString::number(d.sets)));
            m_classTable->setItem(row, column + 1, cell(d.last < 0 ? QString() : QString::number(d.last)));
            m_classTable->setItem(row, column + 2, cell(scoreText(d.average)));
            QTableWidgetItem *trend = cell(trendArrow(d.trend));
            trend->setFont(textFont(kTextPixels + 4, true));
            if (d.trend == Trend::Up)
                trend->setForeground(kit::kGreen);
            else if (d.trend == Trend::Down)
                trend->setForeground(kit::kRed);
            m_classTable->setItem(row, column + 3, trend);
        }
    }
    m_classTable->resizeColumnsToContents();
    m_classTable->resizeRowsToContents();
    // A drill's name must fit over its columns.
    const QFontMetrics metrics(header->font());
    for (const GroupedHeader::Group &g : groups) {
        int width = 0;
        for (int i = g.first; i < g.first + g.count; ++i)
            width += m_classTable->columnWidth(i);
        const int wanted = metrics.horizontalAdvance(g.text) + 24;
        if (width < wanted) {
            const int extra = (wanted - width + g.count - 1) / g.count;
            for (int i = g.first; i < g.first + g.count; ++i)
                m_classTable->setColumnWidth(i, m_classTable->columnWidth(i) + extra);
        }
    }
    m_classTable->horizontalHeader()->setMinimumHeight(header->sizeHint().height());
}

void MainWindow::fillChildLists()
{
    m_filling = true;
    const QVariant scope = m_missedScope->currentData();
    m_childBox->clear();
    m_missedScope->clear();
    m_missedScope->addItem(u"クラスぜんたい"_s, 0);
    for (const ChildSummary &c : m_summary.children) {
        m_childBox->addItem(childLabel(c.child), c.child.number);
        m_missedScope->addItem(childLabel(c.child), c.child.number);
    }
    m_childBox->setCurrentIndex(m_childBox->findData(m_chartChild));
    const int kept = m_missedScope->findData(scope);
    m_missedScope->setCurrentIndex(kept < 0 ? 0 : kept);
    m_filling = false;
}

void MainWindow::showChild(int number)
{
    m_chartChild = number;
    m_childBox->setCurrentIndex(m_childBox->findData(number));
    fillChart();
    m_tabs->setCurrentIndex(1);
}

void MainWindow::fillChart()
{
    QChart *chart = m_chartView->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    const auto child = std::find_if(m_summary.children.cbegin(), m_summary.children.cend(),
                                    [this](const ChildSummary &c) { return c.child.number == m_chartChild; });
    if (!m_store || child == m_summary.children.cend()) {
        chart->setTitle(m_summary.children.isEmpty() ? QString() : u"子どもをえらんでください"_s);
        return;
    }
    QueryError error;
    const QMap<QString, QList<ScorePoint>> scores =
        childScores(m_store->database(), m_summary.klass, m_chartChild, m_summary.range, &error);
    if (!error.text.isEmpty())
        say(error.text, true);
    chart->setTitle(scores.isEmpty() ? u"%1　この期間の点数はありません"_s.arg(childLabel(child->child))
                                     : u"%1　の点数"_s.arg(childLabel(child->child)));

    auto *time = new QDateTimeAxis;
    time->setFormat(u"M/d"_s);
    time->setRange(m_summary.range.from.startOfDay(), m_summary.range.to.addDays(1).startOfDay());
    time->setTickCount(std::clamp(int(m_summary.range.from.daysTo(m_summary.range.to)) / 7 + 2, 2, 15));
    time->setLabelsFont(textFont(14));
    time->setTitleText(u"日"_s);
    time->setTitleFont(textFont(14));
    auto *points = new QValueAxis;
    points->setRange(0, 100);
    points->setTickCount(11);
    points->setLabelFormat(u"%d"_s);
    points->setLabelsFont(textFont(14));
    points->setTitleText(u"点"_s);
    points->setTitleFont(textFont(14));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(points, Qt::AlignLeft);

    QStringList order = scores.keys();
    std::sort(order.begin(), order.end(), [](const QString &a, const QString &b) {
        const auto index = [](const QString &id) {
            for (qsizetype i = 0; i < programs().size(); ++i)
                if (programs()[i].id == id)
                    return i;
            return programs().size();
        };
        return index(a) != index(b) ? index(a) < index(b) : a < b;
    });
    for (const QString &program : order) {
        auto *series = new QLineSeries;
        series->setName(programName(program));
        for (const ScorePoint &p : scores.value(program))
            series->append(double(p.at.toMSecsSinceEpoch()), p.score);
        QPen pen(drillColour(program));
        pen.setWidth(3);
        series->setPen(pen);
        series->setPointsVisible(true);
        chart->addSeries(series);
        series->attachAxis(time);
        series->attachAxis(points);
    }
}

void MainWindow::fillMissed()
{
    m_missedTable->setRowCount(0);
    if (!m_store || m_summary.klass.isEmpty() || m_summary.range.from > m_summary.range.to)
        return;
    const int who = m_missedScope->currentData().toInt();
    QueryError error;
    const QList<Missed> list = mostMissed(m_store->database(), m_summary.klass,
                                          who > 0 ? std::optional<int>(who) : std::nullopt, m_summary.range,
                                          200, &error);
    if (!error.text.isEmpty())
        say(error.text, true);
    m_missedTable->setRowCount(int(list.size()));
    for (int row = 0; row < list.size(); ++row) {
        const Missed &m = list[row];
        m_missedTable->setItem(row, 0, cell(programName(m.program), Qt::AlignLeft | Qt::AlignVCenter));
        m_missedTable->setItem(row, 1, cell(m.kind, Qt::AlignLeft | Qt::AlignVCenter));
        m_missedTable->setItem(row, 2, cell(m.problem, Qt::AlignLeft | Qt::AlignVCenter));
        m_missedTable->setItem(row, 3, cell(QString::number(m.wrong)));
        m_missedTable->setItem(row, 4, cell(QString::number(m.answered)));
    }
    m_missedTable->resizeColumnsToContents();
    m_missedTable->resizeRowsToContents();
}

void MainWindow::fillDeliveries()
{
    m_deliveryTable->setRowCount(0);
    m_deliveryWarning->clear();
    m_deliveryWarning->hide();
    if (!m_store) {
        m_deliveryHint->clear();
        return;
    }
    QueryError error;
    const std::optional<QList<Delivery>> list = deliveries(m_store->database(), &error);
    if (!error.text.isEmpty()) {
        m_deliveryHint->setText(error.text);
        return;
    }
    if (!list) {
        m_deliveryHint->setText(u"この保存先は古い版で、きろくがいつとどいたかを残していません。"_s);
        return;
    }
    m_deliveryHint->setText(
        list->isEmpty() ? u"まだどのマシンからも、きろくがとどいていません。"_s
                        : u"マシンとアカウントごとに、きろくが最後にとどいた日時と、保存先がことわってマシンにとりのけた数です。"_s);
    m_deliveryTable->setRowCount(int(list->size()));
    for (int row = 0; row < list->size(); ++row) {
        const Delivery &d = list->at(row);
        const QString last = d.last.isValid() ? d.last.toLocalTime().toString(u"yyyy/MM/dd HH:mm"_s) : QString();
        QList<QTableWidgetItem *> cells{cell(d.machine, Qt::AlignLeft | Qt::AlignVCenter),
                                        cell(d.account, Qt::AlignLeft | Qt::AlignVCenter), cell(last),
                                        cell(QString::number(d.records)), cell(QString::number(d.setAside))};
        if (d.quiet)
            cells[2]->setForeground(kit::kRed);
        if (d.setAside > 0)
            cells[4]->setForeground(kit::kRed);
        for (int column = 0; column < cells.size(); ++column)
            m_deliveryTable->setItem(row, column, cells[column]);
    }
    m_deliveryTable->resizeColumnsToContents();
    m_deliveryTable->resizeRowsToContents();
    const QStringList warnings = deliveryWarnings(*list);
    if (!warnings.isEmpty()) {
        m_deliveryWarning->setText(u"注意（「とどいたきろく」）: "_s + warnings.join(u'\n'));
        m_deliveryWarning->show();
    }
}

void MainWindow::exportSummary()
{
    if (m_summary.children.isEmpty())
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
    if (!csv::writeTable(csv::summaryTable(m_summary), file, &why)) {
        say(why, true);
        kit::showError(why);
        return;
    }
    say(u"クラス %1 のようすを %2 に書き出しました。"_s.arg(m_summary.klass, QDir::toNativeSeparators(file)));
}

void MainWindow::printSummary() { kiroku::printSummary(m_summary, this, m_messageLine); }

} // namespace kiroku
