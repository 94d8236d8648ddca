// The sound player through a real sound server: damaged, odd, missing and
// special files either play what they hold or give the error box, and none of
// them freezes the program; a file is read anew at every sound and reaches the
// server in its own format; a new sound cuts off the one before; a machine
// without a sound server is told about once, the drill goes on in silence, and
// a server that comes back, even after a long while, is used again; a server
// that hangs never holds up the program. The sound system's library is not
// linked: it is loaded once the window has painted or by the first sound,
// whichever comes first, and the first sound still reaches the server at once;
// without it the machine is one without a sound device. A cookie in place
// lets the sounds through a server that asks for it, and none is written.
#include "kit/dialogs/dialogs.h"
#include "kit/base/error.h"
#include "kit/media/feedback.h"
#include "kit/media/sound.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

// The box a drill shows, once, when there is nowhere to play its sounds.
const QString kNoDevice = QStringLiteral("音を出す装置が見つかりません。音を出さずに続けます。");

// A freeze of the main thread cannot be noticed by the main thread: this
// thread aborts the test program, naming what froze, unless it is ended in time.
class Watchdog {
public:
    Watchdog(QByteArray what, int seconds)
        : m_thread([this, what = std::move(what), seconds] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) {
                  std::fprintf(stderr, "FROZEN: %s did not come back within %d s\n", what.constData(), seconds);
                  std::fflush(stderr);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

QByteArray le16(quint16 v)
{
    QByteArray b(2, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray chunk(const char *id, const QByteArray &body, qint64 declared = -1)
{
    QByteArray c = QByteArray(id, 4) + le32(quint32(declared < 0 ? body.size() : declared)) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}

QByteArray fmtBody(quint16 tag, quint16 channels, quint32 rate, quint16 bits, int blockAlign = -1)
{
    const quint16 align = blockAlign < 0 ? quint16(channels * bits / 8) : quint16(blockAlign);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

QByteArray riff(const QByteArray &chunks, qint64 declared = -1)
{
    return "RIFF" + le32(quint32(declared < 0 ? chunks.size() + 4 : declared)) + "WAVE" + chunks;
}

// A tone of 16-bit mono samples, as the feedback sounds are.
QByteArray tone(int frames, int period = 50)
{
    QByteArray s;
    for (int i = 0; i < frames; ++i)
        s += le16(quint16(qint16(i % period < period / 2 ? 12000 : -12000)));
    return s;
}

QByteArray wave(const QByteArray &samples, quint16 tag = 1, quint16 channels = 1, quint32 rate = 44100,
                quint16 bits = 16)
{
    return riff(chunk("fmt ", fmtBody(tag, channels, rate, bits)) + chunk("data", samples));
}

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (char &c : b)
        c = char(random.bounded(256));
    return b;
}

const QByteArray kTone = tone(18000); // 0.41 s, like the right-answer sound
const QByteArray kGood = wave(kTone);
// Long enough to be seen on the sound server while it plays.
const QByteArray kLongTone = tone(3 * 44100);
const QByteArray kLong = wave(kLongTone);

enum class Place { File, Fifo, Folder, Nothing };
enum class Outcome { Plays, CannotOpen, CannotPlay };

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Whether a sound server answers here, as pactl finds it; nothing when there
// is no pactl to ask.
std::optional<bool> serverAnswers()
{
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (pactl.isEmpty())
        return std::nullopt;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(pactl, {QStringLiteral("info")});
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

const char *kChildVariable = "TST_SOUND_OWN_SERVER";

// A drill's feedback in a fresh working folder, with the pictures and the two
// answer sounds; counters moves only when an answer's feedback ran to its end.
struct Drill {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    QLineEdit line;
    kit::PictureBox image;
    kit::SoundPlayer player;
    kit::WidgetFrontEnd front{&line, &image, &player};
    kit::Drill session{front, kit::DrillRules{}};
    int counters = 0;

    explicit Drill(const QByteArray &sound = kGood)
    {
        QDir::setCurrent(dir.path());
        for (const char *picture : {"maru1.bmp", "batu1.bmp", "mascot.bmp"})
            QImage(8, 8, QImage::Format_RGB32).save(dir.filePath(QString::fromLatin1(picture)), "BMP");
        write(dir.filePath(QStringLiteral("maru1.wav")), sound);
        write(dir.filePath(QStringLiteral("batu1.wav")), sound);
        session.start(1000); // a set longer than any test's answers
    }
    void right() { kit::guard([&] { session.right(QStringLiteral("せいかい")); ++counters; }); }
    void wrong() { kit::guard([&] { session.wrong(QStringLiteral("ちがう")); ++counters; }); }
};

// A PulseAudio server of the test's own with a null sink, listening on the
// given socket, looked at from outside with pactl.
class OwnServer {
public:
    explicit OwnServer(QString socket)
        : m_socket(std::move(socket)),
          m_pulseaudio(QStandardPaths::findExecutable(QStringLiteral("pulseaudio"))),
          m_pactl(QStandardPaths::findExecutable(QStringLiteral("pactl")))
    {
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~OwnServer() { kill(); }
    bool available() const { return !m_pulseaudio.isEmpty() && !m_pactl.isEmpty(); }

    // Starts it and waits until it answers.
    bool start()
    {
        QFile::remove(m_socket);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(m_pulseaudio, {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                                       QStringLiteral("--system=false"), QStringLiteral("-n"),
                                       QStringLiteral("--load=module-native-protocol-unix socket=") + m_socket,
                                       QStringLiteral("--load=module-null-sink sink_name=testsink")});
        if (!m_process.waitForStarted())
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (pactl({QStringLiteral("info")}))
                return true;
            QTest::qWait(100);
        }
        return false;
    }
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }

    // The playback streams the server has now, each as its name and sample
    // format, e.g. "maru1.wav s16le 1ch 44100Hz".
    QStringList streams() const
    {
        QByteArray out;
        if (!pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}, &out))
            return {QStringLiteral("(pactl failed)")};
        QStringList streams;
        QString name, streamFormat;
        auto flush = [&] {
            if (!name.isEmpty() || !streamFormat.isEmpty())
                streams.append(name + u' ' + streamFormat);
            name.clear();
            streamFormat.clear();
        };
        for (const QByteArray &raw : out.split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1String("Sink Input #")))
                flush();
            // pactl's line of the stream's sample format, e.g. "Sample ...: s16le 1ch 44100Hz".
            else if (line.startsWith(QLatin1String("Sample ")) && line.endsWith(QLatin1String("Hz")))
                streamFormat = line.mid(line.indexOf(QLatin1String(": ")) + 2);
            else if (line.startsWith(QLatin1String("media.name = \"")))
                name = line.mid(14).chopped(1);
        }
        flush();
        return streams;
    }

private:
    bool pactl(const QStringList &args, QByteArray *out = nullptr) const
    {
        QProcess p;
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(m_pactl, QStringList{QStringLiteral("--server=unix:") + m_socket} + args);
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished();
            return false;
        }
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString m_socket;
    QString m_pulseaudio;
    QString m_pactl;
    QTemporaryDir m_runtime;
    QProcess m_process;
};

