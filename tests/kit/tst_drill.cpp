// The drill session without a window: the first-try rule, the rate, the order
// of a judgement's feedback and the state of the set, through a front end that
// writes down what it is asked to show.
#include "kit/session/drill.h"
#include "kit/base/error.h"
#include "permo1/hantei.h"
#include "permo3/bunsu.h"
#include "permo4/tani.h"
#include "permo5/wariai.h"
#include "permo7/siki.h"
#include "permo8/maketen.h"

#include <QSignalSpy>
#include <QTest>

using kit::Drill;
using kit::DrillRules;
using State = kit::Drill::State;

Q_DECLARE_METATYPE(kit::DrillRules)
Q_DECLARE_METATYPE(kit::DrillRules::RateBase)
Q_DECLARE_METATYPE(kit::Drill::Counters)

namespace {

// Writes down each step; a file named in `missing` raises as a missing
// feedback file does.
class Recorder : public kit::DrillFrontEnd {
public:
    QStringList log;
    QStringList missing;

    void showMessage(const QString &text) override { log.append(QStringLiteral("message ") + text); }
    void showPicture(const QString &file) override { step(QStringLiteral("picture "), file); }
    void playSound(const QString &file) override { step(QStringLiteral("sound "), file); }

private:
    void step(const QString &what, const QString &file)
    {
        if (missing.contains(file))
            throw kit::Error(QStringLiteral("ファイル %1 は開けません。").arg(file));
        log.append(what + file);
    }
};

// Runs a script of steps on the current problem: r right, w wrong, h hint,
// s answer shown, m moving on from it, n the display step (next).
void play(Drill &drill, const QString &script)
{
    for (QChar c : script) {
        if (c == u'r')
            drill.right(QStringLiteral("○"));
        else if (c == u'w')
            drill.wrong(QStringLiteral("×"));
        else if (c == u'h')
            drill.hint(QStringLiteral("△"));
        else if (c == u's')
            drill.showSolution();
        else if (c == u'm')
            drill.moveOn();
        else if (c == u'n')
            drill.next();
    }
}

// A drill whose state and counters a test may set outright.
class ForcedDrill : public Drill {
public:
    using Drill::Drill;
    using Drill::force;
};

// The rules of the shared row and of each drill, by name.
const QList<std::pair<const char *, DrillRules>> &allRules()
{
    static const QList<std::pair<const char *, DrillRules>> rules{
        {"shared", DrillRules{}},          {"permo8", permo8::kDrillRules}, {"permo7", permo7::kDrillRules},
        {"permo3", permo3::kDrillRules}, {"permo5", permo5::kDrillRules}, {"permo4", permo4::kDrillRules},
        {"permo1", permo1::kDrillRules},
    };
    return rules;
}

char letter(State s)
{
    switch (s) {
    case State::NotStarted: return 'N';
    case State::NotAnswered: return 'A';
    case State::AnswerWasWrong: return 'W';
    case State::SolutionShown: return 'S';
    case State::Over: return 'O';
    }
    return '?';
}

} // namespace

class TestDrill : public QObject {
    Q_OBJECT
private slots:
    void firstTryRule_data();
    void firstTryRule();
    void rateBase_data();
    void rateBase();
    void feedbackComesBeforeTheCounters();
    void aMissingFileStopsTheJudgement_data();
    void aMissingFileStopsTheJudgement();
    void statesOfASet();
    void neutralPictureComesBackOnce();
    void hintShowsOnlyItsText();
    void invariants_data();
    void invariants();
    void operationsFromEveryState_data();
    void operationsFromEveryState();
    void endOfASet_data();
    void endOfASet();
    void chosenCounts_data();
    void chosenCounts();
    void nothingToJudgeBeforeTheFirstProblem_data();
    void nothingToJudgeBeforeTheFirstProblem();
    void eachDrillsRules_data();
    void eachDrillsRules();
};

