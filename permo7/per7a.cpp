#include "permo7/per7a.h"

#include "kit/canvas.h"
#include "kit/dialogs.h"
#include "kit/insatu.h"
#include "kit/perA7.h"

using kit::kGothic;
using kit::kGreen;
using kit::kNavy;
using kit::kPGothic;
using kit::kRed;
using kit::makeEdit;
using kit::makeLabel;
using kit::pixelFont;
using kit::setTextColour;
using kit::showBox;

namespace permo7 {

namespace {

const QString kPrompt = QStringLiteral("こたえをいれてエンター");

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent),
      RadioGroup1(new kit::RadioGroup(QStringLiteral("問題選択"),
                                      {QStringLiteral("たしざんだけ(１けた)"),
                                       QStringLiteral("ひきざんだけ(10まで)"),
                                       QStringLiteral("ひきざんだけ(20まで)"),
                                       QStringLiteral("たしざん・ひきざん"),
                                       QStringLiteral("かけざん入り"), QStringLiteral("わりざん入り"),
                                       QStringLiteral("かけざん・わりざん"),
                                       QStringLiteral("かっこつき")},
                                      this, 3)),
      Edit6(showBox(this, {32, 127, 602, 43}, QStringLiteral("もんだいをえらんでｽﾀｰﾄﾎﾞﾀﾝ"),
                    pixelFont(35, false, kGothic), kGreen)),
      Edit3(showBox(this, {56, 184, 73, 29}, QString(), pixelFont(21, false, kGothic), Qt::black)),
      Label2(makeLabel(this, {135, 194, 0, 0}, QStringLiteral("問中"), pixelFont(19, false, kGothic))),
      Edit4(showBox(this, {224, 184, 73, 29}, QString(), pixelFont(21, false, kGothic), Qt::black)),
      Label3(makeLabel(this, {303, 194, 0, 0}, QStringLiteral("問目"), pixelFont(19, false, kGothic))),
      Label4(makeLabel(this, {416, 194, 0, 0}, QStringLiteral("正解率"), pixelFont(19, false, kGothic))),
      Edit5(showBox(this, {482, 184, 73, 29}, QString(), pixelFont(21, false, kGothic), Qt::black)),
      Label5(makeLabel(this, {561, 194, 0, 0}, QStringLiteral("％"), pixelFont(19, false, kGothic))),
      Edit1(showBox(this, {40, 234, 546, 59}, QStringLiteral("もんだい"), pixelFont(51, false, kGothic),
                    kNavy)),
      Label1(makeLabel(this, {264, 299, 52, 51}, QStringLiteral("＝"), pixelFont(51, true, kPGothic))),
      Edit2(makeEdit(this, {340, 299, 246, 59}, QStringLiteral("こたえ"), pixelFont(51, true, kGothic),
                     false)),
      Panel1(kit::makePanel(this, {592, 261, 97, 97})),
      Image1(new kit::PictureBox(Panel1)),
      CheckBox1(kit::makeCheckBox(this, {32, 356, 267, 17},
                                  QStringLiteral("もんだいすう　してい（１００問まで）"),
                                  pixelFont(16, false, kPGothic))),
      Button1(kit::makeButton(this, {280, 379, 113, 57}, QStringLiteral("スタート"),
                              pixelFont(12, false, kPGothic))),
      Button3(kit::makeButton(this, {424, 379, 118, 57}, QStringLiteral("せいかいをみる"),
                              pixelFont(12, false, kPGothic))),
      Button2(kit::makeButton(this, {576, 379, 105, 57}, QStringLiteral("おしまい"),
                              pixelFont(12, false, kPGothic))),
      BitBtn1(kit::makeButton(this, {665, 8, 41, 41}, QString(), pixelFont(12, false, kPGothic))),
      TouchKeyboard1(new kit::TouchKeyboard(QStringLiteral("左をけす"), QStringLiteral("エンター"), this)),
      MediaPlayer1(new kit::SoundPlayer(this)),
      feedback(Edit6, Image1, MediaPlayer1)
{
    setWindowTitle(QStringLiteral("ペルモ７ Ver3.10"));
    setFont(pixelFont(12, false, kPGothic));
    setFixedSize(714, 760);
    RadioGroup1->setGeometry(30, 0, 651, 121);
    RadioGroup1->setFont(pixelFont(19, false, kPGothic));
    RadioGroup1->setItemIndex(0);
    setTextColour(Edit2, kNavy);
    setTextColour(Label1, Qt::black);
    Image1->setGeometry(8, 8, 81, 81);
    Image1->setPicture(kit::rabbitPicture()); // stored with the window, until a set starts
    BitBtn1->setIcon(QPixmap::fromImage(kit::printerPicture()));
    BitBtn1->setIconSize(QSize(33, 33));
    BitBtn1->raise(); // stands over the corner of the kind box
    TouchKeyboard1->setGeometry(8, 472, 698, 280);
    setTabOrder(RadioGroup1->item(0), Edit2);

    // Each handler runs inside the error guard.
    connect(RadioGroup1, &kit::RadioGroup::clicked, this, kit::guarded(this, &TForm1::RadioGroup1Click));
    connect(CheckBox1, &QCheckBox::toggled, this, kit::guarded(this, &TForm1::CheckBox1Click));
    connect(Button1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button1Click));
    connect(Button3, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button3Click));
    connect(Button2, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button2Click));
    connect(BitBtn1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::BitBtn1Click));
    kit::onKeys(Edit2, {.keyDown = [this](int &key) { Edit2KeyDown(key); },
                        .keyUp = [this](int key) { Edit2KeyUp(key); }});

    kit::guard([this] { FormCreate(); });
}

