#pragma once
// The front end of the drill session in a window: the message line, the
// picture box and the sound player.
#include "kit/session/drill.h"
#include "kit/media/picture.h"
#include "kit/media/sound.h"

#include <QLineEdit>

namespace kit {

class WidgetFrontEnd final : public DrillFrontEnd {
public:
    WidgetFrontEnd(QLineEdit *messageLine, PictureBox *image, SoundPlayer *player)
        : m_line(messageLine), m_image(image), m_player(player)
    {
    }
    void showMessage(const QString &text) override { m_line->setText(text); }
    void showPicture(const QString &file) override { m_image->load(file); }
    void playSound(const QString &file) override { m_player->play(file); }

    // Start-up of the drills that begin with a blank picture of their own:
    // the blank picture first, then the mascot (which may raise).
    void startBlankThenMascot(int width, int height)
    {
        m_image->setPicture(blankPicture(width, height));
        m_image->load(kMascotPicture);
    }

private:
    QLineEdit *m_line;
    PictureBox *m_image;
    SoundPlayer *m_player;
};

} // namespace kit
