#pragma once
// What a drill session puts in the class records: every judged answer (and
// every answer shown with せいかいをみる, judgement "shown"), every set that
// ends, and every print, each as one record for the Recorder, made
// on the window's thread in a few microseconds and never waiting.
#include "kit/session/drill.h"
#include "kit/records/store.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <optional>

namespace kit::records {

class Recorder;
struct AnswerRecord;

class DrillRecords : public QObject {
    Q_OBJECT
public:
    DrillRecords(Recorder &recorder, const QString &program, const Drill &drill, QObject *parent = nullptr);

    // The child practising from now on (none: records without a name). A set
    // already running is not theirs: it is dropped from the set records, and
    // their answers count from its next set.
    void setChild(const std::optional<Child> &child);
    const std::optional<Child> &child() const { return m_child; }

    // A class's sheets were printed: kind, problems per sheet and copies.
    void printed(const QString &kind, int count, int copies);

    // The record of a judged answer as it would be added now (for tests and
    // benchmarks; the session's signal adds it).
    QJsonObject answerRecord(Drill::Outcome outcome, bool firstTry) const;

private:
    void judged(Drill::Outcome outcome, bool firstTry);
    void openSet();
    void finished(qint32 score);
    AnswerRecord answer(Drill::Outcome outcome, bool firstTry) const;

    Recorder &m_recorder;
    const QString m_program;
    const QString m_machine;
    const Drill &m_drill;
    std::optional<Child> m_child;

    QElapsedTimer m_shownFor; // since the current problem appeared
    qint32 m_problem = -1;

    // The set running, when it is the current child's from its start.
    QString m_setId;
    QString m_setStarted;
    int m_answersShown = 0;
};

// The time of a record: UTC, ISO 8601 with milliseconds.
QString recordTime(const QDateTime &t);

} // namespace kit::records
