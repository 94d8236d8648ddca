#pragma once
// The fraction drill's main window: choose a kind, whole parts and a level,
// start, and answer one fraction problem at a time in three boxes that read
// as a written fraction (whole part, numerator over denominator). Only the
// answer in lowest terms with the whole part taken out counts as right; the
// right value in another form is told to be made simpler.
#include "kit/app/drillparts.h"
#include "kit/controls/controls.h"
#include "kit/session/drill.h"
#include "kit/media/feedback.h"
#include "kit/print/insatu.h"
#include "kit/controls/keypad.h"
#include "kit/controls/keys.h"
#include "kit/media/picture.h"
#include "kit/base/random.h"
#include "kit/media/sound.h"
#include "permo3/bunsu.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>

namespace kit {
class Canvas;
}

namespace permo3 {

// One problem of a printed page, with the kind it was made for.
struct PrintedProblem {
    qint32 syurui = 0;
    permo3::Mondai mondai;
    bool operator==(const PrintedProblem &) const = default;
};
// The problems of the page being printed, slots 1..10 (0 unused).
using PrintedPage = std::array<PrintedProblem, 11>;

// A fraction in three boxes: a number of 0 leaves its box empty and silver,
// any other number is written in a box of the window colour. A fraction that
// is all zeros shows "0" in its whole-part box when zeroShown.
void showFraction(QLineEdit *whole, QLineEdit *denominator, QLineEdit *numerator, qint32 s, qint32 b,
                  qint32 n, bool zeroShown);

// Writes one printed problem (and its answer on the answer sheet) as written
// fractions, in its slot (1..10) of the page.
void writeSheetRow(kit::Canvas &canvas, const kit::PageGeometry &g, int slot, const PrintedProblem &p,
                   bool answers);

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    // Controls, under their window names (also their objectName).
    kit::RadioGroup *RadioGroup1; // kind
    kit::RadioGroup *RadioGroup2; // whole parts or not
    kit::RadioGroup *RadioGroup3; // level
    QFrame *Panel1;               // the problem and the answer
    QLineEdit *Edit1;             // first fraction: whole part
    QLineEdit *Edit3;             //   numerator
    QFrame *Shape1;
    QLineEdit *Edit2;             //   denominator
    QLineEdit *Edit10;            // sign
    QLineEdit *Edit4;             // second fraction: whole part
    QLineEdit *Edit6;             //   numerator
    QFrame *Shape2;
    QLineEdit *Edit5;             //   denominator
    QLabel *Label1;
    QLineEdit *Edit7;             // answer: whole part
    QLineEdit *Edit9;             //   numerator
    QFrame *Shape3;
    QLineEdit *Edit8;             //   denominator
    QLabel *Label8;
    QLabel *Label6;
    QLabel *Label7;
    QFrame *Panel2;               // the correct answer
    QLabel *Label2;
    QLineEdit *Edit12;            //   whole part
    QLineEdit *Edit14;            //   numerator
    QFrame *Shape4;
    QLineEdit *Edit13;            //   denominator
    QFrame *Panel3;
    kit::PictureBox *Image1;
    QLineEdit *Edit17;            // problems in the set
    QLabel *Label9;
    QLineEdit *Edit15;            // current problem
    QLabel *Label3;
    QLabel *Label4;
    QLineEdit *Edit16;            // rate
    QLabel *Label5;
    QLineEdit *Edit11;            // message line
    QCheckBox *CheckBox1;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;
    QFrame *Panel4;
    QPushButton *SpeedButton1;    // help
    QPushButton *BitBtn1;         // print
    kit::TouchKeyboard *TouchKeyboard1;
    kit::SoundPlayer *MediaPlayer1;

    // For tests and benchmarks: the session, the choices the drill on the
    // screen was started with, its problem (a test may set an answer to reach
    // a case) and the page last printed.
    const kit::Drill &drill() const { return session; }
    qint32 kind() const { return syurui; }
    qint32 wholeParts() const { return taibunsu; }
    qint32 level() const { return nanido; }
    permo3::Mondai &problems() { return mondai; }
    const PrintedPage &printedProblems() const { return printed; }

private:
    // Event handlers.
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void SpeedButton1Click();
    void BitBtn1Click();
    void Edit7KeyDown(int &key);
    void Edit8KeyDown(int &key);
    void Edit9KeyDown(int &key);
    void Edit9KeyUp(int key);

    // A new set from problem 1, with the choices now on the form.
    void start();
    // Makes the next problem and shows it.
    void sakumon();
    // Shows the problem in mondai and empties the answer boxes.
    void hyoji();
    // Judges the three answer boxes.
    void hantei();
    // The set is over: the score in red, and the counters start again.
    void owari();
    // The kind, whole parts and level of these items, as the three boxes name
    // them, joined with "・".
    QString kindText(qint32 kind, qint32 wholeParts, qint32 level) const;
    // What the class records read at a judgement: the choices the drill was
    // started with, the problem and the answer boxes as written fractions.
    kit::Drill::Shown shown() const;

    permo3::Mondai mondai;
    qint32 syurui = 0;
    qint32 taibunsu = 0;
    qint32 nanido = 0;
    kit::EnterGate keyupf; // a key was released in the numerator box since the last judgement
    kit::Random random;
    PrintedPage printed{};
    kit::WidgetFrontEnd frontEnd;
    kit::Drill session;
    // Which box shows which counter.
    kit::CounterBoxes counterBoxes;
};

} // namespace permo3
