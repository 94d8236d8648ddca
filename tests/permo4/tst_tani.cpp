// Tests of the unit-conversion problems: the texts of given quantities, the
// ranges drawn for every kind, and that the expected answer is met by every
// way of typing the right number. The records are read back from their texts
// with decimal arithmetic of the test's own, so a generator whose number and
// answer disagree fails even where its own doubles agree.
#include "kit/base/numbers.h"
#include "kit/base/random.h"
#include "permo4/tani.h"

#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;
using permo4::Mondai;
using permo4::syuruiHyo;

namespace {

constexpr int kSeeds = 3000; // problems drawn per kind and setting

// A number text without its blanks, as a whole number of 10^-k units: "12.3"
// with k = 2 is 1230. nullopt when it is not digits with at most k decimals.
std::optional<qint64> scaled(const QString &text, int k)
{
    const QString t = text.trimmed();
    const qsizetype point = t.indexOf(u'.');
    const QString whole = point < 0 ? t : t.left(point);
    QString decimals = point < 0 ? QString() : t.mid(point + 1);
    if (whole.isEmpty() || decimals.size() > k || (point >= 0 && decimals.isEmpty()))
        return std::nullopt;
    decimals += QString(k - decimals.size(), u'0');
    bool ok = false;
    const qint64 value = (whole + decimals).toLongLong(&ok);
    if (!ok || (whole + decimals).contains(u'+') || (whole + decimals).contains(u'-'))
        return std::nullopt;
    return value;
}

// The two numbers of a problem, read from its texts: the smaller-unit number S
// (whole) and the larger-unit number L in 10^-k units, and the direction.
struct Read {
    qint64 S = -1;
    qint64 Lscaled = -1;
    int muki = -1;
    QString number; // the problem's number text
};

Read readBack(int syurui, const Mondai &m)
{
    const permo4::Syurui &s = syuruiHyo().at(syurui);
    Read r;
    r.muki = m.kotaetani == s.largerUnit ? 0 : m.kotaetani == s.smallerUnit ? 1 : -1;
    if (r.muki < 0)
        return r;
    const QString unit = r.muki == 0 ? s.smallerUnit : syurui == permo4::kWariai ? QString() : s.largerUnit;
    if (!m.mondaimoji.endsWith(unit))
        return Read{};
    const QString number = m.mondaimoji.chopped(unit.size());
    const QString Stext = r.muki == 0 ? number : m.kotaemoji;
    const QString Ltext = r.muki == 0 ? m.kotaemoji : number;
    const auto S = scaled(Stext, 0);
    const auto L = scaled(Ltext, s.k);
    if (!S || !L)
        return Read{};
    r.S = *S;
    r.Lscaled = *L;
    r.number = number;
    return r;
}

// The right number as a child might type it: as written, with zeros after
// it, with a zero in front.
QStringList rightWays(const QString &kotaemoji)
{
    const QString t = kotaemoji.trimmed();
    return {t, t + (t.contains(u'.') ? u"00"_s : u".00"_s), u"0"_s + t, u"  "_s + t};
}

} // namespace

class TestTani : public QObject {
    Q_OBJECT

private slots:
    void kindsTable()
    {
        // Full-width letters in the items, except "ha" and "L".
        QCOMPARE(permo4::itemTexts(),
                 (QStringList{u"ｍｍ←→ｃｍ"_s, u"ｃｍ←→ｍ"_s, u"ｍｍ←→ｍ"_s, u"ｍ←→ｋｍ"_s,
                              u"ｇ←→ｋｇ"_s, u"平方ｃｍ←→平方ｍ"_s, u"平方ｍ←→平方ｋｍ"_s,
                              u"平方ｍ←→ha"_s, u"立方ｃｍ←→立方ｍ"_s, u"立方ｃｍ←→L"_s,
                              u"割合←→％"_s}));
        for (const permo4::Syurui &s : syuruiHyo()) {
            qint64 power = 1;
            for (int i = 0; i < s.k; ++i)
                power *= 10;
            QCOMPARE(qint64(s.F), power); // every larger-unit number has at most k decimals
        }
    }

