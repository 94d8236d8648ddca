#include "kit/media/sound.h"

#include "kit/dialogs/dialogs.h"
#include "kit/base/error.h"
#include "kit/media/pulse.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QScopeGuard>
#include <QWidget>
#include <QtEndian>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kit {

namespace {

SoundPlayer::Recorder &recorder()
{
    static SoundPlayer::Recorder r;
    return r;
}

// The box about a missing output device has been shown in this program run
// (read and written on the main thread only).
bool g_toldNoOutput = false;

// The threads that play sounds, of all players. Each ends within a turn of
// its loop (20 ms) of being cut off, and gives up on its own a few seconds
// after a sound server stops answering. New sounds are skipped while this
// many are alive, so that nothing piles them up.
constexpr int kMaxPlaying = 4;
std::atomic<int> g_playing{0};
// A sound server was reached in this program run: failing to reach one later
// means it went away, which is no news for the child at the keyboard.
std::atomic<bool> g_everConnected{false};
std::atomic<quint64> g_connected{0};
std::atomic<quint64> g_bytes{0};

// How long one turn of a sound's loop waits at most before it looks at its
// cut-off flag again; how much the server keeps queued ahead of the speaker;
// how long a server may take to answer before the sound is given up.
constexpr int kTurnUsec = 20'000;
constexpr pa_usec_t kQueueUsec = 100'000;
constexpr std::chrono::seconds kPatience{5};

// The failures of a connection that mean there is no server or no output.
bool noServer(int error)
{
    return error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_NOENTITY || error == PA_ERR_INVALIDSERVER;
}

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
    sound.format.sampleRate = int(rate);
    sound.format.channelCount = channels;
    const char *data = b + dataStart;
    const qint64 samples = frames * channels;
    switch (bits) {
    case 8:
        sound.format.sampleFormat = SoundFormat::Sample::UInt8;
        sound.samples = QByteArray(data, samples);
        break;
    case 16:
        sound.format.sampleFormat = SoundFormat::Sample::Int16;
        sound.samples.resize(samples * 2);
        qFromLittleEndian<qint16>(data, samples, sound.samples.data());
        break;
    case 24: {
        // The output takes no 24-bit samples: each goes to the top of 32 bits.
        sound.format.sampleFormat = SoundFormat::Sample::Int32;
        sound.samples.resize(samples * 4);
        auto *out = reinterpret_cast<qint32 *>(sound.samples.data());
        for (qint64 i = 0; i < samples; ++i) {
            const auto *s = reinterpret_cast<const uchar *>(data + i * 3);
            out[i] = qint32(quint32(s[0]) << 8 | quint32(s[1]) << 16 | quint32(s[2]) << 24);
        }
        break;
    }
    default:
        sound.format.sampleFormat = SoundFormat::Sample::Int32;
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

// Cleared by the player's destructor under the lock, which a thread holds
// only to post its message, never while it talks to the server.
struct SoundPlayer::Link {
    std::mutex mutex;
    SoundPlayer *player = nullptr;
};

// One sound as its thread needs it. The samples are the thread's own
// reference to them, so nothing the player does later can free them.
struct SoundPlayer::Playback {
    QByteArray samples;
    pa_sample_spec streamFormat;
    QByteArray application;
    QByteArray stream;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<Link> link;
};

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent), m_link(std::make_shared<Link>())
{
    m_link->player = this;
    // Any widget of the window painting counts: the window itself may be
    // covered by its children and get no paint of its own. The filter is
    // removed at the first one.
    if (parent && parent->isWidgetType() && QCoreApplication::instance()) {
        m_window = static_cast<QWidget *>(parent)->window();
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool SoundPlayer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && m_window && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == m_window) {
        m_window = nullptr;
        QCoreApplication::instance()->removeEventFilter(this);
        // Once this paint is on the screen: the first problem never waits for it.
        QMetaObject::invokeMethod(this, [] { pulse::loadInBackground(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

SoundPlayer::~SoundPlayer()
{
    if (m_window)
        QCoreApplication::instance()->removeEventFilter(this);
    stop();
    std::lock_guard lock(m_link->mutex);
    m_link->player = nullptr;
}

void SoundPlayer::setRecorder(Recorder r) { recorder() = std::move(r); }

void SoundPlayer::forgetMissingDevice()
{
    g_toldNoOutput = false;
    g_everConnected = false;
}

SoundPlayer::OutputCounts SoundPlayer::outputCounts() { return {g_connected.load(), g_bytes.load()}; }

void SoundPlayer::useSoundLibrary(const QByteArray &fileName) { pulse::useLibrary(fileName.toStdString()); }

void SoundPlayer::stop()
{
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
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
    startOutput(bareName);
}

void SoundPlayer::startOutput(const QString &bareName)
{
    pa_sample_spec streamFormat{};
    switch (m_sound.format.sampleFormat) {
    case SoundFormat::Sample::UInt8: streamFormat.format = PA_SAMPLE_U8; break;
    case SoundFormat::Sample::Int16: streamFormat.format = PA_SAMPLE_S16NE; break;
    // 24-bit files arrive here widened to 32 bits.
    case SoundFormat::Sample::Int32: streamFormat.format = PA_SAMPLE_S32NE; break;
    }
    streamFormat.rate = uint32_t(m_sound.format.sampleRate);
    streamFormat.channels = uint8_t(m_sound.format.channelCount);

    if (g_playing.fetch_add(1) >= kMaxPlaying) {
        g_playing.fetch_sub(1);
        return;
    }
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    QString application = QCoreApplication::applicationName();
    if (application.isEmpty())
        application = QStringLiteral("permo");
    auto playback = std::make_shared<const Playback>(
        Playback{m_sound.samples, streamFormat, application.toUtf8(), bareName.toUtf8(), m_cancel, m_link});
    try {
        std::thread(run, std::move(playback)).detach();
    } catch (const std::system_error &) {
        g_playing.fetch_sub(1); // no thread to be had: this sound stays silent
    }
}

// The thread of one sound. It loads the sound system's library if it is not
// loaded yet (or waits for the thread loading it), runs a PulseAudio main
// loop of its own, one turn of at most 20 ms at a time, so that it sees the
// cut-off flag at once whatever the server does: connects, writes the samples
// as the server asks for them, waits until they have played and disconnects,
// which ends the stream on the server at once when the sound was cut off. A
// server that goes away ends the sound quietly; one that stops answering is
// given up after a few seconds. No failure is reported but the first "none
// there" of the program run, which a missing library is too.
void SoundPlayer::run(std::shared_ptr<const Playback> p)
{
    using Clock = std::chrono::steady_clock;
    const auto ended = qScopeGuard([] { g_playing.fetch_sub(1); });
    auto refused = [&](int error) {
        if (!noServer(error) || g_everConnected.load())
            return;
        std::lock_guard lock(p->link->mutex);
        if (SoundPlayer *player = p->link->player)
            QMetaObject::invokeMethod(player, [player] { player->noOutput(); }, Qt::QueuedConnection);
    };
    const pulse::Library *const pa = pulse::library();
    if (!pa)
        return refused(PA_ERR_CONNECTIONREFUSED);

    pa_mainloop *loop = pa->pa_mainloop_new();
    if (!loop)
        return;
    const auto freeLoop = qScopeGuard([pa, loop] { pa->pa_mainloop_free(loop); });
    pa_context *context = pa->pa_context_new(pa->pa_mainloop_get_api(loop), p->application.constData());
    if (!context)
        return;
    const auto closeContext = qScopeGuard([pa, context] {
        pa->pa_context_disconnect(context);
        pa->pa_context_unref(context);
    });

    // One turn of the loop; false when the sound is to end: cut off, past its
    // time, or the loop itself failed.
    auto deadline = Clock::now() + kPatience;
    auto turn = [&] {
        if (p->cancel->load() || Clock::now() > deadline)
            return false;
        return pa->pa_mainloop_prepare(loop, kTurnUsec) >= 0 && pa->pa_mainloop_poll(loop) >= 0
               && pa->pa_mainloop_dispatch(loop) >= 0;
    };

    pulse::keepCookieOutOfHome(*pa, context);
    if (pa->pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        return refused(pa->pa_context_errno(context));
    for (;;) {
        const pa_context_state_t state = pa->pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            return refused(pa->pa_context_errno(context));
        if (!turn())
            return;
    }

    pa_stream *stream = pa->pa_stream_new(context, p->stream.constData(), &p->streamFormat, nullptr);
    if (!stream)
        return;
    const auto freeStream = qScopeGuard([pa, stream] { pa->pa_stream_unref(stream); });
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa->pa_usec_to_bytes(kQueueUsec, &p->streamFormat));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    if (pa->pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
        return refused(pa->pa_context_errno(context));
    for (;;) {
        const pa_stream_state_t state = pa->pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state))
            return refused(pa->pa_context_errno(context));
        if (!turn())
            return;
    }
    g_everConnected = true;
    ++g_connected;

    // From here the server has the sound's own length and a few seconds more.
    const size_t size = size_t(p->samples.size());
    deadline = Clock::now() + kPatience + std::chrono::microseconds(pa->pa_bytes_to_usec(size, &p->streamFormat));
    auto alive = [&] {
        return pa->pa_context_get_state(context) == PA_CONTEXT_READY
               && pa->pa_stream_get_state(stream) == PA_STREAM_READY;
    };
    const char *data = p->samples.constData();
    for (size_t at = 0; at < size;) {
        if (!alive())
            return;
        const size_t writable = pa->pa_stream_writable_size(stream);
        if (writable == size_t(-1))
            return;
        if (writable == 0) {
            if (!turn())
                return;
            continue;
        }
        // Whole frames: the server asks for them, and the sound has only those.
        const size_t n = qMin(writable, size - at);
        if (pa->pa_stream_write(stream, data + at, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        at += n;
        g_bytes += n;
    }
    bool drained = false;
    pa_operation *drain = pa->pa_stream_drain(
        stream, [](pa_stream *, int, void *done) { *static_cast<bool *>(done) = true; }, &drained);
    if (!drain)
        return;
    const auto freeDrain = qScopeGuard([pa, drain] {
        if (pa->pa_operation_get_state(drain) == PA_OPERATION_RUNNING)
            pa->pa_operation_cancel(drain);
        pa->pa_operation_unref(drain);
    });
    while (!drained && alive())
        if (!turn())
            return;
}

} // namespace kit
