#include "kit/records/drillrecords.h"

#include "kit/records/recorder.h"

#include <QDateTime>
#include <QSysInfo>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace kit::records {

QString recordTime(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

DrillRecords::DrillRecords(Recorder &recorder, const QString &program, const Drill &drill, QObject *parent)
    : QObject(parent), m_recorder(recorder), m_program(program), m_machine(QSysInfo::machineHostName()),
      m_drill(drill)
{
    m_shownFor.start();
    m_problem = drill.mondaibango();
    connect(&drill, &Drill::judged, this, &DrillRecords::judged);
    connect(&drill, &Drill::setStarted, this, &DrillRecords::openSet);
    connect(&drill, &Drill::setFinished, this, &DrillRecords::finished);
    connect(&drill, &Drill::countersChanged, this, [this] {
        // A new problem is on the screen: its time starts.
        if (m_drill.mondaibango() != m_problem) {
            m_problem = m_drill.mondaibango();
            m_shownFor.start();
        }
    });
    connect(&drill, &Drill::stateChanged, this, [this](Drill::State s) {
        if (s != Drill::State::SolutionShown)
            return;
        if (!m_setId.isEmpty())
            ++m_answersShown;
        // The child gave the problem up: for the teacher, a problem missed.
        QJsonObject r = answerRecord(Drill::Outcome::Wrong, false);
        r.insert("judgement"_L1, u"shown"_s);
        r.remove("typed"_L1); // what the box holds now is the answer shown, not the child's
        m_recorder.add(r);
    });
}

void DrillRecords::setChild(const std::optional<Child> &child)
{
    m_child = child;
    m_setId.clear();
    m_shownFor.start(); // the new child sees the problem from now

}

void DrillRecords::openSet()
{
    m_setId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_setStarted = recordTime(QDateTime::currentDateTimeUtc());
    m_answersShown = 0;
    m_shownFor.start();
    m_problem = m_drill.mondaibango();
}

void DrillRecords::stamp(QJsonObject &r) const
{
    r.insert("machine"_L1, m_machine);
    r.insert("program"_L1, m_program);
    if (m_child) {
        r.insert("class_name"_L1, m_child->klass);
        r.insert("child_number"_L1, m_child->number);
        r.insert("child_name"_L1, m_child->name);
    }
}

QJsonObject DrillRecords::answerRecord(Drill::Outcome outcome, bool firstTry) const
{
    const Drill::Shown shown = m_drill.describe();
    QJsonObject r{{"table"_L1, u"answers"_s},
                  {"answered_at"_L1, recordTime(QDateTime::currentDateTimeUtc())},
                  {"kind"_L1, shown.kind},
                  {"problem_number"_L1, m_drill.mondaibango()},
                  {"problem"_L1, shown.problem},
                  {"typed"_L1, shown.typed},
                  {"judgement"_L1, outcome == Drill::Outcome::Right   ? u"right"_s
                                   : outcome == Drill::Outcome::Wrong ? u"wrong"_s
                                                                      : u"hint"_s},
                  {"first_try"_L1, firstTry},
                  {"ms"_L1, m_shownFor.elapsed()}};
    if (!m_setId.isEmpty())
        r.insert("set_id"_L1, m_setId);
    stamp(r);
    return r;
}

void DrillRecords::judged(Drill::Outcome outcome, bool firstTry)
{
    m_recorder.add(answerRecord(outcome, firstTry));
}

void DrillRecords::finished(qint32 score)
{
    if (m_setId.isEmpty())
        return; // not this child's set from its start
    QJsonObject r{{"table"_L1, u"sets"_s},
                  {"id"_L1, m_setId},
                  {"kind"_L1, m_drill.describe().kind},
                  {"started_at"_L1, m_setStarted},
                  {"ended_at"_L1, recordTime(QDateTime::currentDateTimeUtc())},
                  {"problem_count"_L1, m_drill.mondaimax()},
                  {"first_try_right"_L1, m_drill.seikaisu()},
                  {"score"_L1, score},
                  {"answers_shown"_L1, m_answersShown}};
    stamp(r);
    m_recorder.add(r);
    m_setId.clear();
}

void DrillRecords::printed(const QString &kind, int count, int copies)
{
    QJsonObject r{{"table"_L1, u"prints"_s},
                  {"printed_at"_L1, recordTime(QDateTime::currentDateTimeUtc())},
                  {"kind"_L1, kind},
                  {"problem_count"_L1, count},
                  {"copies"_L1, copies}};
    r.insert("machine"_L1, m_machine);
    r.insert("program"_L1, m_program);
    m_recorder.add(r);
}

} // namespace kit::records
