#pragma once
// Class records in a drill program. Off unless a store is named (--store URL
// on the command line, or the system configuration an administrator writes);
// off, nothing here is made and no file is written. On, the child first picks
// their name from the class list, the name stays in a bar under the window's
// controls with the button that changes it, and the session's answers, sets
// and prints go to the store through the spool.
#include "kit/store.h"

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QGridLayout;

namespace kit {

class Drill;
namespace records {
class Recorder;
class DrillRecords;
} // namespace records

// The name picker: big buttons a child can tap, a class first when the list
// holds several. exec() through kit::dialogs(); chosen() is empty when it was
// closed, or when "なまえなしで　はじめる" was pressed (no list).
class NamePicker : public QDialog {
    Q_OBJECT
public:
    NamePicker(const QList<records::Child> &children, QWidget *parent = nullptr);
    // A newer list (the store answered after the picker opened).
    void setChildren(const QList<records::Child> &children);
    // The store has not answered yet and no list is known from before: the
    // picker says it is reading rather than offering to go on without a name.
    void setWaiting(bool waiting);
    // A line for the teacher under the buttons (the store's trouble).
    void setNote(const QString &text);
    const std::optional<records::Child> &chosen() const { return m_chosen; }
    QStringList classes() const;

    // Shows the children of one class (tests and the class buttons).
    void showClass(const QString &klass);

private:
    void build();
    QPushButton *bigButton(const QString &text, QWidget *parent);

    QList<records::Child> m_children;
    std::optional<records::Child> m_chosen;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_classPage = nullptr;
    QWidget *m_childPage = nullptr;
    QLabel *m_note = nullptr;
    bool m_waiting = false;
};

class ClassRecords : public QObject {
    Q_OBJECT
public:
    ClassRecords(const QString &program, const QStringList &arguments,
                 const QString &configFile = records::kSystemConfig);
    // For tests: a store and a spool folder given directly.
    ClassRecords(const QString &program, const QString &storeUrl, const QString &spoolFolder);
    ~ClassRecords() override;

    bool on() const { return bool(m_recorder); }

    // Records on: the name bar under the window's controls (the window grows
    // by its height) and the session's records. Off: nothing.
    void attach(QWidget &window, const Drill &drill);
    // Records on: the name picker (modal); the chosen child practises from now.
    void pickChild();
    void setChild(const std::optional<records::Child> &child);

    records::Recorder *recorder() const { return m_recorder.get(); }
    records::DrillRecords *drillRecords() const { return m_records.get(); }
    QLabel *nameLabel() const { return m_name; }
    QPushButton *changeButton() const { return m_change; }

    static constexpr int kBarHeight = 52;

private:
    void start(const QString &storeUrl, const QString &spoolFolder);
    QString storeTrouble() const;

    QString m_program;
    std::unique_ptr<records::Recorder> m_recorder;
    std::unique_ptr<records::DrillRecords> m_records;
    QWidget *m_window = nullptr;
    QLabel *m_name = nullptr;
    QPushButton *m_change = nullptr;
    NamePicker *m_picker = nullptr; // while it is open
};

} // namespace kit
