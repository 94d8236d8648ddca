#include "permo3/per4a.h"

#include "kit/app/drillparts.h"
#include "kit/dialogs/canvas.h"
#include "kit/dialogs/dialogs.h"
#include "kit/media/help.h"
#include "kit/base/numbers.h"
#include "kit/controls/perA7.h"

#include <QApplication>
#include <QPalette>

using kit::kGothic;
using kit::kNavy;
using kit::kPGothic;
using kit::kRed;
using kit::kSilver;
using kit::kTeal;
using kit::makeEdit;
using kit::makeLabel;
using kit::pixelFont;
using kit::setTextColour;
using kit::showBox;

namespace permo3 {

namespace {

const QString kPrompt = QStringLiteral("分子のわくでエンターで判定開始");
const QString kShowAnswer = QStringLiteral("答を見る");
const QString kShowAnswerHint = QStringLiteral("正解を右のわくに出す");

// A box that shows one number of a fraction: 0 leaves it empty and silver.
void showNumber(QLineEdit *box, qint32 value)
{
    if (value == 0) {
        box->clear();
        kit::setBoxColour(box, kSilver);
    } else {
        box->setText(QString::number(value));
        kit::setBoxColour(box, kit::windowColour());
    }
}

// A fraction bar: a black line one pixel high.
QFrame *makeLine(QWidget *parent, const QRect &geometry)
{
    auto *line = new QFrame(parent);
    line->setGeometry(geometry);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, Qt::black);
    line->setPalette(p);
    return line;
}

QLineEdit *problemBox(QWidget *parent, const QRect &geometry, int pixels = 27)
{
    return showBox(parent, geometry, QString(), pixelFont(pixels, false, kGothic), Qt::black);
}

QLineEdit *answerBox(QWidget *parent, const QRect &geometry)
{
    QLineEdit *box = makeEdit(parent, geometry, QString(), pixelFont(27, false, kGothic), false);
    setTextColour(box, kNavy);
    return box;
}

QPushButton *noTabButton(QWidget *parent, const QRect &geometry, const QString &caption)
{
    QPushButton *b = kit::makeButton(parent, geometry, caption, pixelFont(12, false, kPGothic));
    b->setFocusPolicy(Qt::ClickFocus);
    return b;
}

// A fraction in its three boxes as one line of text: "1と2/3", "2/3" or "5";
// a box left empty is left out.
QString fractionText(const QLineEdit *whole, const QLineEdit *numerator, const QLineEdit *denominator)
{
    if (numerator->text().isEmpty() && denominator->text().isEmpty())
        return whole->text();
    const QString fraction = numerator->text() + u'/' + denominator->text();
    return whole->text().isEmpty() ? fraction : whole->text() + QStringLiteral("と") + fraction;
}

} // namespace

void showFraction(QLineEdit *whole, QLineEdit *denominator, QLineEdit *numerator, qint32 s, qint32 b,
                  qint32 n, bool zeroShown)
{
    showNumber(whole, s);
    showNumber(denominator, b);
    showNumber(numerator, n);
    if (zeroShown && s == 0 && b == 0 && n == 0) {
        whole->setText(QStringLiteral("0"));
        kit::setBoxColour(whole, kit::windowColour());
    }
}

