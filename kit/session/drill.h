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

// The counters, under their drill names.
struct Counters {
    qint32 mondaimax = 0;   // problems in the set
    qint32 mondaibango = 0; // current problem, from 1
    qint32 seikaisu = 0;    // problems answered right at the first try
    qint32 seitoritu = 0;   // rate in whole percent
    bool ayamarif = false;  // the current problem was missed (or its answer shown)
    bool operator==(const Counters &) const = default;
};

// Where one drill departs from the shared rules. Each drill's core gives its
// own, with a comment on each choice; the model follows them, so that a
// drill's flow can be read, and tested, from its rules alone.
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

    // The set's size until a count is chosen, and the most a chosen count
    // can be. A count dialog closed before any number was entered gives 0:
    // countIfClosed replaces it, unless that is 0 too.
    qint32 usualCount = 100;
    qint32 largestCount = 100;
    qint32 countIfClosed = 0;
    // Unticking the count box puts the usual count back at once; otherwise
    // only the next set takes it.
    bool usualCountAtOnce = true;
    // The counters before the first set.
    Counters beforeFirstSet{.mondaimax = 100};
    // A set awaiting its start (awaitStart()) counts its problem as missed.
    bool missedWhileAwaiting = false;

    // An answer typed while the answer is shown is judged (it can no longer
    // count at the first try); otherwise it waits for the next problem.
    bool judgeWhileShown = true;

    // When a right answer ends the set: the number moves on first and the set
    // is over once it is past the count (AfterAdvance), or the answer to the
    // last problem ends it where it stands, the window's display step moving
    // on otherwise (OnLastProblem).
    enum class EndCheck { AfterAdvance, OnLastProblem };
    EndCheck endCheck = EndCheck::AfterAdvance;

    // What showing the answer does (showSolution()):
    //   EndsPastLast: shows it, unless the number is already past the count,
    //     which ends the set instead; moving on then checks the end again.
    //   EndsOnLast: shows it; on the last problem the set ends there.
    //   EndsOnLastUnshown: as EndsOnLast, but the last problem's answer
    //     ends the set with the problem back to missed-and-waiting.
    //   PassesProblem: the rate is taken and the problem passed at once (the
    //     end checked), and the answer stays shown, after the score too.
    enum class Show { EndsPastLast, EndsOnLast, EndsOnLastUnshown, PassesProblem };
    Show show = Show::EndsOnLast;
    // Showing an answer before the last problem recomputes the rate.
    bool rateOnShow = false;

    // The score at the end of a set from the counters and the problems done
    // (the last one included); none: the rate as it stands. A pointer so that
    // the rules stay a plain table.
    qint32 (*score)(const Counters &c, qint32 done) = nullptr;
    // The rate is recomputed just before the score is taken.
    bool rateBeforeScore = false;

    // After the score: the drill stops (Over: nothing to answer until a new
    // set) or carries on with the problem on the screen as the first of a new
    // set, in the state it was in (CarryOn).
    enum class AfterScore { Stop, CarryOn };
    AfterScore afterScore = AfterScore::Stop;
    // What the score leaves of the counters.
    struct Left {
        bool numberToOne = false; // the problem number goes back to 1
        bool rightCleared = false;
        bool rateCleared = false;
        bool rateIsScore = false;
        bool missCleared = false;
    };
    Left afterScoreLeaves{};

    // The rate shown with a new problem: the rate as it stands, or over the
    // problems done before it (0 on the first).
    enum class RateShown { Current, BeforeProblem };
    RateShown rateShown = RateShown::Current;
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
    // What follows a step: the next problem (or the same one) to show, or the
    // end of the set with its score (score()).
    enum class Step { Refused, Problem, SetOver };
    Q_ENUM(Step)
    using Counters = kit::Counters;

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
    // The steps a window may ask for that the state may forbid: a judgement
    // (right, wrong or hint), the display step (next), showing the answer and
    // moving on from it.
    enum class Operation { Judge, Next, ShowSolution, MoveOn };
    Q_ENUM(Operation)
    // Whether the state, under the drill's rules, allows the step now. A
    // window asks before it changes its screen for a step.
    bool allows(Operation op) const;
    // An answer typed now would be judged.
    bool mayJudge() const { return allows(Operation::Judge); }

    // Every operation below checks the state. One that the state forbids does
    // nothing, returns false (or Step::Refused) and says so in debug builds:
    // a window that asks for it has not asked allows() first.

    // A new set of `count` problems beginning at problem `first`: the first-try
    // count and the rate go to 0 and the first problem is unmissed. (Drills
    // whose display step advances to the problem it shows begin at 0.) Any
    // state.
    void start(qint32 count, qint32 first = 1);
    // A new set of the count chosen, or of the usual count.
    void startSet(qint32 first = 1) { start(countForNewSet(), first); }
    qint32 countForNewSet() const { return m_countChosen ? m_c.mondaimax : m_rules.usualCount; }
    // No set runs until the start: the problem number at 1 of a set of
    // `count`. An answer on show stays on show. Any state.
    void awaitStart(qint32 count);

    // The problem count chosen on the form (kimetaf): the number from the
    // dialog, as the rules take it; it holds at once, also in the middle of a
    // set. Unchosen, the usual count comes back at once or with the next set.
    qint32 chooseCount(qint32 kazu);
    void unchooseCount();
    bool countChosen() const { return m_countChosen; }

    // A right answer: the message, the picture and the sound, then the
    // counters: a first try adds 1 to seikaisu, and the rate is recomputed.
    // Then the end of the set is checked as the rules say, the number moving
    // on first when they say so.
    Step right(const QString &text);
    // A wrong answer: message, picture, sound, then the problem is marked as
    // missed and the rate recomputed; it stays for another try.
    bool wrong(const QString &text);
    // A third outcome with no picture or sound: the message only.
    bool hint(const QString &text);

    // The display step: the next problem, unmissed. Refused once a set is
    // over; before the first set the number moves (a printed sheet runs the
    // screen on) but no set starts.
    bool next();
    // The answer of the current problem is shown: it can no longer count as
    // right at the first try. Its end of set follows the rules (Show).
    Step showSolution();
    // From a shown answer on to the next problem. `problemReady` is false
    // when the window has no problem to show (the drill then rests, Over).
    Step moveOn(bool problemReady = true);

    // The rate recomputed by the drill's rule, outside a judgement.
    void updateRate();
    // The rate from the drill's rule for the present counters.
    qint32 rateNow() const;
    // The rate to show with the current problem, by the drill's rule.
    qint32 rateShown() const;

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

    // The score of the last set that ended.
    qint32 score() const { return m_score; }

    // What must always hold; empty when it does, else what is wrong. The
    // random-use tests check it after every step.
    QString invariantViolation() const;

