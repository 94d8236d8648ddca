// Tests of the problem-file loader: how a file's bytes become lines (line ends,
// encodings, the 30-byte cut, the table's 202 lines), and how yomikomi stores
// them into a table that earlier files have filled. Each file is written byte
// for byte by the test, so the bytes under test are visible here; the line and
// encoding cases are also fed to the device reader one byte at a time. Last,
// how a typed answer is judged against a file's answer line (hantei).
#include "kit/base/error.h"
#include "kit/base/numbers.h"
#include "permo1/hantei.h"
#include "permo1/yomikomi.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using permo1::LoadOutcome;
using permo1::MondaiTable;
using permo1::Record;

Q_DECLARE_METATYPE(Record)

namespace permo1 {
// Shows a record in a failed comparison.
char *toString(const Record &r)
{
    return QTest::toString(u"{%1, %2}"_s.arg(r.mondaibun, r.kotaebun));
}
} // namespace permo1

namespace {

const QByteArray kBom = "\xEF\xBB\xBF"_ba;

// An earlier set of 10 problems: record p (1..10) holds "もんだいp" and "こたえp".
QByteArray earlierFile()
{
    QString text = u"まえのもんだい\n10\n"_s;
    for (int p = 1; p <= 10; ++p)
        text += u"もんだい%1\nこたえ%1\n"_s.arg(p);
    return text.toUtf8();
}

// Peak resident memory of this process so far, in KiB.
long peakKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A device that hands out its bytes one at a time, then ends or, when told to
// fail, reports a read error as a disk that stops answering.
class PiecewiseDevice : public QIODevice {
public:
    explicit PiecewiseDevice(QByteArray bytes, bool fail = false) : m_bytes(std::move(bytes)), m_fail(fail)
    {
        open(ReadOnly | Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_bytes.isEmpty() || maxSize < 1) {
            if (!m_fail)
                return 0;
            setErrorString(u"読み取りに失敗しました"_s);
            return -1;
        }
        *data = m_bytes.front();
        m_bytes.remove(0, 1);
        return 1;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    bool m_fail;
};

// The value of a problem "a＋b" or "a×b" of the example files, each operand
// read from its leading digits (full-width or not; a unit after them is
// skipped); -1 when the text is not such a problem.
int worked(const QString &problem)
{
    const bool tasu = problem.contains(u'＋');
    const QStringList operands = problem.split(tasu ? u'＋' : u'×');
    if (operands.size() != 2)
        return -1;
    int values[2] = {0, 0};
    for (int j = 0; j < 2; ++j) {
        const QString &operand = operands[j];
        qsizetype i = 0;
        for (; i < operand.size() && operand[i].digitValue() >= 0; ++i)
            values[j] = values[j] * 10 + operand[i].digitValue();
        if (i == 0)
            return -1;
    }
    return tasu ? values[0] + values[1] : values[0] * values[1];
}

} // namespace

class TestYomikomi : public QObject {
    Q_OBJECT

private slots:
    void init();

    void lineEnds_data();
    void lineEnds();
    void cut_data();
    void cut();
    void encoding_data();
    void encoding();
    void moreLinesThanTheTable();
    void hugeLine();
    void unreadable_data();
    void unreadable();
    void readErrorMidFile();

    void count_data();
    void count();
    void laterSetKeepsLaterRecords();
    void fewerProblemLinesThanCount();
    void examples_data();
    void examples();