void TForm1::FormCreate()
{
    Edit1->setText(QStringLiteral("もんだい"));
    Edit2->setText(QStringLiteral("こたえ"));
    Edit3->clear();
    Edit4->clear();
    Edit5->clear();
    Edit6->setText(QStringLiteral("もんだいをえらんでｽﾀｰﾄﾎﾞﾀﾝ"));
    syurui = 1;
    kimetaf = false;
    mondaimax = 100;
    mondaibango = 0;
    seikaisu = 0;
    ayamarif = false;
    kotaehyojif = false;
    owarif = true;
    insatuf = false;
    RadioGroup1->setToolTip(QStringLiteral("もんだいをえらびます"));
    CheckBox1->setToolTip(QStringLiteral("チェックで　なんもんやるかをきめます"));
    Button1->setToolTip(QStringLiteral("れんしゅうをはじめます"));
    Button2->setToolTip(QStringLiteral("おしまいにします"));
    Button3->setToolTip(QStringLiteral("せいかいをおしえます"));
    BitBtn1->setToolTip(QStringLiteral("もんだいをいんさつします"));
}

void TForm1::RadioGroup1Click() { syurui = RadioGroup1->itemIndex() + 1; }

void TForm1::sakumon(int kind)
{
    // While a sheet is printed, the print routine has seeded the source itself.
    if (!insatuf)
        random.reseedFromClock();
    mondai = permo7::sakumon(kind, random);
    owarif = false;
    seikaisu = 0;
    if (!kimetaf)
        mondaimax = 100;
}

void TForm1::hyoji(int n)
{
    ayamarif = false;
    if (kotaehyojif) {
        kotaehyojif = false;
        Button3->setText(QStringLiteral("せいかいを見る"));
        Button3->setToolTip(QStringLiteral("正解を出します"));
    }
    Edit3->setText(QString::number(mondaimax));
    Edit4->setText(QString::number(mondaibango));
    Edit5->setText(mondaibango < 2 ? QStringLiteral("0")
                                   : QString::number(kit::rate(seikaisu, mondaibango - 1)));
    Edit1->setText(permo7::siki(mondai, n));
    Edit2->setFocus();
    kit::emptyBox(Edit2);
}

void TForm1::Button1Click()
{
    sakumon(syurui);
    mondaibango = 1;
    setTextColour(Edit6, kGreen);
    feedback.showMascot();
    Edit6->setText(kPrompt);
    hyoji(mondaibango);
}

void TForm1::CheckBox1Click()
{
    if (!kimetaf) {
        qint32 n = kit::askNumber(1);
        if (n <= 0) // the dialog was closed before any number was ever entered
            n = 10;
        if (n > 100)
            n = 100;
        mondaimax = n;
        Edit3->setText(QString::number(n));
        kimetaf = true;
    } else {
        kimetaf = false; // the count goes back to 100 at the next set
    }
    Edit2->setFocus();
}

