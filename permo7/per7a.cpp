/*
 * Builds the three-integer drill's window and drives a kit::Drill session from its buttons and
 * answer box. The constructor creates the controls, routes each click handler through
 * kit::guarded, and binds the answer box, the count check box and the counter boxes to the
 * session. A start draws a 100-row table of the chosen kind and shows the row at the session's
 * problem number, which Enter then judges. The answer button's caption decides whether a press
 * shows the answer or moves on, and printing draws its own table, printed.
 */
#include "permo7/per7a.h"

#include "kit/app/drillparts.h"
#include "kit/dialogs/canvas.h"
#include "kit/dialogs/dialogs.h"
#include "kit/print/insatu.h"
#include "kit/controls/perA7.h"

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

// Shown in the message line once a problem waits, and given to the answer box binding as well.
const QString kPrompt = QStringLiteral("こたえをいれてエンター");

} // namespace

// Members are built in declaration order, so Edit6, Image1 and MediaPlayer1 exist before frontEnd
// takes them, and frontEnd before session takes it.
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
      frontEnd(Edit6, Image1, MediaPlayer1),
      session(frontEnd, permo7::kDrillRules)
{
    setWindowTitle(QStringLiteral("ペルモ７ Ver3.10"));
    setFont(pixelFont(12, false, kPGothic));
    setFixedSize(714, 760);
    RadioGroup1->setGeometry(30, 0, 651, 121);
    RadioGroup1->setFont(pixelFont(19, false, kPGothic));
    // Item 0 is kind 1, matching syurui as FormCreate sets it.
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
    kit::nameControls({
        {RadioGroup1, "RadioGroup1", QStringLiteral("もんだいのしゅるい")},
        {Edit6, "Edit6", QStringLiteral("おしらせ")},
        {Edit3, "Edit3", QStringLiteral("もんだいのかず")},
        {Edit4, "Edit4", QStringLiteral("いまのもんだい")},
        {Edit5, "Edit5", QStringLiteral("せいかいりつ")},
        {Edit1, "Edit1", QStringLiteral("もんだい")},
        {Edit2, "Edit2", QStringLiteral("こたえ")},
        {Image1, "Image1", QStringLiteral("え")},
        {CheckBox1, "CheckBox1", QStringLiteral("もんだいすうをきめる")},
        {Button1, "Button1", QStringLiteral("スタート")},
        {Button3, "Button3", QStringLiteral("せいかいをみる")},
        {Button2, "Button2", QStringLiteral("おしまい")},
        {BitBtn1, "BitBtn1", QStringLiteral("いんさつ")},
        {TouchKeyboard1, "TouchKeyboard1", QStringLiteral("すうじのキー")},
    });

    // Each handler runs inside the error guard.
    connect(RadioGroup1, &kit::RadioGroup::clicked, this, kit::guarded(this, &TForm1::RadioGroup1Click));
    // The count holds at once, also in the middle of a set.
    kit::bindCountBox(CheckBox1, session, [this] { Edit2->setFocus(); });
    connect(Button1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button1Click));
    connect(Button3, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button3Click));
    connect(Button2, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button2Click));
    connect(BitBtn1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::BitBtn1Click));
    // Enter in Edit2 reaches Edit2Enter through this binding, which also gets keyupf and the
    // prompt.
    kit::bindAnswerBox(Edit2, session, keyupf, kPrompt, [this] { Edit2Enter(); });
    using C = kit::CounterBoxes::Counter;
    // Edit3 follows every change of the count, while Edit4 is refreshed with each problem, when
    // hyoji calls showProblem.
    counterBoxes.bind(session, {
        {Edit3, C::Mondaimax, kit::CounterBoxes::When::EveryChange},
        {Edit4, C::Mondaibango, kit::CounterBoxes::When::WithProblem},
    });
    // The session asks shown() for what is on the screen when it judges.
    session.setDescribe([this] { return shown(); });

    // Runs after every control and binding exists, inside the same guard as the handlers.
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
    RadioGroup1->setToolTip(QStringLiteral("もんだいをえらびます"));
    CheckBox1->setToolTip(QStringLiteral("チェックで　なんもんやるかをきめます"));
    Button1->setToolTip(QStringLiteral("れんしゅうをはじめます"));
    Button2->setToolTip(QStringLiteral("おしまいにします"));
    Button3->setToolTip(QStringLiteral("せいかいをおしえます"));
    BitBtn1->setToolTip(QStringLiteral("もんだいをいんさつします"));
}

// Items count from 0 and kinds from 1: the eighth item, かっこつき, gives kind 8. The table on the
// screen keeps its kind until the next start.
void TForm1::RadioGroup1Click() { syurui = RadioGroup1->itemIndex() + 1; }

QString TForm1::kindText(int kind) const { return RadioGroup1->item(kind - 1)->text(); }

// Uses mondaisyurui, so a kind picked after the start does not relabel the problems still on the
// screen.
kit::Drill::Shown TForm1::shown() const { return {kindText(mondaisyurui), Edit1->text(), Edit2->text()}; }

void TForm1::answerButtonShows()
{
    Button3->setText(QStringLiteral("せいかいを見る"));
    Button3->setToolTip(QStringLiteral("正解を出します"));
}

