#pragma once
// The three-integer drill's main window: pick a kind, start, answer one
// expression at a time, see the rate and the score.
#include "kit/app/drillparts.h"
#include "kit/controls/controls.h"
#include "kit/media/feedback.h"
#include "kit/controls/keypad.h"
#include "kit/controls/keys.h"
#include "kit/media/picture.h"
#include "kit/base/random.h"
#include "kit/media/sound.h"
#include "permo7/siki.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace permo7 {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    // Controls, under their window names (also their objectName).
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

    // For tests and benchmarks: the session, the kind chosen, and the
    // problem table (a test may set an answer to reach a case).
    const kit::Drill &drill() const { return session; }
    int kind() const { return syurui; }
    permo7::MondaiTable &problems() { return mondai; }
    const permo7::MondaiTable &printedProblems() const { return printed; }

private:
    // Event handlers.
    void FormCreate();
    void RadioGroup1Click();
    void Button1Click();
    void Button3Click();
    void Button2Click();
    void BitBtn1Click(); // prints sheets of the chosen kind for the class
    // Enter in the answer box, once the model takes an answer.
    void Edit2Enter();

    void hyoji(int n);
    // Shows the score of the set that has just ended.
    void owari();
    // "せいかいを見る" back on the answer button, after an answer was shown.
    void answerButtonShows();
    // The kind as its item names it.
    QString kindText(int kind) const;
    // What the class records read at a judgement: the kind of the set on the
    // screen, the expression and the text typed.
    kit::Drill::Shown shown() const;

    int syurui = 1;
    int mondaisyurui = 1; // the kind the set on the screen was made of; syurui may have moved on
    permo7::MondaiTable mondai{};
    permo7::MondaiTable printed{}; // the set of the sheets being printed
    kit::Random random;
    kit::EnterGate keyupf;
    kit::WidgetFrontEnd frontEnd;
    kit::Drill session;
    // Which box shows which counter.
    kit::CounterBoxes counterBoxes;
};

} // namespace permo7
