#include "kit/sound.h"

#include "kit/dialogs.h"
#include "kit/error.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QScopeGuard>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kit {

namespace {

SoundPlayer::Recorder &recorder()
{
    static SoundPlayer::Recorder r;
    return r;
}

// The box about a missing output device has been shown in this program run.
bool g_toldNoOutput = false;

Error cannotOpen(const QString &shown, const QString &reason)
{
    return Error(QStringLiteral("サウンドファイル %1 を開けません。 %2").arg(shown, reason));
}

Error cannotPlay(const QString &shown, const QString &reason)
{
    return Error(QStringLiteral("サウンドファイル %1 を再生できません。 %2").arg(shown, reason));
}

quint16 le16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char *p) { return qFromLittleEndian<quint32>(p); }

// The sub-format of WAVE_FORMAT_EXTENSIBLE that stands for integer PCM.
constexpr char kPcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, char(0x80), 0, 0, char(0xAA), 0, 0x38, char(0x9B), 0x71};

} // namespace

WaveSound parseWave(const QByteArray &bytes, const QString &shown)
{
    const char *b = bytes.constData();
    const qint64 size = bytes.size();
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        throw cannotOpen(shown, QStringLiteral("WAVE 形式の音声ファイルではありません。"));

    // The RIFF size is not trusted (a streamed file leaves it at 0xFFFFFFFF):
    // the chunks are walked up to the end of the file, in any order, each
    // padded to an even size. A chunk cut off by the end of the file ends the
    // walk; a cut data chunk keeps what is there.
    const char *fmt = nullptr;
    qint64 fmtSize = 0;
    qint64 dataStart = -1;
    qint64 dataSize = 0;
    qint64 pos = 12;
    while (pos + 8 <= size) {
        const char *id = b + pos;
        const qint64 declared = le32(b + pos + 4);
        const qint64 body = pos + 8;
        const qint64 present = qMin(declared, size - body);
        if (std::memcmp(id, "fmt ", 4) == 0 && !fmt) {
            if (declared < 16 || present < declared)
                throw cannotPlay(shown, QStringLiteral("形式（fmt）の部分が壊れています。"));
            fmt = b + body;
            fmtSize = declared;
        } else if (std::memcmp(id, "data", 4) == 0 && dataStart < 0) {
            dataStart = body;
            dataSize = present;
        }
        if (present < declared)
            break;
        pos = body + declared + (declared & 1);
    }

    if (!fmt)
        throw cannotPlay(shown, QStringLiteral("形式（fmt）の部分がありません。"));
    quint16 tag = le16(fmt);
    const quint16 channels = le16(fmt + 2);
    const quint32 rate = le32(fmt + 4);
    const quint16 blockAlign = le16(fmt + 12);
    const quint16 bits = le16(fmt + 14);
    if (tag == 0xFFFE) {
        // WAVE_FORMAT_EXTENSIBLE: integer PCM only when its sub-format says so.
        const bool pcm = fmtSize >= 40 && le16(fmt + 16) >= 22 && std::memcmp(fmt + 24, kPcmGuid, 16) == 0;
        tag = pcm ? 1 : (fmtSize >= 40 ? le16(fmt + 24) : tag);
    }
    if (tag != 1)
        throw cannotPlay(shown, QStringLiteral("PCM 形式ではありません（形式番号 %1）。").arg(tag));
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw cannotPlay(shown, QStringLiteral("%1 ビットの音には対応していません。").arg(bits));
    if (channels < 1 || channels > 2)
        throw cannotPlay(shown, QStringLiteral("チャンネル数 %1 には対応していません。").arg(channels));
    if (rate < 1000 || rate > 192000)
        throw cannotPlay(shown, QStringLiteral("サンプリング周波数 %1 Hz には対応していません。").arg(rate));
    if (blockAlign != channels * bits / 8)
        throw cannotPlay(shown, QStringLiteral("ブロックの大きさ %1 が形式と合いません。").arg(blockAlign));
    if (dataStart < 0)
        throw cannotPlay(shown, QStringLiteral("音のデータ（data）がありません。"));
    const qint64 frames = dataSize / blockAlign;
    if (frames == 0)
        throw cannotPlay(shown, QStringLiteral("音のデータが空です。"));

    WaveSound sound;
    sound.format.setSampleRate(int(rate));
    sound.format.setChannelCount(channels);
    const char *data = b + dataStart;
    const qint64 samples = frames * channels;
    switch (bits) {
    case 8:
        sound.format.setSampleFormat(QAudioFormat::UInt8);
        sound.samples = QByteArray(data, samples);
        break;
    case 16:
        sound.format.setSampleFormat(QAudioFormat::Int16);
        sound.samples.resize(samples * 2);
        qFromLittleEndian<qint16>(data, samples, sound.samples.data());
        break;
    case 24: {
        // The output takes no 24-bit samples: each goes to the top of 32 bits.
        sound.format.setSampleFormat(QAudioFormat::Int32);
        sound.samples.resize(samples * 4);
        auto *out = reinterpret_cast<qint32 *>(sound.samples.data());
        for (qint64 i = 0; i < samples; ++i) {
            const auto *s = reinterpret_cast<const uchar *>(data + i * 3);
            out[i] = qint32(quint32(s[0]) << 8 | quint32(s[1]) << 16 | quint32(s[2]) << 24);
        }
        break;
    }
    default:
        sound.format.setSampleFormat(QAudioFormat::Int32);
        sound.samples.resize(samples * 4);
        qFromLittleEndian<qint32>(data, samples, sound.samples.data());
        break;
    }
    return sound;
}

