#pragma once
// The invisible sound player of a window. play() opens the file by bare name
// from the working directory every time, reads and checks the whole sound at
// once, starts playing it from memory and returns without waiting; a new sound
// cuts off the one before.
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QAudioSink;

namespace kit {

// The samples of a wave file as far as the file really holds them (whole
// frames only), in a format the audio output takes as it is.
struct WaveSound {
    QAudioFormat format;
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
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    // A file that cannot be opened or played raises kit::Error with the
    // reason. A machine with no sound output is not an error of the file: the
    // first time in a program run one error box says so, and the sound is
    // skipped in silence, as it is when the sound server has gone away. The
    // device is looked up anew and a new output made at every sound, so the
    // sound comes back whenever the audio system offers a device again.
    void play(const QString &bareName);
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

private:
    void noOutput();
    void release();

    QAudioSink *m_sink = nullptr;
    WaveSound m_sound;
};

} // namespace kit