// Several wrong answers to one problem cost one point; a shown answer costs it
// too; moving on clears the miss.
void TestDrill::firstTryRule_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("seikaisu");
    QTest::addColumn<int>("mondaibango");
    QTest::addColumn<bool>("ayamarif");
    QTest::newRow("all right") << "rrr" << 3 << 4 << false;
    QTest::newRow("three misses then right cost one point") << "wwwrr" << 1 << 3 << false;
    QTest::newRow("right after a miss moves on, miss cleared") << "wr" << 0 << 2 << false;
    QTest::newRow("a miss stays on the problem") << "rw" << 1 << 2 << true;
    QTest::newRow("a shown answer counts as not right") << "smrr" << 2 << 4 << false;
    QTest::newRow("miss, then shown") << "wsmr" << 1 << 3 << false;
    QTest::newRow("right while shown moves on, not counted") << "sr" << 0 << 2 << false;
}

void TestDrill::firstTryRule()
{
    QFETCH(QString, script);
    QFETCH(int, seikaisu);
    QFETCH(int, mondaibango);
    QFETCH(bool, ayamarif);
    Recorder front;
    Drill drill(front, DrillRules{});
    drill.start(10);
    play(drill, script);
    QCOMPARE(drill.seikaisu(), seikaisu);
    QCOMPARE(drill.mondaibango(), mondaibango);
    QCOMPARE(drill.ayamarif(), ayamarif);
    QCOMPARE(drill.state(), ayamarif ? State::AnswerWasWrong : State::NotAnswered);
}

// The rate truncates, over the problems met or over the set.
void TestDrill::rateBase_data()
{
    QTest::addColumn<DrillRules::RateBase>("base");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("seitoritu");
    using B = DrillRules::RateBase;
    QTest::newRow("met: 2 of 3 is 66") << B::ProblemsMet << "rrwr" << 66;
    QTest::newRow("met: a miss counts the problem tried") << B::ProblemsMet << "rw" << 50;
    QTest::newRow("met: first right is 100") << B::ProblemsMet << "r" << 100;
    QTest::newRow("set: climbs towards the score") << B::SetSize << "rr" << 20;
    QTest::newRow("set: a miss changes nothing") << B::SetSize << "rw" << 10;
}

void TestDrill::rateBase()
{
    QFETCH(DrillRules::RateBase, base);
    QFETCH(QString, script);
    QFETCH(int, seitoritu);
    Recorder front;
    Drill drill(front, DrillRules{.rateBase = base});
    drill.start(10);
    play(drill, script);
    QCOMPARE(drill.seitoritu(), seitoritu);
}

// Message, picture, sound, and only then the counters. (The end is checked on
// the last problem here, so that the right answer does not move on.)
void TestDrill::feedbackComesBeforeTheCounters()
{
    Recorder front;
    Drill drill(front, DrillRules{.endCheck = DrillRules::EndCheck::OnLastProblem});
    drill.start(5);
    QObject::connect(&drill, &Drill::countersChanged, &drill,
                     [&] { front.log.append(QStringLiteral("counters %1").arg(drill.seikaisu())); });
    QSignalSpy judged(&drill, &Drill::judged);
    drill.wrong(QStringLiteral("ちがうよ！"));
    drill.right(QStringLiteral("せいかいです"));
    QCOMPARE(front.log, (QStringList{QStringLiteral("message ちがうよ！"), QStringLiteral("picture batu1.bmp"),
                                     QStringLiteral("sound batu1.wav"), QStringLiteral("counters 0"),
                                     QStringLiteral("message せいかいです"), QStringLiteral("picture maru1.bmp"),
                                     QStringLiteral("sound maru1.wav"), QStringLiteral("counters 0")}));
    QCOMPARE(judged.size(), 2);
    QCOMPARE(judged.at(0).at(0).value<Drill::Outcome>(), Drill::Outcome::Wrong);
    QCOMPARE(judged.at(0).at(1).toBool(), true);  // the first try was the wrong one
    QCOMPARE(judged.at(1).at(1).toBool(), false); // the right one came after a miss
}