// A sound server that has gone deaf: it takes every connection on its socket
// and never says a word. Closing it drops the connections.
class MuteServer {
public:
    explicit MuteServer(const QString &socket)
    {
        const QByteArray path = QFile::encodeName(socket);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof address.sun_path || ::pipe(m_stop) != 0)
            return;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 64) != 0)
            return;
        m_listening = true;
        m_thread = std::thread([this] {
            pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            while (::poll(fds, 2, -1) >= 0 && !(fds[1].revents & POLLIN)) {
                if (fds[0].revents & POLLIN) {
                    const int fd = ::accept(m_listener, nullptr, nullptr);
                    if (fd >= 0) {
                        m_accepted.push_back(fd);
                        ++m_count;
                    }
                }
            }
        });
    }
    ~MuteServer()
    {
        if (m_thread.joinable()) {
            (void)!::write(m_stop[1], "x", 1);
            m_thread.join();
        }
        for (int fd : m_accepted)
            ::close(fd);
        for (int fd : {m_listener, m_stop[0], m_stop[1]})
            if (fd >= 0)
                ::close(fd);
    }
    bool listening() const { return m_listening; }
    int accepted() const { return m_count; }

private:
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    bool m_listening = false;
    std::vector<int> m_accepted;
    std::atomic<int> m_count{0};
    std::thread m_thread;
};

// A PulseAudio server of the test's own on a TCP port of the loopback
// address, which lets in only clients that show its cookie: the one way to
// see from outside which cookie a client used (on a local socket the server
// knows the user without one).
class CookieServer {
public:
    CookieServer()
        : m_pulseaudio(QStandardPaths::findExecutable(QStringLiteral("pulseaudio"))),
          m_pactl(QStandardPaths::findExecutable(QStringLiteral("pactl")))
    {
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(m_dir.path()).mkdir(QStringLiteral("home"));
        QFile cookie(cookiePath());
        if (cookie.open(QIODevice::WriteOnly))
            cookie.write(randomBytes(256, 11));
    }
    ~CookieServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool available() const { return !m_pulseaudio.isEmpty() && !m_pactl.isEmpty(); }
    // The cookie the server asks for.
    QString cookiePath() const { return m_dir.filePath(QStringLiteral("server-cookie")); }
    QByteArray address() const { return "tcp:127.0.0.1:" + QByteArray::number(m_port); }

