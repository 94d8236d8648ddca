// The teacher's view without a window, on a small store: the class at a
// glance (sets, last score, average, trend) over ranges of local days, the
// problems most often missed, and the CSV files, read back field by field.
// The store is a SQLite file, or with PERMO_PG_SOCKET (and PERMO_PG_DATABASE)
// the database of a throw-away PostgreSQL cluster, as its teacher role.
#include "csvread.h"
#include "fixture.h"
#include "kit/records/record.h"
#include "permo-kiroku/csv.h"
#include "permo-kiroku/kiroku.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;
using namespace kiroku;
using kit::records::AnswerRecord;
using kit::records::fromJson;
using kit::records::PrintRecord;
using kit::records::SetRecord;
using kit::records::Store;

Q_DECLARE_METATYPE(kiroku::Range)
Q_DECLARE_METATYPE(kiroku::Trend)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(kiroku::DeleteScope)
Q_DECLARE_METATYPE(kiroku::DeleteCounts)

namespace {

const Range kOctober{QDate(2026, 10, 1), QDate(2026, 11, 30)};

// program|kind|problem|children who missed it|misses/answers|wrong answers
QStringList missedRows(const QList<Missed> &list, bool oneChild = false)
{
    QStringList rows;
    for (const Missed &m : list)
        rows << u"%1|%2|%3|%4|%5/%6|%7"_s.arg(m.program, m.kind, m.problem)
                    .arg(m.children)
                    .arg(m.misses)
                    .arg(m.answered)
                    .arg(wrongAnswersText(m.wrongAnswers, oneChild));
    return rows;
}

QJsonObject withKind(const QJsonObject &record, const QString &kind)
{
    auto set = fromJson<SetRecord>(record);
    set.kind = kind;
    return toJson(set);
}

QJsonObject inSet(const QJsonObject &record, const QString &setId, int problemNumber)
{
    auto answer = fromJson<AnswerRecord>(record);
    if (!setId.isEmpty())
        answer.setId = setId;
    answer.problemNumber = problemNumber;
    return toJson(answer);
}

QJsonObject shown(const QString &klass, int child, const QString &problem, const QString &at)
{
    auto answer = fromJson<AnswerRecord>(fixture::answer(klass, child, u"子"_s, u"permo7"_s, u"かけざん入り"_s,
                                                         problem, QString(), u"shown"_s, false, at));
    answer.typed.reset();
    return toJson(answer);
}

// A second small store, class 6-1, for what the shared one does not show:
// one child missing 6×7 five times against three children missing 7×8 once
// each, answers given up (shown), two kinds of one drill, and the time spent.
QList<QJsonObject> sixOne()
{
    const QString k = u"6-1"_s;
    const auto wrong = [&k](int child, const QString &problem, const QString &typed, const QString &at) {
        return fixture::answer(k, child, u"子"_s, u"permo7"_s, u"かけざん入り"_s, problem, typed, u"wrong"_s,
                               false, at);
    };
    const auto right = [&k](int child, const QString &problem, const QString &typed, const QString &at) {
        return fixture::answer(k, child, u"子"_s, u"permo7"_s, u"かけざん入り"_s, problem, typed, u"right"_s,
                               false, at);
    };
    QList<QJsonObject> r;
    for (int i = 0; i < 5; ++i)
        r << wrong(1, u"6×7"_s, u"48"_s, u"2026-10-01T01:00:0%1.000Z"_s.arg(i));
    r << right(1, u"6×7"_s, u"42"_s, u"2026-10-01T01:00:09.000Z"_s);
    r << wrong(2, u"7×8"_s, u"48"_s, u"2026-10-01T02:00:00.000Z"_s) << right(2, u"7×8"_s, u"56"_s, u"2026-10-01T02:00:01.000Z"_s)
      << wrong(3, u"7×8"_s, u"48"_s, u"2026-10-01T03:00:00.000Z"_s) << right(3, u"7×8"_s, u"56"_s, u"2026-10-01T03:00:01.000Z"_s)
      << wrong(4, u"7×8"_s, u"54"_s, u"2026-10-01T04:00:00.000Z"_s) << right(4, u"7×8"_s, u"56"_s, u"2026-10-01T04:00:01.000Z"_s);
    // 9×9 given up by two children, one after a wrong answer.
    r << wrong(5, u"9×9"_s, u"72"_s, u"2026-10-01T05:00:00.000Z"_s) << shown(k, 5, u"9×9"_s, u"2026-10-01T05:00:05.000Z"_s)
      << shown(k, 6, u"9×9"_s, u"2026-10-01T06:00:00.000Z"_s);
    // Child 1: たしざん and ひきざん of permo8.
    r << withKind(fixture::set(k, 1, u"子"_s, u"permo8"_s, u"2026-10-02T01:00:00.000Z"_s, 80), u"たしざん"_s)
      << withKind(fixture::set(k, 1, u"子"_s, u"permo8"_s, u"2026-10-02T02:00:00.000Z"_s, 40), u"ひきざん"_s)
      << withKind(fixture::set(k, 1, u"子"_s, u"permo8"_s, u"2026-10-03T01:00:00.000Z"_s, 90), u"たしざん"_s)
      << withKind(fixture::set(k, 1, u"子"_s, u"permo8"_s, u"2026-10-03T02:00:00.000Z"_s, 50), u"ひきざん"_s);
    // Child 7's time: in a set, problem 1 on the screen 8 s until its right
    // answer, problem 2 4 s, problem 3 left 20 minutes (5 count); outside a
    // set two answers of 1 s and 2 s. The last answer is on 10/6 in Tokyo.
    const QString s1 = u"0b7c1f4e-0000-4000-8000-000000000001"_s;
    const auto timed = [&k](const QString &judgement, const QString &at, int ms) {
        return fixture::answer(k, 7, u"子"_s, u"permo4"_s, u"ｍｍ←→ｃｍ"_s, u"12mm"_s, u"1.2"_s, judgement, false, at, ms);
    };
    r << inSet(timed(u"wrong"_s, u"2026-10-05T01:00:03.000Z"_s, 3000), s1, 1)
      << inSet(timed(u"right"_s, u"2026-10-05T01:00:08.000Z"_s, 8000), s1, 1)
      << inSet(timed(u"right"_s, u"2026-10-05T01:00:12.000Z"_s, 4000), s1, 2)
      << inSet(timed(u"right"_s, u"2026-10-05T01:20:12.000Z"_s, 20 * 60 * 1000), s1, 3)
      << inSet(timed(u"wrong"_s, u"2026-10-05T15:30:00.000Z"_s, 1000), QString(), 1)
      << inSet(timed(u"right"_s, u"2026-10-05T15:30:01.000Z"_s, 2000), QString(), 1);
    auto set7 = fromJson<SetRecord>(fixture::set(k, 7, u"子"_s, u"permo4"_s, u"2026-10-05T01:20:13.000Z"_s, 70));
    set7.kind = u"ｍｍ←→ｃｍ"_s;
    set7.id = s1;
    r << toJson(set7);
    return r;
}


// Answers with texts a spreadsheet or a CSV reader could take wrongly, values
// left NULL, numbers at the integers' ends, programs and judgements of no
// drill, and times that are no record time or fall around a local midnight
// or a change of summer time (Tokyo, Berlin, Adelaide, New York), all in
// 2027 or outside the record times' years. Ids start "hostile-". On SQLite
// also a real, blobs and bytes that are no UTF-8 where texts and integers
// belong. Empty when added, else why not.
QString addHostileAnswers(const QSqlDatabase &db, bool sqlite)
{
    const QStringList texts = {
        u"a,b"_s, u"say \"hi\""_s, u"line1\r\nline2"_s, u"line\nonly"_s, u"=1+1"_s, u"+1+1"_s, u"-5"_s, u"+0.25"_s,
        u"-cmd|' /c calc'!A1"_s, u"@SUM(A1)"_s, u"\ttab"_s, u"\rcr"_s, u"日本語の,問題「＝」"_s, QString(),
        u"\uFEFFbom"_s, u" +5"_s, u"-inf"_s, u"+nan"_s, u"-1e5"_s, u"- 5"_s, u"+"_s, u"-"_s, u"'quoted'"_s,
        u"trailing space "_s, u"\"\""_s, u"a\tb"_s, u"𠮷野家 🍎"_s};
    const QStringList times = {
        u"2027-01-01T14:59:59.999Z"_s, u"2027-01-01T15:00:00.000Z"_s, // Tokyo's midnight
        u"2027-03-28T00:59:59.999Z"_s, u"2027-03-28T01:00:00.000Z"_s, // Berlin: summer time begins
        u"2027-10-31T00:59:59.999Z"_s, u"2027-10-31T01:00:00.000Z"_s, // and ends
        u"2027-04-03T16:29:59.999Z"_s, u"2027-04-03T16:30:00.000Z"_s, // Adelaide: on a half hour
        u"2027-10-02T16:29:59.999Z"_s, u"2027-10-02T16:30:00.000Z"_s,
        u"2027-03-14T06:59:59.999Z"_s, u"2027-03-14T07:00:00.000Z"_s, // New York
        u"2027-02-01T00:00:00Z"_s, u"2027-02-29T00:00:00.000Z"_s, u"not a time"_s,
        u"2027-02-01T09:00:00.000+09:00"_s, u"1969-12-31T23:59:59.000Z"_s, u"2250-01-01T00:00:00.000Z"_s,
        u"2027-02-01T24:00:00.000Z"_s, u"2028-02-29T23:59:59.999Z"_s, u"2027-1-01T00:00:00.000Z"_s};
    const QStringList programs = {u"permo8"_s, u"permo1"_s, u"permo99"_s, u"=permo"_s};
    const QStringList judgements = {u"right"_s, u"wrong"_s, u"hint"_s, u"shown"_s, u"other,judgement"_s, u"Right"_s};
    const auto text = [&texts](int i) -> std::optional<QString> {
        const QString t = texts[i % texts.size()];
        return t.isNull() ? std::nullopt : std::optional<QString>(t);
    };
    const int rows = int(std::max(texts.size(), times.size()));
    for (int i = 0; i < rows; ++i) {
        const AnswerRecord r{.id = u"hostile-%1"_s.arg(i, 2, 10, QChar(u'0')),
                             .setId = i % 3 ? std::optional<QString>(u"set"_s) : std::nullopt,
                             .answeredAt = times[i % times.size()],
                             .machine = text(i + 4),
                             .program = programs[i % programs.size()],
                             .className = text(i + 1),
                             .childNumber = i % 4 == 0   ? std::nullopt
                                            : i % 4 == 1 ? std::optional<qint32>(INT32_MIN)
                                                         : std::optional<qint32>(i - 10),
                             .childName = text(i + 2),
                             .kind = text(i + 3),
                             .problemNumber = i % 5 ? std::optional<qint32>(i) : std::nullopt,
                             .problem = text(i),
                             .typed = text(i + 7),
                             .judgement = judgements[i % judgements.size()],
                             .firstTry = i % 2 == 0,
                             .ms = i % 6 == 0 ? std::nullopt : std::optional<qint32>(i % 2 ? INT32_MAX : -i)};
        QString why;
        if (!kit::records::insertRecord(db, r, &why))
            return why;
    }
    if (sqlite) {
        QSqlQuery q(db);
        if (!q.exec(u"INSERT INTO answers (id, answered_at, program, judgement, first_try, child_number, class_name, "
                    "problem, typed, kind, ms) VALUES "
                    "('hostile-raw-1', '2027-02-02T00:00:00.000Z', 'permo8', 'wrong', 0, 1.5, 'x', "
                    "X'E38182FF', CAST(X'2D3D31' AS BLOB), CAST(X'C0AF2C' AS TEXT), 0.1), "
                    "('hostile-raw-2', CAST(X'323032372D30322D30325430303A30303A30312E3030305A' AS BLOB), "
                    "CAST(X'7065726D6F38' AS BLOB), CAST(X'7269676874' AS BLOB), 1, 1e300, CAST(X'EDA080' AS TEXT), "
                    "CAST(X'F4908080' AS TEXT), '', X'', -0.0)"_s))
            return q.lastError().text();
    }
    return {};
}
} // namespace

