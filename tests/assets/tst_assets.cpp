// Checks the generated feedback pictures and sounds as the programs will read
// them: the exact file layout, and that each one looks or sounds like what its
// name promises.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace {

// Colour classes a probed pixel must fall into.
enum class Tone { White, Red, Blue, Fur, Dark };

// A pixel position in the 81×81 picture and the colour class it must belong to.
struct Probe {
    QPoint at;
    Tone tone;
};

const char *toneName(Tone t)
{
    switch (t) {
    case Tone::White: return "white";
    case Tone::Red: return "red";
    case Tone::Blue: return "blue";
    case Tone::Fur: return "warm yellow";
    case Tone::Dark: return "dark";
    }
    return "?";
}

// The bands are wide on purpose, so that small shading passes. For example, (230, 180, 60) counts
// as Fur, and pure white (255, 255, 255) matches only White.
bool hasTone(QColor c, Tone t)
{
    const int r = c.red(), g = c.green(), b = c.blue();
    switch (t) {
    case Tone::White: return r >= 235 && g >= 235 && b >= 235;
    case Tone::Red: return r >= 180 && g <= 80 && b <= 80;
    case Tone::Blue: return b >= 180 && r <= 80 && g <= 130;
    case Tone::Fur: return r >= 200 && g >= 140 && g <= 220 && b <= 110;
    case Tone::Dark: return r <= 80 && g <= 80 && b <= 80;
    }
    return false;
}

// A file that is missing or cannot be opened gives an empty array, so the isEmpty check covers
// absent files as well as empty ones.
QByteArray readAsset(const QString &name)
{
    QFile f(QDir(QStringLiteral(DRILL_ASSETS_DIR)).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// These read little-endian values at a byte offset without any bounds check; each caller checks
// the size first, as with the 54-byte check before the header fields.
quint16 u16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
qint32 i32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<qint32>(b.constData() + at); }

constexpr int kSide = 81;

} // namespace

// QTest data columns and QFETCH of QList<Probe> need Probe registered as a metatype.
Q_DECLARE_METATYPE(Probe)

class TstAssets : public QObject {
    Q_OBJECT
private slots:
    void bitmaps_data();
    void bitmaps();
    void sounds_data();
    void sounds();
};

void TstAssets::bitmaps_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<Probe>>("probes");

    // Corners and the space around each figure stay white; the figure's own
    // parts have their colour. Mascot probes are top/bottom asymmetric (eyes
    // above the nose), so a picture stored upside down fails.
    QTest::newRow("mascot") << "mascot.bmp" << QList<Probe>{
        {{0, 0}, Tone::White},   {{80, 80}, Tone::White},  {{0, 80}, Tone::White},
        {{40, 27}, Tone::Fur},   {{14, 42}, Tone::Fur},    {{66, 42}, Tone::Fur},
        {{28, 40}, Tone::Dark},  {{53, 40}, Tone::Dark},   {{40, 50}, Tone::Dark}};
    // Red probes sit about 30 pixels from the centre: (10,40) is exactly 30, and (19,19) is about
    // 29.7. The centre and (25,40), 15 pixels out, must stay white, so a filled disc fails.
    QTest::newRow("maru1") << "maru1.bmp" << QList<Probe>{
        {{40, 40}, Tone::White}, {{25, 40}, Tone::White},  {{0, 0}, Tone::White},
        {{80, 80}, Tone::White}, {{1, 40}, Tone::White},
        {{10, 40}, Tone::Red},   {{70, 40}, Tone::Red},    {{40, 10}, Tone::Red},
        {{40, 70}, Tone::Red},   {{19, 19}, Tone::Red},    {{61, 61}, Tone::Red}};
    // The blue probes lie on both diagonals through the centre, while the edge midpoints (40,6)
    // and (6,40) stay white, which rules out a plus sign or a frame.
    QTest::newRow("batu1") << "batu1.bmp" << QList<Probe>{
        {{40, 40}, Tone::Blue},  {{20, 20}, Tone::Blue},   {{60, 20}, Tone::Blue},
        {{20, 60}, Tone::Blue},  {{60, 60}, Tone::Blue},
        {{0, 0}, Tone::White},   {{80, 0}, Tone::White},   {{0, 80}, Tone::White},
        {{80, 80}, Tone::White}, {{40, 6}, Tone::White},   {{6, 40}, Tone::White}};
}