    void hantei_data();
    void hantei();

private:
    // Writes bytes as a new file of the temporary folder; its path.
    QString write(const QByteArray &bytes, const QString &name = u"mondai.txt"_s);
    // The bytes read as these lines from a file, and from a device that hands
    // them out one at a time.
    void readsBothWays(const QByteArray &bytes, const QStringList &lines);
    // A table as the earlier file of 10 problems left it.
    MondaiTable afterEarlierFile();

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestYomikomi::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestYomikomi::write(const QByteArray &bytes, const QString &name)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

MondaiTable TestYomikomi::afterEarlierFile()
{
    MondaiTable mondai;
    const LoadOutcome outcome = permo1::yomikomi(write(earlierFile(), u"mae.txt"_s), mondai);
    if (outcome != LoadOutcome::Loaded || mondai[10].kotaebun != u"こたえ10"_s)
        qFatal("the earlier file did not load");
    return mondai;
}

void TestYomikomi::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("LF") << "a\nb\n"_ba << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("CR LF") << "a\r\nb\r\n"_ba << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("no final line end") << "a\nb"_ba << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("CR LF, no final line end") << "a\r\nb"_ba << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("empty lines inside stay")
        << "a\n\n\r\nb\n"_ba << QStringList{u"a"_s, QString(), QString(), u"b"_s};
    QTest::newRow("empty last line before the final line end") << "a\n\n"_ba << QStringList{u"a"_s, QString()};
    QTest::newRow("zero bytes") << ""_ba << QStringList{QString()};
    QTest::newRow("only a line end") << "\n"_ba << QStringList{QString()};
    QTest::newRow("only a CR") << "\r"_ba << QStringList{QString()};
    QTest::newRow("CRs anywhere are dropped") << "a\rb\r\r\nc\r"_ba << QStringList{u"ab"_s, u"c"_s};
    QTest::newRow("a CR after the final line end makes no line") << "a\n\r"_ba << QStringList{u"a"_s};
}

void TestYomikomi::readsBothWays(const QByteArray &bytes, const QStringList &lines)
{
    QCOMPARE(permo1::readProblemLines(write(bytes)), lines);
    PiecewiseDevice device(bytes);
    QCOMPARE(permo1::readProblemLines(device), lines);
}

void TestYomikomi::lineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    readsBothWays(bytes, lines);
}

void TestYomikomi::cut_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("stored");

    const QString a29 = u"a"_s.repeated(29);
    QTest::newRow("40 ASCII") << QByteArray(40, 'a') << u"a"_s.repeated(30);
    QTest::newRow("30 ASCII, all kept") << QByteArray(30, 'a') << u"a"_s.repeated(30);
    QTest::newRow("20 kanji, UTF-8") << u"山"_s.repeated(20).toUtf8() << u"山"_s.repeated(15);
    QTest::newRow("20 kanji, code page 932") << "\x8e\x52"_ba.repeated(20) << u"山"_s.repeated(15);
    QTest::newRow("29 ASCII and a kana across the limit, UTF-8") << (a29 + u"あ"_s).toUtf8() << a29;
    QTest::newRow("29 ASCII and a kana across the limit, code page 932")
        << QByteArray(29, 'a') + "\x82\xa0"_ba << a29;
    QTest::newRow("28 ASCII and two kana, the first ending on the limit")
        << QByteArray(28, 'a') + "\x82\xa0\x82\xa0"_ba << u"a"_s.repeated(28) + u"あ"_s;
    // Half-width kana take one byte in code page 932 but three in UTF-8.
    QTest::newRow("31 half-width kana, UTF-8") << u"ｱ"_s.repeated(31).toUtf8() << u"ｱ"_s.repeated(30);
    QTest::newRow("31 half-width kana, code page 932") << QByteArray(31, '\xb1') << u"ｱ"_s.repeated(30);
    QTest::newRow("29 ASCII and a half-width kana") << (a29 + u"ｱ"_s).toUtf8() << a29 + u"ｱ"_s;
    // A character code page 932 cannot write counts two bytes.
    QTest::newRow("14 kana and one character outside code page 932")
        << (u"あ"_s.repeated(14) + u"😀x"_s).toUtf8() << u"あ"_s.repeated(14) + u"😀"_s;
    QTest::newRow("29 ASCII and one character outside code page 932") << (a29 + u"😀"_s).toUtf8() << a29;
    // A stray byte that starts no character keeps its one byte of room.
    QTest::newRow("a stray byte and 30 ASCII, code page 932")
        << "\x80"_ba + QByteArray(30, 'a') << u"\ufffd"_s + a29;
    QTest::newRow("CRs take no room") << QByteArray(200, '\r') + "abc"_ba << u"abc"_s;
}

void TestYomikomi::cut()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, stored);
    QCOMPARE(permo1::readProblemLines(write(line + "\n2\n"_ba)), (QStringList{stored, u"2"_s}));
}