TForm1::TForm1(QWidget *parent)
    : QWidget(parent),
      RadioGroup1(new kit::RadioGroup(QStringLiteral("問題選択１"),
                                      {QStringLiteral("同分母たし算　"), QStringLiteral("同分母ひき算　"),
                                       QStringLiteral("異分母たし算　"), QStringLiteral("異分母ひき算　"),
                                       QStringLiteral("かけ算"), QStringLiteral("わり算"),
                                       QStringLiteral("約分")},
                                      this, 3)),
      RadioGroup2(new kit::RadioGroup(QStringLiteral("問題選択２"),
                                      {QStringLiteral("整数部分なし"), QStringLiteral("整数部分あり")},
                                      this)),
      RadioGroup3(new kit::RadioGroup(QStringLiteral("問題選択３"),
                                      {QStringLiteral("やさしい"), QStringLiteral("むずかしい")}, this)),
      Panel1(kit::makePanel(this, {120, 86, 481, 273})),
      Edit1(problemBox(Panel1, {25, 53, 57, 35})),
      Edit3(problemBox(Panel1, {96, 32, 57, 35})),
      Shape1(makeLine(Panel1, {88, 73, 73, 1})),
      Edit2(problemBox(Panel1, {96, 80, 57, 35})),
      Edit10(problemBox(Panel1, {184, 48, 41, 41}, 32)),
      Edit4(problemBox(Panel1, {241, 53, 57, 35})),
      Edit6(problemBox(Panel1, {312, 32, 57, 35})),
      Shape2(makeLine(Panel1, {304, 73, 73, 1})),
      Edit5(problemBox(Panel1, {312, 80, 57, 35})),
      Label1(makeLabel(Panel1, {40, 176, 0, 0}, QStringLiteral("＝"), pixelFont(27, false, kGothic))),
      Edit7(answerBox(Panel1, {88, 176, 65, 35})),
      Edit9(answerBox(Panel1, {168, 152, 89, 35})),
      Shape3(makeLine(Panel1, {160, 192, 105, 1})),
      Edit8(answerBox(Panel1, {168, 200, 89, 35})),
      Label8(makeLabel(Panel1, {8, 216, 0, 0}, QStringLiteral("答の場所はエンターで次。"),
                       pixelFont(12, false, kPGothic))),
      Label6(makeLabel(Panel1, {8, 232, 0, 0}, QStringLiteral("SHIFTまたは左を消すで前。"),
                       pixelFont(12, false, kPGothic))),
      Label7(makeLabel(Panel1, {8, 250, 0, 0},
                       QStringLiteral("分子の部分のエンターで判定を開始します。約分しないと正解になりません。"),
                       pixelFont(12, false, kPGothic))),
      Panel2(kit::makePanel(Panel1, {296, 128, 169, 113})),
      Label2(makeLabel(Panel2, {8, 8, 0, 0}, QStringLiteral("正解"), pixelFont(16, false, kGothic))),
      Edit12(problemBox(Panel2, {8, 48, 57, 29}, 21)),
      Edit14(problemBox(Panel2, {80, 24, 65, 29}, 21)),
      Shape4(makeLine(Panel2, {72, 64, 81, 1})),
      Edit13(problemBox(Panel2, {80, 72, 65, 29}, 21)),
      Panel3(kit::makePanel(this, {8, 313, 97, 97})),
      Image1(new kit::PictureBox(Panel3)),
      Edit17(problemBox(this, {194, 359, 73, 27}, 19)),
      Label9(makeLabel(this, {273, 365, 0, 0}, QStringLiteral("問中"), pixelFont(21, false, kGothic))),
      Edit15(problemBox(this, {353, 359, 57, 27}, 19)),
      Label3(makeLabel(this, {416, 365, 0, 0}, QStringLiteral("問目"), pixelFont(21, false, kGothic))),
      Label4(makeLabel(this, {497, 365, 0, 0}, QStringLiteral("正答率"), pixelFont(21, false, kGothic))),
      Edit16(problemBox(this, {561, 364, 57, 27}, 19)),
      Label5(makeLabel(this, {624, 365, 0, 0}, QStringLiteral("％"), pixelFont(21, false, kGothic))),
      Edit11(showBox(this, {136, 397, 510, 33}, QString(), pixelFont(25, false, kGothic), kTeal)),
      CheckBox1(kit::makeCheckBox(this, {21, 436, 137, 41}, QStringLiteral("問題数を決める"),
                                  pixelFont(16, false, kPGothic))),
      Button1(noTabButton(this, {164, 436, 145, 46}, QStringLiteral("(ｽﾀｰﾄ)はじめからやる"))),
      Button2(noTabButton(this, {353, 436, 129, 46}, kShowAnswer)),
      Button3(noTabButton(this, {525, 436, 121, 46}, QStringLiteral("おしまい"))),
      Panel4(kit::makePanel(this, {656, 104, 50, 41})),
      SpeedButton1(noTabButton(Panel4, {8, 3, 34, 33}, QString())),
      BitBtn1(noTabButton(this, {657, 191, 49, 41}, QString())),
      TouchKeyboard1(new kit::TouchKeyboard(QStringLiteral("左を消す"), QStringLiteral("エンター"), this)),
      MediaPlayer1(new kit::SoundPlayer(this)),
      frontEnd(Edit11, Image1, MediaPlayer1),
      session(frontEnd, permo3::kDrillRules)
{
    setWindowTitle(QStringLiteral("ペルモ３  Ver４.3"));
    setFont(pixelFont(12, false, kPGothic));
    setFixedSize(714, 768);
    move(11, 6);

    RadioGroup1->setGeometry(8, 8, 409, 90);
    RadioGroup2->setGeometry(439, 8, 124, 90);
    RadioGroup3->setGeometry(581, 8, 116, 81);
    for (kit::RadioGroup *g : {RadioGroup1, RadioGroup2, RadioGroup3}) {
        g->setFont(pixelFont(16, false, kPGothic));
        g->setItemIndex(0);
    }
    // The problem panel reaches up under the kind boxes; their items stay on top.
    Panel1->lower();
    CheckBox1->setFocusPolicy(Qt::ClickFocus);
    Image1->setGeometry(13, 8, 80, 80);
    SpeedButton1->setIcon(QPixmap::fromImage(kit::helpPicture()));
    SpeedButton1->setIconSize(QSize(33, 33));
    SpeedButton1->setFlat(true);
    // A picture button never takes the focus, so the answer box keeps it.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    BitBtn1->setIcon(QPixmap::fromImage(kit::printerPicture()));
    BitBtn1->setIconSize(QSize(33, 33));
    TouchKeyboard1->setGeometry(8, 504, 698, 256);
    // Only the three answer boxes are reached by Tab, in the order they are filled.
    setTabOrder(Edit7, Edit8);
    setTabOrder(Edit8, Edit9);
    kit::nameControls({
        {RadioGroup1, "RadioGroup1", QStringLiteral("問題の種類")},
        {RadioGroup2, "RadioGroup2", QStringLiteral("整数部分")},
        {RadioGroup3, "RadioGroup3", QStringLiteral("むずかしさ")},
        {Edit1, "Edit1", QStringLiteral("はじめの数の整数部分")},
        {Edit3, "Edit3", QStringLiteral("はじめの数の分子")},
        {Edit2, "Edit2", QStringLiteral("はじめの数の分母")},
        {Edit10, "Edit10", QStringLiteral("記号")},
        {Edit4, "Edit4", QStringLiteral("つぎの数の整数部分")},
        {Edit6, "Edit6", QStringLiteral("つぎの数の分子")},
        {Edit5, "Edit5", QStringLiteral("つぎの数の分母")},
        {Edit7, "Edit7", QStringLiteral("答の整数部分")},
        {Edit9, "Edit9", QStringLiteral("答の分子")},
        {Edit8, "Edit8", QStringLiteral("答の分母")},
        {Edit12, "Edit12", QStringLiteral("正解の整数部分")},
        {Edit14, "Edit14", QStringLiteral("正解の分子")},
        {Edit13, "Edit13", QStringLiteral("正解の分母")},
        {Image1, "Image1", QStringLiteral("え")},
        {Edit17, "Edit17", QStringLiteral("問題数")},
        {Edit15, "Edit15", QStringLiteral("今の問題")},
        {Edit16, "Edit16", QStringLiteral("正答率")},
        {Edit11, "Edit11", QStringLiteral("おしらせ")},
        {CheckBox1, "CheckBox1", QStringLiteral("問題数を決める")},
        {Button1, "Button1", QStringLiteral("スタート")},
        {Button2, "Button2", QStringLiteral("答を見る")},
        {Button3, "Button3", QStringLiteral("おしまい")},
        {SpeedButton1, "SpeedButton1", QStringLiteral("ヘルプ")},
        {BitBtn1, "BitBtn1", QStringLiteral("いんさつ")},
        {TouchKeyboard1, "TouchKeyboard1", QStringLiteral("数字のキー")},
    });

    // Each handler runs inside the error guard.
    connect(Button1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button3Click));
    // The count applies from the next judgement; the counters go on.
    kit::bindCountBox(CheckBox1, session, [this] { Edit7->setFocus(); });
    connect(SpeedButton1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::SpeedButton1Click));
    connect(BitBtn1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::BitBtn1Click));
    kit::onKeys(Edit7, {.keyDown = [this](int &key) { Edit7KeyDown(key); }});
    kit::onKeys(Edit8, {.keyDown = [this](int &key) { Edit8KeyDown(key); }});
    kit::onKeys(Edit9, {.keyDown = [this](int &key) { Edit9KeyDown(key); },
                        .keyUp = [this](int key) { Edit9KeyUp(key); }});
    using C = kit::CounterBoxes::Counter;
    counterBoxes.bind(session, {
        {Edit16, C::Seitoritu, kit::CounterBoxes::When::EveryChange},
        {Edit17, C::Mondaimax, kit::CounterBoxes::When::EveryChange},
        {Edit15, C::Mondaibango, kit::CounterBoxes::When::WithProblem},
    });
    session.setDescribe([this] { return shown(); });

    kit::guard([this] { FormCreate(); });
}

