#pragma once
// What the teacher's view reads from the class records: the classes, a class
// at a glance (child by drill), one child's scores over time, and the
// problems most often missed. Each query is a function of the store's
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

// One child's sets of one drill in the range.
struct DrillSummary {
    int sets = 0;
    int last = -1;        // score of the last set; -1 with none scored
    double average = -1;  // mean score; -1 with none scored
    Trend trend = Trend::None;
};
struct ChildSummary {
    ChildRef child;
    QMap<QString, DrillSummary> drills; // by program id; a drill not done is absent
};
struct ClassSummary {
    QString klass;
    Range range;
    QList<ChildSummary> children;  // every child of the class, by number
    QStringList programs;          // the drills done in the range, in the family's order
};
ClassSummary classSummary(const QSqlDatabase &db, const QString &klass, const Range &range,
                          QueryError *error = nullptr);
// A whole-number score for the eye: the average rounded, or empty with none.
QString scoreText(double score);

// One child's scores over time, drill by drill (only drills with a set in the
// range), each in the order the sets ended.
struct ScorePoint {
    QDateTime at; // UTC
    int score = 0;
};
QMap<QString, QList<ScorePoint>> childScores(const QSqlDatabase &db, const QString &klass, int number,
                                             const Range &range, QueryError *error = nullptr);

// How often one problem was answered and missed.
struct Missed {
    QString program;
    QString kind;
    QString problem;
    int wrong = 0;
    int answered = 0;
    bool operator==(const Missed &) const = default;
};
// The problems missed at least once in the range by the class (or by one
// child of it), most missed first; ties by how often answered (fewer first:
// missed more often for their tries), then by program, kind and problem.
// Only an answer judged wrong counts as missed; one judged right or "could
// be simpler" (hint) does not.
QList<Missed> mostMissed(const QSqlDatabase &db, const QString &klass, std::optional<int> child,
                         const Range &range, int limit = 200, QueryError *error = nullptr);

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