void TestYomikomi::encoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    const QStringList tasizan{u"たしざん"_s, u"3＋4"_s};
    QTest::newRow("UTF-8") << u"たしざん\n3＋4\n"_s.toUtf8() << tasizan;
    QTest::newRow("UTF-8 with byte-order mark") << kBom + u"たしざん\n3＋4\n"_s.toUtf8() << tasizan;
    QTest::newRow("code page 932") << "\x82\xbd\x82\xb5\x82\xb4\x82\xf1\n3\x81\x7b" "4\n"_ba << tasizan;
    QTest::newRow("Windows extensions of code page 932")
        << "\x81\x7c\x81\x60\x87\x40\xfb\xfc\n"_ba << QStringList{u"－～①髙"_s};
    QTest::newRow("half-width kana, code page 932") << "\xb1\xb2\n"_ba << QStringList{u"ｱｲ"_s};
    // ﾃｩ in code page 932 is also é in UTF-8; the other line settles it.
    QTest::newRow("the whole file decides")
        << "\xc3\xa9\n\x82\xa0\n"_ba << QStringList{u"ﾃｩ"_s, u"あ"_s};
    QTest::newRow("byte-order mark only") << kBom << QStringList{QString()};
    QTest::newRow("byte-order mark before ASCII") << kBom + "10\n"_ba << QStringList{u"10"_s};
    QTest::newRow("U+FEFF after the start is a character")
        << u"あ\n\uFEFFい\n"_s.toUtf8() << QStringList{u"あ"_s, u"\uFEFFい"_s};
    QTest::newRow("byte-order mark and bytes that are not UTF-8")
        << kBom + "a\x82\n"_ba << QStringList{u"a\uFFFD"_s};
    QTest::newRow("byte-order mark and a character cut short at the line end")
        << kBom + "a\xe3\x81\nb\xe3\n"_ba << QStringList{u"a\uFFFD\uFFFD"_s, u"b\uFFFD"_s};
    QTest::newRow("bytes that are not code page 932")
        << "a\x80" "b\x85\x40" "c\x82\n"_ba << QStringList{u"a\uFFFDb\uFFFD@c\uFFFD"_s};
}

void TestYomikomi::encoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    readsBothWays(bytes, lines);
}

void TestYomikomi::moreLinesThanTheTable()
{
    // 250 lines in UTF-8, but line 203 is not UTF-8: lines past the table are
    // neither stored nor read, so they cannot change the encoding.
    QByteArray bytes;
    QStringList table;
    for (int k = 1; k <= 250; ++k) {
        const QString line = k == 2 ? u"100"_s : u"あ%1"_s.arg(k);
        bytes += k == 203 ? "\x82\xa0\n"_ba : (line + u'\n').toUtf8();
        if (k <= permo1::kTableLines)
            table.append(line);
    }
    const QString path = write(bytes);
    QCOMPARE(permo1::readProblemLines(path), table);

    MondaiTable mondai;
    QCOMPARE(permo1::yomikomi(path, mondai), LoadOutcome::Loaded);
    QCOMPARE(mondai[0], (Record{u"あ1"_s, u"100"_s}));
    QCOMPARE(mondai[100], (Record{u"あ201"_s, u"あ202"_s}));
}

