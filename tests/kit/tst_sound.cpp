// The sound player through the real audio output: damaged, odd, missing and
// special files either play what they hold or give the error box, and none of
// them freezes the program; a file is read anew at every sound; a machine
// without an output device is told about once, the drill goes on in silence,
// and a sound server that comes back is used again.
#include "kit/dialogs.h"
#include "kit/error.h"
#include "kit/feedback.h"
#include "kit/sound.h"
#include "testsupport.h"

#include <QAudioSink>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace testsupport;

namespace {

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

enum class Place { File, Fifo, Folder, Nothing };
enum class Outcome { Plays, CannotOpen, CannotPlay };

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

bool haveOutput() { return !QMediaDevices::defaultAudioOutput().isNull(); }

const char *kChildVariable = "TST_SOUND_OWN_SERVER";

// A drill's feedback in a fresh working folder, with the pictures and the two
// answer sounds; counters moves only when an answer's feedback ran to its end.
struct Drill {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    QLineEdit line;
    kit::PictureBox image;
    kit::SoundPlayer player;
    kit::Feedback feedback{&line, &image, &player};
    int counters = 0;

    Drill()
    {
        QDir::setCurrent(dir.path());
        for (const char *picture : {"maru1.bmp", "batu1.bmp", "mascot.bmp"})
            QImage(8, 8, QImage::Format_RGB32).save(dir.filePath(QString::fromLatin1(picture)), "BMP");
        write(dir.filePath(QStringLiteral("maru1.wav")), kGood);
        write(dir.filePath(QStringLiteral("batu1.wav")), kGood);
    }
    void right() { kit::guard([&] { feedback.right(QStringLiteral("せいかい")); ++counters; }); }
    void wrong() { kit::guard([&] { feedback.wrong(QStringLiteral("ちがう")); ++counters; }); }
};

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
    void noDeviceToldOnceAndTheDrillGoesOn();
    void lostServerGoesSilentThenSoundsAgain();

private:
    // Runs one test function of this program in a child whose sound server
    // address leads to a server of its own (none at first).
    void runInChild(const char *function);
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
    const bool output = haveOutput();
    int sinksSeen = 0;
    qint64 slowest = 0;
    {
        Watchdog watchdog("the row \"" + QByteArray(QTest::currentDataTag()) + "\"", 15);
        auto player = std::make_unique<kit::SoundPlayer>();
        for (const char *name : {"batu1.wav", "maru1.wav", "batu1.wav"}) {
            QElapsedTimer t;
            t.start();
            kit::guard([&] { player->play(QString::fromLatin1(name)); });
            slowest = qMax(slowest, t.elapsed());
            if (outcome == Outcome::Plays || name[0] == 'm')
                QCOMPARE(player->lastSound().samples.size(), name[0] == 'm' ? kTone.size() : sampleBytes);
            if (auto *sink = player->findChild<QAudioSink *>()) {
                ++sinksSeen;
                QCOMPARE(sink->error(), QAudio::NoError);
                QCOMPARE(sink->format(), player->lastSound().format);
            }
            QTest::qWait(100);
        }
        player.reset();
        QTest::qWait(50);
    }
    QVERIFY2(slowest < 2000, qPrintable(QStringLiteral("a sound took %1 ms to start").arg(slowest)));

    const QStringList texts = dialogs.texts();
    const QStringList fileErrors = texts.filter(QStringLiteral("サウンドファイル"));
    QStringList others = texts;
    for (const QString &e : fileErrors)
        others.removeOne(e);
    QCOMPARE(others, output ? QStringList() : QStringList{QStringLiteral("音を出す装置が見つかりません。音を出さずに続けます。")});
    if (outcome == Outcome::Plays) {
        QVERIFY2(fileErrors.isEmpty(), qPrintable(fileErrors.join(u'\n')));
        QCOMPARE(sinksSeen, output ? 3 : 0);
        return;
    }
    QCOMPARE(sinksSeen, output ? 1 : 0);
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
    QCOMPARE(player.lastSound().format.sampleRate(), 44100);

