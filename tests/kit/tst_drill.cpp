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

// Runs a script of answers: r right (then next), w wrong, s answer shown
// (then next), each on the current problem.
void play(Drill &drill, const QString &script)
{
    for (QChar c : script) {
        if (c == u'r') {
            drill.right(QStringLiteral("○"));
            drill.next();
        } else if (c == u'w') {
            drill.wrong(QStringLiteral("×"));
        } else if (c == u's') {
            drill.showSolution();
            drill.next();
        }
    }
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
    QTest::newRow("a shown answer counts as not right") << "srr" << 2 << 4 << false;
    QTest::newRow("miss, then shown") << "wsr" << 1 << 3 << false;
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

// Message, picture, sound, and only then the counters.
void TestDrill::feedbackComesBeforeTheCounters()
{
    Recorder front;
    Drill drill(front, DrillRules{});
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
    QVERIFY_THROWS_EXCEPTION(kit::Error, rightAnswer ? drill.right(QStringLiteral("○")) : drill.wrong(QStringLiteral("×")));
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
    QVERIFY(drill.idle() && !drill.started());
    QSignalSpy started(&drill, &Drill::setStarted);
    QSignalSpy finished(&drill, &Drill::setFinished);
    drill.start(2);
    QCOMPARE(started.size(), 1);
    QVERIFY(drill.answering());
    drill.wrong(QStringLiteral("×"));
    QCOMPARE(drill.state(), State::AnswerWasWrong);
    drill.showSolution();
    QVERIFY(drill.solutionShown() && drill.ayamarif());
    drill.next();
    QCOMPARE(drill.state(), State::NotAnswered);
    drill.right(QStringLiteral("○"));
    drill.next();
    // Past the last problem the drill decides the end.
    QCOMPARE(drill.mondaibango(), 3);
    QVERIFY(drill.answering());
    drill.finish(50);
    QVERIFY(drill.over() && drill.idle());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 50);
    drill.next(); // nothing moves the state out of Over but a new set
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
    Drill drill(front, DrillRules{});
    drill.reset(state, counters);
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

QTEST_GUILESS_MAIN(TestDrill)
#include "tst_drill.moc"
