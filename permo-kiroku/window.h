#pragma once
// The teacher's window on the class records: a class at a glance (child by
// drill), one child's scores over time, and the problems most often missed,
// over a range of days; the class summary goes to a CSV file or to paper.
#include "kit/records/store.h"
#include "permo-kiroku/chart.h"
#include "permo-kiroku/kiroku.h"
#include "permo-kiroku/logindialog.h"
#include "permo-kiroku/worker.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace kiroku {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the store named by "--store" among the arguments, else the one of
    // the machine's configuration file (which on a server names the drills'
    // role: the teacher logs in with a teacher's name then), else asks for one.
    void start(const QStringList &arguments, const QString &configFile);
    // Opens the store as the teacher and shows its classes. On a server the
    // login is tried once as it stands (libpq finds a password in ~/.pgpass
    // or PGPASSWORD by itself); when that fails, the login box asks for the
    // teacher's name and password, with what went wrong, until the store
    // opens or the teacher gives up. The name is the URL's, or, when
    // `teacherName` is set (the URL is the drills'), the one remembered from
    // the last login to that server, else permo_teacher. A login that worked
    // is remembered (server and name, never the password). False (with the
    // error box) when it cannot be read or the teacher gives up.
    bool openStore(const QString &url, bool teacherName = false);
    // No store named: says how to name one and offers to choose a SQLite file.
    void askForStore();

    // The CSV file to write the summary into, as a save dialog asks for it;
    // empty: cancelled. Tests put their own answer here.
    std::function<QString(QWidget *parent, const QString &proposed)> chooseCsvFile;
    // The workbook file for the Excel export, as a save dialog asks for it.
    std::function<QString(QWidget *parent, const QString &proposed)> chooseXlsxFile;
    // The teacher's name and password, as the login box asks for them;
    // nullopt: the teacher gave up. Tests put their own answer here.
    std::function<std::optional<LoginAnswer>(QWidget *parent, const LoginRequest &request)> askLogin;
    // Where the server and name of the last login are kept.
    QString loginMemoryFile;
    // The class list (名簿) to import, as an open dialog asks for it; empty:
    // cancelled. Tests put their own answer here.
    std::function<QString(QWidget *parent)> chooseClassListFile;
    // The class an imported list stands for, proposed from the file's name;
    // nullopt: cancelled. Tests put their own answer here.
    std::function<std::optional<QString>(QWidget *parent, const QString &proposed)> askClassName;

    const ClassSummary &summary() const { return m_summary; }
    QString klass() const;
    Range range() const;
    // The child whose scores the chart shows; 0 for none.
    int chartChild() const { return m_chartChild; }
    // Whether the window is still reading what it shows: a change of the
    // dates not yet asked for, or a query under way.
    bool loading() const;

    // Shows a child's scores in the chart (the chart's page comes forward).
    void showChild(int number);

    // The window's buttons.
    void chooseStore();
    void exportSummary();
    void exportWorkbook();
    void printSummary();
    // One child's report on one page (the child of the chart).
    void printChildReport();
    // Deletes a class's records, or those before a day, after asking what
    // and confirming how many rows go.
    void deleteOldRecords();
    // Reads a class list file into the store as a class (replacing it), and
    // tells what was stored and every line that was not.
    void importRoster();

private:
    // The dates changed: the window reads them again once they stop changing.
    void askAgain();
    // Asks for the class summary (and the deliveries) of the class and range
    // in the boxes; what depends on them is read when it comes.
    void refresh();
    void showSummary(const ClassSummary &summary, const QString &error);
    // Reads what the page in front needs, where it is out of date.
    void readVisiblePage();
    void askForChart();
    void askForMissed();
    void askForDeliveries();
    void createChartView();
    void fillClassTable();
    void fillChart(const QList<SetScore> &sets);
    // The chart shows its title alone.
    void titleChart(const QString &title);
    void fillMissed(const QList<Missed> &list, bool oneChild);
    void fillChildLists();
    void fillDeliveries(const std::optional<QList<Delivery>> &list, const QString &error);
    void fillClassBox();
    void say(const QString &text, bool trouble = false);
    // Runs `loop` saying `message`, with the buttons held and a busy cursor.
    void holdWhile(QEventLoop &loop, const QString &message);
    // Until `queries` has tried to open its store (the window going on, its
    // buttons held, once that takes a while): empty, or why it did not open.
    QString awaitOpening(QueryThread &queries);
    // Drops every query asked for: its answer is for a question no longer asked.
    void dropQueries();
    // The tab in front greyed with a busy cursor while its page is read.
    void showBusy();
    void enableButtons();
    // Until the summary of the class and range in the boxes is there (the
    // window goes on meanwhile); false when it will not come.
    bool summaryReady();
    // Runs `job` on the query thread and waits for its result with the window
    // going on (its buttons held); nullopt when the program ends first.
    template <class T>
    std::optional<T> await(const QString &what, std::function<T(const QSqlDatabase &)> job);

    std::unique_ptr<kit::records::Store> m_store;
    ClassSummary m_summary;
    int m_chartChild = 0;
    bool m_filling = false;
    // Out of date: to be read again before it is shown.
    bool m_summaryStale = false;
    bool m_chartStale = true;
    bool m_missedStale = true;
    bool m_deliveriesStale = true;
    // A button's action waits for the store.
    bool m_acting = false;
    // After the last change of the dates, the one refresh.
    QTimer *m_refreshTimer;
    QueryThread::Ticket m_summaryJob;
    QueryThread::Ticket m_chartJob;
    QueryThread::Ticket m_missedJob;
    QueryThread::Ticket m_deliveryJob;

    QComboBox *m_classBox;
    QDateEdit *m_fromEdit;
    QDateEdit *m_toEdit;
    QPushButton *m_storeButton;
    QPushButton *m_csvButton;
    QPushButton *m_xlsxButton;
    QPushButton *m_printButton;
    QPushButton *m_reportButton;
    QPushButton *m_deleteButton;
    QPushButton *m_importButton = nullptr;
    QLineEdit *m_messageLine;
    QTabWidget *m_tabs;
    QTableWidget *m_classTable;
    QComboBox *m_childBox;
    QWidget *m_chartPage = nullptr;
    // Made when its page first comes to the front (the chart module is
    // opened then); without the module the page says why instead.
    std::unique_ptr<chart::View> m_chart;
    QWidget *m_chartView = nullptr;
    QComboBox *m_missedScope;
    QTableWidget *m_missedTable;
    QTableWidget *m_deliveryTable;
    QLabel *m_deliveryHint;
    QLabel *m_deliveryWarning;
    QLabel *m_storeLabel;
    // The store's queries, on their own thread (after the store: it goes first).
    std::unique_ptr<QueryThread> m_queries;
};

} // namespace kiroku
