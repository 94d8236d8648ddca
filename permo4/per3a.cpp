#include "permo4/per3a.h"

#include "kit/canvas.h"
#include "kit/dialogs.h"
#include "kit/insatu.h"
#include "kit/perA7.h"

using kit::kGothic;
using kit::kGreen;
using kit::kNavy;
using kit::kRed;
using kit::kTeal;
using kit::makeButton;
using kit::makeCheckBox;
using kit::makeEdit;
using kit::makeLabel;
using kit::pixelFont;
using kit::setTextColour;
using kit::showBox;

namespace permo4 {

namespace {

const QString kPrompt = QStringLiteral("答えを入れてエンター");
const QString kShowAnswer = QStringLiteral("せいかいを見る");

QFont gothic(int pixels, bool bold = false) { return pixelFont(pixels, bold, kGothic); }

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent),
      RadioGroup1(new kit::RadioGroup(QStringLiteral("問題の種類"), permo4::komokuList(), this, 2)),
      BitBtn1(makeButton(this, {624, 16, 49, 49}, QString(), gothic(13))),
      Edit7(makeEdit(this, {17, 167, 73, 27}, QString(), gothic(19), false)),
      Label10(makeLabel(this, {96, 178, 0, 0}, QStringLiteral("問中"), gothic(16))),
      Edit3(showBox(this, {17, 200, 73, 27}, QString(), gothic(19), Qt::black)),
      Label2(makeLabel(this, {96, 211, 0, 0}, QStringLiteral("問目"), gothic(16))),
      Label4(makeLabel(this, {17, 233, 0, 0}, QStringLiteral("正解率"), gothic(16))),
      Edit4(showBox(this, {17, 255, 73, 27}, QString(), gothic(19), Qt::black)),
      Label3(makeLabel(this, {96, 265, 0, 0}, QStringLiteral("％"), gothic(19))),
      Image1(new kit::PictureBox(this)),
      Label5(makeLabel(this, {264, 167, 0, 0}, QStringLiteral("コンピュータからのメッセージ"), gothic(13))),
      Edit6(showBox(this, {254, 186, 305, 32}, QString(), gothic(24), kTeal)),
      Label11(makeLabel(this, {280, 233, 0, 0}, QStringLiteral("正解は↓"), gothic(16))),
      Edit8(makeEdit(this, {280, 250, 193, 32}, QString(), gothic(24), false)),
      Label9(makeLabel(this, {48, 288, 0, 0}, QStringLiteral("問題"), gothic(16))),
      Label6(makeLabel(this, {280, 288, 0, 0}, QStringLiteral("↓答をいれてね！"), gothic(16))),
      Label7(makeLabel(this, {479, 288, 0, 0}, QStringLiteral("答の単位"), gothic(16))),
      Edit1(showBox(this, {39, 310, 201, 32}, QString(), gothic(24), Qt::black)),
      Label1(makeLabel(this, {246, 311, 0, 0}, QStringLiteral("＝"), gothic(27))),
      Edit2(makeEdit(this, {280, 310, 193, 32}, QString(), gothic(24), false)),
      Edit5(showBox(this, {479, 310, 105, 32}, QString(), gothic(24), kNavy)),
      Button1(makeButton(this, {48, 360, 184, 54}, QStringLiteral("スタート"), gothic(16, true))),
      Button3(makeButton(this, {280, 358, 180, 58}, kShowAnswer, gothic(16, true))),
      Button2(makeButton(this, {504, 358, 169, 58}, QStringLiteral("おしまい"), gothic(16, true))),
      CheckBox1(makeCheckBox(this, {48, 428, 193, 33}, QStringLiteral("何問やるかを決める"), gothic(16, true))),
      CheckBox2(makeCheckBox(this, {376, 432, 265, 25}, QStringLiteral("せいすうだけのもんだいにする"),
                             gothic(16, true))),
      TouchKeyboard1(new kit::TouchKeyboard(QStringLiteral("左を消す"), QStringLiteral("エンター"), this)),
      MediaPlayer1(new kit::SoundPlayer(this)),
      feedback(Edit6, Image1, MediaPlayer1)
{
    setWindowTitle(QStringLiteral("ペルモ４  Ver4.10"));
    setFont(gothic(13));
    setFixedSize(703, 768);
    move(9, 16);
    RadioGroup1->setGeometry(8, 8, 649, 153);
    RadioGroup1->setFont(gothic(16));
    RadioGroup1->setItemIndex(0);
    BitBtn1->setIcon(QPixmap::fromImage(kit::printerPicture()));
    BitBtn1->setIconSize(QSize(33, 33));
    BitBtn1->raise(); // stands over the corner of the kind box
    Image1->setGeometry(134, 178, 105, 105);
    setTextColour(Edit2, kNavy);
    setTextColour(Edit8, kGreen);
    setTextColour(Label1, Qt::black);
    TouchKeyboard1->setGeometry(8, 464, 679, 288);
    Button1->setFocus(); // first in the tab order

    // Each handler runs inside the error guard.
    connect(RadioGroup1, &kit::RadioGroup::clicked, this, kit::guarded(this, &TForm1::Button1Click));
    connect(Button1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button1Click));
    connect(Button3, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button3Click));
    connect(Button2, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button2Click));
    connect(CheckBox1, &QCheckBox::toggled, this, kit::guarded(this, &TForm1::CheckBox1Click));
    connect(CheckBox2, &QCheckBox::toggled, this, kit::guarded(this, &TForm1::CheckBox2Click));
    connect(BitBtn1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::BitBtn1Click));
    kit::onKeys(Edit2, {.keyDown = [this](int &key) { Edit2KeyDown(key); },
                        .keyUp = [this](int key) { Edit2KeyUp(key); }});

    kit::guard([this] { FormCreate(); });
}