class TestKirokuCore : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<Store> extra; // class 6-1, always SQLite

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QString url = dir.filePath(u"kiroku.sqlite"_s);
        const QString socket = qEnvironmentVariable("PERMO_PG_SOCKET");
        if (!socket.isEmpty()) {
            if (!QFileInfo::exists(socket))
                QSKIP("PostgreSQL 15 is not installed: no test cluster");
            url = u"postgresql:///%1?host=%2&user=permo_teacher"_s.arg(
                qEnvironmentVariable("PERMO_PG_DATABASE", u"permo"_s), socket);
        }
        const QString why = fixture::make(url);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        store = std::make_unique<Store>(url, Store::Role::Teacher);
        QCOMPARE(store->open(), Store::Status::Open);
        extra = std::make_unique<Store>(dir.filePath(u"six-one.sqlite"_s), Store::Role::Teacher);
        QCOMPARE(extra->open(), Store::Status::Open);
        QVERIFY2(extra->add(sixOne()), qPrintable(extra->error()));
    }
    void cleanupTestCase()
    {
        store.reset();
        extra.reset();
    }

    // Every child of the class is a row, those with no records and those no
    // longer on the list included; the drills are those done in the range.
    void classRowsAndDrills_data()
    {
        QTest::addColumn<QString>("klass");
        QTest::addColumn<Range>("range");
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QStringList>("drills");
        QTest::newRow("3-1, the term")
            << u"3-1"_s << fixture::kTerm
            << QStringList{u"1 青木 陽翔"_s, u"2 "_s + fixture::kQuotedName, u"3 伊藤 蓮"_s, u"4 上田 さくら"_s,
                           u"7 小川 芽依"_s}
            << QStringList{u"permo8"_s, u"permo7"_s, u"permo3"_s, u"permo5"_s};
        QTest::newRow("3-1, from October")
            << u"3-1"_s << kOctober
            << QStringList{u"1 青木 陽翔"_s, u"2 "_s + fixture::kQuotedName, u"3 伊藤 蓮"_s, u"4 上田 さくら"_s,
                           u"7 小川 芽依"_s}
            << QStringList{u"permo8"_s, u"permo3"_s, u"permo5"_s};
        QTest::newRow("3-2") << u"3-2"_s << fixture::kTerm << QStringList{u"1 遠藤 湊"_s}
                             << QStringList{u"permo8"_s};
        QTest::newRow("a class nobody is in") << u"9-9"_s << fixture::kTerm << QStringList{} << QStringList{};
    }
    void classRowsAndDrills()
    {
        QFETCH(QString, klass);
        QFETCH(Range, range);
        QFETCH(QStringList, children);
        QFETCH(QStringList, drills);
        QueryError error;
        const ClassSummary s = kiroku::classSummary(store->database(), klass, range, &error);
        QVERIFY2(error.text.isEmpty(), qPrintable(error.text));
        QStringList rows;
        for (const ChildSummary &c : s.children)
            rows << u"%1 %2"_s.arg(c.child.number).arg(c.child.name);
        QCOMPARE(rows, children);
        QCOMPARE(s.programs, drills);
        QCOMPARE(classes(store->database()), (QStringList{u"3-1"_s, u"3-2"_s}));
    }

    void classSummary_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<int>("child");
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("sets");
        QTest::addColumn<int>("last");
        QTest::addColumn<double>("average");
        QTest::addColumn<Trend>("trend");
        QTest::newRow("rising; the set after the term left out")
            << fixture::kTerm << 1 << u"permo8"_s << 4 << 80 << 60.0 << Trend::Up;
        QTest::newRow("two sets: too few for a trend") << fixture::kTerm << 1 << u"permo7"_s << 2 << 60 << 75.0 << Trend::None;
        QTest::newRow("falling over five sets") << fixture::kTerm << 2 << u"permo8"_s << 5 << 50 << 71.0 << Trend::Down;
        QTest::newRow("steady; a set without a score is done, not scored")
            << fixture::kTerm << 2 << u"permo3"_s << 5 << 69 << 70.5 << Trend::Flat;
        QTest::newRow("the ends of the term are local days")
            << fixture::kTerm << 4 << u"permo3"_s << 2 << 75 << 70.0 << Trend::None;
        QTest::newRow("a child only in the records") << fixture::kTerm << 7 << u"permo5"_s << 1 << 30 << 30.0 << Trend::None;
        QTest::newRow("from October: September left out") << kOctober << 1 << u"permo8"_s << 2 << 80 << 75.0 << Trend::None;
        QTest::newRow("from October, the falling child") << kOctober << 2 << u"permo8"_s << 2 << 50 << 55.0 << Trend::None;
        QTest::newRow("from October: permo7 not done") << kOctober << 1 << u"permo7"_s << 0 << -1 << -1.0 << Trend::None;
        QTest::newRow("a child with no records") << fixture::kTerm << 3 << u"permo8"_s << 0 << -1 << -1.0 << Trend::None;
    }
    void classSummary()
    {
        QFETCH(Range, range);
        QFETCH(int, child);
        QFETCH(QString, program);
        QFETCH(int, sets);
        QFETCH(int, last);
        QFETCH(double, average);
        QFETCH(Trend, trend);
        QueryError error;
        const ClassSummary s = kiroku::classSummary(store->database(), u"3-1"_s, range, &error);
        QVERIFY2(error.text.isEmpty(), qPrintable(error.text));
        const auto row = std::find_if(s.children.cbegin(), s.children.cend(),
                                      [child](const ChildSummary &c) { return c.child.number == child; });
        QVERIFY(row != s.children.cend());
        QCOMPARE(row->drills.contains(program), sets > 0);
        const DrillSummary d = row->drills.value(program);
        QCOMPARE(d.sets, sets);
        QCOMPARE(d.last, last);
        QCOMPARE(d.average, average);
        QCOMPARE(d.trend, trend);
    }

    // The later half of the sets against the earlier half, at the edges of
    // the rule.
    void trend_data()
    {
        QTest::addColumn<QList<int>>("scores");
        QTest::addColumn<Trend>("trend");
        QTest::newRow("three sets") << QList<int>{10, 50, 100} << Trend::None;
        QTest::newRow("up by 5") << QList<int>{50, 50, 55, 55} << Trend::Up;
        QTest::newRow("up by 4.5") << QList<int>{50, 50, 54, 55} << Trend::Flat;
        QTest::newRow("down by 5") << QList<int>{60, 60, 55, 55} << Trend::Down;
        QTest::newRow("the middle of five belongs to neither half") << QList<int>{50, 50, 0, 50, 50} << Trend::Flat;
        QTest::newRow("order matters, not the sum") << QList<int>{90, 80, 20, 10} << Trend::Down;
    }
    void trend()
    {
        QFETCH(QList<int>, scores);
        QFETCH(Trend, trend);
        QCOMPARE(trendOf(scores), trend);
    }

    void oneChildsScoresOverTime()
    {
        // Every drill in the order the sets ended; the set without a score
        // has no point.
        QStringList points;
        for (const SetScore &p : childScores(store->database(), u"3-1"_s, 2, fixture::kTerm))
            points << u"%1 %2 %3 %4"_s.arg(p.drill.program, p.drill.kind, p.at.toString(Qt::ISODate)).arg(p.score);
        QCOMPARE(points, (QStringList{u"permo8 たしざん 2026-09-07T03:00:00Z 90"_s, u"permo3 たしざん 2026-09-08T04:00:00Z 70"_s,
                                      u"permo8 たしざん 2026-09-14T03:00:00Z 85"_s, u"permo3 たしざん 2026-09-15T04:00:00Z 72"_s,
                                      u"permo8 たしざん 2026-09-21T03:00:00Z 70"_s, u"permo8 たしざん 2026-10-12T03:00:00Z 60"_s,
                                      u"permo3 たしざん 2026-10-13T04:00:00Z 71"_s, u"permo8 たしざん 2026-10-19T03:00:00Z 50"_s,
                                      u"permo3 たしざん 2026-10-20T04:00:00Z 69"_s}));
        QCOMPARE(childScores(store->database(), u"3-1"_s, 4, fixture::kTerm).size(), 2);
        QVERIFY(childScores(store->database(), u"3-1"_s, 3, fixture::kTerm).isEmpty());
        QStringList kinds;
        for (const SetScore &p : childScores(extra->database(), u"6-1"_s, 1, Range{}))
            kinds << p.drill.kind + QString::number(p.score);
        QCOMPARE(kinds, (QStringList{u"たしざん80"_s, u"ひきざん40"_s, u"たしざん90"_s, u"ひきざん50"_s}));
    }

    void mostMissed_data()
    {
        QTest::addColumn<QString>("klass");
        QTest::addColumn<std::optional<int>>("child");
        QTest::addColumn<Range>("range");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("rows");
        const QString ten3 = u"permo8|たしざん|3 と □ で 10|"_s;
        const QString percent = u"permo5|量→百分率|30 は 40 の □ ％|"_s;
        const QString paren = u"permo7|かっこつき|（2＋3）×4|"_s;
        const QString fraction = u"permo3|異分母たし算|1/4＋1/3|"_s;
        const QString ten4 = u"permo8|たしざん|4 と □ で 10|"_s;
        // Two children missing the bracket once each rank above one child
        // missing the percentage twice.
        QTest::newRow("the class in the term")
            << u"3-1"_s << std::optional<int>() << fixture::kTerm << 200
            << QStringList{ten3 + u"2|3/5|6（2人）、8（1人）"_s, paren + u"2|2/3|14（1人）、9（1人）"_s,
                           percent + u"1|2/2|70（1人）、80（1人）"_s, fraction + u"1|1/3|2/7（1人）"_s};
        QTest::newRow("one child") << u"3-1"_s << std::optional<int>(1) << fixture::kTerm << 200
                                   << QStringList{ten3 + u"1|2/3|6（1人）、8（1人）"_s, paren + u"1|1/2|14（1人）"_s};
        QTest::newRow("a child who missed nothing") << u"3-1"_s << std::optional<int>(3) << fixture::kTerm << 200
                                                    << QStringList{};
        QTest::newRow("another class") << u"3-2"_s << std::optional<int>() << fixture::kTerm << 200
                                       << QStringList{ten3 + u"1|1/1|5（1人）"_s};
        QTest::newRow("every day") << u"3-1"_s << std::optional<int>() << Range{} << 200
                                   << QStringList{ten3 + u"2|4/6|6（2人）、5（1人）、8（1人）"_s,
                                                  paren + u"2|2/3|14（1人）、9（1人）"_s,
                                                  percent + u"1|2/2|70（1人）、80（1人）"_s,
                                                  ten4 + u"1|1/2|5（1人）"_s, fraction + u"1|1/3|2/7（1人）"_s};
        QTest::newRow("the first two") << u"3-1"_s << std::optional<int>() << fixture::kTerm << 2
                                       << QStringList{ten3 + u"2|3/5|6（2人）、8（1人）"_s,
                                                      paren + u"2|2/3|14（1人）、9（1人）"_s};
    }
    void mostMissed()
    {
        QFETCH(QString, klass);
        QFETCH(std::optional<int>, child);
        QFETCH(Range, range);
        QFETCH(int, limit);
        QFETCH(QStringList, rows);
        QueryError error;
        const QList<Missed> list = kiroku::mostMissed(store->database(), klass, child, range, limit, &error);
        QVERIFY2(error.text.isEmpty(), qPrintable(error.text));
        QCOMPARE(missedRows(list), rows);
    }

    // Ranked by the children who missed a problem, not by the misses; an
    // answer given up (shown) is a miss with nothing typed; the wrong answers
    // typed, most children first (one child's: how often).
    void mostMissedCountsChildren_data()
    {
        QTest::addColumn<std::optional<int>>("child");
        QTest::addColumn<QStringList>("rows");
        const QString k = u"permo7|かけざん入り|"_s;
        QTest::newRow("the class") << std::optional<int>()
                                   << QStringList{k + u"7×8|3|3/6|48（2人）、54（1人）"_s, k + u"9×9|2|3/3|72（1人）"_s,
                                                  k + u"6×7|1|5/6|48（1人）"_s,
                                                  u"permo4|ｍｍ←→ｃｍ|12mm|1|2/6|1.2（1人）"_s};
        QTest::newRow("the child who missed 6×7 five times")
            << std::optional<int>(1) << QStringList{k + u"6×7|1|5/6|48（5回）"_s};
        QTest::newRow("a child who only gave up") << std::optional<int>(6) << QStringList{k + u"9×9|1|1/1|"_s};
    }
    void mostMissedCountsChildren()
    {
        QFETCH(std::optional<int>, child);
        QFETCH(QStringList, rows);
        QueryError error;
        const QList<Missed> list = kiroku::mostMissed(extra->database(), u"6-1"_s, child, Range{}, 200, &error);
        QVERIFY2(error.text.isEmpty(), qPrintable(error.text));
        QCOMPARE(missedRows(list, bool(child)), rows);
    }

    // The sets of each kind on their own, and of the drill together; the
    // time on the problems (each to its last answer, at most five minutes)
    // and the last day practised, a local day.
    void kindsTimeAndLastDay()
    {
        QueryError error;
        const ClassSummary s = kiroku::classSummary(extra->database(), u"6-1"_s, Range{}, &error);
        QVERIFY2(error.text.isEmpty(), qPrintable(error.text));
        QCOMPARE(s.kinds, (QList<DrillKind>{{u"permo8"_s, u"たしざん"_s}, {u"permo8"_s, u"ひきざん"_s},
                                            {u"permo4"_s, u"ｍｍ←→ｃｍ"_s}}));
        QCOMPARE(s.programs, (QStringList{u"permo8"_s, u"permo4"_s}));
        const auto child = [&s](int number) {
            for (const ChildSummary &c : s.children)
                if (c.child.number == number)
                    return c;
            return ChildSummary{};
        };
        const ChildSummary one = child(1);
        const DrillSummary plus = one.kinds.value({u"permo8"_s, u"たしざん"_s});
        const DrillSummary minus = one.kinds.value({u"permo8"_s, u"ひきざん"_s});
        const DrillSummary both = one.drills.value(u"permo8"_s);
        QCOMPARE((QList<int>{plus.sets, plus.last, int(plus.average)}), (QList<int>{2, 90, 85}));
        QCOMPARE((QList<int>{minus.sets, minus.last, int(minus.average)}), (QList<int>{2, 50, 45}));
        QCOMPARE((QList<int>{both.sets, both.last, int(both.average)}), (QList<int>{4, 50, 65}));
        QCOMPARE(one.lastDay, QDate(2026, 10, 3));

        const ChildSummary seven = child(7);
        QCOMPARE(seven.ms, qint64(8000 + 4000 + kProblemMs + 1000 + 2000));
        QCOMPARE(minutesText(seven.ms), u"5"_s);
        QCOMPARE(seven.kinds.value({u"permo4"_s, u"ｍｍ←→ｃｍ"_s}).ms, seven.ms);
        QCOMPARE(seven.lastDay, QDate(2026, 10, 6)); // 15:30 UTC is the next morning in Tokyo
        // The shared store's child 2: six answers outside any set, 4 s each.
        const ClassSummary term = kiroku::classSummary(store->database(), u"3-1"_s, fixture::kTerm);
        QCOMPARE(term.children[1].ms, qint64(6 * 4000));
        QCOMPARE(term.children[1].lastDay, QDate(2026, 10, 20));
        QCOMPARE(term.children[2].ms, qint64(0));
        QVERIFY(!term.children[2].lastDay.isValid());
    }

    // One child's report: the row of the summary, the kinds, and that
    // child's most missed problems; an unknown child has none.
    void childReport()
    {
        const std::optional<ChildReport> r = kiroku::childReport(extra->database(), u"6-1"_s, 1, Range{});
        QVERIFY(r);
        QCOMPARE(r->summary.child.number, 1);
        QCOMPARE(r->kinds.size(), 2);
        QCOMPARE(missedRows(r->missed, true), (QStringList{u"permo7|かけざん入り|6×7|1|5/6|48（5回）"_s}));
        QVERIFY(!kiroku::childReport(extra->database(), u"6-1"_s, 99, Range{}));
    }

    // A store for one deletion: class 6-1 (two on its list), 6-2 (one, and
    // a set and an answer in September), and a print in September.
    std::unique_ptr<Store> deletionStore(const QString &name)
    {
        auto s = std::make_unique<Store>(dir.filePath(name), Store::Role::Teacher);
        if (s->open() != Store::Status::Open)
            return nullptr;
        QList<QJsonObject> records = sixOne();
        records << fixture::set(u"6-2"_s, 1, u"子"_s, u"permo8"_s, u"2026-09-01T01:00:00.000Z"_s, 50)
                << fixture::answer(u"6-2"_s, 1, u"子"_s, u"permo8"_s, u"たしざん"_s, u"1 と □ で 10"_s, u"9"_s,
                                   u"right"_s, true, u"2026-09-01T00:59:00.000Z"_s)
                << toJson(PrintRecord{.id = u"print-1"_s, .printedAt = u"2026-09-30T00:00:00.000Z"_s,
                                      .program = u"permo7"_s});
        if (!s->add(records) || !s->importClass(u"6-1"_s, {{u"6-1"_s, 1, u"子"_s}, {u"6-1"_s, 7, u"子"_s}}) ||
            !s->importClass(u"6-2"_s, {{u"6-2"_s, 1, u"子"_s}}))
            return nullptr;
        return s;
    }

    static DeleteCounts rowsIn(const QSqlDatabase &db)
    {
        DeleteCounts c;
        for (auto [table, count] : {std::pair{"answers", &DeleteCounts::answers}, std::pair{"sets", &DeleteCounts::sets},
                                    std::pair{"prints", &DeleteCounts::prints},
                                    std::pair{"children", &DeleteCounts::children}}) {
            QSqlQuery q(db);
            if (q.exec(u"SELECT COUNT(*) FROM "_s + QLatin1StringView(table)) && q.next())
                c.*count = q.value(0).toLongLong();
        }
        return c;
    }

    // At the year's end: a class's records (with its list or without), those
    // before a local day in every class (prints too), or a class's before a
    // day. Counted first, then deleted, the rest left as it was.
    void deleteRecords_data()
    {
        QTest::addColumn<DeleteScope>("scope");
        QTest::addColumn<DeleteCounts>("counts");
        QTest::newRow("a class") << DeleteScope{u"6-1"_s, {}, false} << DeleteCounts{21, 5, 0, 0};
        QTest::newRow("a class and its list") << DeleteScope{u"6-1"_s, {}, true} << DeleteCounts{21, 5, 0, 2};
        // 10/2 begins at 10/1 15:00 UTC: 6-1's answers of 10/1 go, its sets of 10/2 stay.
        QTest::newRow("before a day") << DeleteScope{{}, QDate(2026, 10, 2), false} << DeleteCounts{16, 1, 1, 0};
        QTest::newRow("a class before a day; no list with a day")
            << DeleteScope{u"6-1"_s, QDate(2026, 10, 2), true} << DeleteCounts{15, 0, 0, 0};
    }
    void deleteRecords()
    {
        QFETCH(DeleteScope, scope);
        QFETCH(DeleteCounts, counts);
        const auto s = deletionStore(QString::fromLatin1(QTest::currentDataTag()) + u".sqlite"_s);
        QVERIFY(s);
        const DeleteCounts before = rowsIn(s->database());
        QueryError error;
        QCOMPARE(countToDelete(s->database(), scope, &error), std::optional(counts));
        QCOMPARE(kiroku::deleteRecords(s->database(), scope, &error), std::optional(counts));
        QVERIFY2(error.text.isEmpty(), qPrintable(error.text));
        QCOMPARE(countToDelete(s->database(), scope), std::optional(DeleteCounts{}));
        const DeleteCounts after = rowsIn(s->database());
        QCOMPARE(after, (DeleteCounts{before.answers - counts.answers, before.sets - counts.sets,
                                      before.prints - counts.prints, before.children - counts.children}));
    }

    // Nothing chosen deletes nothing; a step that fails takes back the steps
    // before it.
    void deleteIsAllOrNothing()
    {
        const auto s = deletionStore(u"failing.sqlite"_s);
        QVERIFY(s);
        QueryError error;
        QCOMPARE(kiroku::deleteRecords(s->database(), DeleteScope{}, &error), std::nullopt);
        QVERIFY(!error.text.isEmpty());
        const DeleteCounts before = rowsIn(s->database());
        QVERIFY(QSqlQuery(s->database()).exec(u"DROP TABLE prints"_s));
        error = {};
        QCOMPARE(kiroku::deleteRecords(s->database(), DeleteScope{{}, QDate(2026, 10, 2), false}, &error), std::nullopt);
        QVERIFY(error.text.contains(u"何も削除していません"_s));
        const DeleteCounts after = rowsIn(s->database());
        QCOMPARE(after.answers, before.answers);
        QCOMPARE(after.sets, before.sets);
    }

    // Every answer, one line each in the order answered, read back as a
    // spreadsheet reads it.
    void answersExport_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("first");
        QTest::newRow("every day") << Range{} << fixture::kAnswers
                                   << QStringList{u"2026/08/31 23:59:00"_s, u"3-1"_s, u"1"_s, u"青木 陽翔"_s,
                                                  u"ペルモ８　１０をつくろう"_s, u"たしざん"_s, u"1"_s,
                                                  u"4 と □ で 10"_s, u"5"_s, u"不正解"_s, u"1"_s, u"4000"_s};
        QTest::newRow("the term") << fixture::kTerm << fixture::kAnswersInTerm
                                  << QStringList{u"2026/09/02 10:00:00"_s, u"3-1"_s, u"1"_s, u"青木 陽翔"_s,
                                                 u"ペルモ８　１０をつくろう"_s, u"たしざん"_s, u"1"_s,
                                                 u"3 と □ で 10"_s, u"6"_s, u"不正解"_s, u"1"_s, u"5250"_s};
    }
    void answersExport()
    {
        QFETCH(Range, range);
        QFETCH(int, lines);
        QFETCH(QStringList, first);
        const QString file = dir.filePath(u"answers.csv"_s);
        QString why;
        QCOMPARE(csv::exportAnswers(store->database(), range, file, &why), qint64(lines));
        QVERIFY2(why.isEmpty(), qPrintable(why));

        const csvread::Table t = csvread::read(file);
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QCOMPARE(t.rows.size(), lines + 1);
        QCOMPARE(t.rows[0], (QStringList{u"日時"_s, u"クラス"_s, u"番号"_s, u"氏名"_s, u"プログラム"_s, u"種類"_s,
                                        u"問題番号"_s, u"問題"_s, u"答え"_s, u"判定"_s, u"1回目"_s, u"ミリ秒"_s}));
        QCOMPARE(t.rows[1], first);
        for (qsizetype i = 2; i < t.rows.size(); ++i) {
            QCOMPARE(t.rows[i].size(), 12);
            QVERIFY2(t.rows[i - 1][0] <= t.rows[i][0], "in the order answered");
        }
        // A name with a quote and a comma, a kind with a comma, a problem
        // over two lines, and "could be simpler" (not at the first try) come
        // back as they were.
        const auto row = [&t](const QString &at) {
            for (const QStringList &r : t.rows)
                if (r[0] == at)
                    return r;
            return QStringList();
        };
        QCOMPARE(row(u"2026/09/07 12:00:00"_s),
                 (QStringList{u"2026/09/07 12:00:00"_s, u"3-1"_s, u"2"_s, fixture::kQuotedName,
                              u"ペルモ８　１０をつくろう"_s, u"たしざん"_s, u"1"_s, u"3 と □ で 10"_s, u"6"_s,
                              u"不正解"_s, u"1"_s, u"4000"_s}));
        QCOMPARE(row(u"2026/09/08 13:00:10"_s).mid(8, 3),
                 (QStringList{u"14/24"_s, u"もっと簡単にできる"_s, u"0"_s}));
        QCOMPARE(row(u"2026/11/02 15:30:00"_s).mid(4, 8),
                 (QStringList{u"ペルモ１　先生の問題"_s, u"たし算, ひき算"_s, u"1"_s,
                              u"りんごが 3こ。みかんが 2こ。\r\nあわせて なんこ？"_s, u"5"_s, u"正解"_s, u"1"_s,
                              u"12000"_s}));

        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        QVERIFY(bytes.contains(u",\"石川 \"\"ゆい\"\", 結衣\","_s.toUtf8()));
        QVERIFY(bytes.contains(u",\"たし算, ひき算\","_s.toUtf8()));
    }

    // The answers' file as the export streams it from the store is byte for
    // byte the file the field-list way makes (answerRows, then line()), with
    // hostile texts, NULLs, numbers at the ends, and times around midnight
    // and the changes of summer time in zones with and without it. `seen` is
    // a local time the zone must give one of the answers.
    void answersExportAsFieldList_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Range>("range");
        QTest::addColumn<QByteArray>("seen");
        QTest::newRow("Tokyo, every day") << "Asia/Tokyo"_ba << Range{} << "\r\n2027/01/02 00:00:00,"_ba;
        QTest::newRow("Tokyo, the term") << "Asia/Tokyo"_ba << fixture::kTerm << "\r\n2026/09/02 10:00:00,"_ba;
        QTest::newRow("Berlin, summer time") << "Europe/Berlin"_ba << Range{} << "\r\n2027/03/28 03:00:00,"_ba;
        QTest::newRow("Adelaide, half hours") << "Australia/Adelaide"_ba << Range{} << "\r\n2027/04/04 02:59:59,"_ba;
        QTest::newRow("New York, one day") << "America/New_York"_ba << Range{QDate(2027, 3, 14), QDate(2027, 3, 14)}
                                           << "\r\n2027/03/14 03:00:00,"_ba;
        QTest::newRow("UTC") << "UTC"_ba << Range{} << "\r\n2027/03/28 01:00:00,"_ba;
    }
    void answersExportAsFieldList()
    {
        QFETCH(QByteArray, zone);
        QFETCH(Range, range);
        QFETCH(QByteArray, seen);
        const QSqlDatabase db = store->database();
        const bool sqlite = db.driverName() == "QSQLITE"_L1;
        const auto removeHostile = [&db] {
            QSqlQuery(db).exec(u"DELETE FROM answers WHERE id LIKE 'hostile-%'"_s);
        };
        removeHostile();
        const auto restore = qScopeGuard([&] {
            removeHostile();
            qputenv("TZ", "Asia/Tokyo");
            tzset();
        });
        const QString added = addHostileAnswers(db, sqlite);
        QVERIFY2(added.isEmpty(), qPrintable(added));
        qputenv("TZ", zone);
        tzset();

        QByteArray expected = csv::kBom + csv::line(csv::answerHeading());
        qint64 rows = 0;
        QString why;
        QVERIFY2(csv::answerRows(db, range, {}, [&](const QStringList &fields) {
            expected += csv::line(fields);
            ++rows;
        }, &why), qPrintable(why));
        const QString file = dir.filePath(u"streamed.csv"_s);
        QCOMPARE(csv::exportAnswers(db, range, file, &why), rows);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        // The first line that differs, for the eye; then the whole file.
        const QList<QByteArray> got = written.split('\n'), want = expected.split('\n');
        for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
            QCOMPARE(got[i], want[i]);
        QCOMPARE(written, expected);
        QVERIFY2(written.contains(seen), seen.constData());
        if (range.from.isValid())
            return;
        // The hostile answers are there, and so are the fields that test the writer.
        QCOMPARE(rows, qint64(fixture::kAnswers + 27 + (sqlite ? 2 : 0)));
        for (const QByteArray &field : {",'=1+1,"_ba, ",\"line1\r\nline2\","_ba, ",\"say \"\"hi\"\"\","_ba,
                                        ",-5,"_ba, ",'+1+1,"_ba, ",-inf,"_ba, ",permo99,"_ba, ",'=permo,"_ba,
                                        ",\"other,judgement\","_ba, ",-2147483648,"_ba, ",2147483647\r\n"_ba,
                                        "\r\nnot a time,"_ba, u",\"日本語の,問題「＝」\","_s.toUtf8()})
            QVERIFY2(written.contains(field), field.constData());
    }

    void csvFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"あおき　はな"_s << u"あおき　はな"_s;
        QTest::newRow("comma and quote") << u"O'Neil, \"Bo\""_s << u"\"O'Neil, \"\"Bo\"\"\""_s;
        QTest::newRow("negative number") << u"-5"_s << u"-5"_s;
        QTest::newRow("signed decimal") << u"+0.25"_s << u"+0.25"_s;
        QTest::newRow("formula") << u"=HYPERLINK(\"http://x\")"_s << u"\"'=HYPERLINK(\"\"http://x\"\")\""_s;
        QTest::newRow("command") << u"-cmd|' /c calc'!A1"_s << u"'-cmd|' /c calc'!A1"_s;
        QTest::newRow("at sign") << u"@SUM(A1)"_s << u"'@SUM(A1)"_s;
        QTest::newRow("sum typed") << u"+1+1"_s << u"'+1+1"_s;
    }

    void csvFields()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(kiroku::csv::field(text), written);
    }

    void answersExportThatCannotBeWritten()
    {
        const QString file = dir.filePath(u"no-such-folder/answers.csv"_s);
        QString why;
        QCOMPARE(csv::exportAnswers(store->database(), fixture::kTerm, file, &why), qint64(-1));
        QVERIFY(why.contains(file));
        QVERIFY(!QFile::exists(file));
    }

    // When each machine and account last delivered, what was set aside, and
    // which machine has gone quiet for more than a week while others went on.
    void deliveries()
    {
        const QString why = fixture::addDeliveries(store->database());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QueryError error;
        const std::optional<QList<Delivery>> list = kiroku::deliveries(store->database(), &error);
        QVERIFY2(error.text.isEmpty(), qPrintable(error.text));
        QVERIFY(list);
        const auto at = [](const char *utc) { return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODateWithMs); };
        const QList<Delivery> expected{
            {u"PC-01"_s, u"hanako"_s, at("2026-12-01T00:00:00.000Z"), 5, 0, false},
            {u"PC-01"_s, u"taro"_s, at("2026-12-12T06:00:00.000Z"), 50, 2, false},
            {u"PC-02"_s, u"jiro"_s, at("2026-12-05T05:59:59.999Z"), 20, 0, true},
            {u"PC-03"_s, QString(), at("2026-12-05T06:00:00.000Z"), 7, 0, false},
        };
        QCOMPARE(list->size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const Delivery &d = list->at(i);
            QCOMPARE(d.machine, expected[i].machine);
            QCOMPARE(d.account, expected[i].account);
            QCOMPARE(d.last, expected[i].last);
            QCOMPARE(d.records, expected[i].records);
            QCOMPARE(d.setAside, expected[i].setAside);
            QCOMPARE(d.quiet, expected[i].quiet);
        }
        // In local time (Tokyo) for the teacher.
        QCOMPARE(deliveryWarnings(*list),
                 (QStringList{u"PC-01（taro）: 保存先が受け付けず、取りのけた記録が 2 件あります（そのマシンの set-aside.jsonl）。"_s,
                              u"PC-02: 2026/12/05 14:59 から 7 日以上、記録が届いていません（ほかのマシンからは届いています）。"_s}));

        // A whole school on holiday: no machine is quiet by itself.
        QSqlQuery q(store->database());
        QVERIFY(q.exec(u"DELETE FROM deliveries WHERE machine = 'PC-01' AND account = 'taro'"_s));
        const std::optional<QList<Delivery>> later = kiroku::deliveries(store->database());
        QVERIFY(later);
        QVERIFY(deliveryWarnings(*later).isEmpty());
        QVERIFY(q.exec(u"DELETE FROM deliveries"_s));
        QCOMPARE(kiroku::deliveries(store->database()), std::optional<QList<Delivery>>(QList<Delivery>{}));
    }

    // A store of an older version keeps no deliveries: nothing to show.
    void deliveriesOfAnOlderStore()
    {
        const QString file = dir.filePath(u"version2.sqlite"_s);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"version2"_s);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            for (int v = 1; v <= 2; ++v)
                for (const QString &sql : kit::records::schemaStep(v, kit::records::StoreAddress::Engine::SQLite))
                    QVERIFY2(QSqlQuery(db).exec(sql), qPrintable(sql));
            QueryError error;
            QCOMPARE(kiroku::deliveries(db, &error), std::nullopt);
            QVERIFY(error.text.isEmpty());
        }
        QSqlDatabase::removeDatabase(u"version2"_s);
    }

    // The window's CSV file: the class at a glance, a line a child.
    void summaryExport()
    {
        const ClassSummary s = kiroku::classSummary(store->database(), u"3-1"_s, fixture::kTerm);
        const QString file = dir.filePath(u"summary.csv"_s);
        QString why;
        QVERIFY2(csv::writeTable(csv::summaryTable(s), file, &why), qPrintable(why));
        const csvread::Table t = csvread::read(file);
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        QCOMPARE(t.rows.size(), 6);
        QCOMPARE(t.rows[0].mid(0, 8), (QStringList{u"番号"_s, u"氏名"_s, u"時間（分）"_s, u"最後に練習した日"_s,
                                                  u"ペルモ８　１０をつくろう　たしざん 回数"_s,
                                                  u"ペルモ８　１０をつくろう　たしざん 最後の点"_s,
                                                  u"ペルモ８　１０をつくろう　たしざん 平均点"_s,
                                                  u"ペルモ８　１０をつくろう　たしざん 傾向"_s}));
        QCOMPARE(t.rows[0].size(), 4 + 4 * 4);
        // Child 2: permo8 falling, permo7 not done, permo3 steady, permo5 not done.
        QCOMPARE(t.rows[2], (QStringList{u"2"_s, fixture::kQuotedName, u"0"_s, u"2026/10/20"_s, u"5"_s, u"50"_s,
                                         u"71"_s, u"↓"_s, u"0"_s, QString(), QString(), QString(), u"5"_s, u"69"_s,
                                         u"71"_s, u"→"_s, u"0"_s, QString(), QString(), QString()}));
        QCOMPARE(t.rows[1].mid(0, 8), (QStringList{u"1"_s, u"青木 陽翔"_s, u"1"_s, u"2026/11/20"_s, u"4"_s, u"80"_s,
                                                  u"60"_s, u"↑"_s}));
        QCOMPARE(t.rows[3].mid(0, 5), (QStringList{u"3"_s, u"伊藤 蓮"_s, u"0"_s, QString(), u"0"_s}));
    }
};

QTEST_GUILESS_MAIN(TestKirokuCore)
#include "tst_kiroku_core.moc"
