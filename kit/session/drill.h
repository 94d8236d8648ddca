#pragma once
// The drill session every program shares, without widgets: the counters, the
// state of the set, the first-try rule, the order of the answer to a
// judgement (message line, picture, sound, and only then the counters) and
// the neutral picture. A window drives it through the operations below and
// shows what it announces; what it shows goes through a DrillFrontEnd, which
// the window provides (tests may provide their own).
#include <QObject>
#include <QString>

#include <functional>

namespace kit {

inline const QString kMascotPicture = QStringLiteral("mascot.bmp");
inline const QString kRightPicture = QStringLiteral("maru1.bmp");
inline const QString kWrongPicture = QStringLiteral("batu1.bmp");
inline const QString kRightSound = QStringLiteral("maru1.wav");
inline const QString kWrongSound = QStringLiteral("batu1.wav");
inline const QString kClickSound = QStringLiteral("p.wav");

// seikaisu x 100 div d, truncating; 0 while there is nothing to divide by.
inline qint32 rate(qint32 seikaisu, qint32 d) { return d > 0 ? seikaisu * 100 / d : 0; }

// What a drill shows of a judgement. Loading a picture or playing a sound may
// raise (a missing file): the judgement then stops there, before the counters.
class DrillFrontEnd {
public:
    virtual ~DrillFrontEnd() = default;
    virtual void showMessage(const QString &text) = 0;
    virtual void showPicture(const QString &file) = 0;
    virtual void playSound(const QString &file) = 0;
};

// Where one drill departs from the shared rules. Each drill's core gives its
// own, with a comment on each choice.
struct DrillRules {
    // What the rate divides by after a judgement: the number of the current
    // problem before it advances (the problems met so far), or the set's size
    // (so the rate climbs towards the final score).
    enum class RateBase { ProblemsMet, SetSize };
    RateBase rateBase = RateBase::ProblemsMet;

    // When a judgement takes the neutral flag down: before its message (so a
    // missing file leaves it down), once its picture is up, or once its sound
    // has started (a missing file leaves it up).
    enum class NeutralOff { BeforeFeedback, AfterPicture, AfterSound };
    NeutralOff rightNeutralOff = NeutralOff::AfterPicture;
    NeutralOff wrongNeutralOff = NeutralOff::AfterSound;

    // A wrong answer marks the problem as missed before its feedback, so a
    // feedback file that fails still costs the first try; otherwise the miss
    // is marked with the other counters, after the sound.
    bool missBeforeFeedback = false;
};

class Drill : public QObject {
    Q_OBJECT
public:
    // NotStarted: no set yet. NotAnswered: a problem waits for its answer.
    // AnswerWasWrong: it was answered wrongly and waits for another try.
    // SolutionShown: its answer is shown; the next step moves on. Over: the
    // set has ended and the score is out.
    enum class State { NotStarted, NotAnswered, AnswerWasWrong, SolutionShown, Over };
    Q_ENUM(State)
    enum class Outcome { Right, Wrong, Hint };
    Q_ENUM(Outcome)

    // The counters, under their drill names.
    struct Counters {
        qint32 mondaimax = 0;   // problems in the set
        qint32 mondaibango = 0; // current problem, from 1
        qint32 seikaisu = 0;    // problems answered right at the first try
        qint32 seitoritu = 0;   // rate in whole percent
        bool ayamarif = false;  // the current problem was missed (or its answer shown)
        bool operator==(const Counters &) const = default;
    };

    Drill(DrillFrontEnd &frontEnd, DrillRules rules, QObject *parent = nullptr);

    const Counters &counters() const { return m_c; }
    qint32 mondaimax() const { return m_c.mondaimax; }
    qint32 mondaibango() const { return m_c.mondaibango; }
    qint32 seikaisu() const { return m_c.seikaisu; }
    qint32 seitoritu() const { return m_c.seitoritu; }
    bool ayamarif() const { return m_c.ayamarif; }
    State state() const { return m_state; }
    const DrillRules &rules() const { return m_rules; }

