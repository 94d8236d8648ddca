#pragma once
// The three-integer drill's main window: pick a kind, start, answer one
// expression at a time, see the rate and the score.
#include "kit/controls.h"
#include "kit/feedback.h"
#include "kit/keypad.h"
#include "kit/keys.h"
#include "kit/picture.h"
#include "kit/random.h"
#include "kit/sound.h"
#include "permo7/siki.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace permo7 {

class TForm1 : public QWidget, public kit::DrillCounters {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    // Controls, under their window names.
    kit::RadioGroup *RadioGroup1;
    QLineEdit *Edit6; // message line
    QLineEdit *Edit3; // problems in the set
    QLabel *Label2;
    QLineEdit *Edit4; // current problem
    QLabel *Label3;
    QLabel *Label4;
    QLineEdit *Edit5; // rate
    QLabel *Label5;
    QLineEdit *Edit1; // the expression
    QLabel *Label1;
    QLineEdit *Edit2; // the answer
    QFrame *Panel1;
    kit::PictureBox *Image1;
    QCheckBox *CheckBox1;
    QPushButton *Button1;
    QPushButton *Button3;
    QPushButton *Button2;
    QPushButton *BitBtn1;
    kit::TouchKeyboard *TouchKeyboard1;
    kit::SoundPlayer *MediaPlayer1;

    // Module state of the drill (the counters come from DrillCounters).
    qint32 syurui = 1;
    bool kimetaf = false;
    bool kotaehyojif = false;
    bool owarif = true;
    bool insatuf = false;
    permo7::MondaiTable mondai{};
    kit::Random random;

    // Event handlers.
    void FormCreate();
    void RadioGroup1Click();
    void CheckBox1Click();
    void Button1Click();
    void Button3Click();
    void Button2Click();
    void BitBtn1Click(); // prints sheets of the chosen kind for the class
    void Edit2KeyDown(int &key);
    void Edit2KeyUp(int key);

    void sakumon(int syurui);
    void hyoji(int n);
    // Ends the set and shows the score. finished is the number of problems done;
    // it exceeds mondaimax only when the count was lowered in the middle of a set.
    void owari(qint32 finished);

    // The neutral picture and prompt are showing.
    bool mascotf() const { return feedback.neutralShown(); }

private:
    kit::EnterGate keyupf;
    kit::Feedback feedback;
};

} // namespace permo7
