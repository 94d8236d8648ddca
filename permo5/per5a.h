#pragma once
// The ratio drill's main window: pick a kind, start, find the missing field of
// one pair of quantities at a time (or the 割・分・厘 of a ratio), see the rate
// and the score; print sheets of the first three kinds for a class.
#include "kit/app/drillparts.h"
#include "kit/controls/controls.h"
#include "kit/session/drill.h"
#include "kit/media/feedback.h"
#include "kit/controls/keypad.h"
#include "kit/controls/keys.h"
#include "kit/media/picture.h"
#include "kit/base/random.h"
#include "kit/media/sound.h"
#include "permo5/wariai.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>

namespace permo5 {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    // Controls, under their window names (also their objectName).
    QFrame *Panel3;
    kit::RadioGroup *RadioGroup1;
    kit::SoundPlayer *MediaPlayer1;
    QPushButton *BitBtn1;
    QFrame *Panel4;
    kit::PictureBox *Image1;
    QLineEdit *Edit10; // message line
    QFrame *Panel1;    // the base quantity side
    QLabel *Label1;
    QLineEdit *Edit1; // motoryo
    QLabel *Label2;
    QLineEdit *Edit2; // motowariai
    QLabel *Label3;
    QLineEdit *Edit3; // motohyakubunritu
    QFrame *Panel2;   // the compared quantity side
    QLabel *Label4;
    QLineEdit *Edit4; // kuraberyo
    QLabel *Label5;
    QLineEdit *Edit5; // kurabewariai
    QLabel *Label6;
    QLineEdit *Edit6;  // kurabehyakubunritu
    QLineEdit *Edit11; // 割
    QLabel *Label12;
    QLineEdit *Edit12; // 分
    QLabel *Label13;
    QLineEdit *Edit13; // 厘
    QLabel *Label14;
    QLabel *Label15;
    QLineEdit *Edit7; // problems in the set
    QLabel *Label7;
    QLineEdit *Edit8; // current problem
    QLabel *Label8;
    QLabel *Label9;
    QLineEdit *Edit9; // rate
    QLabel *Label10;
    QCheckBox *CheckBox1;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;
    kit::TouchKeyboard *TouchKeyboard1;

    // The answer box numbered as wakuban numbers them (1..6, 11..13).
    QLineEdit *box(int k) const;

    // For tests and benchmarks: the session, the kind chosen, the answer box
    // awaiting an answer (numbered as box() numbers them), and the problem
    // tables (a test may set a row to reach a case).
    const kit::Drill &drill() const { return session; }
    int kind() const { return syurui; }
    int awaitedBox() const { return wakuban; }
    permo5::MondaiTable &problems() { return mondai; }
    permo5::MondaiTable &printedProblems() { return printed; }

private:
    // Event handlers.
    void FormCreate();
    void RadioGroup1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void BitBtn1Click(); // prints sheets of the chosen kind for the class
    // Edit1KeyDown .. Edit6KeyDown and their key-ups share one body; n is the box.
    void EditKeyDown(int n, int &key);
    void Edit11KeyDown(int &key);
    void Edit12KeyDown(int &key);
    void Edit13KeyDown(int &key);
    void EditKeyUp(int n);

    // Routines of the drill.
    void sakumon();
    void hyoji();
    void hantei(int n);
    void fokasu(int k);
    void owari();

    // A new table waits for the start button: the counters start afresh, the
    // answer boxes are emptied and the message line asks for the start button.
    // No problem is shown, so the boxes judge nothing until one is.
    void awaitStart();
    // "せいかいを見る" back on Button2.
    void answerButtonShows();
    // The answer to a judgement: right moves on, wrong keeps the problem and
    // puts the focus on box k.
    void maru();
    void batu(int k);
    // The answer awaited is a 歩合 (kind 9). Only then does Shift step back
    // through the 歩合 boxes: in the other kinds it would hand the judging to
    // boxes the kind does not use, and digits typed there (0 0 0, or the ones
    // shown in kind 10) would pass for the answer of the asked field.
    bool digitsAwaited() const { return wakuban >= 11; }
    // The kind as its item names it.
    QString kindText() const;
    // The problem hyoji has just put up, as one line: each box the kind shows
    // with its label, the asked one with its "？", then the 歩合 in kinds 9 and 10.
    QString problemText() const;
    // What the class records read at a judgement: the kind, the problem as it
    // was put up and the text typed in the asked box (the three 歩合 boxes in
    // kind 9).
    kit::Drill::Shown shown() const;

    int syurui = 1;
    permo5::MondaiTable mondai{};
    permo5::MondaiTable printed{}; // the table of the sheets being printed
    int wakuban = 2;    // the answer box awaiting an answer: 1..6, 11..13
    QString mondaibun;  // the problem as hyoji put it up, before anything was typed over it
    double seikai = -1; // expected value of boxes 1..6
    double wari = 0, bu = 0, rin = 0;
    // The texts of the 割 and 分 boxes as they were when Enter moved on from
    // them, and of the 厘 box when it judged; empty until then (read as 0).
    QString nyuryokuwari, nyuryokubu, nyuryokurin;
    kit::Random random;

    // The text metrics of a printed page, measured once its font is set.
    struct PageMetrics {
        int c = 0; // column width
        int b = 0; // box width
        int t = 0; // text height
        int p = 0; // box margin
    };
    PageMetrics metrics;

    std::array<kit::EnterGate, 14> keyupf; // by box number
    kit::WidgetFrontEnd frontEnd;
    kit::Drill session;
    // Which box shows which counter.
    kit::CounterBoxes counterBoxes;
};

} // namespace permo5
