#pragma once
// What the teacher's view reads from the class records: the classes, a class
// at a glance (child by drill and kind, with the time spent and the last day),
// one child's scores over time, the problems most children missed, one
// child's report, and the records deleted at the year's end. Each query is a function of the store's
// connection, the class and the range of days, with every value bound; none
// needs a window.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace kiroku {

// The drills that keep records, in the family's order, with their menu names.
struct Program {
    QString id;   // as the records name it: "permo8"
    QString name; // as the menu names it: "ペルモ８　１０をつくろう"
};
const QList<Program> &programs();
// The menu name of a program; an unknown one keeps its own name.
QString programName(const QString &id);

// A range of local days, both ends included. An invalid date leaves that end
// open.
struct Range {
    QDate from;
    QDate to;
};
// The range as record times (UTC text): from the first moment of `from` to
// the first moment after `to`, both local, so `at >= start AND at < end`.
struct TimeBounds {
    QString start; // empty: open
    QString end;   // empty: open
};
TimeBounds timeBounds(const Range &range);
// A record time as a local date and time; invalid when it is no record time.
QDateTime localTime(const QString &recordTime);

// A failed query, with what the store said.
struct QueryError {
    QString text;
};

// The classes of the class lists and of the records, in order.
QStringList classes(const QSqlDatabase &db, QueryError *error = nullptr);

struct ChildRef {
    int number = 0;
    QString name;
    bool operator==(const ChildRef &) const = default;
};
// The children of a class: those on its list, and those only found in its
// records (a child who has left keeps the name the records were written
// with). By number.
QList<ChildRef> childrenOf(const QSqlDatabase &db, const QString &klass, QueryError *error = nullptr);

// Whether a child's scores in a drill go up, stay, or go down over the range.
enum class Trend { None, Up, Flat, Down };
// The sets' scores in the order they ended. The earlier half of the sets is
// set against the later half (with an odd count the middle set belongs to
// neither): a later mean kTrendStep points or more above the earlier one is
// Up, as far below is Down, anything between is Flat. Fewer than kTrendSets
// sets say nothing yet (None).
inline constexpr double kTrendStep = 5.0;
inline constexpr int kTrendSets = 4;
Trend trendOf(const QList<int> &scores);
// "↑", "→", "↓", or empty: arrows the family's Japanese face has, so that
// all three are drawn alike on the screen and on paper.
QString trendArrow(Trend trend);

// A drill and one of its kinds, as the records name them ("permo8",
// "ひきざん"); a record with no kind has an empty one.
struct DrillKind {
    QString program;
    QString kind;
    bool operator==(const DrillKind &) const = default;
};
// The family's order of programs, then the kinds by name.
bool operator<(const DrillKind &a, const DrillKind &b);

// The time a child spent on the problems: for every problem answered, how
// long it was on the screen until its last answer (the answers' ms), at most
// kProblemMs a problem. The answers count where the sets' start and end would
// not: a set left unfinished leaves no set, and the pauses between sets and
// on the score are no practice; the cap keeps a machine left alone with a
// problem on the screen from counting for an afternoon.
inline constexpr qint64 kProblemMs = 5 * 60 * 1000;

// One child's sets of one drill (or one kind of it) in the range.
struct DrillSummary {
    int sets = 0;
    int last = -1;        // score of the last set; -1 with none scored
    double average = -1;  // mean score; -1 with none scored
    Trend trend = Trend::None;
    qint64 ms = 0;        // time spent on its problems
    QDate lastDay;        // the local day of its last set or answer
};
struct ChildSummary {
    ChildRef child;
    QMap<QString, DrillSummary> drills;  // by program, its kinds together; a drill not done is absent
    QMap<DrillKind, DrillSummary> kinds; // by program and kind
    qint64 ms = 0;                       // time spent, every drill
    QDate lastDay;                       // the last day practised in the range; invalid: none
};
struct ClassSummary {
    QString klass;
    Range range;
    QList<ChildSummary> children;  // every child of the class, by number
    QStringList programs;          // the drills done in the range, in the family's order
    QList<DrillKind> kinds;        // the drills and kinds done in the range, in order
};
ClassSummary classSummary(const QSqlDatabase &db, const QString &klass, const Range &range,
                          QueryError *error = nullptr);