    // Given quantities and directions, with the leading blanks counted.
    void texts_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<bool>("seisudake");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("muki");
        QTest::addColumn<QString>("mondaimoji");
        QTest::addColumn<QString>("kotaetani");
        QTest::addColumn<QString>("kotaeatai");
        QTest::addColumn<QString>("kotaemoji");
        auto row = [](const char *name, int syurui, bool seisudake, int quantity, int muki,
                      const QString &mondaimoji, const QString &kotaetani, const QString &kotaeatai,
                      const QString &kotaemoji) {
            QTest::newRow(name) << syurui << seisudake << quantity << muki << mondaimoji << kotaetani
                                << kotaeatai << kotaemoji;
        };
        row("123mm to cm", 0, false, 123, 0, u"   123mm"_s, u"cm"_s, u"12.3"_s, u"  12.3"_s);
        row("22km to m: fills the width", 3, false, 22000, 1, u"22km"_s, u"m"_s, u"22000"_s, u" 22000"_s);
        row("35% to a decimal", 10, false, 35, 0, u"    35％"_s, u"小数"_s, u"0.35"_s, u"  0.35"_s);
        row("0.4 to % has no unit", 10, false, 40, 1, u"  0.4"_s, u"％"_s, u"40"_s, u"    40"_s);
        row("integers, 19000000 square m", 6, true, 19, 0, u" 19000000平方m"_s, u"平方km"_s, u"19"_s,
            u"19"_s);
        row("integers, 3 square m", 5, true, 3, 1, u" 3平方m"_s, u"平方cm"_s, u"30000"_s, u"  30000"_s);
        row("5000mm is 5m", 2, false, 5000, 0, u"  5000mm"_s, u"m"_s, u"5"_s, u" 5"_s);
        row("3000000 square m is 3", 6, false, 3000000, 0, u"  3000000平方m"_s, u"平方km"_s, u"3"_s,
            u" 3"_s);
        row("500000 square m is 0.5", 6, false, 500000, 0, u"   500000平方m"_s, u"平方km"_s, u"0.5"_s,
            u" 0.5"_s);
        row("0.1 square km", 6, false, 100000, 1, u" 0.1平方km"_s, u"平方m"_s, u"100000"_s,
            u"   100000"_s);
        row("0 cubic cm", 8, false, 0, 0, u"        0立方cm"_s, u"立方m"_s, u"0"_s, u" 0"_s);
        row("a ratio of 0", 10, false, 0, 1, u"  0"_s, u"％"_s, u"0"_s, u"     0"_s);
        row("32ha", 7, false, 320000, 1, u"32ha"_s, u"平方m"_s, u"320000"_s, u" 320000"_s);
        row("1 cubic cm", 9, false, 1, 0, u"     1立方cm"_s, u"L"_s, u"0.001"_s, u" 0.001"_s);
        row("12345g", 4, false, 12345, 0, u" 12345g"_s, u"kg"_s, u"12.345"_s, u"12.345"_s);
        row("integers, 10m", 1, true, 10, 1, u" 10m"_s, u"cm"_s, u"1000"_s, u"  1000"_s);
        row("integers, 100%", 10, true, 1, 0, u"   100％"_s, u"小数"_s, u"1"_s, u"  1"_s);
    }
    void texts()
    {
        QFETCH(int, syurui);
        QFETCH(bool, seisudake);
        QFETCH(int, quantity);
        QFETCH(int, muki);
        QFETCH(QString, mondaimoji);
        QFETCH(QString, kotaetani);
        QFETCH(QString, kotaeatai);
        QFETCH(QString, kotaemoji);
        const Mondai m = permo4::tukuru(syurui, seisudake, quantity, muki);
        QCOMPARE(m.mondaimoji, mondaimoji);
        QCOMPARE(m.kotaetani, kotaetani);
        QCOMPARE(m.kotaemoji, kotaemoji);
        QCOMPARE(m.kotaeatai, kotaeatai.toDouble());
    }

    // Every kind, with and without integer-only problems: the quantity drawn
    // stays in its range and reaches both ends where the range is small; the
    // two numbers of each problem are the same quantity; both directions come.
    void ranges_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<bool>("seisudake");
        QTest::addColumn<qint64>("lo"); // the smaller-unit number, or with seisudake the larger
        QTest::addColumn<qint64>("hi");
        const qint64 small[11] = {3200, 3200, 22000, 22000, 22000, 320000, 3199999, 320000,
                                  3199999, 22000, 999};
        for (int s = 0; s < permo4::kSyuruiSu; ++s) {
            const bool zero = s == 6 || s == 8 || s == 10;
            QTest::addRow("kind %d", s) << s << false << qint64(zero ? 0 : 1) << small[s];
            QTest::addRow("kind %d, integers", s) << s << true << qint64(1) << qint64(zero && s != 10 ? 19 : 10);
        }
    }
    void ranges()
    {
        QFETCH(int, syurui);
        QFETCH(bool, seisudake);
        QFETCH(qint64, lo);
        QFETCH(qint64, hi);
        const permo4::Syurui &s = syuruiHyo().at(syurui);
        kit::Random random(20240601 + syurui);
        qint64 seenLo = hi + 1, seenHi = lo - 1;
        int muki[2] = {0, 0};
        for (int i = 0; i < kSeeds; ++i) {
            const Mondai m = permo4::sakumon(syurui, seisudake, random);
            const Read r = readBack(syurui, m);
            QVERIFY2(r.muki >= 0 && r.S >= 0, qPrintable(m.mondaimoji + u'|' + m.kotaemoji));
            QCOMPARE(r.Lscaled, r.S); // S = L x 10^k: the problem and its answer agree
            ++muki[r.muki];
            qint64 drawn = r.S;
            if (seisudake) {
                QCOMPARE(r.S % s.F, 0); // the larger-unit number is whole
                drawn = r.S / s.F;
            }
            QVERIFY2(drawn >= lo && drawn <= hi, qPrintable(m.mondaimoji));
            seenLo = qMin(seenLo, drawn);
            seenHi = qMax(seenHi, drawn);
        }
        if (hi - lo < 100) {
            QCOMPARE(seenLo, lo);
            QCOMPARE(seenHi, hi);
        } else {
            // The draws spread over the range, not a part of it.
            QVERIFY(seenLo < lo + (hi - lo) / 100);
            QVERIFY(seenHi > hi - (hi - lo) / 100);
        }
        QVERIFY2(muki[0] > kSeeds * 2 / 5 && muki[1] > kSeeds * 2 / 5,
                 qPrintable(u"%1 %2"_s.arg(muki[0]).arg(muki[1])));
    }

    // The expected answer typed as the answer text shows it, with zeros after
    // it, with a zero or blanks in front: always right. The number of the
    // problem typed back (the unit not converted) is wrong unless it is 0.
    void rightAnswerIsRight_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<bool>("seisudake");
        for (int s = 0; s < permo4::kSyuruiSu; ++s) {
            QTest::addRow("kind %d", s) << s << false;
            QTest::addRow("kind %d, integers", s) << s << true;
        }
    }
    void rightAnswerIsRight()
    {
        QFETCH(int, syurui);
        QFETCH(bool, seisudake);
        kit::Random random(7 + syurui);
        for (int i = 0; i < kSeeds; ++i) {
            const Mondai m = permo4::sakumon(syurui, seisudake, random);
            for (const QString &typed : rightWays(m.kotaemoji))
                QVERIFY2(permo4::seikai(typed, m.kotaeatai), qPrintable(m.mondaimoji + u" → "_s + typed));
            const QString given = readBack(syurui, m).number.trimmed();
            QVERIFY(!given.isEmpty());
            if (m.kotaeatai != 0.0)
                QVERIFY2(!permo4::seikai(given, m.kotaeatai), qPrintable(m.mondaimoji));
        }
    }

    // Where floating point could go wrong: a decimal answer. Every quantity of
    // every kind, not only those a seed happens to draw.
    void everyDecimalAnswerIsRight()
    {
        for (int s = 0; s < permo4::kSyuruiSu; ++s) {
            const permo4::Syurui &k = syuruiHyo().at(s);
            for (qint32 n = k.lowest; n < k.spread + k.lowest; ++n) {
                const Mondai m = permo4::tukuru(s, false, n, 0);
                if (!permo4::seikai(m.kotaemoji, m.kotaeatai))
                    QFAIL(qPrintable(u"kind %1: %2 is not %3"_s.arg(s).arg(m.mondaimoji, m.kotaemoji)));
            }
        }
    }

    void judging_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("right");
        // 123mm in cm: 12.3.
        QTest::newRow("12.3") << 0 << 123 << u"12.3"_s << true;
        QTest::newRow("12.30") << 0 << 123 << u"12.30"_s << true;
        QTest::newRow("012.3") << 0 << 123 << u"012.3"_s << true;
        QTest::newRow("+12.3") << 0 << 123 << u"+12.3"_s << true;
        QTest::newRow("12.3 and a blank reads 123") << 0 << 123 << u"12.3 "_s << false;
        QTest::newRow("12,3 reads 12") << 0 << 123 << u"12,3"_s << false;
        QTest::newRow("123") << 0 << 123 << u"123"_s << false;
        QTest::newRow("12.31") << 0 << 123 << u"12.31"_s << false;
        QTest::newRow("full-width") << 0 << 123 << u"１２.３"_s << false;
        // 0 in the larger unit: the empty box reads 0.
        QTest::newRow("empty for 0") << 6 << 0 << QString() << true;
        QTest::newRow("0.000 for 0") << 6 << 0 << u"0.000"_s << true;
        QTest::newRow("empty for 0.5") << 6 << 500000 << QString() << false;
        QTest::newRow("0.000001") << 8 << 1 << u"0.000001"_s << true;
        QTest::newRow(".35") << 10 << 35 << u".35"_s << true;
        QTest::newRow("0.3 for 0.03") << 10 << 3 << u"0.3"_s << false;
    }
    void judging()
    {
        QFETCH(int, syurui);
        QFETCH(int, quantity);
        QFETCH(QString, typed);
        QFETCH(bool, right);
        QCOMPARE(permo4::seikai(typed, permo4::tukuru(syurui, false, quantity, 0).kotaeatai), right);
    }

    // The one line a problem takes on a sheet, with the blanks of its numbers.
    void sheetLines_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("muki");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::newRow("123mm") << 0 << 123 << 0 << u"   123mm(cm) ="_s << u"   123mm =   12.3 cm"_s;
        QTest::newRow("5000mm") << 2 << 5000 << 0 << u"  5000mm(m) ="_s << u"  5000mm =  5 m"_s;
        QTest::newRow("bare 0.4") << 10 << 40 << 1 << u"  0.4(％) ="_s << u"  0.4 =     40 ％"_s;
    }
    void sheetLines()
    {
        QFETCH(int, syurui);
        QFETCH(int, quantity);
        QFETCH(int, muki);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        const Mondai m = permo4::tukuru(syurui, false, quantity, muki);
        QCOMPARE(permo4::sheetLine(m, false), question);
        QCOMPARE(permo4::sheetLine(m, true), answer);
    }
};

QTEST_GUILESS_MAIN(TestTani)
#include "tst_tani.moc"