void TForm1::FormCreate()
{
    // The count as the model has it, shown even when a missing mascot ends
    // the set-up below (the window opens all the same).
    Edit17->setText(QStringLiteral("100"));
    frontEnd.startBlankThenMascot(81, 81);
    session.setNeutral(true);
    keyupf.close();
    syurui = 0;
    taibunsu = 0;
    nanido = RadioGroup3->itemIndex();
    Edit11->setText(QStringLiteral("問題を選んでｽﾀｰﾄﾎﾞﾀﾝ！"));
    for (QLineEdit *box : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit12,
                           Edit13, Edit14, Edit15, Edit16})
        box->clear();

    Edit11->setToolTip(QStringLiteral("コンピュータからのメッセージ"));
    Edit15->setToolTip(QStringLiteral("今やっている問題の番号"));
    Edit16->setToolTip(QStringLiteral("今まで全部できていると１００％"));
    Edit17->setToolTip(QStringLiteral("何問までやるか"));
    Button1->setToolTip(QStringLiteral("練習を始める"));
    Button2->setToolTip(kShowAnswerHint);
    Button3->setToolTip(QStringLiteral("プログラムをおわる"));
    RadioGroup1->setToolTip(QStringLiteral("問題の種類をえらぶ"));
    RadioGroup2->setToolTip(QStringLiteral("帯分数にするかどうかをえらぶ"));
    RadioGroup3->setToolTip(QStringLiteral("やさしい問題は１けたです"));
    SpeedButton1->setToolTip(QStringLiteral("使い方のヘルプを出す"));
    CheckBox1->setToolTip(QStringLiteral("何問やるかを決める"));
    BitBtn1->setToolTip(QStringLiteral("問題を印刷する"));
}