    const QByteArray other = tone(3000, 20);
    write(dir.filePath(QStringLiteral("maru1.wav")), wave(other, 1, 1, 22050));
    player.play(QStringLiteral("maru1.wav"));
    QCOMPARE(player.lastSound().samples, other);
    QCOMPARE(player.lastSound().format.sampleRate(), 22050);
    if (haveOutput()) {
        auto *sink = player.findChild<QAudioSink *>();
        QVERIFY(sink);
        QCOMPARE(sink->format().sampleRate(), 22050);
    }

    // Broken in its place: the error, and nothing of the sound before it.
    write(dir.filePath(QStringLiteral("maru1.wav")), kGood.left(30));
    QVERIFY_THROWS_EXCEPTION(kit::Error, player.play(QStringLiteral("maru1.wav")));
    QVERIFY(player.lastSound().samples.isEmpty());
    QVERIFY(!player.findChild<QAudioSink *>());
}

// With no output device: one box in the program run, the counters move on
// every answer; a file that cannot be played still stops the answer with its
// box every time. Run in a child whose sound server address leads nowhere.
void TestSound::noDeviceToldOnceAndTheDrillGoesOn()
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        return runInChild("noDeviceToldOnceAndTheDrillGoesOn");
    Watchdog watchdog("the missing device test", 60);
    QVERIFY2(!haveOutput(), "a device answered with no sound server running");
    Drill drill;
    drill.right();
    drill.wrong();
    drill.right();
    QCOMPARE(drill.counters, 3);
    QCOMPARE(drill.dialogs.texts(), QStringList{QStringLiteral("音を出す装置が見つかりません。音を出さずに続けます。")});
    QCOMPARE(drill.player.lastSound().samples, kTone);

    write(drill.dir.filePath(QStringLiteral("batu1.wav")), kGood.left(40));
    drill.wrong();
    drill.wrong();
    QCOMPARE(drill.counters, 3);
    QCOMPARE(drill.dialogs.shown.size(), 3);
    QVERIFY(drill.dialogs.shown[2].text.contains(QStringLiteral("batu1.wav を再生できません。")));
}

// The sound server dies in the middle of a drill: the answers go on in
// silence with no box; when it is back, the next sounds play on it again.
// Run in a child with a sound server of its own.
void TestSound::lostServerGoesSilentThenSoundsAgain()
{
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulseaudio.isEmpty())
        QSKIP("no pulseaudio here to start a sound server with");
    if (!qEnvironmentVariableIsSet(kChildVariable))
        return runInChild("lostServerGoesSilentThenSoundsAgain");
    Watchdog watchdog("the lost server test", 120);

    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = m_serverDir->filePath(QStringLiteral("native"));
    QProcess server;
    auto startServer = [&] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        server.setProcessEnvironment(env);
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(pulseaudio, {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                                  QStringLiteral("--system=false"), QStringLiteral("-n"),
                                  QStringLiteral("--load=module-native-protocol-unix socket=") + socket,
                                  QStringLiteral("--load=module-null-sink sink_name=testsink")});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
    };
    const auto stopServer = qScopeGuard([&] {
        server.kill();
        server.waitForFinished();
    });
    startServer();
    QVERIFY2(haveOutput(), "the sound server started for the test has no output");

    Drill drill;
    auto playing = [&] {
        drill.right();
        auto *sink = drill.player.findChild<QAudioSink *>();
        return sink && sink->error() == QAudio::NoError && sink->state() == QAudio::ActiveState;
    };
    QVERIFY(playing());

    server.kill();
    server.waitForFinished();
    QTest::qWait(200);
    QVERIFY(!playing());
    QVERIFY(!playing());
    QCOMPARE(drill.counters, 3);
    QVERIFY2(drill.dialogs.shown.isEmpty(), qPrintable(drill.dialogs.texts().join(u'\n')));

    // Back before the sound system's next attempt to reach it.
    QFile::remove(socket);
    startServer();
    QTRY_VERIFY_WITH_TIMEOUT(playing(), 15000);
    QVERIFY(drill.dialogs.shown.isEmpty());
}

void TestSound::runInChild(const char *function)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(function)});
    QVERIFY(child.waitForStarted());
    const bool finished = child.waitForFinished(180000);
    const QString output = QString::fromUtf8(child.readAll());
    if (!finished)
        child.kill();
    QVERIFY2(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
}

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