    bool start()
    {
        // A free port: the system's choice for a socket bound to port 0.
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof any;
        if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0
            || ::getsockname(probe, reinterpret_cast<sockaddr *>(&any), &length) != 0) {
            if (probe >= 0)
                ::close(probe);
            return false;
        }
        m_port = ntohs(any.sin_port);
        ::close(probe);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("PULSE_COOKIE"), cookiePath());
        env.remove(QStringLiteral("PULSE_SERVER"));
        env.remove(QStringLiteral("DISPLAY"));
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(m_pulseaudio,
                        {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--system=false"), QStringLiteral("-n"),
                         QStringLiteral("--load=module-native-protocol-tcp listen=127.0.0.1 port=%1 "
                                        "auth-anonymous=0 auth-cookie=%2")
                             .arg(m_port)
                             .arg(cookiePath()),
                         QStringLiteral("--load=module-null-sink sink_name=testsink")});
        if (!m_process.waitForStarted())
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QProcess pactl;
            pactl.setProcessEnvironment(env);
            pactl.setStandardOutputFile(QProcess::nullDevice());
            pactl.setStandardErrorFile(QProcess::nullDevice());
            pactl.start(m_pactl, {QStringLiteral("--server=") + QString::fromLatin1(address()), QStringLiteral("info")});
            if (pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0)
                return true;
            QTest::qWait(100);
        }
        return false;
    }

private:
    QString m_pulseaudio;
    QString m_pactl;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// Every file and folder under a folder, each with a digest of its content.
QStringList tree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString entry = QDir(folder).relativeFilePath(path);
        QFile f(path);
        if (it.fileInfo().isFile() && f.open(QIODevice::ReadOnly))
            entry += u' ' + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
        entries.append(entry);
    }
    entries.sort();
    return entries;
}

// Whether the sound system's library is in this process.
bool soundLibraryMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libpulse.so");
}

// Counts the paint events of the widgets of one window.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window)
            ++paints;
        return false;
    }

private:
    QWidget *m_window;
};

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Outcome)

class TestSound : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void everyFileComesBack_data();
    void everyFileComesBack();
    void replacedFilePlaysItsNewContent();
    void soundReachesTheServerAsItIs_data();
    void soundReachesTheServerAsItIs();
    void aNewSoundCutsTheOneBefore();
    void noServerToldOnceThenUsedWhenItComes();
    void lostServerGoesSilentThenSoundsAgain();
    void hungServerNeverBlocks();
    void missingLibraryIsNoDevice_data();
    void missingLibraryIsNoDevice();
    void libraryLoadsOnceTheWindowHasPainted();
    void firstSoundWithin50ms_data();
    void firstSoundWithin50ms();
    void cookieInPlaceIsUsedAndNoneIsWritten_data();
    void cookieInPlaceIsUsedAndNoneIsWritten();

private:
    // Runs one test function of this program in a child whose sound server
    // address leads to a server of its own (none at first); the child's
    // output goes to output if given.
    void runInChild(const char *function, QString *output = nullptr);
    std::unique_ptr<QTemporaryDir> m_serverDir;
};

void TestSound::initTestCase()
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        // Before the first look for a device: the sound system connects once.
        m_serverDir = std::make_unique<QTemporaryDir>();
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_serverDir->filePath(QStringLiteral("native"))));
    }
}