// A file that cannot be opened stops the judgement before the counters; the
// neutral flag and the miss follow the drill's rules.
void TestDrill::aMissingFileStopsTheJudgement_data()
{
    QTest::addColumn<bool>("rightAnswer");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<DrillRules>("rules");
    QTest::addColumn<bool>("neutralAfter");
    QTest::addColumn<bool>("missed");
    using N = DrillRules::NeutralOff;
    QTest::newRow("right, sound missing, off after picture")
        << true << "maru1.wav" << DrillRules{} << false << false;
    QTest::newRow("right, sound missing, off after sound")
        << true << "maru1.wav" << DrillRules{.rightNeutralOff = N::AfterSound} << true << false;
    QTest::newRow("right, picture missing, off after picture")
        << true << "maru1.bmp" << DrillRules{} << true << false;
    QTest::newRow("wrong, picture missing") << false << "batu1.bmp" << DrillRules{} << true << false;
    QTest::newRow("wrong, picture missing, off before, miss before")
        << false << "batu1.bmp"
        << DrillRules{.wrongNeutralOff = N::BeforeFeedback, .missBeforeFeedback = true} << false << true;
}

void TestDrill::aMissingFileStopsTheJudgement()
{
    QFETCH(bool, rightAnswer);
    QFETCH(QString, missing);
    QFETCH(DrillRules, rules);
    QFETCH(bool, neutralAfter);
    QFETCH(bool, missed);
    Recorder front;
    front.missing = {missing};
    Drill drill(front, rules);
    drill.start(5);
    QSignalSpy judged(&drill, &Drill::judged);
    QVERIFY_THROWS_EXCEPTION(kit::Error, rightAnswer ? void(drill.right(QStringLiteral("○"))) : void(drill.wrong(QStringLiteral("×"))));
    QCOMPARE(drill.seikaisu(), 0);
    QCOMPARE(drill.mondaibango(), 1);
    QCOMPARE(drill.ayamarif(), missed);
    QCOMPARE(drill.neutralShown(), neutralAfter);
    QCOMPARE(judged.size(), 0);
    QVERIFY(!front.log.isEmpty() && front.log.first().startsWith(QStringLiteral("message ")));
}

void TestDrill::statesOfASet()
{
    Recorder front;
    Drill drill(front, DrillRules{});
    QCOMPARE(drill.state(), State::NotStarted);
    QCOMPARE(drill.counters(), (Drill::Counters{.mondaimax = 100}));
    QVERIFY(drill.idle() && !drill.started());
    QSignalSpy started(&drill, &Drill::setStarted);
    QSignalSpy finished(&drill, &Drill::setFinished);
    drill.start(2);
    QCOMPARE(started.size(), 1);
    QVERIFY(drill.answering());
    drill.wrong(QStringLiteral("×"));
    QCOMPARE(drill.state(), State::AnswerWasWrong);
    QCOMPARE(drill.showSolution(), Drill::Step::Problem);
    QVERIFY(drill.solutionShown() && drill.ayamarif());
    QCOMPARE(drill.moveOn(), Drill::Step::Problem);
    QCOMPARE(drill.state(), State::NotAnswered);
    // A right answer moves on past the last problem: the set is over.
    QCOMPARE(drill.right(QStringLiteral("○")), Drill::Step::SetOver);
    QVERIFY(drill.over() && drill.idle());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 50);
    QCOMPARE(drill.score(), 50);
    // Nothing moves the state out of Over but a new set.
    QVERIFY(!drill.next());
    QCOMPARE(drill.right(QStringLiteral("○")), Drill::Step::Refused);
    QCOMPARE(drill.seikaisu(), 1);
    QVERIFY(drill.over());
    drill.start(3);
    QCOMPARE(drill.counters(), (Drill::Counters{.mondaimax = 3, .mondaibango = 1}));
    QVERIFY(drill.answering());
}