void TstAssets::bitmaps()
{
    QFETCH(QString, file);
    QFETCH(QList<Probe>, probes);

    const QByteArray b = readAsset(file);
    QVERIFY2(!b.isEmpty(), qPrintable(file + " is missing or empty"));

    // File header and BITMAPINFOHEADER: 24-bit, uncompressed, bottom-up 81x81.
    QVERIFY(b.size() >= 54);
    QCOMPARE(b.left(2), QByteArray("BM"));
    QCOMPARE(u32(b, 2), quint32(b.size()));
    QCOMPARE(u32(b, 14), 40u);
    QCOMPARE(i32(b, 18), kSide);
    QCOMPARE(i32(b, 22), kSide);  // positive: rows stored bottom-up
    QCOMPARE(u16(b, 26), quint16(1));
    QCOMPARE(u16(b, 28), quint16(24));
    QCOMPARE(u32(b, 30), 0u);  // BI_RGB
    const qsizetype offset = u32(b, 10);
    // Each row is padded to a multiple of 4 bytes: 81 × 3 = 243, plus 3 makes 246, and masking off
    // the low two bits gives 244.
    const qsizetype rowBytes = (kSide * 3 + 3) & ~3;
    QVERIFY(offset >= 54);
    QVERIFY(offset + rowBytes * kSide <= b.size());

    // QImage reads the same pixels as the raw bottom-up BGR rows hold.
    QImage img;
    QVERIFY(img.loadFromData(b, "BMP"));
    QCOMPARE(img.size(), QSize(kSide, kSide));
    img = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
        // Image row y is stored at raw row 80 - y because the rows run bottom-up. Each pixel is
        // stored as blue, green, red, so byte 2 is red.
        const char *row = b.constData() + offset + rowBytes * (kSide - 1 - y);
        for (int x = 0; x < kSide; ++x) {
            const QRgb raw = qRgb(uchar(row[3 * x + 2]), uchar(row[3 * x + 1]), uchar(row[3 * x]));
            if (img.pixel(x, y) != raw)
                QFAIL(qPrintable(QStringLiteral("pixel (%1,%2) differs from the raw rows").arg(x).arg(y)));
        }
    }

    for (const Probe &p : probes) {
        const QColor c = img.pixelColor(p.at);
        QVERIFY2(hasTone(c, p.tone),
                 qPrintable(QStringLiteral("(%1,%2) is %3, expected %4")
                                .arg(p.at.x()).arg(p.at.y()).arg(c.name())
                                .arg(QLatin1String(toneName(p.tone)))));
    }
}

void TstAssets::sounds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("minSeconds");
    QTest::addColumn<double>("maxSeconds");

    // Durations are in seconds, so the click must be far shorter than the chime or the buzz.
    QTest::newRow("chime") << "maru1.wav" << 0.3 << 0.6;
    QTest::newRow("buzz") << "batu1.wav" << 0.3 << 0.6;
    QTest::newRow("click") << "p.wav" << 0.02 << 0.1;
}

void TstAssets::sounds()
{
    QFETCH(QString, file);
    QFETCH(double, minSeconds);
    QFETCH(double, maxSeconds);

    const QByteArray b = readAsset(file);
    QVERIFY2(!b.isEmpty(), qPrintable(file + " is missing or empty"));
    QVERIFY(b.size() >= 12);
    QCOMPARE(b.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out the 8 bytes of the RIFF id and the size field itself.
    QCOMPARE(u32(b, 4), quint32(b.size() - 8));
    QCOMPARE(b.mid(8, 4), QByteArray("WAVE"));

    // Walk the chunks (word-aligned) for "fmt " and "data".
    qsizetype fmtAt = -1, dataAt = -1;
    quint32 dataSize = 0;
    // The condition keeps every 8-byte chunk header inside the file before its id and size are
    // read.
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const quint32 size = u32(b, at + 4);
        QVERIFY2(at + 8 + qsizetype(size) <= b.size(), "chunk runs past the end of the file");
        if (id == "fmt ") {
            QVERIFY(size >= 16);
            fmtAt = at + 8;
        } else if (id == "data") {
            dataAt = at + 8;
            dataSize = size;
        }
        // A chunk of odd size is followed by one pad byte; a 9-byte chunk at 12 puts the next one
        // at 12 + 8 + 9 + 1 = 30.
        at += 8 + size + (size & 1);
    }
    // Chunk bodies start at offset 20 or later, so -1 is the only value that fails > 0.
    QVERIFY2(fmtAt > 0, "no fmt chunk");
    QVERIFY2(dataAt > 0, "no data chunk");

    QCOMPARE(u16(b, fmtAt), quint16(1));           // PCM
    QCOMPARE(u16(b, fmtAt + 2), quint16(1));       // mono
    QCOMPARE(u32(b, fmtAt + 4), 44100u);           // sample rate
    QCOMPARE(u32(b, fmtAt + 8), 44100u * 2);       // byte rate
    QCOMPARE(u16(b, fmtAt + 12), quint16(2));      // block align
    QCOMPARE(u16(b, fmtAt + 14), quint16(16));     // bits per sample
    QCOMPARE(dataSize % 2, 0u);

    // Each 16-bit mono sample takes 2 bytes, so 0.5 s at 44100 Hz is 22050 samples and 44100 data
    // bytes.
    const qsizetype count = dataSize / 2;
    const double seconds = double(count) / 44100.0;
    QVERIFY2(seconds >= minSeconds && seconds <= maxSeconds,
             qPrintable(QStringLiteral("lasts %1 s").arg(seconds)));

    int peak = 0;
    for (qsizetype i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int(qint16(u16(b, dataAt + 2 * i)))));
    // Audible (above about -12 dBFS) and never at full scale.
    QVERIFY2(peak > 8000, qPrintable(QStringLiteral("peak only %1").arg(peak)));
    QVERIFY2(peak < 32767, qPrintable(QStringLiteral("clipped: peak %1").arg(peak)));

    // Faded in and out: starts and ends near zero, so playback does not pop.
    const int first = std::abs(int(qint16(u16(b, dataAt))));
    const int last = std::abs(int(qint16(u16(b, dataAt + 2 * (count - 1)))));
    // A limit of 330 is about 1% of full scale at both the first and the last sample.
    QVERIFY2(first < 330 && last < 330,
             qPrintable(QStringLiteral("edges %1 and %2").arg(first).arg(last)));
}

QTEST_GUILESS_MAIN(TstAssets)
#include "tst_assets.moc"
