#include "kit/session/drill.h"

namespace kit {

Drill::Drill(DrillFrontEnd &frontEnd, DrillRules rules, QObject *parent)
    : QObject(parent), m_frontEnd(frontEnd), m_rules(rules)
{
}

void Drill::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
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

void Drill::setCount(qint32 count)
{
    m_c.mondaimax = count;
    emit countersChanged();
}

void Drill::reset(State state, const Counters &counters)
{
    const bool moved = m_state != state;
    m_c = counters;
    m_state = state;
    emit countersChanged();
    if (moved)
        emit stateChanged(state);
}

qint32 Drill::rateNow() const
{
    return rate(m_c.seikaisu,
                m_rules.rateBase == DrillRules::RateBase::SetSize ? m_c.mondaimax : m_c.mondaibango);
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

void Drill::right(const QString &text)
{
    feedback(text, kRightPicture, kRightSound, m_rules.rightNeutralOff);
    // The feedback is out; only now do the counters change.
    const bool firstTry = !m_c.ayamarif;
    if (firstTry)
        m_c.seikaisu = m_c.seikaisu + 1;
    m_c.seitoritu = rateNow();
    emit countersChanged();
    emit judged(Outcome::Right, firstTry);
}

void Drill::wrong(const QString &text)
{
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
}

void Drill::hint(const QString &text)
{
    m_neutral = false;
    m_frontEnd.showMessage(text);
    emit judged(Outcome::Hint, !m_c.ayamarif);
}

void Drill::next()
{
    m_c.mondaibango = m_c.mondaibango + 1;
    m_c.ayamarif = false;
    const bool moved = m_state != State::Over && m_state != State::NotAnswered;
    if (moved)
        m_state = State::NotAnswered;
    emit countersChanged();
    if (moved)
        emit stateChanged(m_state);
}

void Drill::showSolution()
{
    m_c.ayamarif = true;
    emit countersChanged();
    setState(State::SolutionShown);
}

void Drill::leaveSolution()
{
    if (m_state == State::SolutionShown)
        setState(m_c.ayamarif ? State::AnswerWasWrong : State::NotAnswered);
}

void Drill::finish(qint32 score)
{
    m_score = score;
    setState(State::Over);
    emit setFinished(score);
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
    // than problems met. Once a set is over, a drill may have put its problem
    // number back (permo7 ends on problem 1, and its count may have been
    // lowered during the set), so there is nothing to compare with then.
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