void TForm1::sakumon()
{
    session.next(); // a fresh problem, unmissed
    random.reseedFromClock();
    mondai = permo3::sakumon(syurui, taibunsu, nanido, random);
    Edit10->setText(mondai.kigo);
    for (QLineEdit *box : {Edit12, Edit13, Edit14})
        kit::setBoxColour(box, kSilver);
    kit::setBoxColour(Edit10, syurui == permo3::Yakubun ? kSilver : kit::windowColour());
    hyoji();
}

void TForm1::hyoji()
{
    counterBoxes.showProblem();
    showFraction(Edit1, Edit2, Edit3, mondai.seisu1, mondai.bunbo1, mondai.bunsi1, true);
    // A reduced fraction has no second number: its boxes stay empty.
    showFraction(Edit4, Edit5, Edit6, mondai.seisu2, mondai.bunbo2, mondai.bunsi2, syurui != permo3::Yakubun);
    for (QLineEdit *box : {Edit12, Edit13, Edit14, Edit7, Edit8, Edit9})
        kit::emptyBox(box);
    // The problem is a new one: the answer button shows answers again.
    Button2->setText(kShowAnswer);
    Button2->setToolTip(kShowAnswerHint);
    Edit7->setFocus();
}

void TForm1::Button1Click() { start(); }

void TForm1::start()
{
    // sakumon advances to problem 1.
    session.startSet(0);
    syurui = RadioGroup1->itemIndex();
    taibunsu = RadioGroup2->itemIndex();
    nanido = RadioGroup3->itemIndex();
    sakumon();
    setTextColour(Edit11, kTeal);
    Edit11->setText(kPrompt);
    keyupf.close();
}

void TForm1::Edit7KeyDown(int &key)
{
    session.backToNeutral(kPrompt);
    if (key == kit::VK_RETURN) {
        MediaPlayer1->play(kit::kClickSound);
        Edit8->setFocus();
    }
}

void TForm1::Edit8KeyDown(int &key)
{
    session.backToNeutral(kPrompt);
    if (key == kit::VK_RETURN) {
        MediaPlayer1->play(kit::kClickSound);
        Edit9->setFocus();
    } else if (key == kit::VK_SHIFT || (key == kit::VK_BACK && Edit8->text().isEmpty())) {
        Edit7->setFocus();
    }
}

void TForm1::Edit9KeyDown(int &key)
{
    // Right after a judgement the Enter that judged has not been released in
    // this box yet; the neutral state comes back only once it has been.
    if (!keyupf.isOpen())
        session.backToNeutral(kPrompt);
    if (key == kit::VK_RETURN) {
        // Before the first start there is no problem to judge. After the end
        // of a set the drill runs on from the restarted counters.
        if (!session.mayJudge() || !keyupf.take())
            return;
        MediaPlayer1->play(kit::kClickSound);
        hantei();
    } else if (key == kit::VK_SHIFT || (key == kit::VK_BACK && Edit9->text().isEmpty())) {
        Edit8->setFocus();
    }
}

