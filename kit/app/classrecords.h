#pragma once
// Class records in a drill program. Off unless a store is named (--store URL
// on the command line, or the system configuration an administrator writes);
// off, nothing here is made and no file is written. On, the child first picks
// their name from the class list, the name stays in a panel at the right of
// the window's controls with the button that changes it, and the session's
// answers, sets and prints go to the store through the spool.
#include "kit/records/store.h"

#include <QDialog>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFontMetrics;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace kit {

class Drill;
namespace records {
class Recorder;
class DrillRecords;

// Whether the administrator lets a child practise without a name although a
// class list exists: a line "without_name=yes" in the configuration file.
bool withoutNameAllowed(const QString &configFile = kSystemConfig);
} // namespace records

// Text broken into lines no wider than `width`, between characters (never
// inside one), at a space where the line has one, and never with a small
// kana, a long-vowel mark or closing punctuation at the start of a line.
QStringList wrapLines(const QString &text, const QFontMetrics &metrics, int width);

// A text set in the largest font size from `largest` down to `smallest` at
// which each of its lines fits `width`; at `smallest`, wrapped to fit.
struct FittedText {
    QFont font;
    QStringList lines;
    QString text() const { return lines.join(u'\n'); }
};
FittedText fitText(const QString &text, QFont font, int width, int largest, int smallest);

// The name picker: big buttons a child can tap, a class first when the list
// holds several. It takes the screen it opens on. exec() through
// kit::dialogs(), then outcome() tells what the child did.
class NamePicker : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Chosen, WithoutName, Closed };

    NamePicker(const QList<records::Child> &children, QWidget *parent = nullptr);
    // A newer list (the store answered after the picker opened).
    void setChildren(const QList<records::Child> &children);
    // The store has not answered yet and no list is known from before: the
    // picker says it is reading rather than offering to go on without a name.
    void setWaiting(bool waiting);
    // With a list, "なまえなしで　はじめる" is offered only when the school allows it.
    void setWithoutNameAllowed(bool allowed);
    // Escape does not close the picker (the first pick: a stray key must
    // neither start the drill without a name nor end the program).
    void setEscapeIgnored(bool ignored) { m_escapeIgnored = ignored; }
    // A line for the teacher under the buttons (the store's trouble).
    void setNote(const QString &text);

    Outcome outcome() const { return m_outcome; }
    const std::optional<records::Child> &chosen() const { return m_chosen; }
    bool hasList() const { return !m_children.isEmpty(); }
    QStringList classes() const;

    // Shows the children of one class (tests and the class buttons).
    void showClass(const QString &klass);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void updateWithoutName();
    QPushButton *bigButton(const QString &text, QWidget *parent);

    QList<records::Child> m_children;
    std::optional<records::Child> m_chosen;
    Outcome m_outcome = Outcome::Closed;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_classPage = nullptr;
    QWidget *m_childPage = nullptr;
    QPushButton *m_withoutName = nullptr;
    QLabel *m_note = nullptr;
    bool m_waiting = false;
    bool m_withoutNameAllowed = false;
    bool m_escapeIgnored = false;
};

class ClassRecords : public QObject {
    Q_OBJECT
public:
    // The store, and whether a child may practise without a name, from the
    // arguments and the configuration file.
    ClassRecords(const QString &program, const QStringList &arguments,
                 const QString &configFile = records::kSystemConfig);
    // For tests: a store and a spool folder given directly; the configuration
    // file, when given, only for "without_name".
    ClassRecords(const QString &program, const QString &storeUrl, const QString &spoolFolder,
                 const QString &configFile = QString());
    ~ClassRecords() override;

    bool on() const { return bool(m_recorder); }

    // Records on: the name panel at the right of the window's controls (the
    // window grows by its width only) and the session's records. Off: nothing.
    void attach(QWidget &window, const Drill &drill);
    // Records on: the name picker (modal); the chosen child practises from now.
    // Closed at the first pick although a class list exists, it ends the
    // program (the window closes once the event loop runs) and returns false;
    // closed later, whoever was practising goes on.
    bool pickChild();
    void setChild(const std::optional<records::Child> &child);

    records::Recorder *recorder() const { return m_recorder.get(); }
    records::DrillRecords *drillRecords() const { return m_records.get(); }
    QLabel *nameLabel() const { return m_name; }
    QPushButton *changeButton() const { return m_change; }
    bool withoutNameAllowed() const { return m_withoutNameAllowed; }

    // The panel's width: the widest window (714) with it and a window
    // manager's frame stays within a screen 1024 pixels wide.
    static constexpr int kPanelWidth = 290;

private:
    void start(const QString &storeUrl, const QString &spoolFolder);
    void showChild(const std::optional<records::Child> &child);
    QString storeTrouble() const;

    QString m_program;
    std::unique_ptr<records::Recorder> m_recorder;
    std::unique_ptr<records::DrillRecords> m_records;
    QWidget *m_window = nullptr;
    QLabel *m_name = nullptr;
    QPushButton *m_change = nullptr;
    NamePicker *m_picker = nullptr; // while it is open
    bool m_withoutNameAllowed = false;
    bool m_started = false; // a child (or no name) was set: the first pick is over
};

} // namespace kit
