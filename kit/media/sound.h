#pragma once
// The invisible sound player of a window. play() opens the file by bare name
// from the working directory every time, reads and checks the whole sound at
// once, hands it to a thread of its own that plays it from memory through a
// new connection to the sound server, and returns without waiting; a new
// sound cuts off the one before. The sound system's library is loaded on a
// thread of its own after the first paint of the player's window, or by the
// first sound, whichever comes first.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace kit {

// The format of checked samples: integers of 8 bits (unsigned), 16 or 32
// bits (signed, in the machine's byte order), interleaved by channel.
struct SoundFormat {
    enum class Sample { UInt8, Int16, Int32 };
    Sample sampleFormat = Sample::Int16;
    int sampleRate = 0;
    int channelCount = 0;
};

// The samples of a wave file as far as the file really holds them (whole
// frames only), in a format the audio output takes as it is.
struct WaveSound {
    SoundFormat format;
    QByteArray samples;
};

// Feedback sounds are short; a larger file is refused rather than read.
inline constexpr qint64 kMaxSoundFileBytes = 10 * 1024 * 1024;

// Reads the sound file at absolutePath. Raises kit::Error with the reason when
// it is missing, is not a regular file (a FIFO is never opened), cannot be
// read, is too large or is not a RIFF/WAVE file ("を開けません"), or holds no
// sound that can be played: no or a broken format chunk, a format other than
// 8/16/24/32-bit integer PCM in one or two channels, no whole frame of data
// ("を再生できません"). A data chunk that claims more than the file holds
// (a cut file, sizes of 0xFFFFFFFF) plays what is there.
WaveSound readWaveFile(const QString &absolutePath);
// The same checks on the bytes of a file; shownPath names it in the messages.
WaveSound parseWave(const QByteArray &bytes, const QString &shownPath);

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    // With a widget for a parent, the player loads the sound system's library
    // once the parent's window has first painted.
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    // A file that cannot be opened or played raises kit::Error with the
    // reason. The sound server is not a matter of the file: every sound
    // connects to it afresh, so a server that comes back is used again at the
    // next sound. If no server has been reached yet in this program run, one
    // error box says so, shown from the event loop shortly after play()
    // returned; a server that goes away later, or hangs, only leaves the
    // sounds silent. Nothing here ever waits for the server.
    void play(const QString &bareName);
    // Cuts off the sound playing, if any.
    void stop();

    // The sound the last play() read and checked, whether or not there was a
    // device to play it on.
    const WaveSound &lastSound() const { return m_sound; }

    // Test seam: while a recorder is set, every player hands it the bare name
    // of each checked file instead of playing it. A recorder may raise
    // kit::Error to stand for a sound that cannot be played.
    using Recorder = std::function<void(const QString &bareName)>;
    static void setRecorder(Recorder recorder);
    // Test seam: the program run starts afresh, so the next missing device
    // is told about again.
    static void forgetMissingDevice();

    // Test seam: what the players of this process have handed to sound
    // servers so far: the sounds that got a connection, and the bytes of
    // samples the servers took.
    struct OutputCounts {
        quint64 connected = 0;
        quint64 bytes = 0;
    };
    static OutputCounts outputCounts();

    // Test seam: the sound system's library is loaded from this file name
    // from now on (afresh, at the next sound or window painted); empty: the
    // usual one. A name that cannot be loaded is a machine without sound.
    static void useSoundLibrary(const QByteArray &fileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Link;
    struct Playback;
    static void run(std::shared_ptr<const Playback> playback);
    void startOutput(const QString &bareName);
    void noOutput();

    WaveSound m_sound;
    // The window whose first paint starts loading the library; null once seen.
    QObject *m_window = nullptr;
    // Set to cut off the sound playing now; each sound gets a flag of its own.
    std::shared_ptr<std::atomic<bool>> m_cancel;
    // The way back from the players' threads; cleared when the player goes.
    std::shared_ptr<Link> m_link;
};

} // namespace kit