void TestSound::everyFileComesBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Place>("place");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("sampleBytes"); // what plays, after conversion

    const int n = int(kTone.size());
    const QByteArray fmt = chunk("fmt ", fmtBody(1, 1, 44100, 16));
    auto file = [](const char *name, const QByteArray &bytes, Outcome outcome, int sampleBytes = 0) {
        QTest::newRow(name) << bytes << Place::File << outcome << sampleBytes;
    };
    file("good file", kGood, Outcome::Plays, n);
    // Half a file: what is there, in whole frames.
    file("cut to half", kGood.left(kGood.size() / 2 + 1), Outcome::Plays, (kGood.size() / 2 + 1 - 44) / 2 * 2);
    file("RIFF and data sizes 0xFFFFFFFF", riff(fmt + chunk("data", kTone, 0xFFFFFFFF), 0xFFFFFFFF), Outcome::Plays, n);
    file("data larger than the file", riff(fmt + chunk("data", kTone, 10'000'000)), Outcome::Plays, n);
    file("fmt after data", riff(chunk("data", kTone) + fmt), Outcome::Plays, n);
    file("odd-sized chunk before fmt", riff(chunk("LIST", "abc") + fmt + chunk("data", kTone)), Outcome::Plays, n);
    file("8-bit stereo", wave(QByteArray(1000, '\x80'), 1, 2, 22050, 8), Outcome::Plays, 1000);
    file("24-bit", wave(QByteArray(300, '\x11'), 1, 1, 48000, 24), Outcome::Plays, 400);
    file("20 bytes", kGood.left(20), Outcome::CannotPlay);
    file("junk fmt chunk", riff(chunk("fmt ", QByteArray(16, '\xA5')) + chunk("data", kTone)), Outcome::CannotPlay);
    file("fmt chunk larger than the file", riff(chunk("fmt ", fmtBody(1, 1, 44100, 16), 5000)), Outcome::CannotPlay);
    file("valid header then junk", riff(fmt) + randomBytes(3000, 7), Outcome::CannotPlay);
    file("32-bit float", wave(kTone + kTone, 3, 1, 44100, 32), Outcome::CannotPlay);
    file("ADPCM", riff(chunk("fmt ", fmtBody(2, 1, 22050, 4, 256) + le16(0)) + chunk("data", kTone)),
         Outcome::CannotPlay);
    file("header only", wave(QByteArray()), Outcome::CannotPlay);
    file("less than one frame", wave(QByteArray(1, '\0')), Outcome::CannotPlay);
    file("odd sample size", riff(chunk("fmt ", fmtBody(1, 1, 44100, 12, 2)) + chunk("data", kTone)), Outcome::CannotPlay);
    file("zero channels", riff(chunk("fmt ", fmtBody(1, 0, 44100, 16, 2)) + chunk("data", kTone)), Outcome::CannotPlay);
    file("zero rate", wave(kTone, 1, 1, 0), Outcome::CannotPlay);
    file("block align mismatch", riff(chunk("fmt ", fmtBody(1, 1, 44100, 16, 3)) + chunk("data", kTone)),
         Outcome::CannotPlay);
    file("no data chunk", riff(fmt + chunk("LIST", "INFO")), Outcome::CannotPlay);
    file("over 10 MB", wave(QByteArray(kit::kMaxSoundFileBytes, '\0')), Outcome::CannotOpen);
    file("empty", QByteArray(), Outcome::CannotOpen);
    file("random bytes", randomBytes(4096, 11), Outcome::CannotOpen);
    file("RIFF but not WAVE", "RIFF" + le32(8) + "AVI LIST", Outcome::CannotOpen);
    QTest::newRow("FIFO") << QByteArray() << Place::Fifo << Outcome::CannotOpen << 0;
    QTest::newRow("folder") << QByteArray() << Place::Folder << Outcome::CannotOpen << 0;
    QTest::newRow("missing") << QByteArray() << Place::Nothing << Outcome::CannotOpen << 0;
}

// As in a drill: a wrong answer with the file of the row, a few turns of the
// event loop, a right answer with a good file, another wrong answer, the
// window closed. The file of the row raises its error every time or plays
// what it holds, with at most the one box about a missing device; and the
// whole comes back within seconds.
void TestSound::everyFileComesBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Place, place);
    QFETCH(Outcome, outcome);
    QFETCH(int, sampleBytes);

    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    const QString path = dir.filePath(QStringLiteral("batu1.wav"));
    switch (place) {
    case Place::File: write(path, bytes); break;
    case Place::Fifo: QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
    case Place::Folder: QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("batu1.wav"))); break;
    case Place::Nothing: break;
    }

    write(dir.filePath(QStringLiteral("maru1.wav")), kGood);

    ScriptedDialogs dialogs;
    kit::SoundPlayer::forgetMissingDevice();
    const std::optional<bool> output = serverAnswers();
    if (!output)
        QSKIP("pactl is needed to tell whether a sound server is there");
    int connected = 0;
    qint64 slowest = 0;
    {
        Watchdog watchdog("the row \"" + QByteArray(QTest::currentDataTag()) + "\"", 30);
        auto player = std::make_unique<kit::SoundPlayer>();
        for (const char *name : {"batu1.wav", "maru1.wav", "batu1.wav"}) {
            const quint64 before = kit::SoundPlayer::outputCounts().connected;
            QElapsedTimer t;
            t.start();
            const bool accepted = kit::guard([&] { player->play(QString::fromLatin1(name)); });
            slowest = qMax(slowest, t.elapsed());
            if (outcome == Outcome::Plays || name[0] == 'm')
                QCOMPARE(player->lastSound().samples.size(), name[0] == 'm' ? kTone.size() : sampleBytes);
            // Each sound that was accepted gets a connection of its own.
            if (accepted && *output) {
                QTRY_COMPARE_WITH_TIMEOUT(kit::SoundPlayer::outputCounts().connected, before + 1, 5000);
                ++connected;
            }
            QTest::qWait(100);
        }
        if (!*output)
            QTRY_VERIFY(dialogs.texts().contains(kNoDevice));
        player.reset();
        QTest::qWait(50);
    }
    QVERIFY2(slowest < 2000, qPrintable(QStringLiteral("a sound took %1 ms to start").arg(slowest)));

    const QStringList texts = dialogs.texts();
    const QStringList fileErrors = texts.filter(QStringLiteral("サウンドファイル"));
    QStringList others = texts;
    for (const QString &e : fileErrors)
        others.removeOne(e);
    QCOMPARE(others, *output ? QStringList() : QStringList{kNoDevice});
    if (outcome == Outcome::Plays) {
        QVERIFY2(fileErrors.isEmpty(), qPrintable(fileErrors.join(u'\n')));
        QCOMPARE(connected, *output ? 3 : 0);
        return;
    }
    QCOMPARE(connected, *output ? 1 : 0);
    QCOMPARE(fileErrors.size(), 2);
    const QString expected = QStringLiteral("サウンドファイル %1 を%2")
                                 .arg(QDir::toNativeSeparators(path),
                                      outcome == Outcome::CannotOpen ? QStringLiteral("開けません。 ")
                                                                     : QStringLiteral("再生できません。 "));
    for (const QString &text : fileErrors)
        QVERIFY2(text.startsWith(expected) && text.size() > expected.size(), qPrintable(text));
}

