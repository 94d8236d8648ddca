#pragma once
// The front end of the drill session in a window: the message line, the
// picture box and the sound player.
#include "kit/drill.h"
#include "kit/picture.h"
#include "kit/sound.h"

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

// TRANSITION: the counters and feedback of the windows not yet on kit::Drill.
struct DrillCounters {
    qint32 mondaimax = 0;   // problems in the set
    qint32 mondaibango = 0; // current problem, from 1; mondaimax + 1 when the set is over
    qint32 seikaisu = 0;    // problems answered right at the first try
    qint32 seitoritu = 0;   // rate in whole percent
    bool ayamarif = false;  // the current problem was already answered wrongly
};

class Feedback {
public:
    Feedback(QLineEdit *messageLine, PictureBox *image, SoundPlayer *player)
        : m_line(messageLine), m_image(image), m_player(player)
    {
    }

    // The neutral flag is cleared once the picture is up (right) or once the
    // sound has started (wrong); a file that fails before that leaves it set.
    // Some drills clear it after the right sound too.
    enum class FlagOff { AfterPicture, AfterSound };
    void right(const QString &text, FlagOff when = FlagOff::AfterPicture)
    {
        m_line->setText(text);
        m_image->load(kRightPicture);
        if (when == FlagOff::AfterPicture)
            m_neutralShown = false;
        m_player->play(kRightSound);
        m_neutralShown = false;
    }
    void wrong(const QString &text)
    {
        m_line->setText(text);
        m_image->load(kWrongPicture);
        m_player->play(kWrongSound);
        m_neutralShown = false;
    }

    // Start-up of the drills that begin with a blank picture of their own:
    // the blank picture first, then the mascot (which may raise).
    void startBlankThenMascot(int width, int height)
    {
        m_image->setPicture(blankPicture(width, height));
        m_image->load(kMascotPicture);
    }

    // After a feedback picture, the next key-down in an answer box brings back
    // the mascot and the drill's prompt, once.
    bool neutralShown() const { return m_neutralShown; }
    void backToNeutral(const QString &prompt)
    {
        if (m_neutralShown)
            return;
        m_image->load(kMascotPicture);
        m_line->setText(prompt);
        m_neutralShown = true;
    }

    // The mascot, whatever was showing (a new set, or an answer shown).
    void showMascot()
    {
        m_image->load(kMascotPicture);
        m_neutralShown = true;
    }
    // The mascot picture alone: the next key in an answer box still brings
    // back the prompt when a judgement was showing.
    void loadMascot() { m_image->load(kMascotPicture); }

private:
    QLineEdit *m_line;
    PictureBox *m_image;
    SoundPlayer *m_player;
    bool m_neutralShown = true;
};

} // namespace kit