void TestYomikomi::hugeLine()
{
    // A valid file of exactly the largest size taken, almost all of it one
    // line, written in pieces so that the test itself stays small; the loader
    // must take it without holding that line.
    const QString path = m_dir->filePath(u"huge.txt"_s);
    const QByteArray tail = u"\n1\n３＋４\n7"_s.toUtf8();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray piece(1 << 16, 'a');
        qint64 left = permo1::kMaxFileBytes - tail.size();
        while (left > 0) {
            const QByteArray part = piece.left(qMin<qint64>(left, piece.size()));
            QCOMPARE(file.write(part), part.size());
            left -= part.size();
        }
        QCOMPARE(file.write(tail), tail.size());
        QCOMPARE(file.size(), permo1::kMaxFileBytes);
    }
    const long peakBefore = peakKib();
    QElapsedTimer timer;
    timer.start();
    const QStringList lines = permo1::readProblemLines(path);
    const qint64 ms = timer.elapsed();
    const long grownKib = peakKib() - peakBefore;

    QCOMPARE(lines, (QStringList{u"a"_s.repeated(30), u"1"_s, u"３＋４"_s, u"7"_s}));
    MondaiTable mondai;
    QCOMPARE(permo1::yomikomi(path, mondai), LoadOutcome::Loaded);
    // Generous, for slow machines and sanitizer builds.
    QVERIFY2(ms < 2000, qPrintable(u"took %1 ms"_s.arg(ms)));
    QVERIFY2(grownKib < 512, qPrintable(u"peak memory grew by %1 KiB"_s.arg(grownKib)));

    // From a device, reading stops as soon as more has come than a file may hold.
    QBuffer buffer;
    buffer.setData(QByteArray(permo1::kMaxFileBytes + 1, '\r'));
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVERIFY_THROWS_EXCEPTION(kit::Error, permo1::readProblemLines(buffer));
}

// What cannot be read as a problem file is refused at once with the error,
// and the table stays as it was: no file, a folder, a FIFO (which nothing
// writes into), an endless device, a file larger than a problem file can be.
void TestYomikomi::unreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << u"missing"_s;
    QTest::newRow("a folder") << u"folder"_s;
    QTest::newRow("a FIFO") << u"fifo"_s;
    QTest::newRow("/dev/zero") << u"/dev/zero"_s;
    QTest::newRow("sparse, one byte over 1 MiB") << u"sparse"_s;
}

void TestYomikomi::unreadable()
{
    QFETCH(QString, kind);
    QString name = u"nai.txt"_s;
    const QString path = m_dir->filePath(name);
    std::thread unblock; // before the loader refused FIFOs, this ended its wait
    const auto join = qScopeGuard([&] {
        if (unblock.joinable())
            unblock.join();
    });
    if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkdir(name));
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        unblock = std::thread([path] {
            QThread::sleep(3);
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
    } else if (kind == u"sparse") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(permo1::kMaxFileBytes + 1));
    } else if (kind.startsWith(u'/')) {
        name = kind;
    }
    MondaiTable mondai = afterEarlierFile();
    const MondaiTable before = mondai;

    // Given by a name relative to the working folder, the file is named in
    // the error by its absolute path.
    const QString cwd = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(cwd); });
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QElapsedTimer timer;
    timer.start();
    try {
        permo1::yomikomi(name, mondai);
        QFAIL("no error raised");
    } catch (const kit::Error &e) {
        const QString expected = u"ファイル %1 を読めません。 "_s.arg(QDir(m_dir->path()).absoluteFilePath(name));
        QVERIFY2(e.text().startsWith(expected), qPrintable(e.text()));
        QVERIFY2(e.text().size() > expected.size(), "no reason given");
    }
    QVERIFY2(timer.elapsed() < 1000, qPrintable(u"took %1 ms"_s.arg(timer.elapsed())));
    QVERIFY(mondai == before);
}

void TestYomikomi::readErrorMidFile()
{
    PiecewiseDevice device("tasizan\n10\n"_ba, true);
    try {
        permo1::readProblemLines(device);
        QFAIL("no error raised");
    } catch (const kit::Error &e) {
        QVERIFY2(e.text().contains(u"読み取りに失敗しました"_s), qPrintable(e.text()));
    }
}

void TestYomikomi::count_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("1") << u"1"_s << true;
    QTest::newRow("100") << u"100"_s << true;
    QTest::newRow("10 and a word") << u"10もん"_s << true;
    QTest::newRow("0") << u"0"_s << false;
    QTest::newRow("101") << u"101"_s << false;
    QTest::newRow("full-width digits") << u"１０"_s << false;
    QTest::newRow("negative") << u"-3"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TestYomikomi::count()
{
    QFETCH(QString, count);
    QFETCH(bool, loaded);
    MondaiTable mondai = afterEarlierFile();
    const MondaiTable before = mondai;

    const QString path = write(u"あたらしいもんだい\n%1\n3＋4\n7\n"_s.arg(count).toUtf8());
    const LoadOutcome outcome = permo1::yomikomi(path, mondai);
    if (!loaded) {
        QCOMPARE(outcome, LoadOutcome::CountOutOfRange);
        QVERIFY(mondai == before);
        return;
    }
    QCOMPARE(outcome, LoadOutcome::Loaded);
    QCOMPARE(mondai[0], (Record{u"あたらしいもんだい"_s, count}));
    QCOMPARE(mondai[1], (Record{u"3＋4"_s, u"7"_s}));
    QCOMPARE(mondai[2], before[2]);
}

