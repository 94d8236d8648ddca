#include "kit/session/drill.h"

#include <QDebug>

namespace kit {

Drill::Drill(DrillFrontEnd &frontEnd, DrillRules rules, QObject *parent)
    : QObject(parent), m_frontEnd(frontEnd), m_rules(rules), m_c(rules.beforeFirstSet)
{
}

void Drill::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

bool Drill::allows(Operation op) const
{
    using S = DrillRules::Show;
    // A drill whose display step advances to the problem it shows starts its
    // set at problem 0: until that step has run (a missing picture may stop
    // the start before it), there is no problem on the screen.
    const bool problemShown = m_c.mondaibango >= 1;
    switch (op) {
    case Operation::Judge:
        return problemShown && (answering() || (solutionShown() && m_rules.judgeWhileShown));
    case Operation::Next:
        return m_state != State::Over;
    case Operation::ShowSolution:
        // A drill whose shown answer passes its problem may show one before
        // any set and after the score too.
        return (answering() && problemShown) ||
               (m_rules.show == S::PassesProblem && m_state != State::SolutionShown);
    case Operation::MoveOn:
        // Once over, moving on from the last answer ends the set again.
        return solutionShown() || (m_rules.show == S::EndsPastLast && m_state == State::Over);
    }
    return false;
}

bool Drill::refuse(const char *operation)
{
#ifndef NDEBUG
    qDebug().noquote() << "kit::Drill: refused" << operation << "in state" << m_state;
#endif
    emit refused(QString::fromLatin1(operation));
    return false;
}

void Drill::force(State state, const Counters &counters)
{
    m_c = counters;
    moveTo(state);
}

void Drill::start(qint32 count, qint32 first)
{
    m_c.mondaimax = count;
    m_c.mondaibango = first;
    m_c.seikaisu = 0;
    m_c.seitoritu = 0;
    m_c.ayamarif = false;
    m_state = State::NotAnswered;
    emit countersChanged();
    emit stateChanged(m_state);
    emit setStarted();
}

void Drill::awaitStart(qint32 count)
{
    // An answer on show stays on show (it is marked as missed, as a shown
    // answer always is).
    const bool shown = m_state == State::SolutionShown;
    m_c = Counters{.mondaimax = count, .mondaibango = 1, .ayamarif = shown || m_rules.missedWhileAwaiting};
    moveTo(shown ? State::SolutionShown : State::NotStarted);
}

void Drill::moveTo(State s)
{
    // State and counters change together: whoever listens to either sees
    // them agree.
    const bool moved = m_state != s;
    m_state = s;
    emit countersChanged();
    if (moved)
        emit stateChanged(s);
}

qint32 Drill::chooseCount(qint32 kazu)
{
    const qint32 n = kazu <= 0 && m_rules.countIfClosed > 0 ? m_rules.countIfClosed
                                                           : qMin(kazu, m_rules.largestCount);
    m_c.mondaimax = n;
    m_countChosen = true;
    emit countersChanged();
    return n;
}

void Drill::unchooseCount()
{
    m_countChosen = false;
    if (m_rules.usualCountAtOnce) {
        m_c.mondaimax = m_rules.usualCount;
        emit countersChanged();
    }
}

qint32 Drill::rateNow() const
{
    return rate(m_c.seikaisu,
                m_rules.rateBase == DrillRules::RateBase::SetSize ? m_c.mondaimax : m_c.mondaibango);
}

qint32 Drill::rateShown() const
{
    if (m_rules.rateShown == DrillRules::RateShown::Current)
        return m_c.seitoritu;
    return m_c.mondaibango < 2 ? 0 : rate(m_c.seikaisu, m_c.mondaibango - 1);
}

void Drill::updateRate()
{
    m_c.seitoritu = rateNow();
    emit countersChanged();
}

void Drill::neutralOff(DrillRules::NeutralOff when, DrillRules::NeutralOff now)
{
    if (when == now)
        m_neutral = false;
}

void Drill::feedback(const QString &text, const QString &picture, const QString &sound,
                     DrillRules::NeutralOff when)
{
    using N = DrillRules::NeutralOff;
    neutralOff(when, N::BeforeFeedback);
    m_frontEnd.showMessage(text);
    m_frontEnd.showPicture(picture);
    neutralOff(when, N::AfterPicture);
    m_frontEnd.playSound(sound);
    m_neutral = false;
}

Drill::Step Drill::right(const QString &text)
{
    if (!mayJudge()) {
        refuse("right");
        return Step::Refused;
    }
    feedback(text, kRightPicture, kRightSound, m_rules.rightNeutralOff);
    // The feedback is out; only now do the counters change.
    const bool firstTry = !m_c.ayamarif;
    if (firstTry)
        m_c.seikaisu = m_c.seikaisu + 1;
    m_c.seitoritu = rateNow();
    emit countersChanged();
    emit judged(Outcome::Right, firstTry);

    if (m_rules.endCheck == DrillRules::EndCheck::OnLastProblem)
        return m_c.mondaibango >= m_c.mondaimax ? finishSet(m_c.mondaibango) : Step::Problem;
    advance();
    return m_c.mondaibango > m_c.mondaimax ? finishSet(m_c.mondaibango - 1) : Step::Problem;
}

bool Drill::wrong(const QString &text)
{
    if (!mayJudge())
        return refuse("wrong");
    const bool firstTry = !m_c.ayamarif;
    if (m_rules.missBeforeFeedback) {
        m_c.ayamarif = true;
        emit countersChanged();
    }
    feedback(text, kWrongPicture, kWrongSound, m_rules.wrongNeutralOff);
    m_c.ayamarif = true;
    m_c.seitoritu = rateNow();
    emit countersChanged();
    if (answering())
        setState(State::AnswerWasWrong);
    emit judged(Outcome::Wrong, firstTry);
    return true;
}

bool Drill::hint(const QString &text)
{
    if (!mayJudge())
        return refuse("hint");
    m_neutral = false;
    m_frontEnd.showMessage(text);
    emit judged(Outcome::Hint, !m_c.ayamarif);
    return true;
}

void Drill::advance()
{
    m_c.mondaibango = m_c.mondaibango + 1;
    m_c.ayamarif = false;
    const bool waits = m_state == State::AnswerWasWrong || m_state == State::SolutionShown;
    moveTo(waits ? State::NotAnswered : m_state);
}

bool Drill::next()
{
    if (!allows(Operation::Next))
        return refuse("next");
    advance();
    return true;
}

Drill::Step Drill::showSolution()
{
    using S = DrillRules::Show;
    const S rule = m_rules.show;
    if (!allows(Operation::ShowSolution)) {
        refuse("showSolution");
        return Step::Refused;
    }
    const auto markShown = [this] {
        m_c.ayamarif = true;
        moveTo(State::SolutionShown);
    };
    switch (rule) {
    case S::EndsPastLast:
        if (m_c.mondaibango > m_c.mondaimax)
            return finishSet(m_c.mondaibango - 1);
        markShown();
        return Step::Problem;
    case S::EndsOnLast:
        markShown();
        if (m_c.mondaibango >= m_c.mondaimax)
            return finishSet(m_c.mondaibango);
        break;
    case S::EndsOnLastUnshown:
        markShown();
        if (m_c.mondaibango >= m_c.mondaimax) {
            // The shown answer is taken back: the problem waits as missed.
            setState(State::AnswerWasWrong);
            return finishSet(m_c.mondaibango);
        }
        break;
    case S::PassesProblem: {
        updateRate();
        advance();
        const Step step = m_c.mondaibango > m_c.mondaimax ? finishSet(m_c.mondaibango - 1) : Step::Problem;
        markShown();
        return step;
    }
    }
    if (m_rules.rateOnShow)
        updateRate();
    return Step::Problem;
}

Drill::Step Drill::moveOn(bool problemReady)
{
    using S = DrillRules::Show;
    if (!allows(Operation::MoveOn)) {
        refuse("moveOn");
        return Step::Refused;
    }
    if (m_rules.show == S::PassesProblem) {
        // The shown answer has already passed its problem: the one the number
        // stands at comes up, unmissed.
        m_c.ayamarif = false;
        moveTo(problemReady ? State::NotAnswered : State::Over);
        return Step::Problem;
    }
    advance();
    if (m_rules.show == S::EndsPastLast && m_c.mondaibango > m_c.mondaimax)
        return finishSet(m_c.mondaibango - 1);
    return Step::Problem;
}

Drill::Step Drill::finishSet(qint32 done)
{
    if (m_rules.rateBeforeScore)
        m_c.seitoritu = rateNow();
    m_score = m_rules.score ? m_rules.score(m_c, done) : m_c.seitoritu;
    const bool carryOn = m_rules.afterScore == DrillRules::AfterScore::CarryOn;
    if (!carryOn)
        setState(State::Over);
    // Whoever listens reads the counters of the set that ended.
    emit setFinished(m_score);
    const DrillRules::Left &left = m_rules.afterScoreLeaves;
    if (left.numberToOne)
        m_c.mondaibango = 1;
    if (left.rightCleared)
        m_c.seikaisu = 0;
    if (left.rateCleared)
        m_c.seitoritu = 0;
    if (left.rateIsScore)
        m_c.seitoritu = m_score;
    if (left.missCleared)
        m_c.ayamarif = false;
    emit countersChanged();
    // The problem on the screen is the first of the next set.
    if (carryOn)
        emit setStarted();
    return Step::SetOver;
}

void Drill::backToNeutral(const QString &prompt)
{
    if (m_neutral)
        return;
    m_frontEnd.showPicture(kMascotPicture);
    m_frontEnd.showMessage(prompt);
    m_neutral = true;
}

void Drill::showMascot()
{
    m_frontEnd.showPicture(kMascotPicture);
    m_neutral = true;
}

void Drill::loadMascot() { m_frontEnd.showPicture(kMascotPicture); }

QString Drill::invariantViolation() const
{
    const Counters &c = m_c;
    if (c.mondaimax < 0)
        return QStringLiteral("mondaimax %1 below 0").arg(c.mondaimax);
    if (c.seikaisu < 0)
        return QStringLiteral("seikaisu %1 below 0").arg(c.seikaisu);
    // Each problem counts at most once: never more first-try right answers
    // than problems met. Once a set is over, the rules may have put the
    // problem number back (and its count may have been lowered during the
    // set), so there is nothing to compare with then.
    if (m_state != State::Over && c.seikaisu > qMax(c.mondaibango, c.mondaimax))
        return QStringLiteral("seikaisu %1 past the problems met (mondaibango %2, mondaimax %3)")
            .arg(c.seikaisu)
            .arg(c.mondaibango)
            .arg(c.mondaimax);
    if (c.seitoritu < 0 || c.seitoritu > 100)
        return QStringLiteral("seitoritu %1 outside 0..100").arg(c.seitoritu);
    if ((m_state == State::AnswerWasWrong || m_state == State::SolutionShown) && !c.ayamarif)
        return QStringLiteral("a missed or shown problem is not marked as missed");
    if (answering() && c.mondaibango < 0)
        return QStringLiteral("answering problem %1").arg(c.mondaibango);
    if (m_state == State::Over && (m_score < 0 || m_score > 100))
        return QStringLiteral("score %1 outside 0..100").arg(m_score);
    return {};
}

} // namespace kit