void TForm1::FormCreate()
{
    feedback.startBlankThenMascot(81, 81);
    mondaimax = 100;
    kimetaf = false;
    insatuf = false;
    Edit6->setText(QStringLiteral("問題を選んでｽﾀｰﾄﾎﾞﾀﾝ！"));
    Edit1->clear();
    Edit2->clear();
    Edit4->clear();
    Edit5->clear();
    Edit8->clear();
    Edit3->setText(QStringLiteral("0"));
    Edit7->setText(QStringLiteral("100"));
    // The only control with a hint.
    BitBtn1->setToolTip(QStringLiteral("問題を印刷"));
    seisudake = false;
}

void TForm1::sakumon()
{
    // While a sheet is printed, the print frame has seeded the source once.
    if (!insatuf)
        random.reseedFromClock();
    mondai = permo4::sakumon(syurui, seisudake, random);

    // The problem goes on the screen at once, also while a sheet is printed.
    mondaibango = mondaibango + 1;
    Edit1->setText(mondai.mondaimoji);
    Edit5->setText(mondai.kotaetani);
    Edit3->setText(QString::number(mondaibango));
    Edit4->setText(QString::number(seitoritu));
    kit::emptyBox(Edit2);
    ayamarif = false;
    Button3->setText(kShowAnswer);
    kotaehyojif = false;
    Edit2->setFocus();
}

void TForm1::Button1Click()
{
    mondaibango = 0;
    seikaisu = 0;
    ayamarif = false;
    seitoritu = 0;
    syurui = RadioGroup1->itemIndex();
    Edit2->clear();
    kotaehyojif = false;
    Button3->setText(QStringLiteral("答を見る"));
    setTextColour(Edit6, kTeal);
    Edit6->setText(kPrompt);
    feedback.showMascot();
    if (!kimetaf)
        mondaimax = 100;
    Edit7->setText(QString::number(mondaimax));
    Edit8->clear();
    sakumon();
}

void TForm1::Edit2KeyUp(int) { keyupf.released(); }

void TForm1::Edit2KeyDown(int &key)
{
    feedback.backToNeutral(kPrompt);
    // Before the first start there is no problem to judge and no problem
    // number to divide by.
    if (key != kit::VK_RETURN || mondaibango < 1 || !keyupf.take())
        return;

    if (permo4::seikai(Edit2->text(), mondai.kotaeatai)) {
        feedback.right(QStringLiteral("せいかいです！！"), kit::Feedback::FlagOff::AfterSound);
        if (!ayamarif)
            seikaisu = seikaisu + 1;
        seitoritu = kit::rate(seikaisu, mondaibango);
        if (mondaibango >= mondaimax)
            owari();
        else
            sakumon();
    } else {
        feedback.wrong(QStringLiteral("ちがうよ！"));
        ayamarif = true;
        seitoritu = kit::rate(seikaisu, mondaibango);
        Edit4->setText(QString::number(seitoritu));
    }
}

