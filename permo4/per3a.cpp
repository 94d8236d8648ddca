#include "permo4/per3a.h"

#include "kit/app/drillparts.h"
#include "kit/dialogs/canvas.h"
#include "kit/dialogs/dialogs.h"
#include "kit/print/insatu.h"
#include "kit/controls/perA7.h"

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
      RadioGroup1(new kit::RadioGroup(QStringLiteral("問題の種類"), permo4::itemTexts(), this, 2)),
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
      frontEnd(Edit6, Image1, MediaPlayer1),
      session(frontEnd, permo4::kDrillRules)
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
    kit::nameControls({
        {RadioGroup1, "RadioGroup1", QStringLiteral("もんだいのしゅるい")},
        {BitBtn1, "BitBtn1", QStringLiteral("いんさつ")},
        {Edit7, "Edit7", QStringLiteral("もんだいのかず")},
        {Label10, "Label10", QStringLiteral("もんちゅう")},
        {Edit3, "Edit3", QStringLiteral("いまのもんだい")},
        {Label2, "Label2", QStringLiteral("もんめ")},
        {Label4, "Label4", QStringLiteral("せいかいりつ")},
        {Edit4, "Edit4", QStringLiteral("せいかいりつ")},
        {Label3, "Label3", QStringLiteral("パーセント")},
        {Image1, "Image1", QStringLiteral("え")},
        {Label5, "Label5", QStringLiteral("メッセージ")},
        {Edit6, "Edit6", QStringLiteral("おしらせ")},
        {Label11, "Label11", QStringLiteral("せいかいは")},
        {Edit8, "Edit8", QStringLiteral("せいかい")},
        {Label9, "Label9", QStringLiteral("もんだい")},
        {Label6, "Label6", QStringLiteral("こたえをいれてね")},
        {Label7, "Label7", QStringLiteral("こたえのたんい")},
        {Edit1, "Edit1", QStringLiteral("もんだい")},
        {Label1, "Label1", QStringLiteral("イコール")},
        {Edit2, "Edit2", QStringLiteral("こたえ")},
        {Edit5, "Edit5", QStringLiteral("こたえのたんい")},
        {Button1, "Button1", QStringLiteral("スタート")},
        {Button3, "Button3", QStringLiteral("せいかいをみる")},
        {Button2, "Button2", QStringLiteral("おしまい")},
        {CheckBox1, "CheckBox1", QStringLiteral("なんもんやるかをきめる")},
        {CheckBox2, "CheckBox2", QStringLiteral("せいすうだけのもんだいにする")},
        {TouchKeyboard1, "TouchKeyboard1", QStringLiteral("すうじのキー")},
    });

    // Each handler runs inside the error guard.
    connect(RadioGroup1, &kit::RadioGroup::clicked, this, kit::guarded(this, &TForm1::Button1Click));
    connect(Button1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button1Click));
    connect(Button3, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button3Click));
    connect(Button2, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button2Click));
    kit::bindCountBox(CheckBox1, session, [this] {
        if (session.mondaibango() > 0)
            Edit2->setFocus();
    });
    connect(CheckBox2, &QCheckBox::toggled, this, kit::guarded(this, &TForm1::CheckBox2Click));
    connect(BitBtn1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::BitBtn1Click));
    kit::bindAnswerBox(Edit2, session, keyupf, kPrompt, [this] { Edit2Enter(); });
    using C = kit::CounterBoxes::Counter;
    counterBoxes.bind(session, {
        {Edit4, C::Seitoritu, kit::CounterBoxes::When::EveryChange},
        {Edit7, C::Mondaimax, kit::CounterBoxes::When::EveryChange},
        {Edit3, C::Mondaibango, kit::CounterBoxes::When::WithProblem},
    });
    session.setDescribe([this] { return shown(); });

    kit::guard([this] { FormCreate(); });
}

void TForm1::FormCreate()
{
    // The count as the model has it, shown even when a missing mascot ends
    // the set-up below.
    Edit7->setText(QStringLiteral("100"));
    frontEnd.startBlankThenMascot(81, 81);
    session.setNeutral(true);
    Edit6->setText(QStringLiteral("問題を選んでｽﾀｰﾄﾎﾞﾀﾝ！"));
    Edit1->clear();
    Edit2->clear();
    Edit4->clear();
    Edit5->clear();
    Edit8->clear();
    Edit3->setText(QStringLiteral("0"));
    // The only control with a hint.
    BitBtn1->setToolTip(QStringLiteral("問題を印刷"));
    seisudake = false;
}

