#pragma once
// The make-ten drill's one window.
#include "kit/app/drillparts.h"
#include "kit/controls/controls.h"
#include "kit/session/drill.h"
#include "kit/media/feedback.h"
#include "kit/controls/keypad.h"
#include "kit/media/picture.h"
#include "kit/base/random.h"
#include "kit/media/sound.h"
#include "permo8/maketen.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace permo8 {

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    // Controls, under their window names (also their objectName).
    QLabel *Label1;
    QFrame *Panel1;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLineEdit *Edit3;
    QLabel *lavel1;
    QLineEdit *Edit8;
    QFrame *Panel2;
    kit::PictureBox *Image1;
    QLineEdit *Edit4;
    QLabel *Label6;
    QLineEdit *Edit7;
    QLabel *Label2;
    QLabel *Label3;
    QLineEdit *Edit5;
    QLabel *Label4;
    QLineEdit *Edit6;
    QLabel *Label5;
    kit::TouchKeyboard *TouchKeyboard1;
    kit::RadioGroup *RadioGroup1;
    QCheckBox *CheckBox1;
    QPushButton *Button1;
    QPushButton *Button3;
    kit::SoundPlayer *MediaPlayer1;

    // For tests and benchmarks: the session and the set (a test may set an
    // answer to reach a case).
    const kit::Drill &drill() const { return session; }
    permo8::MondaiTable &problems() { return mondai; }

private:
    // Event handlers.
    void FormCreate();
    void RadioGroup1Click();
    void Button1Click();
    void Edit3KeyPress(QChar &key);
    void Button3Click();

    void sakumon();
    void hyoji();
    void hantei();
    // The answer box of the selected kind.
    QLineEdit *answerBox() const;
    // What the class records read at a judgement: the kind chosen (and the
    // order, when ticked), the problem with □ for the answer box, the text typed.
    kit::Drill::Shown shown() const;
    qint32 n(int k) const { return mondai.mondai[1][k]; }

    permo8::MondaiTable mondai;
    kit::Random random;
    kit::WidgetFrontEnd frontEnd;
    kit::Drill session;
    // Which box shows which counter.
    kit::CounterBoxes counterBoxes;
};

} // namespace permo8
