#include "kit/sound.h"

#include "kit/error.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace kit {

namespace {
SoundPlayer::Recorder &recorder()
{
    static SoundPlayer::Recorder r;
    return r;
}
} // namespace

void checkWaveFile(const QString &absolutePath)
{
    const QString shown = QDir::toNativeSeparators(absolutePath);
    auto fail = [&](const QString &reason) {
        throw Error(QStringLiteral("サウンドファイル %1 を開けません。 %2").arg(shown, reason));
    };
    QFile file(absolutePath);
    if (!QFileInfo::exists(absolutePath))
        fail(QStringLiteral("ファイルが見つかりません。"));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("ファイルを読み取れません。"));
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        fail(QStringLiteral("WAVE 形式の音声ファイルではありません。"));
}

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() { stop(); }

void SoundPlayer::setRecorder(Recorder r) { recorder() = std::move(r); }

void SoundPlayer::stop()
{
    if (m_effect) {
        m_effect->stop();
        m_effect->deleteLater();
        m_effect = nullptr;
    }
}

void SoundPlayer::play(const QString &bareName)
{
    // Opening a new file first stops whatever was playing.
    stop();
    const QString path = QDir::current().absoluteFilePath(bareName);
    checkWaveFile(path);
    if (recorder()) {
        recorder()(bareName);
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        throw Error(QStringLiteral("音を出す装置が見つかりません。サウンドファイル %1 を再生できません。")
                        .arg(QDir::toNativeSeparators(path)));
    // A fresh effect each time, so the file is read anew and nothing waits for
    // the previous sound to finish.
    m_effect = new QSoundEffect(device, this);
    m_effect->setSource(QUrl::fromLocalFile(path));
    m_effect->play();
}

} // namespace kit