// The file is read at every sound: a sound replaced while the program runs
// plays its new content, down to the samples handed to the output.
void TestSound::replacedFilePlaysItsNewContent()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    ScriptedDialogs dialogs;
    kit::SoundPlayer::forgetMissingDevice();
    kit::SoundPlayer player;

    write(dir.filePath(QStringLiteral("maru1.wav")), kGood);
    player.play(QStringLiteral("maru1.wav"));
    QCOMPARE(player.lastSound().samples, kTone);
    QCOMPARE(player.lastSound().format.sampleRate, 44100);

    const QByteArray other = tone(3000, 20);
    write(dir.filePath(QStringLiteral("maru1.wav")), wave(other, 1, 1, 22050));
    player.play(QStringLiteral("maru1.wav"));
    QCOMPARE(player.lastSound().samples, other);
    QCOMPARE(player.lastSound().format.sampleRate, 22050);

    // Broken in its place: the error, and nothing of the sound before it.
    write(dir.filePath(QStringLiteral("maru1.wav")), kGood.left(30));
    QVERIFY_THROWS_EXCEPTION(kit::Error, player.play(QStringLiteral("maru1.wav")));
    QVERIFY(player.lastSound().samples.isEmpty());
}

void TestSound::soundReachesTheServerAsItIs_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("sampleBytes"); // as handed over, 24-bit widened to 32

    QTest::newRow("8-bit stereo") << wave(QByteArray(22050 * 2, '\x90'), 1, 2, 22050, 8)
                                  << QStringLiteral("u8 2ch 22050Hz") << 22050 * 2;
    QTest::newRow("16-bit mono") << wave(tone(44100)) << QStringLiteral("s16le 1ch 44100Hz") << 44100 * 2;
    QTest::newRow("24-bit stereo") << wave(QByteArray(48000 * 2 * 3, '\x11'), 1, 2, 48000, 24)
                                   << QStringLiteral("s32le 2ch 48000Hz") << 48000 * 2 * 4;
    QTest::newRow("32-bit mono") << wave(QByteArray(96000 * 4, '\x22'), 1, 1, 96000, 32)
                                 << QStringLiteral("s32le 1ch 96000Hz") << 96000 * 4;
}