    bool started() const { return m_state != State::NotStarted; }
    // A problem is on the screen waiting for its answer.
    bool answering() const { return m_state == State::NotAnswered || m_state == State::AnswerWasWrong; }
    bool solutionShown() const { return m_state == State::SolutionShown; }
    bool over() const { return m_state == State::Over; }
    // No set to answer: none started yet, or the last one is over.
    bool idle() const { return m_state == State::NotStarted || m_state == State::Over; }

    // A new set of `count` problems beginning at problem `first`: the first-try
    // count and the rate go to 0 and the first problem is unmissed. (Drills
    // whose display step advances to the problem it shows begin at 0.)
    void start(qint32 count, qint32 first = 1);
    // The count chosen while a set runs (or before one).
    void setCount(qint32 count);
    // The drill's own values at creation or at the end of a set, where they
    // differ from what start() gives.
    void reset(State state, const Counters &counters);

    // A right answer: the message, the picture and the sound, then the
    // counters: a first try adds 1 to seikaisu, and the rate is recomputed.
    // The problem does not advance here (see next()).
    void right(const QString &text);
    // A wrong answer: message, picture, sound, then the problem is marked as
    // missed and the rate recomputed; it stays for another try.
    void wrong(const QString &text);
    // A third outcome with no picture or sound: the message only.
    void hint(const QString &text);

    // Moves to the next problem, unmissed. The drill decides when its set is
    // over (finish()): a count lowered in the middle of a set lets it run on.
    void next();
    // The answer of the current problem is shown: it can no longer count as
    // right at the first try.
    void showSolution();
    // Shown answer taken back without moving (the next problem appears by
    // another step).
    void leaveSolution();
    // The set is over with this score.
    void finish(qint32 score);

    // The rate recomputed by the drill's rule, outside a judgement.
    void updateRate();
    // The rate from the drill's rule for the present counters.
    qint32 rateNow() const;

    // The neutral state: the mascot and the drill's prompt are showing.
    bool neutralShown() const { return m_neutral; }
    // After a judgement, the next key in an answer box brings the mascot and
    // the prompt back, once.
    void backToNeutral(const QString &prompt);
    // The mascot, whatever was showing; the flag goes up.
    void showMascot();
    // The mascot picture alone: the flag stays as it was, so the next key
    // still brings the prompt back after a judgement.
    void loadMascot();
    // The flag alone (a drill that counts the neutral state as back without
    // loading the picture).
    void setNeutral(bool shown) { m_neutral = shown; }

    // The problem count was chosen on the form (kimetaf); unchosen, a new set
    // takes the drill's usual count.
    bool countChosen() const { return m_countChosen; }
    void setCountChosen(bool chosen) { m_countChosen = chosen; }

    // What the window shows of the current problem, for the class records:
    // the kind and options chosen, the problem as shown and the text typed.
    // The window tells how to read them off its screen; the session only
    // passes them on, at a judgement.
    struct Shown {
        QString kind;
        QString problem;
        QString typed;
    };
    void setDescribe(std::function<Shown()> describe) { m_describe = std::move(describe); }
    Shown describe() const { return m_describe ? m_describe() : Shown{}; }

    // The score of the last set that ended (finish()).
    qint32 score() const { return m_score; }

    // What must always hold; empty when it does, else what is wrong. The
    // random-use tests check it after every step.
    QString invariantViolation() const;

signals:
    void countersChanged();
    void stateChanged(kit::Drill::State state);
    // After the feedback of a judgement and its counting.
    void judged(kit::Drill::Outcome outcome, bool firstTry);
    void setStarted();
    void setFinished(qint32 score);

private:
    void setState(State s);
    void neutralOff(DrillRules::NeutralOff when, DrillRules::NeutralOff now);
    // Message, picture and sound of a judgement, the neutral flag coming down
    // at the step `when` names (and in any case once the sound has started).
    void feedback(const QString &text, const QString &picture, const QString &sound,
                  DrillRules::NeutralOff when);

    DrillFrontEnd &m_frontEnd;
    DrillRules m_rules;
    Counters m_c;
    State m_state = State::NotStarted;
    bool m_neutral = true;
    bool m_countChosen = false;
    qint32 m_score = 0;
    std::function<Shown()> m_describe;
};

} // namespace kit