void TForm1::Edit9KeyUp(int) { keyupf.released(); }

void TForm1::hantei()
{
    // A box that does not read cleanly as a whole number counts as 0.
    const auto read = [](const QLineEdit *box) {
        int errpos = 0;
        const qint32 v = kit::seisuyomu(box->text(), errpos);
        return errpos == 0 ? v : 0;
    };
    mondai.nyuryokuseisu = read(Edit7);
    mondai.nyuryokubunbo = read(Edit8);
    mondai.nyuryokubunsi = read(Edit9);

    switch (permo3::hantei(mondai, mondai.nyuryokuseisu, mondai.nyuryokubunbo, mondai.nyuryokubunsi)) {
    case permo3::Hantei::Right:
        if (session.right(QStringLiteral("せいかいです！！")) == kit::Drill::Step::SetOver) {
            owari();
            return;
        }
        sakumon();
        break;
    case permo3::Hantei::Simpler:
        // The value is right: no picture, no sound, nothing counted.
        session.hint(QStringLiteral("もっとかんたんにできます"));
        break;
    case permo3::Hantei::Wrong:
        session.wrong(QStringLiteral("ちがうよ！"));
        break;
    }
    mondai.nyuryokuseisu = 0;
    mondai.nyuryokubunbo = 0;
    mondai.nyuryokubunsi = 0;
    Edit7->setFocus();
}

void TForm1::owari()
{
    const qint32 score = session.score();
    // The rate box shows the score (the rules leave it as the rate).
    setTextColour(Edit11, kRed);
    Edit11->setText(QStringLiteral("おしまいです。") + QString::number(score) + QStringLiteral("点でした。"));
}

QString TForm1::kindText(qint32 kind, qint32 wholeParts, qint32 level) const
{
    // The kinds' items end in ideographic spaces that only pad the box.
    return QStringList{RadioGroup1->item(kind)->text().trimmed(), RadioGroup2->item(wholeParts)->text(),
                       RadioGroup3->item(level)->text()}
        .join(QStringLiteral("・"));
}

kit::Drill::Shown TForm1::shown() const
{
    // A reduction has no sign and no second number: its empty parts drop out.
    QStringList problem{fractionText(Edit1, Edit3, Edit2), Edit10->text(), fractionText(Edit4, Edit6, Edit5)};
    problem.removeAll(QString());
    return {kindText(syurui, taibunsu, nanido), problem.join(u' '), fractionText(Edit7, Edit9, Edit8)};
}

void TForm1::Button2Click()
{
    if (session.solutionShown()) {
        Button2->setText(kShowAnswer);
        Button2->setToolTip(kShowAnswerHint);
        sakumon();
        return;
    }
    if (!session.allows(kit::Drill::Operation::ShowSolution)) // nothing before the first start
        return;
    showFraction(Edit12, Edit13, Edit14, mondai.kotaeseisu, mondai.kotaebunbo, mondai.kotaebunsi, true);
    // A right answer to a shown problem does not count; the last one's answer
    // ends the set.
    if (session.showSolution() == kit::Drill::Step::SetOver) {
        owari();
    } else {
        Button2->setText(QStringLiteral("次の問題"));
        Button2->setToolTip(QStringLiteral("次の問題をやる"));
        session.showMascot();
        Edit11->setText(kPrompt);
    }
}

void TForm1::Button3Click() { close(); }

void TForm1::SpeedButton1Click() { kit::showHelp(this, QStringLiteral("permo3.html")); }

