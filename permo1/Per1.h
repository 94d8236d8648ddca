#pragma once
// The file-driven drill's main window: choose a teacher's problem file, answer
// its problems one at a time, see the right answers counted and the score,
// print sheets of the file for the class.
#include "kit/app/drillparts.h"
#include "kit/controls/controls.h"
#include "kit/media/feedback.h"
#include "kit/controls/keypad.h"
#include "kit/controls/keys.h"
#include "kit/media/picture.h"
#include "kit/media/sound.h"
#include "permo1/yomikomi.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace permo1 {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    // Controls, under their window names (also their objectName).
    QLineEdit *Edit1; // set name
    QLabel *Label1;
    QLineEdit *Edit2; // the count as written
    QLabel *Label2;
    QLineEdit *Edit3; // current problem
    QLabel *Label3;
    QLabel *Label4;
    QLineEdit *Edit7; // right answers
    QLabel *Label5;
    QFrame *Panel4;
    kit::PictureBox *Image1;
    QFrame *Panel3;
    QLabel *Label6;
    QLineEdit *Edit6; // message line
    QFrame *Panel1;
    QLineEdit *Edit4; // the problem; the score at the end
    QLabel *Label8;
    QLineEdit *Edit5; // the answer
    QFrame *Panel2;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button4;
    QPushButton *Button3;
    QPushButton *BitBtn2;
    QPushButton *BitBtn1;
    kit::TouchKeyboard *TouchKeyboard1;
    kit::SoundPlayer *MediaPlayer1;

    // For tests and benchmarks: the session and the problem table (a test
    // may set an answer to reach a case). The session has started once a
    // problem file was read: every set runs over a loaded file.
    const kit::Drill &drill() const { return session; }
    permo1::MondaiTable &problems() { return mondai; }

private:
    // Event handlers.
    void FormCreate();
    void Button1Click();
    void Button4Click();
    void Button2Click();
    void Button3Click();
    void BitBtn1Click();
    void BitBtn2Click();
    // Enter in the answer box, once the model takes an answer.
    void Edit5Enter();

    // Reads the file into mondai. False when it was refused (its count is out
    // of range); an unreadable file raises the error box.
    bool yomikomi(const QString &filename);
    // Shows the score of the set that has just ended.
    void owari();
    // The steps that Button1Click and Button4Click share. A set runs only
    // once a file was read (fileRead): before that, the session is not
    // started, so Enter and the answer button do nothing.
    void startSet(bool fileRead, bool mascot);
    // The answer button moves on: an answer is shown, or the set ended by
    // moving past one (the caption stays, and each press ends it again).
    bool answerButtonMovesOn() const;
    // What the class records read at a judgement: the set name (line 1 of
    // the file), the problem as written there and the text typed.
    kit::Drill::Shown shown() const;

    permo1::MondaiTable mondai{};
    kit::EnterGate keyupf;
    kit::WidgetFrontEnd frontEnd;
    kit::Drill session;
    // Which box shows which counter.
    kit::CounterBoxes counterBoxes;
};

} // namespace permo1
