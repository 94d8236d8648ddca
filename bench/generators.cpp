// Making one set of problems in every generator, with a seeded random source,
// and reading a 100-problem file in the file-driven drill. Every iteration
// draws on from where the last one stopped, as a child starting set after set
// does, so the figure is an average over many different sets.
#include "kit/base/random.h"
#include "permo1/yomikomi.h"
#include "permo3/bunsu.h"
#include "permo4/tani.h"
#include "permo5/wariai.h"
#include "permo7/siki.h"
#include "permo8/maketen.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <array>

namespace {

// Each benchmark builds its own kit::Random from this seed, so every data row starts at the same
// point of the sequence. Within one QBENCHMARK loop the draws run on from iteration to iteration.
constexpr quint64 kSeed = 20240601;
// The drills that make one problem at a time start with sets of this many.
constexpr int kSetSize = 100;

} // namespace

// Each benchmark pairs a _data function that adds rows with a test that reads them through QFETCH.
// m_dir holds the problem files written by permo1_yomikomi_data, and it lives as long as the
// object, so their paths stay valid while the rows run.
class BenchGenerators : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void permo8_makeSet_data()
    {
        QTest::addColumn<int>("kind");
        // Row names stay ASCII: the benchmark log prints them byte for byte.
        QTest::newRow("tasizan") << int(permo8::Tasizan);
        QTest::newRow("hikizan") << int(permo8::Hikizan);
        // The zero variants are numbered from ZeroTasizan on, which the check in permo8_makeSet
        // relies on.
        QTest::newRow("tasizan with 0") << int(permo8::ZeroTasizan);
        QTest::newRow("hikizan with 0") << int(permo8::ZeroHikizan);
    }
    void permo8_makeSet()
    {
        QFETCH(int, kind);
        // A fresh source per row, so every row times the same run of sets rather than continuing
        // from the previous row.
        kit::Random random(kSeed);
        permo8::MondaiTable set;
        // The set is overwritten on every iteration, so only the one made last is checked after
        // the loop.
        QBENCHMARK {
            set = permo8::makeSet(kind, false, random);
        }
        // Sets of the zero kinds hold 10 problems and the others 9; the comparison depends on that
        // ordering of the kind values.
        QCOMPARE(set.mondaimax, kind >= permo8::ZeroTasizan ? 10 : 9);
    }

    void permo7_sakumon_data()
    {
        QTest::addColumn<int>("syurui");
        // Kinds 1 to 8, one row each.
        for (int syurui = 1; syurui <= 8; ++syurui)
            QTest::addRow("kind %d", syurui) << syurui;
    }
    void permo7_sakumon()
    {
        QFETCH(int, syurui);
        kit::Random random(kSeed);
        permo7::MondaiTable set{};
        QBENCHMARK {
            set = permo7::sakumon(syurui, random);
        }
        // A real set: every row has an operator.
        for (int k = 1; k <= permo7::kRows; ++k)
            QVERIFY(set[k].enzan1 >= 1 && set[k].enzan2 >= 1);
    }

    void permo3_set_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<int>("taibunsu");
        QTest::addColumn<int>("nanido");
        // This treats DobunboTasu through Yakubun as a contiguous range of values, and gives four
        // rows per kind (whole parts 0 or 1, level 0 or 1).
        for (int syurui = permo3::DobunboTasu; syurui <= permo3::Yakubun; ++syurui)
            for (int taibunsu : {0, 1})
                for (int nanido : {0, 1})
                    QTest::addRow("kind %d, whole parts %d, level %d", syurui, taibunsu, nanido)
                        << syurui << taibunsu << nanido;
    }
    void permo3_set()
    {
        QFETCH(int, syurui);
        QFETCH(int, taibunsu);
        QFETCH(int, nanido);
        kit::Random random(kSeed);
        std::array<permo3::Mondai, kSetSize> set;
        // One iteration makes kSetSize problems one at a time, as the drill starts a set.
        QBENCHMARK {
            for (permo3::Mondai &m : set)
                m = permo3::sakumon(syurui, taibunsu, nanido, random);
        }
        // Only the first fraction of each problem is checked, for a denominator and numerator of
        // at least 1.
        for (const permo3::Mondai &m : set)
            QVERIFY(m.bunbo1 >= 1 && m.bunsi1 >= 1);
    }

    void permo5_sakumon_data()
    {
        QTest::addColumn<int>("syurui");
        for (int syurui = 1; syurui <= 10; ++syurui)
            QTest::addRow("kind %d", syurui) << syurui;
    }
    void permo5_sakumon()
    {
        QFETCH(int, syurui);
        kit::Random random(kSeed);
        permo5::MondaiTable set{};
        QBENCHMARK {
            set = permo5::sakumon(syurui, random);
        }
        // Rows are numbered from 1 through kRows.
        for (int k = 1; k <= permo5::kRows; ++k)
            QVERIFY(set[k][permo5::motoryo] != 0);
    }

    void permo4_set_data()
    {
        QTest::addColumn<int>("syurui");
        QTest::addColumn<bool>("seisudake");
        // This gives two rows per kind, one with seisudake off and one with it on.
        for (int syurui = 0; syurui < permo4::kSyuruiSu; ++syurui)
            for (bool seisudake : {false, true})
                QTest::addRow("kind %d%s", syurui, seisudake ? ", whole numbers" : "")
                    << syurui << seisudake;
    }
    void permo4_set()
    {
        QFETCH(int, syurui);
        QFETCH(bool, seisudake);
        kit::Random random(kSeed);
        std::array<permo4::Mondai, kSetSize> set;
        QBENCHMARK {
            for (permo4::Mondai &m : set)
                m = permo4::sakumon(syurui, seisudake, random);
        }
        for (const permo4::Mondai &m : set)
            QVERIFY(!m.mondaimoji.isEmpty() && !m.kotaemoji.isEmpty());
    }

    // A teacher's file of 100 problems in each of the encodings the loader
    // tells apart.
    void permo1_yomikomi_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("lastProblem");

        // Both texts start with two header lines, followed by 100 problems of two lines each: the
        // problem line and the answer line.
        QByteArray utf8 = "たしざんとひきざんのれんしゅう\n100もん\n";
        QByteArray ascii = "renshu\n100\n";
        // "けいさん" and "＋" in code page 932.
        QByteArray cp932 = "\x82\xaf\x82\xa2\x82\xb3\x82\xf1\r\n100\r\n";
        // a runs up from 1 as b runs down from 100, so every sum is 101. For k = 100 that gives
        // 100 and 1, which is the lastProblem expected in each row.
        for (int k = 1; k <= 100; ++k) {
            const QByteArray a = QByteArray::number(k), b = QByteArray::number(101 - k),
                             sum = QByteArray::number(101);
            utf8 += a + "こ＋" + b + "こは　なんこ？\n" + sum + "こ\n";
            ascii += a + "+" + b + "=\n" + sum + "\n";
            cp932 += a + "\x81\x7b" + b + "\r\n" + sum + "\r\n";
        }
        // The writer returns the path used as the row's value; a failed write stops the run, since
        // the row would have no file to load.
        const auto write = [this](const char *name, const QByteArray &bytes) {
            const QString path = m_dir.filePath(QString::fromLatin1(name));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                qFatal("cannot write %s", name);
            return path;
        };
        QTest::newRow("UTF-8") << write("utf8.txt", utf8) << QStringLiteral("100こ＋1こは　なんこ？");
        QTest::newRow("ASCII") << write("ascii.txt", ascii) << QStringLiteral("100+1=");
        QTest::newRow("code page 932") << write("cp932.txt", cp932) << QStringLiteral("100＋1");
    }
    void permo1_yomikomi()
    {
        QFETCH(QString, file);
        QFETCH(QString, lastProblem);
        permo1::MondaiTable table{};
        // This starts at a value other than Loaded, so the comparison fails unless yomikomi really
        // reported a load.
        permo1::LoadOutcome outcome = permo1::LoadOutcome::CountOutOfRange;
        QBENCHMARK {
            outcome = permo1::yomikomi(file, table);
        }
        QCOMPARE(outcome, permo1::LoadOutcome::Loaded);
        // The table is indexed from 1, so entry 100 is the file's last problem. The UTF-8 answer
        // is "101こ" and the others "101", which is why only three characters are compared.
        QCOMPARE(table[100].mondaibun, lastProblem);
        QCOMPARE(table[100].kotaebun.left(3), QStringLiteral("101"));
    }
};

// The tests run under a QCoreApplication, with no widgets and no display.
QTEST_GUILESS_MAIN(BenchGenerators)
#include "generators.moc"
