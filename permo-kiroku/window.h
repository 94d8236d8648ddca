#pragma once
// The teacher's window on the class records: a class at a glance (child by
// drill), one child's scores over time, and the problems most often missed,
// over a range of days; the class summary goes to a CSV file or to paper.
#include "kit/store.h"
#include "permo-kiroku/kiroku.h"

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

    // Opens the store as the teacher and shows its classes. When the server
    // wants a password (none in the URL, ~/.pgpass or PGPASSWORD, or a wrong
    // one) it is asked for and the store opened again. False (with the error
    // box) when it cannot be read or the teacher gives up.
    bool openStore(const QString &url);
    // No store named: says how to name one and offers to choose a SQLite file.
    void askForStore();

    // The CSV file to write the summary into, as a save dialog asks for it;
    // empty: cancelled. Tests put their own answer here.
    std::function<QString(QWidget *parent, const QString &proposed)> chooseCsvFile;
    // The password, as a password field asks for it (the text says for
    // whom, and whether the last one was refused); nullopt: cancelled.
    // Tests put their own answer here.
    std::function<std::optional<QString>(QWidget *parent, const QString &text)> askPassword;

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
    void printSummary();

private:
    void refresh();
    void fillClassTable();
    void fillChart();
    void fillMissed();
    void fillChildLists();
    void fillDeliveries();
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
    QPushButton *m_printButton;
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
