/*
 * Turns a drill's signals into class records and hands each one to the Recorder as JSON. The
 * constructor wires the drill's signals: judged answers and answers shown become answer records,
 * setStarted opens a set id, and setFinished turns it into a set record. A timer, restarted
 * whenever the problem number changes, gives each answer its milliseconds. The set id ties answers
 * to their set, and it is cleared whenever the child changes, so a set the child did not start is
 * never reported.
 */
#include "kit/records/drillrecords.h"

#include "kit/records/record.h"
#include "kit/records/recorder.h"

#include <QDateTime>
#include <QSysInfo>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace kit::records {

namespace {

// Where and by whom: the machine, the program and the child, when one is named.
template <class R>
void stamp(R &r, const QString &machine, const QString &program, const std::optional<Child> &child)
{
    // Machine and program are always set; with no child the class and child columns stay empty,
    // which toJson leaves out.
    r.machine = machine;
    r.program = program;
    if (child) {
        r.className = child->klass;
        r.childNumber = child->number;
        r.childName = child->name;
    }
}

} // namespace

// Converting to UTC first gives every machine the same fixed-width text, so these times sort as
// text in time order.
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
    // countersChanged also fires without a new problem; only a changed number restarts the timer,
    // so a second try counts from when the problem first appeared.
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
        // Counted only for a set the current child owns, and reported by finished() as
        // answersShown.
        if (!m_setId.isEmpty())
            ++m_answersShown;
        // The child gave the problem up: for the teacher, a problem missed.
        AnswerRecord r = answer(Drill::Outcome::Wrong, false);
        r.judgement = u"shown"_s;
        r.typed.reset(); // what the box holds now is the answer shown, not the child's
        m_recorder.add(toJson(r));
    });
}

void DrillRecords::setChild(const std::optional<Child> &child)
{
    m_child = child;
    // With the set id cleared, finished() skips the running set and answers carry no set id until
    // openSet() runs again.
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

AnswerRecord DrillRecords::answer(Drill::Outcome outcome, bool firstTry) const
{
    const Drill::Shown shown = m_drill.describe();
    AnswerRecord r{
        .answeredAt = recordTime(QDateTime::currentDateTimeUtc()),
        .kind = shown.kind,
        .problemNumber = m_drill.mondaibango(),
        .problem = shown.problem,
        .typed = shown.typed,
        .judgement = outcome == Drill::Outcome::Right   ? u"right"_s
                     : outcome == Drill::Outcome::Wrong ? u"wrong"_s
                                                        : u"hint"_s,
        .firstTry = firstTry,
        .ms = clampedInteger(m_shownFor.elapsed()),
    };
    if (!m_setId.isEmpty())
        r.setId = m_setId;
    stamp(r, m_machine, m_program, m_child);
    return r;
}

QJsonObject DrillRecords::answerRecord(Drill::Outcome outcome, bool firstTry) const
{
    return toJson(answer(outcome, firstTry));
}

void DrillRecords::judged(Drill::Outcome outcome, bool firstTry)
{
    m_recorder.add(answerRecord(outcome, firstTry));
}

void DrillRecords::finished(qint32 score)
{
    if (m_setId.isEmpty())
        return; // not this child's set from its start
    SetRecord r{
        .id = m_setId,
        .kind = m_drill.describe().kind,
        .startedAt = m_setStarted,
        .endedAt = recordTime(QDateTime::currentDateTimeUtc()),
        .problemCount = m_drill.mondaimax(),
        .firstTryRight = m_drill.seikaisu(),
        .score = score,
        .answersShown = m_answersShown,
    };
    stamp(r, m_machine, m_program, m_child);
    m_recorder.add(toJson(r));
    // Clearing here means a second setFinished without a new setStarted adds no duplicate set
    // record.
    m_setId.clear();
}

void DrillRecords::printed(const QString &kind, int count, int copies)
{
    // Print records carry neither child nor set: they belong to the class's sheets, not to one
    // child.
    m_recorder.add(toJson(PrintRecord{
        .printedAt = recordTime(QDateTime::currentDateTimeUtc()),
        .machine = m_machine,
        .program = m_program,
        .kind = kind,
        .problemCount = count,
        .copies = copies,
    }));
}

} // namespace kit::records