// A sound of one second in each format the files may have: the sound server
// gets a stream named after the file in that format, takes every sample of
// it, and the stream ends when the sound has played.
// Run in a child with a sound server of its own.
void TestSound::soundReachesTheServerAsItIs()
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        return runInChild("soundReachesTheServerAsItIs");
    QFETCH(QByteArray, file);
    QFETCH(QString, format);
    QFETCH(int, sampleBytes);
    Watchdog watchdog("the format test", 60);
    OwnServer server(m_serverDir->filePath(QStringLiteral("native")));
    if (!server.available())
        QSKIP("no pulseaudio and pactl here to start a sound server with");
    QVERIFY(server.start());

    Drill drill(file);
    const quint64 before = kit::SoundPlayer::outputCounts().bytes;
    drill.player.play(QStringLiteral("maru1.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(server.streams(), QStringList{QStringLiteral("maru1.wav ") + format}, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(server.streams().isEmpty(), 5000);
    QCOMPARE(kit::SoundPlayer::outputCounts().bytes - before, quint64(sampleBytes));
    QVERIFY(drill.dialogs.shown.isEmpty());
}

// A new sound, stop() and the player's end each cut off a long sound at once:
// on the sound server its stream is gone within a second, though it had
// seconds to play. Run in a child with a sound server of its own.
void TestSound::aNewSoundCutsTheOneBefore()
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        return runInChild("aNewSoundCutsTheOneBefore");
    Watchdog watchdog("the cut-off test", 60);
    OwnServer server(m_serverDir->filePath(QStringLiteral("native")));
    if (!server.available())
        QSKIP("no pulseaudio and pactl here to start a sound server with");
    QVERIFY(server.start());

    Drill drill(kLong);
    const QString streamFormat = QStringLiteral(" s16le 1ch 44100Hz");
    drill.player.play(QStringLiteral("maru1.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(server.streams(), QStringList{QStringLiteral("maru1.wav") + streamFormat}, 5000);
    drill.player.play(QStringLiteral("batu1.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(server.streams(), QStringList{QStringLiteral("batu1.wav") + streamFormat}, 1000);
    drill.player.stop();
    QTRY_VERIFY_WITH_TIMEOUT(server.streams().isEmpty(), 1000);

    auto other = std::make_unique<kit::SoundPlayer>();
    other->play(QStringLiteral("maru1.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(server.streams(), QStringList{QStringLiteral("maru1.wav") + streamFormat}, 5000);
    other.reset();
    QTRY_VERIFY_WITH_TIMEOUT(server.streams().isEmpty(), 1000);
    QVERIFY(drill.dialogs.shown.isEmpty());
}

// With no sound server at the start: one box in the program run, the counters
// move on every answer; a file that cannot be played still stops the answer
// with its box every time. A server started later is used by the next sound.
// Run in a child whose sound server address leads nowhere at first.
void TestSound::noServerToldOnceThenUsedWhenItComes()
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        return runInChild("noServerToldOnceThenUsedWhenItComes");
    Watchdog watchdog("the missing server test", 90);
    Drill drill(kLong);
    drill.right();
    drill.wrong();
    drill.right();
    QCOMPARE(drill.counters, 3);
    QTRY_COMPARE(drill.dialogs.texts(), QStringList{kNoDevice});
    QCOMPARE(drill.player.lastSound().samples, kLongTone);

    write(drill.dir.filePath(QStringLiteral("batu1.wav")), kGood.left(40));
    drill.wrong();
    drill.wrong();
    QTest::qWait(300);
    QCOMPARE(drill.counters, 3);
    QCOMPARE(drill.dialogs.shown.size(), 3);
    QVERIFY(drill.dialogs.shown[2].text.contains(QStringLiteral("batu1.wav を再生できません。")));

    OwnServer server(m_serverDir->filePath(QStringLiteral("native")));
    if (!server.available())
        QSKIP("no pulseaudio and pactl here to start a sound server with");
    QVERIFY(server.start());
    QVERIFY(server.streams().isEmpty());
    drill.right();
    QTRY_VERIFY_WITH_TIMEOUT(!server.streams().isEmpty(), 5000);
    QCOMPARE(drill.counters, 4);
    QCOMPARE(drill.dialogs.shown.size(), 3);
}

// The sound server dies in the middle of a sound: the answers go on in
// silence with no box. It stays away for longer than the sound system's own
// reconnection tries (about 3 s); when it is back, the very next sound
// reaches it. Run in a child with a sound server of its own.
void TestSound::lostServerGoesSilentThenSoundsAgain()
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        return runInChild("lostServerGoesSilentThenSoundsAgain");
    Watchdog watchdog("the lost server test", 90);
    OwnServer server(m_serverDir->filePath(QStringLiteral("native")));
    if (!server.available())
        QSKIP("no pulseaudio and pactl here to start a sound server with");
    QVERIFY(server.start());

    Drill drill(kLong);
    drill.right();
    QTRY_VERIFY_WITH_TIMEOUT(!server.streams().isEmpty(), 5000);

    server.kill();
    qint64 slowest = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        i % 2 ? drill.wrong() : drill.right();
        slowest = qMax(slowest, t.elapsed());
        QTest::qWait(100);
    }
    QTest::qWait(5000);
    drill.wrong();
    QTest::qWait(300);
    QCOMPARE(drill.counters, 5);
    QVERIFY2(slowest < 500, qPrintable(QStringLiteral("an answer took %1 ms").arg(slowest)));
    QVERIFY2(drill.dialogs.shown.isEmpty(), qPrintable(drill.dialogs.texts().join(u'\n')));

    QVERIFY(server.start());
    QVERIFY(server.streams().isEmpty());
    drill.right();
    QTRY_VERIFY_WITH_TIMEOUT(!server.streams().isEmpty(), 5000);
    QVERIFY(drill.dialogs.shown.isEmpty());
}

// A sound server that takes the connection and never answers: every answer
// comes back at once, the event loop keeps turning, no box is shown, and the
// connections stuck on it do not pile up threads. Once it goes away, they end.
// Run in a child whose sound server address leads to such a server.
void TestSound::hungServerNeverBlocks()
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        return runInChild("hungServerNeverBlocks");
    Watchdog watchdog("the hung server test", 90);
    auto mute = std::make_unique<MuteServer>(m_serverDir->filePath(QStringLiteral("native")));
    QVERIFY(mute->listening());
    const int threadsBefore = threadCount();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    ticker.start(10);

    Drill drill;
    qint64 slowest = 0;
    int mostThreads = 0;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        i % 2 ? drill.wrong() : drill.right();
        slowest = qMax(slowest, t.elapsed());
        QTest::qWait(50);
        mostThreads = qMax(mostThreads, threadCount());
    }
    QTest::qWait(1000);
    ticker.stop();
    QCOMPARE(drill.counters, 20);
    QVERIFY2(slowest < 200, qPrintable(QStringLiteral("an answer took %1 ms").arg(slowest)));
    QVERIFY2(longestGap < 300, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(longestGap)));
    QVERIFY2(drill.dialogs.shown.isEmpty(), qPrintable(drill.dialogs.texts().join(u'\n')));
    QVERIFY(mute->accepted() > 0);
    QVERIFY2(mostThreads - threadsBefore <= 12,
             qPrintable(QStringLiteral("%1 threads before, %2 at most").arg(threadsBefore).arg(mostThreads)));

    mute.reset(); // drops the connections: what waited on them ends
    QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= threadsBefore, 10000);
}