void TForm1::owari()
{
    seitoritu = kit::rate(seikaisu, mondaibango);
    // The rate box agrees with the score, whichever way the last problem went.
    Edit4->setText(QString::number(seitoritu));
    setTextColour(Edit6, kRed);
    Edit6->setText(QStringLiteral("おしまいです。%1点です。").arg(seitoritu));
    // Not locked: answering on carries on from problem 1 with no right answers.
    mondaibango = 1;
    seikaisu = 0;
}

void TForm1::Button3Click()
{
    if (mondaibango < 1) // nothing to show before the first start
        return;
    if (!kotaehyojif) {
        Edit8->setText(mondai.kotaemoji);
        // Once its answer is shown, a right answer to this problem no longer
        // counts, also when it was the last one of the set and stays on the
        // screen as the first of the next.
        ayamarif = true;
        if (mondaibango < mondaimax) {
            Button3->setText(QStringLiteral("次をやる"));
            kotaehyojif = true;
            feedback.showMascot();
            seitoritu = kit::rate(seikaisu, mondaibango);
            Edit4->setText(QString::number(seitoritu));
        } else {
            owari();
        }
    } else {
        Edit8->clear();
        Button3->setText(kShowAnswer);
        kotaehyojif = false;
        sakumon();
    }
}

void TForm1::Button2Click() { close(); }

void TForm1::CheckBox1Click()
{
    if (!kimetaf) {
        // Taken as the dialog leaves it: closed by its close box before any
        // number was ever entered, that is 0, and the first problem is the last.
        qint32 n = kit::askNumber(1);
        if (n > 100)
            n = 100;
        mondaimax = n;
        Edit7->setText(QString::number(mondaimax));
        kimetaf = true;
    } else {
        kimetaf = false;
        mondaimax = 100;
        Edit7->setText(QStringLiteral("100"));
    }
    if (mondaibango > 0)
        Edit2->setFocus();
}

void TForm1::CheckBox2Click() { seisudake = CheckBox2->isChecked(); }

void TForm1::BitBtn1Click()
{
    kit::PrintRequest r;
    r.window = this;
    r.countFixed = [this] { return CheckBox1->isChecked(); };
    r.informationText = QStringLiteral("このボタンは、問題と答えを印刷するボタンです。\r\n\n"
                                       "問題数を決めてから選んでください");
    r.confirmationText = QStringLiteral("このボタンは　問題と答えを印刷するボタンです。\r\n\n"
                                        "印刷を開始しますか？");
    r.messageLine = Edit6;
    r.printingText = QStringLiteral("印刷中です");
    r.printingTextBeforeSetup = true;
    r.insatuf = &insatuf;
    r.random = &random;
    r.order = kit::PrintRequest::Order::PageByPage;
    r.prepare = [this] { return mondaimax; };
    // Each page gets ten fresh problems, made and shown as on the screen.
    r.makeProblem = [this](int slot) {
        sakumon();
        insatumondai.at(slot - 1) = mondai;
    };
    r.rows = 10;
    r.divisions = 12;
    r.fontFace = QStringLiteral("ＭＳゴシック");
    r.fontPoints = 16;
    r.nameTop = [](int U) { return U; };
    r.nameBottom = [](int U) { return U + U / 2; };
    // One line a problem; the number texts keep their leading blanks, so the
    // numbers stand aligned before their units.
    r.writeRow = [this](kit::Canvas &canvas, const kit::PageGeometry &g, int slot, qint32,
                        bool answers) {
        canvas.textOut(g.M, g.U * (slot + 1), permo4::insatugyo(insatumondai.at(slot - 1), answers));
    };
    // Printed, declined or failed, the drill starts afresh as by the start
    // button: printing ran the problem number past the set.
    r.afterPrint = [this] { Button1Click(); };
    kit::insatu(r);
}

} // namespace permo4