signals:
    void countersChanged();
    void stateChanged(kit::Drill::State state);
    // After the feedback of a judgement and its counting.
    void judged(kit::Drill::Outcome outcome, bool firstTry);
    // A set begins: by start(), or, for a drill that carries on after its
    // score, at once after setFinished.
    void setStarted();
    // The counters are still those of the set that ended.
    void setFinished(qint32 score);
    // An operation the state forbids was asked for and nothing was done.
    void refused(const QString &operation);

protected:
    // State and counters as given, for tests that check invariantViolation()
    // against values no legal step reaches.
    void force(State state, const Counters &counters);

private:
    void setState(State s);
    // The state, announced with the counters (counters first).
    void moveTo(State s);
    bool refuse(const char *operation);
    void neutralOff(DrillRules::NeutralOff when, DrillRules::NeutralOff now);
    // Message, picture and sound of a judgement, the neutral flag coming down
    // at the step `when` names (and in any case once the sound has started).
    void feedback(const QString &text, const QString &picture, const QString &sound,
                  DrillRules::NeutralOff when);
    // Moves on one problem, unmissed; a problem of a running set waits.
    void advance();
    // The set is over: the score by the rules, setFinished, then what the
    // rules leave of the counters and the state.
    Step finishSet(qint32 done);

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