void TestSound::missingLibraryIsNoDevice_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::newRow("no such library") << QByteArray("libpulse-not-there.so.0");
    // A library that loads but has none of the functions.
    QTest::newRow("library without the functions") << QByteArray("libm.so.6");
}

// With a sound server there, but no sound system library to reach it with:
// the one box about a missing device, the answers go on in silence, a file
// that cannot be played still gets its own box; as soon as the library can
// be loaded, the next sound reaches the server. Run in a child with a sound
// server of its own.
void TestSound::missingLibraryIsNoDevice()
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        return runInChild("missingLibraryIsNoDevice");
    QFETCH(QByteArray, library);
    Watchdog watchdog("the missing library test", 60);
    OwnServer server(m_serverDir->filePath(QStringLiteral("native")));
    if (!server.available())
        QSKIP("no pulseaudio and pactl here to start a sound server with");
    QVERIFY(server.start());
    kit::SoundPlayer::useSoundLibrary(library);
    const auto usual = qScopeGuard([] { kit::SoundPlayer::useSoundLibrary({}); });

    Drill drill(kLong);
    drill.right();
    drill.wrong();
    drill.right();
    QCOMPARE(drill.counters, 3);
    QTRY_COMPARE(drill.dialogs.texts(), QStringList{kNoDevice});
    write(drill.dir.filePath(QStringLiteral("batu1.wav")), kGood.left(40));
    drill.wrong();
    QTest::qWait(300);
    QCOMPARE(drill.counters, 3);
    QCOMPARE(drill.dialogs.shown.size(), 2);
    QVERIFY(drill.dialogs.shown[1].text.contains(QStringLiteral("batu1.wav を再生できません。")));
    QCOMPARE(kit::SoundPlayer::outputCounts().connected, quint64(0));
    QVERIFY(server.streams().isEmpty());

    kit::SoundPlayer::useSoundLibrary({});
    drill.right();
    QTRY_COMPARE_WITH_TIMEOUT(kit::SoundPlayer::outputCounts().connected, quint64(1), 5000);
    QCOMPARE(drill.dialogs.shown.size(), 2);
}

// A player whose parent is a window: the library stays out of the program
// until the window is shown, and is loaded once it has painted, with no sound
// played. Run in a child, which has never loaded it.
void TestSound::libraryLoadsOnceTheWindowHasPainted()
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        return runInChild("libraryLoadsOnceTheWindowHasPainted");
    Watchdog watchdog("the window test", 60);
    QVERIFY2(!soundLibraryMapped(), "the test program has the sound library from the start");
    QWidget window;
    window.resize(300, 200);
    QLineEdit line(&window); // a window covered by its children, as a drill's
    line.setGeometry(0, 0, 300, 200);
    kit::SoundPlayer player(&window);
    PaintWatch watch(&window);
    QTest::qWait(300);
    QVERIFY(!soundLibraryMapped());

    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(soundLibraryMapped(), 5000);
    QVERIFY(watch.paints > 0);
    QCOMPARE(kit::SoundPlayer::outputCounts().connected, quint64(0));
}

void TestSound::firstSoundWithin50ms_data()
{
    QTest::addColumn<QString>("when");
    for (const char *when : {"before loading", "while loading", "after loading"})
        for (int run = 1; run <= 3; ++run)
            QTest::addRow("played %s, run %d", when, run) << QString::fromLatin1(when);
}