void TForm1::Edit2KeyUp(int) { keyupf.released(); }

void TForm1::Edit2KeyDown(int &key)
{
    feedback.backToNeutral(kPrompt);
    if (key != kit::VK_RETURN || !keyupf.take())
        return;
    if (owarif)
        return;
    if (permo7::hantei(Edit2->text(), mondai.at(mondaibango).kotae)) {
        feedback.right(QStringLiteral("せいかいです！"));
        mondaibango = mondaibango + 1;
        if (!ayamarif)
            seikaisu = seikaisu + 1;
        Edit5->setText(QStringLiteral(" ") + QString::number(kit::rate(seikaisu, mondaibango - 1)));
        if (mondaibango > mondaimax) {
            owari(mondaibango - 1);
        } else {
            Edit4->setText(QString::number(mondaibango));
            hyoji(mondaibango);
        }
    } else {
        ayamarif = true;
        feedback.wrong(QStringLiteral("ぶ～　まちがえたよ"));
        // The problem being tried counts in the rate; the blank stays visible.
        Edit5->setText(QStringLiteral(" ") + QString::number(kit::rate(seikaisu, mondaibango)));
    }
}

void TForm1::owari(qint32 finished)
{
    // The score is out of the problems of the set; should the count have been
    // lowered below the problems already done, out of those done, so that it
    // never passes 100.
    const qint32 score = kit::rate(seikaisu, qMax(mondaimax, finished));
    setTextColour(Edit6, kRed);
    Edit6->setText(QString::number(score) + QStringLiteral("てんです。おしまいです。"));
    Edit5->setText(QString::number(score));
    mondaibango = 1;
    owarif = true;
}

void TForm1::Button3Click()
{
    if (mondaibango < 1 || owarif)
        return;
    if (kotaehyojif) {
        Button3->setText(QStringLiteral("せいかいを見る"));
        Button3->setToolTip(QStringLiteral("正解を出します"));
        Edit6->setText(kPrompt);
        kotaehyojif = false;
        mondaibango = mondaibango + 1; // the skipped problem counts as not right
        hyoji(mondaibango);
        return;
    }
    ayamarif = true;
    Edit6->setText(QStringLiteral("せいかいは ") + QString::number(mondai.at(mondaibango).kotae) +
                   QStringLiteral(" でした。"));
    if (mondaibango + 1 > mondaimax)
        owari(mondaibango);
    Button3->setText(QStringLiteral("つぎのもんだい"));
    Button3->setToolTip(QStringLiteral("つぎのもんだいにすすみます"));
    kotaehyojif = true;
    if (!feedback.neutralShown())
        feedback.showMascot();
    Button3->setFocus();
}

void TForm1::Button2Click() { close(); }

void TForm1::BitBtn1Click()
{
    kit::PrintRequest r;
    r.window = this;
    r.countFixed = [this] { return CheckBox1->isChecked(); };
    r.informationText = QStringLiteral("このボタンは、もんだいをいんさつするボタンです\r\n\n"
                                       "もんだいすうをきめてからえらんでください");
    r.confirmationText = QStringLiteral("このボタンは　もんだいを いんさつするボタンです\r\n\n"
                                        "いんさつしますか？");
    r.messageLine = Edit6;
    r.printingText = QStringLiteral("いんさつちゅうです");
    r.insatuf = &insatuf;
    r.random = &random;
    r.prepare = [this] {
        sakumon(syurui); // with insatuf on it keeps the seed the frame has just set
        return mondaimax;
    };
    r.rows = 20;
    r.fontFace = QStringLiteral("ＭＳゴシック");
    r.fontPoints = 20;
    // Two problems a line: odd ones at the margin, even ones from the centre.
    r.writeRow = [this](kit::Canvas &canvas, const kit::PageGeometry &g, int slot, qint32 k,
                        bool answers) {
        QString text = permo7::siki(mondai, k) + QStringLiteral(" ＝");
        if (answers)
            text += QString::number(mondai.at(k).kotae);
        canvas.textOut(k % 2 == 1 ? g.M : g.C, g.U * ((slot + 1) / 2) + g.U, text);
    };
    // Printed or not, the drill starts afresh: the printed set is not the one
    // to practise on the screen.
    r.afterPrint = [this] { Button1Click(); };
    kit::insatu(r);
}

} // namespace permo7