// Shows problem n of mondai: the counters, the rate the session shows, the expression, then an
// empty answer box with the focus.
void TForm1::hyoji(int n)
{
    // The caption changes with the answer shown: back to showing answers.
    if (Button3->text() == QStringLiteral("つぎのもんだい"))
        answerButtonShows();
    counterBoxes.showProblem();
    Edit5->setText(QString::number(session.rateShown()));
    Edit1->setText(permo7::siki(mondai, n));
    Edit2->setFocus();
    kit::emptyBox(Edit2);
}

// The table is drawn before startSet and its kind kept in mondaisyurui, so shown() describes the
// set just made.
void TForm1::Button1Click()
{
    random.reseedFromClock();
    mondai = permo7::sakumon(syurui, random);
    mondaisyurui = syurui;
    session.startSet();
    setTextColour(Edit6, kGreen);
    session.showMascot();
    Edit6->setText(kPrompt);
    hyoji(session.mondaibango());
}

void TForm1::Edit2Enter()
{
    // Judges against the row at the session's current number, the same row hyoji last showed.
    if (permo7::hantei(Edit2->text(), mondai.at(session.mondaibango()).kotae)) {
        const kit::Drill::Step step = session.right(QStringLiteral("せいかいです！"));
        // The rate gets a leading blank; on a new problem hyoji replaces it at once with
        // rateShown.
        Edit5->setText(QStringLiteral(" ") + QString::number(session.seitoritu()));
        // SetOver when the right answer was the last of the count; the score then replaces the
        // rate.
        if (step == kit::Drill::Step::SetOver) {
            owari();
        } else {
            hyoji(session.mondaibango());
        }
    } else {
        // The problem stays on the screen with the typed text in the box, so the child can try
        // again.
        session.wrong(QStringLiteral("ぶ～　まちがえたよ"));
        // The problem being tried counts in the rate; the blank stays visible.
        Edit5->setText(QStringLiteral(" ") + QString::number(session.seitoritu()));
    }
}

// Writes the session's score in red in the message line and again in the rate box.
void TForm1::owari()
{
    const qint32 score = session.score();
    setTextColour(Edit6, kRed);
    Edit6->setText(QString::number(score) + QStringLiteral("てんです。おしまいです。"));
    Edit5->setText(QString::number(score));
}

void TForm1::Button3Click()
{
    // A shown answer is left by the second press: the caption goes back, the prompt returns and
    // the next problem comes.
    if (session.solutionShown()) {
        answerButtonShows();
        Edit6->setText(kPrompt);
        session.moveOn(); // the skipped problem counts as not right
        hyoji(session.mondaibango());
        return;
    }
    if (!session.allows(kit::Drill::Operation::ShowSolution)) // no problem on the screen
        return;
    // The answer text is taken from the row at the number the session stands at after showSolution
    // returns.
    const kit::Drill::Step step = session.showSolution();
    // The last problem's answer gives way to the score at once.
    if (step == kit::Drill::Step::SetOver)
        owari();
    else
        Edit6->setText(QStringLiteral("せいかいは ") + QString::number(mondai.at(session.mondaibango()).kotae) +
                       QStringLiteral(" でした。"));
    // This caption is what hyoji checks to put the caption that shows answers back.
    Button3->setText(QStringLiteral("つぎのもんだい"));
    Button3->setToolTip(QStringLiteral("つぎのもんだいにすすみます"));
    if (!session.neutralShown())
        session.showMascot();
    Button3->setFocus();
}

void TForm1::Button2Click() { close(); }

void TForm1::BitBtn1Click()
{
    // Printed or not, the drill starts afresh: the printed set is not the one
    // to practise on the screen.
    kit::PrintRequest r = kit::drillPrintRequest(this, session, CheckBox1, Edit6, &random, [this] { Button1Click(); });
    // The sheets name the kind chosen now, which may differ from the set on the screen.
    r.kind = kindText(syurui);
    r.informationText = QStringLiteral("このボタンは、もんだいをいんさつするボタンです\r\n\n"
                                       "もんだいすうをきめてからえらんでください");
    r.confirmationText = QStringLiteral("このボタンは　もんだいを いんさつするボタンです\r\n\n"
                                        "いんさつしますか？");
    r.printingText = QStringLiteral("いんさつちゅうです");
    // Draws the printed table from the same random as the screen's table, leaving mondai
    // untouched, and returns the count for a new set.
    r.prepare = [this] {
        printed = permo7::sakumon(syurui, random);
        return session.countForNewSet();
    };
    r.rows = 20;
    r.fontFace = QStringLiteral("ＭＳゴシック");
    r.fontPoints = 20;
    // Two problems a line: odd ones at the margin, even ones from the centre.
    r.writeRow = [this](kit::Canvas &canvas, const kit::PageGeometry &g, int slot, qint32 k,
                        bool answers) {
        QString text = permo7::siki(printed, k) + QStringLiteral(" ＝");
        if (answers)
            text += QString::number(printed.at(k).kotae);
        canvas.textOut(k % 2 == 1 ? g.M : g.C, g.U * ((slot + 1) / 2) + g.U, text);
    };
    kit::insatu(r);
}

} // namespace permo7
