#pragma once
// The unit-conversion drill's main window: pick a kind, read a quantity such
// as 1234mm, type its number in the unit asked for, see the rate and the
// score; print sheets of the kind for the class.
#include "kit/app/drillparts.h"
#include "kit/controls/controls.h"
#include "kit/session/drill.h"
#include "kit/media/feedback.h"
#include "kit/controls/keypad.h"
#include "kit/controls/keys.h"
#include "kit/media/picture.h"
#include "kit/base/random.h"
#include "kit/media/sound.h"
#include "permo4/tani.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>

namespace permo4 {

// The problems of the page being printed, slots 1..10 (0 unused).
using PrintedPage = std::array<permo4::Mondai, 11>;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    // Controls, under their window names (also their objectName).
    kit::RadioGroup *RadioGroup1;
    QPushButton *BitBtn1;
    QLineEdit *Edit7; // problems in the set
    QLabel *Label10;
    QLineEdit *Edit3; // current problem
    QLabel *Label2;
    QLabel *Label4;
    QLineEdit *Edit4; // rate
    QLabel *Label3;
    kit::PictureBox *Image1;
    QLabel *Label5;
    QLineEdit *Edit6; // message line
    QLabel *Label11;
    QLineEdit *Edit8; // the right answer, when shown
    QLabel *Label9;
    QLabel *Label6;
    QLabel *Label7;
    QLineEdit *Edit1; // the problem
    QLabel *Label1;
    QLineEdit *Edit2; // the answer
    QLineEdit *Edit5; // unit of the answer
    QPushButton *Button1;
    QPushButton *Button3;
    QPushButton *Button2;
    QCheckBox *CheckBox1;
    QCheckBox *CheckBox2;
    kit::TouchKeyboard *TouchKeyboard1;
    kit::SoundPlayer *MediaPlayer1;

    // For tests and benchmarks: the session, the kind and the integer-only
    // setting chosen, the problem on the screen (a test may set it to reach a
    // case) and the problems of the page being printed (slots 1..10; 0 is
    // unused).
    const kit::Drill &drill() const { return session; }
    qint32 kind() const { return syurui; }
    bool integersOnly() const { return seisudake; }
    permo4::Mondai &problems() { return mondai; }
    const PrintedPage &printedProblems() const { return printed; }

private:
    // Event handlers.
    void FormCreate();
    void Button1Click(); // also a click on a kind
    void Button3Click();
    void Button2Click();
    void CheckBox2Click();
    void BitBtn1Click();
    // Enter in the answer box, once the model takes an answer.
    void Edit2Enter();

    // Makes a problem of the chosen kind and shows it as the next one.
    void sakumon();
    // Shows the problem held in mondai as the next one.
    void hyoji();
    // The set is over: the score in red, the counters from problem 1 again.
    void owari();
    // The kind chosen as its item names it, and the integer-only setting when
    // it is ticked, as its check box names it, joined with "・".
    QString kindText() const;
    // What the class records read at a judgement: the kind, the problem with
    // □ for the answer box, and the text typed.
    kit::Drill::Shown shown() const;

    permo4::Mondai mondai; // the problem on the screen
    qint32 syurui = 0;
    bool seisudake = false;
    PrintedPage printed{}; // the page being printed
    kit::Random random;
    kit::EnterGate keyupf;
    kit::WidgetFrontEnd frontEnd;
    kit::Drill session;
    // Which box shows which counter.
    kit::CounterBoxes counterBoxes;
};

} // namespace permo4
