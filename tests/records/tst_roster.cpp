// Reading class lists as teachers have them: spreadsheet exports (CSV with a
// byte-order mark, CR LF and a heading row), plain lists, Shift-JIS, and the
// lines and files that must be refused, with their line numbers.
#include "kit/records/roster.h"

#include <QStringEncoder>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace kit::records;

class TestRoster : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

namespace {

QByteArray utf8(const QString &s) { return s.toUtf8(); }

// "n name" lines for children 1..n.
QByteArray numberedChildren(int n)
{
    QByteArray bytes;
    for (int i = 1; i <= n; ++i)
        bytes += QByteArray::number(i) + " 子" + QByteArray::number(i) + "\r\n";
    return bytes;
}

QStringList childTexts(int n)
{
    QStringList children;
    for (int i = 1; i <= n; ++i)
        children << u"%1|子%1|"_s.arg(i);
    return children;
}

} // namespace

void TestRoster::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("children"); // "number|name|reading"
    QTest::addColumn<QStringList>("problems"); // "line:a word of the reason"
    QTest::addColumn<QString>("refused");      // a word of why the whole list is refused; empty: not refused

    QTest::newRow("spreadsheet CSV: mark, CR LF, heading, three columns")
        << "\xEF\xBB\xBF"_ba + utf8(u"番号,氏名,ふりがな\r\n1,青木　陽翔,あおき　はると\r\n2,石井　結衣,いしい　ゆい\r\n"
                                    "3,上田　湊,\r\n,,\r\n"_s)
        << QStringList{u"1|青木　陽翔|あおき　はると"_s, u"2|石井　結衣|いしい　ゆい"_s, u"3|上田　湊|"_s}
        << QStringList{} << QString();
    QTest::newRow("quoted fields, commas, doubled quotes, a note over two lines")
        << utf8(u"\"1\",\"青木　陽翔\"\r\n2,\"石井, 結衣\",\"いしい\"\r\n3,\"上田 \"\"ゆう\"\" 湊\"\r\n"
                "4,遠藤　陽菜,えんどう　ひな,\"メモ\r\n二行目\"\r\n5, \"大野　悠真\" \r\nx,名前だけ\r\n"_s)
        << QStringList{u"1|青木　陽翔|"_s, u"2|石井, 結衣|いしい"_s, u"3|上田 \"ゆう\" 湊|"_s,
                       u"4|遠藤　陽菜|えんどう　ひな"_s, u"5|大野　悠真|"_s}
        << QStringList{u"7:番号がありません"_s} << QString();
    QTest::newRow("a number with no name, a line with no number, comments and blank lines")
        << utf8(u"# 3年1組\n\n1 青木　陽翔\n5\n5　\n  \nなまえだけ\n１　\n"_s)
        << QStringList{u"1|青木　陽翔|"_s}
        << QStringList{u"4:名前がありません"_s, u"5:名前がありません"_s, u"7:番号がありません"_s, u"8:名前がありません"_s}
        << QString();
    QTest::newRow("a stray Latin-1 byte in UTF-8: that line only")
        << utf8(u"1 青木　陽翔\n2 石井　結"_s) + "\xE9" + utf8(u"\n3 上田　湊\n"_s)
        << QStringList{u"1|青木　陽翔|"_s, u"3|上田　湊|"_s} << QStringList{u"2:読めない文字"_s} << QString();
    QTest::newRow("bytes that are neither UTF-8 nor Shift-JIS")
        << "1 \x80\x80\n2 \xA0\n"_ba << QStringList{} << QStringList{} << u"シフト JIS"_s;
    // 番号,氏名,ふりがな / 1,青木　陽翔,ｱｵｷ ﾊﾙﾄ / 2,石井　結衣,いしい　ゆい in code page 932.
    QTest::newRow("Shift-JIS with half-width katakana")
        << "\x94\xd4\x8d\x86,\x8e\x81\x96\xbc,\x82\xd3\x82\xe8\x82\xaa\x82\xc8\r\n"
           "1,\x90\xc2\x96\xd8\x81@\x97z\xe3\xc4,\xb1\xb5\xb7 \xca\xd9\xc4\r\n"
           "2,\x90\xce\x88\xe4\x81@\x8c\x8b\x88\xdf,\x82\xa2\x82\xb5\x82\xa2\x81@\x82\xe4\x82\xa2\r\n"_ba
        << QStringList{u"1|青木　陽翔|ｱｵｷ ﾊﾙﾄ"_s, u"2|石井　結衣|いしい　ゆい"_s} << QStringList{} << QString();
    QTest::newRow("UTF-16 with its mark, tab-separated")
        << "\xFF\xFE"_ba + QStringEncoder(QStringConverter::Utf16LE).encode(u"番号\t氏名\r\n7\t森　美咲\r\n"_s)
        << QStringList{u"7|森　美咲|"_s} << QStringList{} << QString();
    QTest::newRow("a repeated number: the first is kept")
        << utf8(u"1 あおき\n2 いとう\n1 うえだ\n"_s) << QStringList{u"1|あおき|"_s, u"2|いとう|"_s}
        << QStringList{u"3:1 行目"_s} << QString();
    QTest::newRow("bare CR ends a line")
        << utf8(u"1 あおき\r2 いとう\rなし\r3 うえだ"_s) << QStringList{u"1|あおき|"_s, u"2|いとう|"_s, u"3|うえだ|"_s}
        << QStringList{u"3:番号がありません"_s} << QString();
    QTest::newRow("a title line, then the heading, tab-separated")
        << utf8(u"2024年度　名簿\r\n\r\n番号\t氏名\tよみがな\r\n1\t青木　陽翔\tあおき　はると\r\n"_s)
        << QStringList{u"1|青木　陽翔|あおき　はると"_s} << QStringList{u"1:題や見出し"_s} << QString();
    QTest::newRow("a title line in a plain list")
        << utf8(u"2024年度　名簿\n1 青木　陽翔\n3年1組\n"_s) << QStringList{u"1|青木　陽翔|"_s}
        << QStringList{u"1:題や見出し"_s, u"3:題や見出し"_s} << QString();
    QTest::newRow("full-width digits, ideographic space, 、 and ，")
        << utf8(u"１２　青木　陽翔\n１３、石井　結衣、いしい　ゆい\n１４，上田　湊，うえだ　みなと，男\n15\t大野\tおおの\n"_s)
        << QStringList{u"12|青木　陽翔|"_s, u"13|石井　結衣|いしい　ゆい"_s, u"14|上田　湊|うえだ　みなと"_s,
                       u"15|大野|おおの"_s}
        << QStringList{} << QString();
    QTest::newRow("heading with カナ, columns in another order, a column more")
        << utf8(u"氏名,カナ,性別,Ｎｏ．\r\n青木　陽翔,アオキ　ハルト,男,1\r\n石井　結衣,イシイ　ユイ,女,２\r\n"_s)
        << QStringList{u"1|青木　陽翔|アオキ　ハルト"_s, u"2|石井　結衣|イシイ　ユイ"_s} << QStringList{} << QString();
    QTest::newRow("a heading without the name column")
        << utf8(u"番号,ふりがな\n1,あおき\n"_s) << QStringList{} << QStringList{} << u"氏名の列"_s;
    QTest::newRow("numbers out of range, a name too long, a line end inside a name, an unclosed quote")
        << utf8(u"0,ぜろ\n100,ひゃく\n99,きゅうじゅうきゅう\n3,"_s + QString(31, u'あ') + u"\n4,"_s + QString(30, u'い') +
                u"\n5,\"上田\n湊\"\n6,\"遠藤\n7,大野\n"_s)
        << QStringList{u"99|きゅうじゅうきゅう|"_s, u"4|"_s + QString(30, u'い') + u'|'}
        << QStringList{u"1:1 から 99"_s, u"2:1 から 99"_s, u"4:30 文字"_s, u"6:改行"_s, u"8:引用符"_s} << QString();
    QTest::newRow("sixty children") << numberedChildren(60) << childTexts(60) << QStringList{} << QString();
    QTest::newRow("sixty-one children: not one class")
        << numberedChildren(61) << QStringList{} << QStringList{} << u"61 行"_s;
    QTest::newRow("100,000 lines: not one class")
        << QByteArray("1\n").repeated(100000) << QStringList{} << QStringList{} << u"100000 行"_s;
    QTest::newRow("a file over the size of any class list")
        << numberedChildren(3) + "#" + QByteArray(kMaxRosterBytes, 'x') << QStringList{} << QStringList{}
        << u"256 KB"_s;
    QTest::newRow("nobody on the list")
        << utf8(u"番号,氏名\r\n# まだ\r\nなまえだけ\r\n"_s) << QStringList{} << QStringList{u"3:番号がありません"_s}
        << u"ひとりもいません"_s;
}

