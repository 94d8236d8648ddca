// The teacher's view without a window, on a small store: the class at a
// glance (sets, last score, average, trend) over ranges of local days, the
// problems most often missed, and the CSV files, read back field by field.
// The store is a SQLite file, or with PERMO_PG_SOCKET (and PERMO_PG_DATABASE)
// the database of a throw-away PostgreSQL cluster, as its teacher role.
#include "csvread.h"
#include "fixture.h"
#include "permo-kiroku/csv.h"
#include "permo-kiroku/kiroku.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kiroku;
using kit::records::Store;

Q_DECLARE_METATYPE(kiroku::Range)
Q_DECLARE_METATYPE(kiroku::Trend)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

const Range kOctober{QDate(2026, 10, 1), QDate(2026, 11, 30)};

QStringList missedRows(const QList<Missed> &list)
{
    QStringList rows;
    for (const Missed &m : list)
        rows << u"%1|%2|%3|%4/%5"_s.arg(m.program, m.kind, m.problem).arg(m.wrong).arg(m.answered);
    return rows;
}

} // namespace

class TestKirokuCore : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<Store> store;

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
    }
    void cleanupTestCase() { store.reset(); }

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
        const auto scores = childScores(store->database(), u"3-1"_s, 2, fixture::kTerm);
        QCOMPARE(scores.keys(), (QStringList{u"permo3"_s, u"permo8"_s}));
        QStringList points;
        for (const ScorePoint &p : scores.value(u"permo3"_s))
            points << p.at.toString(Qt::ISODate) + u' ' + QString::number(p.score);
        // The set without a score has no point.
        QCOMPARE(points, (QStringList{u"2026-09-08T04:00:00Z 70"_s, u"2026-09-15T04:00:00Z 72"_s,
                                      u"2026-10-13T04:00:00Z 71"_s, u"2026-10-20T04:00:00Z 69"_s}));
        QCOMPARE(childScores(store->database(), u"3-1"_s, 4, fixture::kTerm).value(u"permo3"_s).size(), 2);
        QVERIFY(childScores(store->database(), u"3-1"_s, 3, fixture::kTerm).isEmpty());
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
        QTest::newRow("the class in the term")
            << u"3-1"_s << std::optional<int>() << fixture::kTerm << 200
            << QStringList{ten3 + u"3/5"_s, percent + u"2/2"_s, paren + u"2/3"_s, fraction + u"1/3"_s};
        QTest::newRow("one child") << u"3-1"_s << std::optional<int>(1) << fixture::kTerm << 200
                                   << QStringList{ten3 + u"2/3"_s, paren + u"1/2"_s};
        QTest::newRow("a child who missed nothing") << u"3-1"_s << std::optional<int>(3) << fixture::kTerm << 200
                                                    << QStringList{};
        QTest::newRow("another class") << u"3-2"_s << std::optional<int>() << fixture::kTerm << 200
                                       << QStringList{ten3 + u"1/1"_s};
        QTest::newRow("every day") << u"3-1"_s << std::optional<int>() << Range{} << 200
                                   << QStringList{ten3 + u"4/6"_s, percent + u"2/2"_s, paren + u"2/3"_s,
                                                  ten4 + u"1/2"_s, fraction + u"1/3"_s};
        QTest::newRow("the first two") << u"3-1"_s << std::optional<int>() << fixture::kTerm << 2
                                       << QStringList{ten3 + u"3/5"_s, percent + u"2/2"_s};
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
                                                  u"4 と □ で 10"_s, u"5"_s, u"まちがい"_s, u"1"_s, u"4000"_s};
        QTest::newRow("the term") << fixture::kTerm << fixture::kAnswersInTerm
                                  << QStringList{u"2026/09/02 10:00:00"_s, u"3-1"_s, u"1"_s, u"青木 陽翔"_s,
                                                 u"ペルモ８　１０をつくろう"_s, u"たしざん"_s, u"1"_s,
                                                 u"3 と □ で 10"_s, u"6"_s, u"まちがい"_s, u"1"_s, u"5250"_s};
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
        QCOMPARE(t.rows[0], (QStringList{u"日時"_s, u"クラス"_s, u"ばんごう"_s, u"なまえ"_s, u"プログラム"_s,
                                        u"しゅるい"_s, u"もんだいばんごう"_s, u"もんだい"_s, u"こたえ"_s,
                                        u"はんてい"_s, u"1かいめ"_s, u"ミリびょう"_s}));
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
                              u"まちがい"_s, u"1"_s, u"4000"_s}));
        QCOMPARE(row(u"2026/09/08 13:00:10"_s).mid(8, 3),
                 (QStringList{u"14/24"_s, u"もっとかんたんにできます"_s, u"0"_s}));
        QCOMPARE(row(u"2026/11/02 15:30:00"_s).mid(4, 8),
                 (QStringList{u"ペルモ１　先生の問題"_s, u"たし算, ひき算"_s, u"1"_s,
                              u"りんごが 3こ。みかんが 2こ。\r\nあわせて なんこ？"_s, u"5"_s, u"せいかい"_s, u"1"_s,
                              u"12000"_s}));

        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        QVERIFY(bytes.contains(u",\"石川 \"\"ゆい\"\", 結衣\","_s.toUtf8()));
        QVERIFY(bytes.contains(u",\"たし算, ひき算\","_s.toUtf8()));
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
                 (QStringList{u"PC-01（taro）: 保存先にことわられて、とりのけたきろくが 2 件あります（そのマシンの set-aside.jsonl）。"_s,
                              u"PC-02: 2026/12/05 14:59 から 7 日以上、きろくがとどいていません（ほかのマシンからはとどいています）。"_s}));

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
        QCOMPARE(t.rows[0].mid(0, 6), (QStringList{u"ばんごう"_s, u"なまえ"_s, u"ペルモ８　１０をつくろう 回数"_s,
                                                  u"ペルモ８　１０をつくろう 最後の点"_s,
                                                  u"ペルモ８　１０をつくろう 平均点"_s,
                                                  u"ペルモ８　１０をつくろう 傾向"_s}));
        QCOMPARE(t.rows[0].size(), 2 + 4 * 4);
        // Child 2: permo8 falling, permo7 not done, permo3 steady, permo5 not done.
        QCOMPARE(t.rows[2], (QStringList{u"2"_s, fixture::kQuotedName, u"5"_s, u"50"_s, u"71"_s, u"↓"_s, u"0"_s,
                                         QString(), QString(), QString(), u"5"_s, u"69"_s, u"71"_s, u"→"_s,
                                         u"0"_s, QString(), QString(), QString()}));
        QCOMPARE(t.rows[1].mid(0, 6), (QStringList{u"1"_s, u"青木 陽翔"_s, u"4"_s, u"80"_s, u"60"_s, u"↑"_s}));
        QCOMPARE(t.rows[3].mid(0, 6), (QStringList{u"3"_s, u"伊藤 蓮"_s, u"0"_s, QString(), QString(), QString()}));
    }
};

QTEST_GUILESS_MAIN(TestKirokuCore)
#include "tst_kiroku_core.moc"