void TestYomikomi::laterSetKeepsLaterRecords()
{
    MondaiTable mondai = afterEarlierFile();
    const MondaiTable before = mondai;
    QCOMPARE(permo1::yomikomi(write("ni mon\n2\n1+1\n2\n2+2\n4\n"_ba), mondai), LoadOutcome::Loaded);

    QCOMPARE(mondai[0], (Record{u"ni mon"_s, u"2"_s}));
    QCOMPARE(mondai[1], (Record{u"1+1"_s, u"2"_s}));
    QCOMPARE(mondai[2], (Record{u"2+2"_s, u"4"_s}));
    for (int p = 3; p <= permo1::kMaxProblems; ++p)
        QCOMPARE(mondai[p], before[p]);
    QCOMPARE(mondai[3], (Record{u"もんだい3"_s, u"こたえ3"_s}));
    QCOMPARE(mondai[11], Record{});
}

void TestYomikomi::fewerProblemLinesThanCount()
{
    // Count 5, but the file stops at the text of problem 3: its answer and
    // problems 4 and 5 keep what the earlier file put there.
    MondaiTable mondai = afterEarlierFile();
    const MondaiTable before = mondai;
    QCOMPARE(permo1::yomikomi(write("go mon\n5\n1+1\n2\n2+2\n4\n3+3"_ba), mondai), LoadOutcome::Loaded);

    QCOMPARE(mondai[0], (Record{u"go mon"_s, u"5"_s}));
    QCOMPARE(mondai[2], (Record{u"2+2"_s, u"4"_s}));
    QCOMPARE(mondai[3], (Record{u"3+3"_s, u"こたえ3"_s}));
    QCOMPARE(mondai[4], before[4]);
    QCOMPARE(mondai[5], before[5]);
}

void TestYomikomi::examples_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("cp932");
    QTest::addColumn<Record>("name");
    QTest::addColumn<Record>("first");

    QTest::newRow("addition, UTF-8") << u"tashizan-utf8.txt"_s << false
                                     << Record{u"たしざんのれんしゅう"_s, u"10"_s} << Record{u"３＋４"_s, u"7"_s};
    QTest::newRow("multiplication, code page 932")
        << u"kakezan-sjis.txt"_s << true << Record{u"かけざんのれんしゅう"_s, u"10"_s}
        << Record{u"２×３"_s, u"6"_s};
}

void TestYomikomi::examples()
{
    QFETCH(QString, file);
    QFETCH(bool, cp932);
    QFETCH(Record, name);
    QFETCH(Record, first);
    const QString path = QStringLiteral(PERMO1_EXAMPLES) + u'/' + file;

    // The code page 932 example must really not be UTF-8, or it shows nothing.
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(raw.readAll());
    QCOMPARE(utf8.hasError(), cp932);
    if (!cp932)
        QVERIFY(decoded.startsWith(name.mondaibun)); // and no byte-order mark

    MondaiTable mondai;
    QCOMPARE(permo1::yomikomi(path, mondai), LoadOutcome::Loaded);
    QCOMPARE(mondai[0], name);
    QCOMPARE(mondai[1], first);
    int errpos = 0;
    const int count = kit::seisuyomu(mondai[0].kotaebun, errpos);
    for (int p = 1; p <= count; ++p) {
        int pos = 0;
        QVERIFY2(worked(mondai[p].mondaibun) == kit::seisuyomu(mondai[p].kotaebun, pos),
                 qPrintable(u"%1 → %2"_s.arg(mondai[p].mondaibun, mondai[p].kotaebun)));
    }
    QVERIFY(mondai[count + 1] == Record{});
}