WaveSound readWaveFile(const QString &absolutePath)
{
    const QString shown = QDir::toNativeSeparators(absolutePath);
    const QByteArray name = QFile::encodeName(absolutePath);
    const QString unreadable = QStringLiteral("ファイルを読み取れません。");
    const QString notRegular = QStringLiteral("通常のファイルではありません。");

    // Looked at before it is opened: opening a FIFO waits for a writer, and a
    // folder or a device is no sound file either.
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw cannotOpen(shown, QStringLiteral("ファイルが見つかりません。"));
        throw cannotOpen(shown, unreadable);
    }
    if (!S_ISREG(st.st_mode))
        throw cannotOpen(shown, notRegular);
    const QString tooLarge = QStringLiteral("ファイルが大きすぎます（%1 MB まで）。").arg(kMaxSoundFileBytes >> 20);
    if (st.st_size > kMaxSoundFileBytes)
        throw cannotOpen(shown, tooLarge);

    // O_NONBLOCK: should a FIFO have taken the file's place since, opening it
    // does not wait; fstat then refuses it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw cannotOpen(shown, unreadable);
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        throw cannotOpen(shown, notRegular);

    // Read to the end, but never more than the limit (the file may grow).
    QByteArray bytes(qMin<qint64>(opened.st_size, kMaxSoundFileBytes) + 1, Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > kMaxSoundFileBytes)
                break;
            bytes.resize(qMin<qint64>(got * 2, kMaxSoundFileBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw cannotOpen(shown, unreadable);
        if (n == 0)
            break;
        got += n;
    }
    if (got > kMaxSoundFileBytes)
        throw cannotOpen(shown, tooLarge);
    bytes.truncate(got);
    return parseWave(bytes, shown);
}

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() { release(); }

void SoundPlayer::setRecorder(Recorder r) { recorder() = std::move(r); }

void SoundPlayer::forgetMissingDevice() { g_toldNoOutput = false; }

void SoundPlayer::stop() { release(); }

void SoundPlayer::release()
{
    if (!m_sink)
        return;
    // Stopping closes the stream at once without waiting for it to drain;
    // after that the sink's own deletion has nothing left to wait for. It is
    // deleted later, from the event loop, because deleting an audio sink runs
    // the pending events, which must not happen inside a handler.
    QAudioSink *sink = std::exchange(m_sink, nullptr);
    sink->disconnect(this);
    sink->stop();
    sink->setParent(nullptr);
    sink->deleteLater();
}

void SoundPlayer::noOutput()
{
    if (g_toldNoOutput)
        return;
    g_toldNoOutput = true;
    showError(QStringLiteral("音を出す装置が見つかりません。音を出さずに続けます。"));
}

void SoundPlayer::play(const QString &bareName)
{
    // Opening a new file first stops whatever was playing.
    stop();
    m_sound = WaveSound();
    const QString path = QDir::current().absoluteFilePath(bareName);
    m_sound = readWaveFile(path);
    if (recorder()) {
        recorder()(bareName);
        return;
    }
    // The device is looked up at every sound: the sound server may have gone
    // away or come back since the last one.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return noOutput();
    // A fresh sink each time, playing from memory that the player owns: no
    // file stays open and nothing is loaded in the background.
    // Made without a parent: Qt 6.4 hangs the sink's back end on the parent
    // given here, which would then delete it a second time.
    m_sink = new QAudioSink(device, m_sound.format);
    m_sink->setParent(this);
    auto *buffer = new QBuffer(m_sink);
    buffer->setData(m_sound.samples);
    buffer->open(QIODevice::ReadOnly);
    // A device that is listed but does not take the stream (its sound server
    // has gone away) leaves the answer silent, as a sound cut off would.
    m_sink->start(buffer);
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState)
        return release();
    // A stream lost later with the sound server is given up; the next sound
    // makes a new one. Queued: the sink may report from the sound server's
    // thread, and is never released inside its own calls.
    const QPointer<QAudioSink> sink(m_sink);
    connect(
        m_sink, &QAudioSink::stateChanged, this,
        [this, sink] {
            if (sink && sink == m_sink && sink->state() == QAudio::StoppedState && sink->error() != QAudio::NoError)
                release();
        },
        Qt::QueuedConnection);
}

} // namespace kit
