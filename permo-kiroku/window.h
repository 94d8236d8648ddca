#pragma once
// The teacher's window on the class records: a class at a glance (child by
// drill), one child's scores over time, and the problems most often missed,
// over a range of days; the class summary goes to a CSV file or to paper.
#include "kit/records/store.h"
#include "permo-kiroku/kiroku.h"
#include "permo-kiroku/logindialog.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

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
    void refresh();
    void fillClassTable();
    void fillChart();
    void fillMissed();
    void fillChildLists();
    void fillDeliveries();
    void fillClassBox();
    void say(const QString &text, bool trouble = false);

    std::unique_ptr<kit::records::Store> m_store;
    ClassSummary m_summary;
    int m_chartChild = 0;
    bool m_filling = false;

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
    QChartView *m_chartView;
    QComboBox *m_missedScope;
    QTableWidget *m_missedTable;
    QTableWidget *m_deliveryTable;
    QLabel *m_deliveryHint;
    QLabel *m_deliveryWarning;
    QLabel *m_storeLabel;
};

} // namespace kiroku