void TestDrill::neutralPictureComesBackOnce()
{
    Recorder front;
    Drill drill(front, DrillRules{});
    drill.start(5);
    drill.backToNeutral(QStringLiteral("こたえをいれて"));
    QVERIFY(front.log.isEmpty()); // already neutral
    drill.wrong(QStringLiteral("×"));
    front.log.clear();
    drill.backToNeutral(QStringLiteral("こたえをいれて"));
    drill.backToNeutral(QStringLiteral("こたえをいれて"));
    QCOMPARE(front.log, (QStringList{QStringLiteral("picture mascot.bmp"), QStringLiteral("message こたえをいれて")}));
    QVERIFY(drill.neutralShown());
    // The picture alone leaves the flag: the prompt still comes back.
    drill.right(QStringLiteral("○"));
    drill.loadMascot();
    QVERIFY(!drill.neutralShown());
    front.missing = {QStringLiteral("mascot.bmp")};
    QVERIFY_THROWS_EXCEPTION(kit::Error, drill.backToNeutral(QStringLiteral("こたえをいれて")));
    QVERIFY(!drill.neutralShown()); // a missing mascot leaves it to the next key
}

void TestDrill::hintShowsOnlyItsText()
{
    Recorder front;
    Drill drill(front, DrillRules{});
    drill.start(5);
    QSignalSpy judged(&drill, &Drill::judged);
    drill.hint(QStringLiteral("もっとかんたんにできます"));
    QCOMPARE(front.log, QStringList{QStringLiteral("message もっとかんたんにできます")});
    QCOMPARE(drill.counters(), (Drill::Counters{.mondaimax = 5, .mondaibango = 1}));
    QVERIFY(!drill.neutralShown());
    QCOMPARE(judged.at(0).at(0).value<Drill::Outcome>(), Drill::Outcome::Hint);
}

void TestDrill::invariants_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<Drill::Counters>("counters");
    QTest::addColumn<bool>("holds");
    QTest::newRow("a set under way") << State::NotAnswered << Drill::Counters{10, 4, 3, 75, false} << true;
    QTest::newRow("count lowered below the problems done") << State::NotAnswered << Drill::Counters{3, 6, 5, 83, false} << true;
    QTest::newRow("more right than met") << State::NotAnswered << Drill::Counters{3, 2, 4, 100, false} << false;
    QTest::newRow("over, count lowered, back on problem 1") << State::Over << Drill::Counters{1, 1, 2, 100, false} << true;
    QTest::newRow("rate past 100") << State::NotAnswered << Drill::Counters{10, 2, 1, 101, false} << false;
    QTest::newRow("wrong but not missed") << State::AnswerWasWrong << Drill::Counters{10, 2, 1, 50, false} << false;
    QTest::newRow("shown but not missed") << State::SolutionShown << Drill::Counters{10, 2, 1, 50, false} << false;
    QTest::newRow("negative count") << State::NotStarted << Drill::Counters{-1, 0, 0, 0, false} << false;
}

void TestDrill::invariants()
{
    QFETCH(State, state);
    QFETCH(Drill::Counters, counters);
    QFETCH(bool, holds);
    Recorder front;
    ForcedDrill drill(front, DrillRules{});
    drill.force(state, counters);
    QCOMPARE(drill.invariantViolation().isEmpty(), holds);
}

// Each drill's own rules, as its core gives them: what the rate shows after
// a first right answer, and what a missing feedback file leaves behind.
void TestDrill::eachDrillsRules_data()
{
    QTest::addColumn<DrillRules>("rules");
    QTest::addColumn<int>("rateAfterFirstRight");   // set of 10
    QTest::addColumn<bool>("missedWithoutPicture");  // wrong, its picture missing
    QTest::addColumn<bool>("neutralWithoutWrongPicture");
    QTest::addColumn<bool>("neutralWithoutRightSound");
    QTest::newRow("permo8") << permo8::kDrillRules << 10 << false << true << false;
    QTest::newRow("permo7") << permo7::kDrillRules << 100 << true << true << false;
    QTest::newRow("permo3") << permo3::kDrillRules << 100 << false << false << true;
    QTest::newRow("permo5") << permo5::kDrillRules << 100 << true << false << true;
    QTest::newRow("permo4") << permo4::kDrillRules << 100 << false << true << true;
    QTest::newRow("permo1") << permo1::kDrillRules << 10 << true << true << true;
}