// A whole-number score for the eye: the average rounded, or empty with none.
QString scoreText(double score);
// Time as whole minutes, rounded ("0" for none).
QString minutesText(qint64 ms);
// A day for the teacher ("2026/11/20"), or empty.
QString dayText(const QDate &day);

// One child's scored sets in the range, in the order they ended, every drill
// and kind.
struct SetScore {
    DrillKind drill;
    QDateTime at; // when it ended, UTC
    int score = 0;
};
QList<SetScore> childScores(const QSqlDatabase &db, const QString &klass, int number, const Range &range,
                            QueryError *error = nullptr);

// A wrong answer typed for a problem, by how many children (and how often).
struct WrongAnswer {
    QString typed;
    int children = 0;
    int times = 0;
    bool operator==(const WrongAnswer &) const = default;
};
// How many children missed one problem, how often, and with what.
struct Missed {
    QString program;
    QString kind;
    QString problem;
    int children = 0;  // children who missed it at least once
    int misses = 0;    // answers judged wrong, and answers given up (shown)
    int answered = 0;  // every answer, the shown ones included
    QList<WrongAnswer> wrongAnswers; // most children first, then most often, then by text
    bool operator==(const Missed &) const = default;
};
// The problems missed at least once in the range by the class (or by one
// child of it): by the children who missed them, most first, then by the
// misses, then by how often answered (fewer first: missed more often for
// their tries), then by program, kind and problem. An answer judged wrong
// is a miss, and so is one given up with the answer shown; one judged right
// or "could be simpler" (hint) is not.
QList<Missed> mostMissed(const QSqlDatabase &db, const QString &klass, std::optional<int> child,
                         const Range &range, int limit = 200, QueryError *error = nullptr);
// The most common wrong answers for the eye: 「48（3人）、56（1人）」, or
// with one child's answers the times: 「48（2回）」. At most `most` of them.
QString wrongAnswersText(const QList<WrongAnswer> &answers, bool oneChild, int most = 3);

// What one child did, for a talk with the parents: the class summary's row,
// the drills and kinds done, and the problems the child missed most.
struct ChildReport {
    QString klass;
    Range range;
    ChildSummary summary;
    QList<DrillKind> kinds; // those the child did, in order
    QList<Missed> missed;
};
inline constexpr int kReportMissed = 10;
std::optional<ChildReport> childReport(const QSqlDatabase &db, const QString &klass, int number,
                                       const Range &range, QueryError *error = nullptr);

// Records to delete at the year's end: a class's, those before a day, or a
// class's before a day.
struct DeleteScope {
    QString klass;          // empty: every class
    QDate before;           // invalid: every day; else the local days before it
    bool classList = false; // the class's list of children too (with a class and no day)
    bool valid() const { return !klass.isEmpty() || before.isValid(); }
};
// The rows that go: the answers and sets, the printing records (they name no
// class: only when deleting before a day in every class), and the children of
// the class list.
struct DeleteCounts {
    qint64 answers = 0;
    qint64 sets = 0;
    qint64 prints = 0;
    qint64 children = 0;
    qint64 total() const { return answers + sets + prints + children; }
    bool operator==(const DeleteCounts &) const = default;
};
std::optional<DeleteCounts> countToDelete(const QSqlDatabase &db, const DeleteScope &scope,
                                          QueryError *error = nullptr);
// Deletes them in one transaction: all or, on any failure, nothing. The rows
// deleted, or nullopt with the error.
std::optional<DeleteCounts> deleteRecords(const QSqlDatabase &db, const DeleteScope &scope,
                                          QueryError *error = nullptr);

// When each machine and account last delivered records, and how many the
// store refused (set aside on the machine, kept there in set-aside.jsonl).
struct Delivery {
    QString machine;
    QString account;
    QDateTime last;    // UTC
    qint64 records = 0;  // stored, over all its deliveries
    qint64 setAside = 0; // refused, over all its deliveries
    // The machine (any account) has delivered nothing for more than
    // kQuietDays before the latest delivery of any machine.
    bool quiet = false;
    bool operator==(const Delivery &) const = default;
};
inline constexpr int kQuietDays = 7;
// By machine and account; nullopt when the store keeps no deliveries (a
// store made before version 3).
std::optional<QList<Delivery>> deliveries(const QSqlDatabase &db, QueryError *error = nullptr);
// One line for the teacher for each machine that needs a look: records set
// aside, or quiet while others delivered. Empty when all is well.
QStringList deliveryWarnings(const QList<Delivery> &list);

} // namespace kiroku