void TestYomikomi::hantei_data()
{
    QTest::addColumn<QString>("nyuryoku");
    QTest::addColumn<QString>("kotaebun");
    QTest::addColumn<bool>("right");

    QTest::newRow("20 for 20") << u"20"_s << u"20"_s << true;
    QTest::newRow("21 for 20") << u"21"_s << u"20"_s << false;
    // An answer line with a unit after the number accepts the number alone,
    // and the line typed out in full as well.
    QTest::newRow("20 for 20こ") << u"20"_s << u"20こ"_s << true;
    QTest::newRow("20こ for 20こ") << u"20こ"_s << u"20こ"_s << true;
    QTest::newRow("20まい for 20こ") << u"20まい"_s << u"20こ"_s << true;
    QTest::newRow("2 for 20こ") << u"2"_s << u"20こ"_s << false;
    QTest::newRow("20 for 20 こ") << u"20"_s << u"20 こ"_s << true;
    QTest::newRow("3 for 3.5") << u"3"_s << u"3.5"_s << true;
    // Blanks, signs and hexadecimal forms, on either side.
    QTest::newRow("blanks in front") << u"  20"_s << u"20"_s << true;
    QTest::newRow("line with blanks") << u"20"_s << u" 20 "_s << true;
    QTest::newRow("+20 for 20") << u"+20"_s << u"20"_s << true;
    QTest::newRow("-20 for 20") << u"-20"_s << u"20"_s << false;
    QTest::newRow("-20 for -20") << u"-20"_s << u"-20"_s << true;
    QTest::newRow("20 for -20") << u"20"_s << u"-20"_s << false;
    // A stopped reading drops the minus sign, on the answer line too.
    QTest::newRow("-20a for 20") << u"-20a"_s << u"20"_s << true;
    QTest::newRow("20 for -20こ") << u"20"_s << u"-20こ"_s << true;
    QTest::newRow("-20 for -20こ") << u"-20"_s << u"-20こ"_s << false;
    QTest::newRow("$14 for 20") << u"$14"_s << u"20"_s << true;
    QTest::newRow("0x14 for 20") << u"0x14"_s << u"20"_s << true;
    QTest::newRow("20 for 0x14") << u"20"_s << u"0x14"_s << true;
    QTest::newRow("14 for 0x14") << u"14"_s << u"0x14"_s << false;
    // Texts that read as no number are 0 on both sides.
    QTest::newRow("こたえ for 0") << u"こたえ"_s << u"0"_s << true;
    QTest::newRow("こたえ for 20") << u"こたえ"_s << u"20"_s << false;
    QTest::newRow("empty for 0") << QString() << u"0"_s << true;
    QTest::newRow("full-width ２０ for 20") << u"２０"_s << u"20"_s << false;
    QTest::newRow("0 for full-width ２０") << u"0"_s << u"２０"_s << true;
    QTest::newRow("20 for full-width ２０") << u"20"_s << u"２０"_s << false;
    QTest::newRow("0 for an empty line") << u"0"_s << QString() << true;
    QTest::newRow("20 for an empty line") << u"20"_s << QString() << false;
    // Digit strings too long for 32 bits: the reading stops at the digit that
    // would not fit and judges the digits before it, so nothing wraps down
    // into a small number.
    QTest::newRow("2^32+20 for 20") << u"4294967316"_s << u"20"_s << false;
    QTest::newRow("21474836470 reads as 2147483647")
        << u"21474836470"_s << u"2147483647"_s << true;
    QTest::newRow("2147483648 wraps like -2147483648")
        << u"2147483648"_s << u"-2147483648"_s << true;
}

void TestYomikomi::hantei()
{
    QFETCH(QString, nyuryoku);
    QFETCH(QString, kotaebun);
    QFETCH(bool, right);
    QCOMPARE(permo1::hantei(nyuryoku, kotaebun), right);
}

QTEST_GUILESS_MAIN(TestYomikomi)
#include "tst_yomikomi.moc"