void TForm1::BitBtn1Click()
{
    // Printed, declined or failed: the drill starts afresh, as by its start
    // button, with the choices now on the form (its prompt replaces the text
    // the frame has put back on the message line).
    kit::PrintRequest r = kit::drillPrintRequest(this, session, CheckBox1, Edit11, &random, [this] { start(); });
    r.kind = kindText(RadioGroup1->itemIndex(), RadioGroup2->itemIndex(), RadioGroup3->itemIndex());
    r.informationText = QStringLiteral("このボタンは、問題と答えを印刷するボタンです。\r\n\n"
                                       "問題数を決めてから選んでください");
    r.confirmationText = QStringLiteral("このボタンは　問題と答えを印刷するボタンです。\r\n\n"
                                        "印刷を開始しますか？");
    r.printingText = QStringLiteral("印刷中です");
    r.printingTextBeforeSetup = true;
    r.order = kit::PrintRequest::Order::PageByPage;
    // Each page gets problems of its own, of the choices now on the form; the
    // drill on the screen and its choices stay as they are.
    r.makeProblem = [this](int slot) {
        const qint32 kind = RadioGroup1->itemIndex();
        printed.at(slot) = {kind, permo3::sakumon(kind, RadioGroup2->itemIndex(), RadioGroup3->itemIndex(), random)};
        // The sign box follows every problem made, the printed ones too.
        Edit10->setText(printed.at(slot).mondai.kigo);
    };
    r.rows = 10;
    r.divisions = 22;
    r.fontFace = QStringLiteral("ＭＳゴシック");
    r.fontPoints = 20;
    r.nameTop = [](int U) { return U; };
    r.nameBottom = [](int U) { return 2 * U; };
    r.writeRow = [this](kit::Canvas &canvas, const kit::PageGeometry &g, int slot, qint32,
                        bool answers) { writeSheetRow(canvas, g, slot, printed.at(slot), answers); };
    kit::insatu(r);
}

void writeSheetRow(kit::Canvas &canvas, const kit::PageGeometry &g, int slot, const PrintedProblem &p,
                   bool answers)
{
    const permo3::Mondai &m = p.mondai;
    const bool reducing = p.syurui == permo3::Yakubun;
    const int U = g.U;
    const int d = canvas.textWidth(QStringLiteral("5"));
    const int dd = canvas.textWidth(QStringLiteral("55"));
    const int h = d / 2;

    // Reducing problems stand in two columns of five; the others one a band
    // of two row units.
    int x0 = g.M;
    int y0 = (2 * slot + 1) * U;
    if (reducing) {
        const int t = (slot + 1) / 2 - 1;
        y0 = (4 * t + 3) * U;
        x0 = slot % 2 == 1 ? g.M : g.C;
    }
    const int A = x0;
    const int B = x0 + dd;
    const int S = x0 + 3 * dd;
    const int P = x0 + 4 * dd + d;
    const int Q = x0 + 4 * dd + 3 * d;
    const int E = x0 + 6 * dd + 3 * d;
    const int W = x0 + 8 * dd + 3 * d;
    const int F = x0 + 9 * dd + 4 * d;
    const int middle = y0 + U / 2;
    const int bar = y0 + U - U / 4;

    // A one-digit number stands half a digit in, over or under the middle of the bar.
    const auto o = [h](qint32 v) { return v >= 10 ? 0 : h; };
    const auto fraction = [&](int x, qint32 a, qint32 b, int barRight) {
        canvas.moveTo(x - 10, bar);
        canvas.lineTo(barRight, bar);
        canvas.textOut(x + o(b), y0 + U, QString::number(b));
        canvas.textOut(x + o(a), y0, QString::number(a));
    };
    const auto number = [&](int x, qint32 v) { canvas.textOut(x, middle, QString::number(v)); };

    if (m.seisu1 > 0)
        number(A, m.seisu1);
    if (m.bunbo1 > 0)
        fraction(B, m.bunsi1, m.bunbo1, B + dd + 10);
    if (!m.kigo.isEmpty())
        canvas.textOut(S, middle, m.kigo);
    if (m.seisu2 > 0)
        number(P, m.seisu2);
    else if (!reducing && m.bunbo2 == 0 && m.bunsi2 == 0)
        number(P, 0);
    if (m.bunbo2 > 0)
        fraction(Q, m.bunsi2, m.bunbo2, Q + dd + 10);
    canvas.textOut(reducing ? S : E, middle, QStringLiteral("＝"));
    if (!answers)
        return;

    // A whole answer stands a whole digit in when it has one digit.
    const auto o2 = [d](qint32 v) { return v >= 10 ? 0 : d; };
    if (!reducing) {
        if (m.kotaeseisu > 0)
            number(W + o2(m.kotaeseisu), m.kotaeseisu);
        else if (m.kotaebunbo == 0 && m.kotaebunsi == 0)
            number(W + d, 0);
        if (m.kotaebunbo > 0)
            fraction(F, m.kotaebunsi, m.kotaebunbo, F + dd + 20);
    } else {
        if (m.kotaeseisu > 0)
            number(P + o2(m.kotaeseisu), m.kotaeseisu);
        if (m.kotaebunbo > 0)
            fraction(Q + d, m.kotaebunsi, m.kotaebunbo, Q + d + dd + 10);
    }
}

} // namespace permo3