void TestDrill::eachDrillsRules()
{
    QFETCH(DrillRules, rules);
    QFETCH(int, rateAfterFirstRight);
    QFETCH(bool, missedWithoutPicture);
    QFETCH(bool, neutralWithoutWrongPicture);
    QFETCH(bool, neutralWithoutRightSound);
    Recorder front;
    Drill drill(front, rules);
    drill.start(10);
    drill.right(QStringLiteral("○"));
    QCOMPARE(drill.seitoritu(), rateAfterFirstRight);

    drill.next();
    drill.showMascot();
    front.missing = {kit::kWrongPicture};
    QVERIFY_THROWS_EXCEPTION(kit::Error, drill.wrong(QStringLiteral("×")));
    QCOMPARE(drill.ayamarif(), missedWithoutPicture);
    QCOMPARE(drill.neutralShown(), neutralWithoutWrongPicture);

    drill.next();
    drill.showMascot();
    front.missing = {kit::kRightSound};
    QVERIFY_THROWS_EXCEPTION(kit::Error, drill.right(QStringLiteral("○")));
    QCOMPARE(drill.neutralShown(), neutralWithoutRightSound);
    QCOMPARE(drill.seikaisu(), 1); // stopped before the counters
}

// Every operation from every state, for the shared rules and each drill's:
// the state it leaves (N not started, A waiting for an answer, W answered
// wrongly, S answer shown, O over), or '-' where the state forbids it. The
// columns are right, wrong, hint, next, showSolution and moveOn. Each state is
// reached by legal steps: nothing, start(10), a wrong answer, an answer shown,
// and a set of one answered right ("after score": Over for the drills that
// stop, the carried-on problem for those that run on).
void TestDrill::operationsFromEveryState_data()
{
    QTest::addColumn<DrillRules>("rules");
    QTest::addColumn<char>("from");
    QTest::addColumn<QString>("expected");
    const QHash<QString, QStringList> table{
        //                 N         A         W         S         after score
        {"shared", {"---N--", "AWAAS-", "AWWAS-", "ASSA-A", "------"}},
        // Nothing is judged while an answer is shown.
        {"permo8", {"---N--", "AWAAS-", "AWWAS-", "---A-A", "------"}},
        {"permo7", {"---N--", "AWAAS-", "AWWAS-", "ASSA-A", "------"}},
        // The end is checked on the last problem and the window's display
        // step moves on; after the score the problem is carried on.
        {"permo3", {"---N--", "AWAAS-", "WWWAS-", "SSSA-A", "AWAAS-"}},
        // A shown answer passes its problem at once; before any set it ends
        // the empty one, and after the score it does so again.
        {"permo5", {"---NS-", "AWAAS-", "AWWAS-", "---A-A", "----S-"}},
        // The last problem's answer ends the set with the problem missed.
        {"permo4", {"---N--", "AWAAS-", "WWWAS-", "SSSA-A", "AWAAW-"}},
        // Once over, moving on from the answer ends the set again.
        {"permo1", {"---N--", "AWAAS-", "AWWAS-", "ASSA-A", "-----O"}},
    };
    const char *fromNames[] = {"not started", "waiting", "answered wrongly", "answer shown", "after score"};
    for (const auto &[name, rules] : allRules())
        for (int k = 0; k < 5; ++k)
            QTest::addRow("%s, %s", name, fromNames[k]) << rules << "NAWSO"[k] << table.value(QString::fromLatin1(name)).at(k);
}