// The first sound of a program run, from the answer's play() to its first
// samples taken by the server, whether it comes before the window has painted
// (the sound's own thread loads the library), right after (it waits for the
// load under way) or once the library is in. Each run in a child of its own,
// with a sound server of its own, so that the library is loaded afresh.
void TestSound::firstSoundWithin50ms()
{
    if (!qEnvironmentVariableIsSet(kChildVariable)) {
        QString output;
        runInChild("firstSoundWithin50ms", &output);
        for (const QString &line : output.split(u'\n'))
            if (line.contains(QLatin1String("first sound after")))
                qInfo("%s", qPrintable(line.mid(line.indexOf(QLatin1String("first sound")))));
        return;
    }
    QFETCH(QString, when);
    Watchdog watchdog("the first sound test", 60);
    QVERIFY2(!soundLibraryMapped(), "the test program has the sound library from the start");
    OwnServer server(m_serverDir->filePath(QStringLiteral("native")));
    if (!server.available())
        QSKIP("no pulseaudio and pactl here to start a sound server with");
    QVERIFY(server.start());

    Drill drill;
    QWidget window;
    window.resize(300, 200);
    kit::SoundPlayer player(&window);
    PaintWatch watch(&window);
    if (when != QLatin1String("before loading")) {
        window.show();
        QTRY_VERIFY(watch.paints > 0);
        // The start of the loading thread, queued by the paint.
        QCoreApplication::sendPostedEvents(&player, QEvent::MetaCall);
        if (when == QLatin1String("after loading")) {
            QTRY_VERIFY_WITH_TIMEOUT(soundLibraryMapped(), 5000);
            QTest::qWait(200);
        }
    }
    const bool mapped = soundLibraryMapped();
    const quint64 before = kit::SoundPlayer::outputCounts().bytes;
    QElapsedTimer t;
    t.start();
    player.play(QStringLiteral("maru1.wav"));
    while (kit::SoundPlayer::outputCounts().bytes == before && t.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    qInfo("first sound after play(), played %s (library %s at play()): %.1f ms", qPrintable(when),
          mapped ? "in" : "not in", ms);
    QVERIFY2(ms < 50, qPrintable(QStringLiteral("the first sound took %1 ms").arg(ms)));
    QVERIFY(drill.dialogs.shown.isEmpty());
}

void TestSound::cookieInPlaceIsUsedAndNoneIsWritten_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("reaches");
    QTest::newRow("none anywhere") << QString() << false;
    QTest::newRow("~/.config/pulse/cookie") << QStringLiteral(".config/pulse/cookie") << true;
    QTest::newRow("~/.pulse-cookie") << QStringLiteral(".pulse-cookie") << true;
    QTest::newRow("PULSE_COOKIE") << QStringLiteral("PULSE_COOKIE") << true;
    QTest::newRow("cookie-file in client.conf") << QStringLiteral(".config/pulse/client.conf") << true;
}

// A sound server that lets in only the clients with its cookie, a home
// folder with the cookie in one of the places the sound system looks, or in
// none: with the cookie the sound reaches the server, without it it does not
// (and no box is shown: there is a server), and the home folder is left as
// it was either way. Run in a child, whose home and server are the test's.
void TestSound::cookieInPlaceIsUsedAndNoneIsWritten()
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        return runInChild("cookieInPlaceIsUsedAndNoneIsWritten");
    QFETCH(QString, place);
    QFETCH(bool, reaches);
    Watchdog watchdog("the cookie test", 60);
    CookieServer server;
    if (!server.available())
        QSKIP("no pulseaudio and pactl here to start a sound server with");
    QVERIFY(server.start());
    QFile serverCookie(server.cookiePath());
    QVERIFY(serverCookie.open(QIODevice::ReadOnly));
    const QByteArray cookie = serverCookie.readAll();
    QCOMPARE(cookie.size(), 256);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    if (place == QLatin1String("PULSE_COOKIE")) {
        qputenv("PULSE_COOKIE", QFile::encodeName(server.cookiePath()));
    } else if (place.endsWith(QLatin1String("client.conf"))) {
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config/pulse")));
        write(home.filePath(place), "; the school's own\ncookie-file = " + QFile::encodeName(server.cookiePath()) + '\n');
    } else if (!place.isEmpty()) {
        QVERIFY(QDir(home.path()).mkpath(QFileInfo(home.filePath(place)).path()));
        write(home.filePath(place), cookie);
    }
    const QStringList homeBefore = tree(home.path());
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("PULSE_SERVER", server.address());
    for (const char *name : {"XDG_CONFIG_HOME", "DISPLAY", "PULSE_CLIENTCONFIG"})
        qunsetenv(name);
    if (place != QLatin1String("PULSE_COOKIE"))
        qunsetenv("PULSE_COOKIE");

    Drill drill;
    drill.right();
    if (reaches) {
        QTRY_COMPARE_WITH_TIMEOUT(kit::SoundPlayer::outputCounts().connected, quint64(1), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(kit::SoundPlayer::outputCounts().bytes > 0, 5000);
    } else {
        QTest::qWait(1500);
        QCOMPARE(kit::SoundPlayer::outputCounts().connected, quint64(0));
    }
    drill.wrong();
    QTest::qWait(500);
    QVERIFY2(drill.dialogs.shown.isEmpty(), qPrintable(drill.dialogs.texts().join(u'\n')));
    QCOMPARE(tree(home.path()), homeBefore);
}

void TestSound::runInChild(const char *function, QString *output)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QString name = QString::fromLatin1(function);
    if (QTest::currentDataTag())
        name += u':' + QString::fromUtf8(QTest::currentDataTag());
    child.start(QCoreApplication::applicationFilePath(), {name});
    QVERIFY(child.waitForStarted());
    const bool finished = child.waitForFinished(180000);
    const QString text = QString::fromUtf8(child.readAll());
    if (output)
        *output = text;
    if (!finished)
        child.kill();
    QVERIFY2(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(text));
}

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
