// makeassets: draws the feedback pictures and synthesises the feedback sounds
// that every drill program reads by bare name from its working directory.
//
//   makeassets OUTPUT_DIR
//
// Pictures are 81x81, 24-bit uncompressed bottom-up BMP; sounds are 16-bit PCM,
// 44100 Hz mono WAV. Only QImage/QPainter are used, so no display is needed.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr int kSide = 81;
constexpr int kSampleRate = 44100;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// ---------------------------------------------------------------- files

void appendLe16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void appendLe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(bytes) != bytes.size() || !f.flush()) {
        std::fprintf(stderr, "makeassets: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(f.errorString()));
        return false;
    }
    return true;
}

// Saves through Qt's BMP writer, then reads the header back: the programs
// need a plain 24-bit BI_RGB file with a BITMAPINFOHEADER and positive height
// (bottom-up rows). An empty result means the writer produced anything else.
QByteArray encodeBmp24(const QImage &picture)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP"))
        return {};

    const auto u16 = [&out](int at) { return qFromLittleEndian<quint16>(out.constData() + at); };
    const auto u32 = [&out](int at) { return qFromLittleEndian<quint32>(out.constData() + at); };
    const auto i32 = [&out](int at) { return qFromLittleEndian<qint32>(out.constData() + at); };
    const qsizetype rowBytes = (picture.width() * 3 + 3) & ~3;
    const bool plain24 = out.size() >= 54 && out.startsWith("BM")
        && u32(2) == quint32(out.size()) && u32(14) == 40
        && i32(18) == picture.width() && i32(22) == picture.height()
        && u16(26) == 1 && u16(28) == 24 && u32(30) == 0
        && out.size() >= qsizetype(u32(10)) + rowBytes * picture.height();
    return plain24 ? out : QByteArray();
}

// 16-bit PCM, mono, 44100 Hz: RIFF header, "fmt " chunk, "data" chunk.
QByteArray encodeWav(const std::vector<qint16> &samples)
{
    const quint32 dataBytes = quint32(samples.size() * 2);
    QByteArray out;
    out.append("RIFF", 4);
    appendLe32(out, 4 + (8 + 16) + (8 + dataBytes));
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    appendLe32(out, 16);
    appendLe16(out, 1);                    // PCM
    appendLe16(out, 1);                    // mono
    appendLe32(out, kSampleRate);
    appendLe32(out, kSampleRate * 2);      // byte rate
    appendLe16(out, 2);                    // block align
    appendLe16(out, 16);                   // bits per sample
    out.append("data", 4);
    appendLe32(out, dataBytes);
    for (qint16 s : samples)
        appendLe16(out, quint16(s));
    return out;
}

// ---------------------------------------------------------------- pictures

QImage blankPicture()
{
    QImage img(kSide, kSide, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// A round, smiling bear cub: ears, face, shiny eyes, pink cheeks, muzzle.
QImage drawMascot()
{
    QImage img = blankPicture();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor fur(0xF5, 0xB9, 0x42);
    const QColor outline(0x7A, 0x4A, 0x12);
    const QColor innerEar(0xF4, 0x8F, 0x8F);
    const QColor muzzle(0xFF, 0xEC, 0xC4);
    const QColor ink(0x3A, 0x24, 0x10);
    const QPen outlinePen(outline, 2.4);

    // Ears sit behind the face.
    p.setPen(outlinePen);
    for (const double cx : {17.5, 63.5}) {
        p.setBrush(fur);
        p.drawEllipse(QPointF(cx, 17.5), 11.0, 11.0);
        p.setPen(Qt::NoPen);
        p.setBrush(innerEar);
        p.drawEllipse(QPointF(cx, 17.5), 5.5, 5.5);
        p.setPen(outlinePen);
    }

    // Face.
    p.setBrush(fur);
    p.drawEllipse(QPointF(40.5, 44.0), 33.0, 31.5);

    // Cheeks.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF2, 0x6D, 0x7D, 150));
    p.drawEllipse(QPointF(19.0, 52.0), 6.0, 4.0);
    p.drawEllipse(QPointF(62.0, 52.0), 6.0, 4.0);

    // Muzzle.
    p.setBrush(muzzle);
    p.drawEllipse(QPointF(40.5, 55.5), 13.0, 10.5);

    // Eyes with a highlight.
    p.setBrush(ink);
    p.drawEllipse(QPointF(28.0, 39.0), 4.2, 5.2);
    p.drawEllipse(QPointF(53.0, 39.0), 4.2, 5.2);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(29.4, 37.0), 1.6, 1.6);
    p.drawEllipse(QPointF(54.4, 37.0), 1.6, 1.6);

    // Nose.
    p.setBrush(ink);
    p.drawEllipse(QPointF(40.5, 50.5), 4.0, 2.8);

    // Smile: two small arcs joined under the nose.
    QPainterPath smile;
    smile.moveTo(32.0, 56.5);
    smile.quadTo(36.0, 62.5, 40.5, 57.0);
    smile.quadTo(45.0, 62.5, 49.0, 56.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(40.5, 52.5), QPointF(40.5, 57.0));
    p.drawPath(smile);
    return img;
}

// The "correct" mark: a thick red ring on white.
QImage drawMaru()
{
    QImage img = blankPicture();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double thickness = 12.0;
    const double radius = 40.5 - 4.0 - thickness / 2;  // outer edge 4 px from the border
    p.setPen(QPen(QColor(0xE0, 0x1E, 0x1E), thickness));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(40.5, 40.5), radius, radius);
    return img;
}