void TestDrill::operationsFromEveryState()
{
    QFETCH(DrillRules, rules);
    QFETCH(char, from);
    QFETCH(QString, expected);
    const auto reach = [from](Drill &drill) {
        switch (from) {
        case 'A': drill.start(10); break;
        case 'W': drill.start(10); drill.wrong(QStringLiteral("×")); break;
        case 'S': drill.start(10); drill.showSolution(); break;
        case 'O': drill.start(1); drill.right(QStringLiteral("○")); break;
        }
    };
    const QString ops = QStringLiteral("rwhnsm");
    QString got;
    for (QChar op : ops) {
        Recorder front;
        Drill drill(front, rules);
        reach(drill);
        QVERIFY2(drill.invariantViolation().isEmpty(), qPrintable(drill.invariantViolation()));
        const Drill::Counters before = drill.counters();
        const State stateBefore = drill.state();
        QSignalSpy refused(&drill, &Drill::refused);
        QSignalSpy judged(&drill, &Drill::judged);
        play(drill, QString(op));
        if (refused.size() == 1) {
            got += u'-';
            // A refused step changes nothing and shows nothing.
            QCOMPARE(drill.counters(), before);
            QCOMPARE(drill.state(), stateBefore);
            QCOMPARE(judged.size(), 0);
        } else {
            QCOMPARE(refused.size(), 0);
            got += QLatin1Char(letter(drill.state()));
        }
        QVERIFY2(drill.invariantViolation().isEmpty(), qPrintable(drill.invariantViolation()));
    }
    QCOMPARE(got, expected);
}

// How a set ends, drill by drill: a set of two played by a script (see
// play()), the score, what the counters are when the end is announced
// (what the class records read) and what they are left at afterwards, the
// state, and whether a new set began at once.
void TestDrill::endOfASet_data()
{
    QTest::addColumn<DrillRules>("rules");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("seikaisuAtEnd");
    QTest::addColumn<Drill::Counters>("after");
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("ends");
    QTest::addColumn<int>("starts"); // setStarted after the first start()
    using C = Drill::Counters;
    // The rate over the set is the score.
    QTest::newRow("permo8: right past the last") << permo8::kDrillRules << "wrr" << 50 << 1 << C{2, 3, 1, 50, false} << State::Over << 1 << 0;
    // Out of the set, back to problem 1.
    QTest::newRow("permo7: right past the last") << permo7::kDrillRules << "wrr" << 50 << 1 << C{2, 1, 1, 50, false} << State::Over << 1 << 0;
    QTest::newRow("permo7: the last answer shown") << permo7::kDrillRules << "rs" << 50 << 1 << C{2, 1, 1, 100, true} << State::Over << 1 << 0;
    QTest::newRow("permo1: right past the last") << permo1::kDrillRules << "wrr" << 50 << 1 << C{2, 3, 1, 50, false} << State::Over << 1 << 0;
    QTest::newRow("permo1: moving on past the last, twice") << permo1::kDrillRules << "rsmm" << 50 << 1 << C{2, 4, 1, 50, false} << State::Over << 2 << 0;
    // On the last problem; carried on as problem 1 with no right answers, the
    // score in the rate.
    QTest::newRow("permo3: right on the last") << permo3::kDrillRules << "wrnr" << 50 << 1 << C{2, 1, 0, 50, false} << State::NotAnswered << 1 << 1;
    QTest::newRow("permo3: the last answer shown stays shown") << permo3::kDrillRules << "rns" << 50 << 1 << C{2, 1, 0, 50, true} << State::SolutionShown << 1 << 1;
    // The rate recomputed is the score; carried on, the last answer shown
    // leaves its problem missed and waiting.
    QTest::newRow("permo4: right on the last") << permo4::kDrillRules << "wrnr" << 50 << 1 << C{2, 1, 0, 50, false} << State::NotAnswered << 1 << 1;
    QTest::newRow("permo4: the last answer shown") << permo4::kDrillRules << "rns" << 50 << 1 << C{2, 1, 0, 50, true} << State::AnswerWasWrong << 1 << 1;
    // The rate of the last problem is the score; everything but the count
    // starts again, an answer shown stays shown.
    QTest::newRow("permo5: right past the last") << permo5::kDrillRules << "wrr" << 50 << 1 << C{2, 1, 0, 0, false} << State::Over << 1 << 0;
    QTest::newRow("permo5: the last answer shown") << permo5::kDrillRules << "rs" << 50 << 1 << C{2, 1, 0, 0, true} << State::SolutionShown << 1 << 0;
}