void TForm1::sakumon()
{
    random.reseedFromClock();
    mondai = permo4::sakumon(syurui, seisudake, random);
    hyoji();
}

void TForm1::hyoji()
{
    session.next(); // unmissed, and no longer showing its answer
    Edit1->setText(mondai.mondaimoji);
    Edit5->setText(mondai.kotaetani);
    counterBoxes.showProblem();
    kit::emptyBox(Edit2);
    Button3->setText(kShowAnswer);
    Edit2->setFocus();
}

void TForm1::Button1Click()
{
    // The counters from 0 (the count as it stands); the display step brings
    // problem 1.
    session.startSet(0);
    syurui = RadioGroup1->itemIndex();
    Edit2->clear();
    Button3->setText(QStringLiteral("答を見る"));
    setTextColour(Edit6, kTeal);
    Edit6->setText(kPrompt);
    session.showMascot();
    Edit8->clear();
    sakumon();
}

void TForm1::Edit2Enter()
{
    if (permo4::seikai(Edit2->text(), mondai.kotaeatai)) {
        if (session.right(QStringLiteral("せいかいです！！")) == kit::Drill::Step::SetOver)
            owari();
        else
            sakumon();
    } else {
        session.wrong(QStringLiteral("ちがうよ！"));
    }
}

void TForm1::owari()
{
    const qint32 score = session.score();
    // The rate box agrees with the score, whichever way the last problem went
    // (the rules take the rate as the score).
    setTextColour(Edit6, kRed);
    Edit6->setText(QStringLiteral("おしまいです。%1点です。").arg(score));
}

QString TForm1::kindText() const
{
    QString kind = RadioGroup1->item(syurui)->text();
    if (seisudake)
        kind += QStringLiteral("・") + CheckBox2->text();
    return kind;
}

kit::Drill::Shown TForm1::shown() const
{
    // The quantity without the blanks that right-align its number.
    return {kindText(), Edit1->text().trimmed() + Label1->text() + QStringLiteral("□") + Edit5->text(),
            Edit2->text()};
}

void TForm1::Button3Click()
{
    if (!session.solutionShown()) {
        // A right answer to this problem no longer counts. The last problem's
        // answer ends the set; the problem stays on the screen as the first
        // of the next, missed, with the button still offering its answer.
        if (!session.allows(kit::Drill::Operation::ShowSolution)) // nothing to show before the first start
            return;
        const kit::Drill::Step step = session.showSolution();
        Edit8->setText(mondai.kotaemoji);
        if (step == kit::Drill::Step::SetOver) {
            owari();
        } else {
            Button3->setText(QStringLiteral("次をやる"));
            session.showMascot();
        }
    } else {
        Edit8->clear();
        sakumon(); // the caption goes back with the new problem
    }
}

void TForm1::Button2Click() { close(); }

void TForm1::CheckBox2Click() { seisudake = CheckBox2->isChecked(); }

void TForm1::BitBtn1Click()
{
    // Printed, declined or failed, the drill starts afresh as by the start
    // button, with the kind and setting as they were chosen: printing ran the
    // problem number past the set.
    kit::PrintRequest r = kit::drillPrintRequest(this, session, CheckBox1, Edit6, &random, [this] { Button1Click(); });
    r.kind = kindText();
    r.informationText = QStringLiteral("このボタンは、問題と答えを印刷するボタンです。\r\n\n"
                                       "問題数を決めてから選んでください");
    r.confirmationText = QStringLiteral("このボタンは　問題と答えを印刷するボタンです。\r\n\n"
                                        "印刷を開始しますか？");
    r.printingText = QStringLiteral("印刷中です");
    r.printingTextBeforeSetup = true;
    r.order = kit::PrintRequest::Order::PageByPage;
    // Each page gets ten fresh problems of the chosen kind and setting. The
    // screen follows the sheets: each problem shows as the next one the
    // moment it is made, so the problem number runs on past the set.
    r.makeProblem = [this](int slot) {
        printed.at(slot) = permo4::sakumon(syurui, seisudake, random);
        mondai = printed.at(slot);
        hyoji();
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
        canvas.textOut(g.M, g.U * (slot + 1), permo4::sheetLine(printed.at(slot), answers));
    };
    kit::insatu(r);
}

} // namespace permo4