void TestRoster::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, children);
    QFETCH(QStringList, problems);
    QFETCH(QString, refused);

    const Roster roster = parseRoster(bytes, u"3-1"_s);
    QStringList read;
    for (const Child &c : roster.children) {
        QCOMPARE(c.klass, u"3-1"_s);
        read << u"%1|%2|%3"_s.arg(c.number).arg(c.name, c.reading);
    }
    QCOMPARE(read, children);

    QStringList lines;
    QStringList expectedLines;
    for (const RosterProblem &p : roster.problems)
        lines << QString::number(p.line);
    for (const QString &p : problems)
        expectedLines << p.section(u':', 0, 0);
    QCOMPARE(lines, expectedLines);
    for (qsizetype i = 0; i < problems.size(); ++i) {
        const QString word = problems[i].section(u':', 1);
        QVERIFY2(roster.problems[i].reason.contains(word), qPrintable(problemText(roster.problems[i])));
    }

    QCOMPARE(roster.refusedWhole(), !refused.isEmpty());
    QVERIFY2(roster.refused.contains(refused), qPrintable(roster.refused));
    if (roster.refusedWhole() && roster.children.isEmpty() && !refused.contains(u"ひとり"_s))
        QVERIFY(roster.problems.isEmpty()); // a list refused whole lists no lines but the reason
    QVERIFY(!roster.refusedWhole() || roster.children.isEmpty());
}

QTEST_APPLESS_MAIN(TestRoster)
#include "tst_roster.moc"
