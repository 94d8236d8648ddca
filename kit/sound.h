#pragma once
// The invisible sound player of a window. play() opens the file by bare name
// from the working directory every time, checks it at once, starts playing and
// returns without waiting; a new sound cuts off the one before.
#include <QObject>
#include <QString>
#include <functional>

class QSoundEffect;

namespace kit {

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    // A file that is missing, unreadable or not a RIFF/WAVE sound, or a machine
    // with no sound output, raises kit::Error with the reason.
    void play(const QString &bareName);
    void stop();

    // Test seam: while a recorder is set, every player hands it the bare name
    // of each checked file instead of playing it. A recorder may raise
    // kit::Error to stand for a failing sound device.
    using Recorder = std::function<void(const QString &bareName)>;
    static void setRecorder(Recorder recorder);

private:
    QSoundEffect *m_effect = nullptr;
};

// Checks that the file opens and is a RIFF/WAVE file; raises kit::Error if not.
void checkWaveFile(const QString &absolutePath);

} // namespace kit