// The "wrong" mark: a thick blue X on white, with rounded stroke ends.
QImage drawBatu()
{
    QImage img = blankPicture();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1E, 0x5A, 0xE6), 13.0, Qt::SolidLine, Qt::RoundCap));
    const double lo = 15.0, hi = 81.0 - 15.0;
    p.drawLine(QPointF(lo, lo), QPointF(hi, hi));
    p.drawLine(QPointF(hi, lo), QPointF(lo, hi));
    return img;
}

// ---------------------------------------------------------------- sounds

using Signal = std::vector<double>;

Signal silence(double seconds)
{
    return Signal(size_t(std::lround(seconds * kSampleRate)), 0.0);
}

// Linear ramps at both ends so the sound starts and stops at zero (no pops).
void applyFades(Signal &s, double fadeInSeconds, double fadeOutSeconds)
{
    const size_t in = std::min(s.size(), size_t(fadeInSeconds * kSampleRate));
    const size_t out = std::min(s.size(), size_t(fadeOutSeconds * kSampleRate));
    for (size_t i = 0; i < in; ++i)
        s[i] *= double(i) / double(in);
    for (size_t i = 0; i < out; ++i)
        s[s.size() - 1 - i] *= double(i) / double(out);
}

// Scales to the given peak (fraction of full scale) and rounds to 16 bits.
std::vector<qint16> toPcm16(const Signal &s, double peak)
{
    double maxAbs = 0.0;
    for (double v : s)
        maxAbs = std::max(maxAbs, std::abs(v));
    const double gain = maxAbs > 0.0 ? peak * 32767.0 / maxAbs : 0.0;
    std::vector<qint16> pcm(s.size());
    std::transform(s.begin(), s.end(), pcm.begin(), [gain](double v) {
        return qint16(std::clamp(std::lround(v * gain), -32767L, 32767L));
    });
    return pcm;
}

// Rising C-major arpeggio (C6, E6, G6, C7): each note a bell-like sine with a
// little octave overtone, a 4 ms attack and an exponential ring-out, so the
// notes overlap into a chime.
Signal makeChime()
{
    Signal s = silence(0.42);
    const double notes[] = {1046.50, 1318.51, 1567.98, 2093.00};
    const double step = 0.075;
    const double attack = 0.004;
    for (int n = 0; n < 4; ++n) {
        const size_t start = size_t(std::lround(n * step * kSampleRate));
        const double decay = n == 3 ? 0.11 : 0.07;  // the top note rings longest
        for (size_t i = start; i < s.size(); ++i) {
            const double t = double(i - start) / kSampleRate;
            const double env = std::min(1.0, t / attack) * std::exp(-t / decay);
            const double ph = kTwoPi * notes[n] * t;
            s[i] += env * (std::sin(ph) + 0.18 * std::sin(2.0 * ph));
        }
    }
    applyFades(s, 0.002, 0.03);
    return s;
}

// Low buzz: a square-ish tone built from odd harmonics falling off faster
// than a true square (so it is soft rather than harsh), gliding from 140 Hz
// down to 115 Hz under a decaying envelope.
Signal makeBuzz()
{
    Signal s = silence(0.40);
    const double f0 = 140.0, f1 = 115.0;
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kSampleRate;
        const double frac = t / 0.40;
        const double freq = f0 + (f1 - f0) * frac;
        phase += kTwoPi * freq / kSampleRate;
        double v = 0.0;
        for (int k = 1; k <= 15; k += 2)
            v += std::sin(k * phase) / std::pow(double(k), 1.5);
        const double env = std::min(1.0, t / 0.01) * std::exp(-t / 0.22);
        s[i] = env * v;
    }
    applyFades(s, 0.005, 0.04);
    return s;
}

// Click: a very short, quickly damped 2 kHz tick with a lower body tone.
Signal makeClick()
{
    Signal s = silence(0.05);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kSampleRate;
        s[i] = std::exp(-t / 0.004) * std::sin(kTwoPi * 2000.0 * t)
             + 0.5 * std::exp(-t / 0.008) * std::sin(kTwoPi * 700.0 * t);
    }
    applyFades(s, 0.0005, 0.01);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeassets OUTPUT_DIR\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "makeassets: cannot create %s\n", argv[1]);
        return 1;
    }
    const QDir dir(outDir);

    struct Output {
        const char *name;
        std::function<QByteArray()> make;
    };
    const Output outputs[] = {
        {"mascot.bmp", [] { return encodeBmp24(drawMascot()); }},
        {"maru1.bmp", [] { return encodeBmp24(drawMaru()); }},
        {"batu1.bmp", [] { return encodeBmp24(drawBatu()); }},
        {"maru1.wav", [] { return encodeWav(toPcm16(makeChime(), 0.80)); }},
        {"batu1.wav", [] { return encodeWav(toPcm16(makeBuzz(), 0.60)); }},
        {"p.wav", [] { return encodeWav(toPcm16(makeClick(), 0.70)); }},
    };
    for (const Output &o : outputs) {
        const QByteArray bytes = o.make();
        if (bytes.isEmpty()) {
            std::fprintf(stderr, "makeassets: could not encode %s as required\n", o.name);
            return 1;
        }
        if (!writeFile(dir.filePath(QString::fromLatin1(o.name)), bytes))
            return 1;
    }
    return 0;
}