void TestDrill::endOfASet()
{
    QFETCH(DrillRules, rules);
    QFETCH(QString, script);
    QFETCH(int, score);
    QFETCH(int, seikaisuAtEnd);
    QFETCH(Drill::Counters, after);
    QFETCH(State, state);
    QFETCH(int, ends);
    QFETCH(int, starts);
    Recorder front;
    Drill drill(front, rules);
    drill.start(2);
    QList<int> seenAtEnd;
    QObject::connect(&drill, &Drill::setFinished, &drill, [&] { seenAtEnd.append(drill.seikaisu()); });
    QSignalSpy started(&drill, &Drill::setStarted);
    QSignalSpy refused(&drill, &Drill::refused);
    for (QChar step : script) {
        play(drill, QString(step));
        QVERIFY2(drill.invariantViolation().isEmpty(), qPrintable(drill.invariantViolation()));
    }
    QCOMPARE(refused.size(), 0);
    QCOMPARE(seenAtEnd.size(), ends);
    QCOMPARE(seenAtEnd.first(), seikaisuAtEnd);
    QCOMPARE(drill.score(), score);
    QCOMPARE(drill.counters(), after);
    QCOMPARE(drill.state(), state);
    QCOMPARE(started.size(), starts);
}

// What the number dialog's answer makes of the count, and what unticking
// the box does, drill by drill.
void TestDrill::chosenCounts_data()
{
    QTest::addColumn<DrillRules>("rules");
    QTest::addColumn<int>("kazu");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("afterUnticking");
    for (const auto &[name, rules] : allRules()) {
        const bool seven = QByteArray(name) == "permo7";
        QTest::addRow("%s: 7", name) << rules << 7 << 7 << (seven ? 7 : 100);
        QTest::addRow("%s: more than the largest", name) << rules << 150 << 100 << 100;
        // A dialog closed before any number: permo7 makes it a set of 10.
        QTest::addRow("%s: closed", name) << rules << 0 << (seven ? 10 : 0) << (seven ? 10 : 100);
    }
}

void TestDrill::chosenCounts()
{
    QFETCH(DrillRules, rules);
    QFETCH(int, kazu);
    QFETCH(int, chosen);
    QFETCH(int, afterUnticking);
    Recorder front;
    Drill drill(front, rules);
    drill.start(20);
    QCOMPARE(drill.chooseCount(kazu), chosen);
    QCOMPARE(drill.mondaimax(), chosen); // at once, in the middle of a set
    QCOMPARE(drill.countForNewSet(), chosen);
    drill.unchooseCount();
    QCOMPARE(drill.mondaimax(), afterUnticking);
    QCOMPARE(drill.countForNewSet(), 100); // the next set is the usual size
    drill.startSet();
    QCOMPARE(drill.mondaimax(), 100);
}

// A drill whose display step advances to the problem it shows starts at
// problem 0: until that step has run (a missing mascot can stop the start
// before it), nothing is judged and no answer is shown.
void TestDrill::nothingToJudgeBeforeTheFirstProblem_data()
{
    QTest::addColumn<DrillRules>("rules");
    QTest::newRow("permo3") << permo3::kDrillRules;
    QTest::newRow("permo4") << permo4::kDrillRules;
}

void TestDrill::nothingToJudgeBeforeTheFirstProblem()
{
    QFETCH(DrillRules, rules);
    Recorder front;
    Drill drill(front, rules);
    drill.start(10, 0);
    QSignalSpy refused(&drill, &Drill::refused);
    QVERIFY(!drill.mayJudge());
    QCOMPARE(drill.right(QStringLiteral("○")), Drill::Step::Refused);
    QVERIFY(!drill.wrong(QStringLiteral("×")));
    QCOMPARE(drill.showSolution(), Drill::Step::Refused);
    QCOMPARE(refused.size(), 3);
    QCOMPARE(drill.counters(), (Drill::Counters{.mondaimax = 10, .mondaibango = 0}));
    QVERIFY(front.log.isEmpty());
    QVERIFY(drill.next());
    QCOMPARE(drill.right(QStringLiteral("○")), Drill::Step::Problem);
    QCOMPARE(drill.seikaisu(), 1);
}

QTEST_GUILESS_MAIN(TestDrill)
#include "tst_drill.moc"
