#include "permo5/per5a.h"

#include "kit/app/drillparts.h"
#include "kit/dialogs/canvas.h"
#include "kit/dialogs/dialogs.h"
#include "kit/print/insatu.h"
#include "kit/base/numbers.h"
#include "kit/controls/perA7.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>

using kit::kGothic;
using kit::kGreen;
using kit::kPGothic;
using kit::kRed;
using kit::kSilver;
using kit::kWhite;
using kit::makeEdit;
using kit::makeLabel;
using kit::pixelFont;
using kit::setTextColour;
using kit::showBox;

namespace permo5 {

namespace {

const QString kPrompt = QStringLiteral("答を入れてエンター");
const QString kStartPrompt = QStringLiteral("スタートボタンをおしてね！");
const QString kShowAnswer = QStringLiteral("せいかいを見る");
const QString kShowAnswerHint = QStringLiteral("正解を出します");

QLineEdit *answerBox(QWidget *parent, const QRect &geometry, int pixels)
{
    return makeEdit(parent, geometry, QString(), pixelFont(pixels, false, kGothic), false);
}

QLabel *label(QWidget *parent, int x, int y, const QString &text, int pixels, bool bold = true,
              const QString &face = kGothic)
{
    return makeLabel(parent, {x, y, 0, 0}, text, pixelFont(pixels, bold, face));
}

QLineEdit *counterBox(QWidget *parent, int x, int y)
{
    return showBox(parent, {x, y, 57, 23}, QString(), pixelFont(15, false, kGothic), Qt::black);
}

QString number(qint32 milli, int w, int d) { return kit::mojika(permo5::value(milli), w, d); }

// The 歩合 as one text, "3割5分0厘"; a box left empty is left out.
QString buaiText(const QString &wari, const QString &bu, const QString &rin)
{
    QString t;
    if (!wari.isEmpty())
        t += wari + QStringLiteral("割");
    if (!bu.isEmpty())
        t += bu + QStringLiteral("分");
    if (!rin.isEmpty())
        t += rin + QStringLiteral("厘");
    return t;
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent),
      Panel3(kit::makePanel(this, {16, 8, 641, 105})),
      RadioGroup1(new kit::RadioGroup(
          QStringLiteral("問題選択"),
          {QStringLiteral("量→割合"), QStringLiteral("割合→量"), QStringLiteral("割合←→量"),
           QStringLiteral("量→百分率"), QStringLiteral("百分率→量"), QStringLiteral("量←→百分率"),
           QStringLiteral("量・割合・百分率"), QStringLiteral("割合←→百分率"),
           QStringLiteral("割合→歩合"), QStringLiteral("歩合→割合")},
          Panel3, 4)),
      MediaPlayer1(new kit::SoundPlayer(this)),
      BitBtn1(kit::makeButton(this, {657, 8, 49, 49}, QString(), pixelFont(12, false, kPGothic))),
      Panel4(kit::makePanel(this, {8, 104, 97, 97})),
      Image1(new kit::PictureBox(Panel4)),
      Edit10(showBox(this, {111, 114, 546, 32}, QString(), pixelFont(24, true, kGothic), kGreen)),
      Panel1(kit::makePanel(this, {152, 133, 217, 257})),
      Label1(label(Panel1, 8, 16, QStringLiteral("もとにする量"), 21)),
      Edit1(answerBox(Panel1, {24, 40, 177, 41}, 32)),
      Label2(label(Panel1, 8, 96, QStringLiteral("もとにする量の割合"), 21)),
      Edit2(answerBox(Panel1, {24, 120, 177, 41}, 32)),
      Label3(label(Panel1, 8, 176, QStringLiteral("もとにする量の％"), 21)),
      Edit3(answerBox(Panel1, {24, 200, 177, 41}, 32)),
      Panel2(kit::makePanel(this, {400, 141, 257, 316})),
      Label4(label(Panel2, 8, 8, QStringLiteral("くらべられる量"), 21)),
      Edit4(answerBox(Panel2, {32, 32, 185, 41}, 32)),
      Label5(label(Panel2, 8, 88, QStringLiteral("くらべられる量の割合"), 21)),
      Edit5(answerBox(Panel2, {32, 112, 185, 41}, 32)),
      Label6(label(Panel2, 8, 168, QStringLiteral("くらべられる量の％"), 21)),
      Edit6(answerBox(Panel2, {32, 192, 185, 41}, 32)),
      Edit11(answerBox(Panel2, {8, 248, 65, 32}, 24)),
      Label12(label(Panel2, 80, 264, QStringLiteral("割"), 19)),
      Edit12(answerBox(Panel2, {104, 248, 49, 32}, 24)),
      Label13(label(Panel2, 152, 262, QStringLiteral("分"), 19)),
      Edit13(answerBox(Panel2, {176, 248, 49, 32}, 24)),
      Label14(label(Panel2, 224, 262, QStringLiteral("厘"), 19)),
      Label15(label(Panel2, 32, 296, QStringLiteral("☆歩合は shift で前にもどる"), 15, false, kPGothic)),
      Edit7(counterBox(this, 32, 208)),
      Label7(label(this, 72, 232, QStringLiteral("問中"), 15)),
      Edit8(counterBox(this, 32, 264)),
      Label8(label(this, 72, 288, QStringLiteral("問目"), 15)),
      Label9(label(this, 24, 320, QStringLiteral("正解率"), 15)),
      Edit9(counterBox(this, 32, 336)),
      Label10(label(this, 88, 360, QStringLiteral("％"), 15)),
      CheckBox1(kit::makeCheckBox(this, {8, 376, 73, 25}, QStringLiteral("出題数"),
                                  pixelFont(16, false, kGothic))),
      Button1(kit::makeButton(this, {98, 396, 80, 50}, QStringLiteral("スタート"),
                              pixelFont(12, false, kPGothic))),
      Button2(kit::makeButton(this, {194, 396, 104, 49}, kShowAnswer, pixelFont(12, false, kPGothic))),
      Button3(kit::makeButton(this, {316, 396, 78, 50}, QStringLiteral("おしまい"),
                              pixelFont(12, false, kPGothic))),
      TouchKeyboard1(new kit::TouchKeyboard(QStringLiteral("左をけす"), QStringLiteral("エンター"), this)),
      frontEnd(Edit10, Image1, MediaPlayer1),
      session(frontEnd, permo5::kDrillRules)
{
    setWindowTitle(QStringLiteral("ペルモ５ Ver 3.10"));
    setFont(pixelFont(12, false, kPGothic));
    setFixedSize(714, 768);
    move(7, 11);
    RadioGroup1->setGeometry(8, 0, 614, 100);
    RadioGroup1->setFont(pixelFont(12, false, kPGothic));
    RadioGroup1->setItemIndex(0); // before the handlers are connected: no table yet
    Image1->setGeometry(8, 8, 81, 81);
    Image1->setPicture(kit::rabbitPicture()); // stored with the window, until a drill step loads the mascot
    BitBtn1->setIcon(QPixmap::fromImage(kit::printerPicture()));
    BitBtn1->setIconSize(QSize(33, 33));
    // A tap on the print button leaves the focus in the answer box, so that
    // the keypad still types there; Tab still reaches the button.
    BitBtn1->setFocusPolicy(Qt::TabFocus);
    // The message line lies over the top edges of the two quantity panels, and
    // the picture's panel over the bottom edge of the kinds' panel.
    Edit10->raise();
    Panel4->raise();
    TouchKeyboard1->setGeometry(8, 463, 698, 297);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);
    setTabOrder(Edit4, Edit5);
    setTabOrder(Edit5, Edit6);
    setTabOrder(Edit6, Edit11);
    setTabOrder(Edit11, Edit12);
    setTabOrder(Edit12, Edit13);
    kit::nameControls({
        {RadioGroup1, "RadioGroup1", QStringLiteral("問題選択")},
        {BitBtn1, "BitBtn1", QStringLiteral("印刷")},
        {Image1, "Image1", QStringLiteral("絵")},
        {Edit10, "Edit10", QStringLiteral("おしらせ")},
        {Edit1, "Edit1", QStringLiteral("もとにする量")},
        {Edit2, "Edit2", QStringLiteral("もとにする量の割合")},
        {Edit3, "Edit3", QStringLiteral("もとにする量の％")},
        {Edit4, "Edit4", QStringLiteral("くらべられる量")},
        {Edit5, "Edit5", QStringLiteral("くらべられる量の割合")},
        {Edit6, "Edit6", QStringLiteral("くらべられる量の％")},
        {Edit11, "Edit11", QStringLiteral("割")},
        {Edit12, "Edit12", QStringLiteral("分")},
        {Edit13, "Edit13", QStringLiteral("厘")},
        {Edit7, "Edit7", QStringLiteral("問題数")},
        {Edit8, "Edit8", QStringLiteral("何問目")},
        {Edit9, "Edit9", QStringLiteral("正解率")},
        {CheckBox1, "CheckBox1", QStringLiteral("出題数")},
        {Button1, "Button1", QStringLiteral("スタート")},
        {Button2, "Button2", QStringLiteral("せいかいを見る")},
        {Button3, "Button3", QStringLiteral("おしまい")},
        {TouchKeyboard1, "TouchKeyboard1", QStringLiteral("数字のキー")},
    });

    // Each handler runs inside the error guard.
    connect(RadioGroup1, &kit::RadioGroup::clicked, this, kit::guarded(this, &TForm1::RadioGroup1Click));
    // The count holds at once, for the set under way too.
    kit::bindCountBox(CheckBox1, session, [this] {
        Edit7->setText(QString::number(session.mondaimax()));
        fokasu(wakuban);
    });
    connect(Button1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button3Click));
    connect(BitBtn1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::BitBtn1Click));
    for (int n = 1; n <= 6; ++n)
        kit::onKeys(box(n), {.keyDown = [this, n](int &key) { EditKeyDown(n, key); },
                             .keyUp = [this, n](int) { EditKeyUp(n); }});
    kit::onKeys(Edit11, {.keyDown = [this](int &key) { Edit11KeyDown(key); },
                         .keyUp = [this](int) { EditKeyUp(11); }});
    kit::onKeys(Edit12, {.keyDown = [this](int &key) { Edit12KeyDown(key); },
                         .keyUp = [this](int) { EditKeyUp(12); }});
    kit::onKeys(Edit13, {.keyDown = [this](int &key) { Edit13KeyDown(key); },
                         .keyUp = [this](int) { EditKeyUp(13); }});
    using C = kit::CounterBoxes::Counter;
    counterBoxes.bind(session, {
        {Edit7, C::Mondaimax, kit::CounterBoxes::When::WithProblem},
        {Edit8, C::Mondaibango, kit::CounterBoxes::When::WithProblem},
    });
    session.setDescribe([this] { return shown(); });

    kit::guard([this] { FormCreate(); });
}

QLineEdit *TForm1::box(int k) const
{
    switch (k) {
    case 1: return Edit1;
    case 2: return Edit2;
    case 3: return Edit3;
    case 4: return Edit4;
    case 5: return Edit5;
    case 6: return Edit6;
    case 11: return Edit11;
    case 12: return Edit12;
    case 13: return Edit13;
    default: return nullptr;
    }
}

void TForm1::FormCreate()
{
    RadioGroup1->setToolTip(QStringLiteral("問題の種類を選びます"));
    BitBtn1->setToolTip(QStringLiteral("問題を印刷します"));
    Label15->setToolTip(QStringLiteral("歩合はエンターで次、shift で前"));
    CheckBox1->setToolTip(QStringLiteral("チェックで 出題数をきめます"));
    Button1->setToolTip(QStringLiteral("新しい問題をつくります"));
    Button2->setToolTip(kShowAnswerHint);
    Button3->setToolTip(QStringLiteral("プログラムをおわります"));

    mondai = {};
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit11,
                         Edit12, Edit13})
        e->clear();
    setTextColour(Edit10, kGreen);
    Edit10->setText(QStringLiteral("問題を選んでスタートボタンをおしてね！"));
    syurui = 1;
    session.setNeutral(true);
    wakuban = 2;
    seikai = -1;
    wari = bu = rin = 0;
    nyuryokuwari = nyuryokubu = nyuryokurin = QString();
}

// A new table of the kind in force, then the start button is awaited.
void TForm1::sakumon()
{
    random.reseedFromClock();
    mondai = permo5::sakumon(syurui, random);
    awaitStart();
}

void TForm1::awaitStart()
{
    // An answer shown stays shown ("次に進む" then shows problem 1); otherwise
    // no set runs until the start button. The problem counts as missed until
    // hyoji shows it.
    session.awaitStart(session.countForNewSet());
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit11, Edit12, Edit13})
        e->clear();
    Edit10->setText(kStartPrompt);
}

void TForm1::answerButtonShows()
{
    Button2->setText(kShowAnswer);
    Button2->setToolTip(kShowAnswerHint);
}

void TForm1::hyoji()
{
    const Row &row = mondai.at(session.mondaibango());

    if (syurui <= 8) {
        struct Shown {
            int number;
            Column column;
            int d;
        };
        QList<Shown> shown;
        QList<QLineEdit *> white, silver;
        if (syurui <= 3) {
            shown = {{1, motoryo, 0}, {2, motowariai, 0}, {4, kuraberyo, 2}, {5, kurabewariai, 2}};
            white = {Edit2, Edit5};
            silver = {Edit3, Edit6, Edit11, Edit12, Edit13};
        } else if (syurui <= 6) {
            shown = {{1, motoryo, 0}, {3, motohyakubunritu, 0}, {4, kuraberyo, 2},
                     {6, kurabehyakubunritu, 2}};
            white = {Edit3, Edit6};
            silver = {Edit2, Edit5, Edit11, Edit12, Edit13};
        } else {
            shown = {{1, motoryo, 0},   {2, motowariai, 0},   {3, motohyakubunritu, 0},
                     {4, kuraberyo, 2}, {5, kurabewariai, 2}, {6, kurabehyakubunritu, 2}};
            white = {Edit2, Edit3, Edit5, Edit6};
            silver = {Edit11, Edit12, Edit13};
        }
        for (QLineEdit *e : white)
            kit::setBoxColour(e, kWhite);
        for (QLineEdit *e : silver)
            kit::setBoxColour(e, kSilver);
        for (const Shown &s : shown) {
            const qint32 v = row[s.column];
            if (v <= 0) {
                box(s.number)->setText(QStringLiteral("？"));
                seikai = permo5::value(-v);
                wakuban = s.number;
            } else {
                box(s.number)->setText(number(v, 6, s.d));
            }
        }
    } else {
        const RatioDigits digits = ratioDigits(row);
        wari = digits.wari;
        bu = digits.bu;
        rin = digits.rin;
        nyuryokuwari = nyuryokubu = nyuryokurin = QString();
        for (QLineEdit *e : {Edit11, Edit12, Edit13, Edit2, Edit3, Edit5})
            kit::setBoxColour(e, kWhite);
        kit::setBoxColour(Edit6, kSilver);
        Edit1->setText(number(row[motoryo], 6, 0));
        Edit2->setText(number(row[motowariai], 6, 0));
        Edit3->setText(number(row[motohyakubunritu], 6, 0));
        Edit4->setText(number(row[kuraberyo], 6, 1));
        if (syurui == 9) {
            Edit5->setText(number(row[kurabewariai], 6, 3));
            Edit11->setText(QStringLiteral("?"));
            Edit12->setText(QStringLiteral("0"));
            Edit13->setText(QStringLiteral("0"));
            wakuban = 11;
        } else {
            Edit5->setText(QStringLiteral("?"));
            Edit11->setText(kit::mojika(wari, 3, 0));
            Edit12->setText(kit::mojika(bu, 2, 0));
            Edit13->setText(kit::mojika(rin, 2, 0));
            seikai = permo5::value(row[kurabewariai]);
            wakuban = 5;
        }
    }

    mondaibun = problemText();

    counterBoxes.showProblem();
    Edit9->setText(QString::number(session.seitoritu()));
    fokasu(wakuban);
}

QString TForm1::kindText() const { return RadioGroup1->item(syurui - 1)->text(); }

QString TForm1::problemText() const
{
    const QList<int> boxes = syurui <= 3   ? QList<int>{1, 2, 4, 5}
                             : syurui <= 6 ? QList<int>{1, 3, 4, 6}
                             : syurui <= 8 ? QList<int>{1, 2, 3, 4, 5, 6}
                                           : QList<int>{1, 2, 3, 4, 5};
    const QLabel *labels[] = {nullptr, Label1, Label2, Label3, Label4, Label5, Label6};
    QStringList parts;
    // The numbers without the blanks that right-align them in their boxes.
    for (int n : boxes)
        parts.append(labels[n]->text() + u' ' + box(n)->text().trimmed());
    if (syurui >= 9)
        parts.append(buaiText(Edit11->text().trimmed(), Edit12->text().trimmed(), Edit13->text().trimmed()));
    return parts.join(QStringLiteral("、"));
}

kit::Drill::Shown TForm1::shown() const
{
    QString typed;
    if (syurui == 9)
        typed = buaiText(Edit11->text(), Edit12->text(), Edit13->text());
    else if (const QLineEdit *b = box(wakuban))
        typed = b->text();
    return {kindText(), mondaibun, typed};
}

void TForm1::fokasu(int k)
{
    // Through another box, so that the box is entered afresh and its whole
    // text is selected: typing replaces it.
    Edit7->setFocus();
    if (QLineEdit *b = box(k))
        b->setFocus();
    if (k == 12)
        Edit10->setText(QStringLiteral("答を入れてエンターで「厘」へ"));
    else if (k == 13)
        Edit10->setText(QStringLiteral("答を入れてエンターで判定"));
}

void TForm1::EditKeyUp(int n) { keyupf[n].released(); }

void TForm1::EditKeyDown(int n, int &key)
{
    session.backToNeutral(n == 6 ? QStringLiteral("答を入れてエンター。") : kPrompt);
    const bool released = keyupf[n].take();
    if (key == kit::VK_RETURN && wakuban == n && released && session.mayJudge())
        hantei(n);
}

void TForm1::hantei(int n)
{
    if (permo5::hantei(box(n)->text(), seikai))
        maru();
    else
        batu(wakuban);
}

void TForm1::maru()
{
    if (session.right(QStringLiteral("せいかいです")) == kit::Drill::Step::SetOver) {
        owari();
    } else {
        hyoji();
    }
}

void TForm1::batu(int k)
{
    session.wrong(QStringLiteral("ちがうよ！"));
    Edit9->setText(QString::number(session.seitoritu()));
    wakuban = k;
    fokasu(wakuban);
}

// The 歩合 boxes: the child enters 割, 分 and 厘 from left to right with Enter
// (each Enter clicks) and steps back with Shift; the three are judged together
// on Enter in the 厘 box.
void TForm1::Edit11KeyDown(int &key)
{
    if (key == kit::VK_RETURN)
        frontEnd.playSound(kit::kClickSound);
    session.backToNeutral(QStringLiteral("答を入れてエンターで「分」へ"));
    if (key == kit::VK_RETURN && wakuban == 11 && session.mayJudge() && keyupf[11].take()) {
        nyuryokuwari = Edit11->text();
        wakuban = 12;
        fokasu(12);
    }
}

void TForm1::Edit12KeyDown(int &key)
{
    if (key == kit::VK_RETURN)
        frontEnd.playSound(kit::kClickSound);
    const bool released = keyupf[12].take();
    if (key == kit::VK_SHIFT) {
        if (!digitsAwaited())
            return;
        wakuban = 11;
        fokasu(11);
        session.setNeutral(true); // without loading the picture
    } else if (key == kit::VK_RETURN && wakuban == 12 && released && session.mayJudge()) {
        nyuryokubu = Edit12->text();
        wakuban = 13;
        fokasu(13);
    }
}

void TForm1::Edit13KeyDown(int &key)
{
    if (key == kit::VK_RETURN)
        frontEnd.playSound(kit::kClickSound);
    const bool released = keyupf[13].take();
    if (key == kit::VK_SHIFT) {
        if (!digitsAwaited())
            return;
        wakuban = 12;
        fokasu(12);
        session.setNeutral(true); // without loading the picture
    } else if (key == kit::VK_RETURN && wakuban == 13 && released && session.mayJudge()) {
        nyuryokurin = Edit13->text();
        if (permo5::judgeDigits(nyuryokuwari, nyuryokubu, nyuryokurin, wari, bu, rin))
            maru();
        else
            batu(11); // start again at 割
    }
}

void TForm1::Button2Click()
{
    if (session.solutionShown()) {
        answerButtonShows();
        // The problem the shown answer moved on to, unmissed. Before the first
        // table is made there is no problem to show: a row of zeros would ask
        // every box at once, with 0 as the answer.
        const bool ready = mondai.at(session.mondaibango()).cells[motoryo] != 0;
        session.moveOn(ready);
        if (ready)
            hyoji();
        return;
    }

    const Row &row = mondai.at(session.mondaibango());
    const struct {
        QLineEdit *box;
        Column column;
        int w, d;
    } cells[] = {{Edit1, motoryo, 6, 0},   {Edit2, motowariai, 2, 0},   {Edit3, motohyakubunritu, 6, 0},
                 {Edit4, kuraberyo, 6, 2}, {Edit5, kurabewariai, 6, 2}, {Edit6, kurabehyakubunritu, 6, 0}};
    for (const auto &c : cells)
        if (row[c.column] < 0)
            c.box->setText(number(-row[c.column], c.w, c.d));
    if (syurui == 9) {
        // The digits of this row, not those kept for judging: the end of a
        // set clears those, and after it the answer shown is problem 1's.
        const RatioDigits digits = ratioDigits(row);
        Edit11->setText(kit::mojika(digits.wari, 3, 0));
        Edit12->setText(kit::mojika(digits.bu, 1, 0));
        Edit13->setText(kit::mojika(digits.rin, 1, 0));
    } else if (syurui == 10) {
        Edit5->setText(number(row[kurabewariai], 6, 3));
    }
    // The rate as after a judgement; the shown problem is passed at once, and
    // it may end the set (whose score is that rate).
    if (session.showSolution() == kit::Drill::Step::SetOver)
        owari();
    else
        Edit9->setText(QString::number(session.seitoritu()));

    Button2->setText(QStringLiteral("次に進む"));
    Button2->setToolTip(QStringLiteral("次の問題にすすみます"));
    if (!session.neutralShown()) {
        session.showMascot();
        Edit10->setText(QStringLiteral("次の問題をやるボタンをおしてね"));
    }
}

void TForm1::owari()
{
    // The score is the rate of the set's last problem.
    const qint32 score = session.score();
    Edit9->setText(QString::number(score));
    setTextColour(Edit10, kRed);
    Edit10->setText(QStringLiteral("おしまいです　") + QString::number(score) + QStringLiteral("点でした"));
    session.setNeutral(true);
    wakuban = 2;
    seikai = -1;
    for (int n : {2, 3, 4, 5, 6, 11, 12, 13}) // the gate of Edit1 stays as it is
        keyupf[n].close();
    wari = bu = rin = 0;
    nyuryokuwari = nyuryokubu = nyuryokurin = QString();
}

void TForm1::Button1Click()
{
    answerButtonShows();
    sakumon();
    session.startSet();
    setTextColour(Edit10, kGreen);
    Edit10->setText(kPrompt);
    hyoji();
}

void TForm1::RadioGroup1Click()
{
    syurui = RadioGroup1->itemIndex() + 1;
    sakumon();
}

void TForm1::Button3Click() { close(); }

void TForm1::BitBtn1Click()
{
    // Where the focus was before the button was pressed: it goes back there
    // when the request ends, printed, declined or refused, so that the next
    // Enter answers instead of asking to print again.
    const QPointer<QWidget> before = QApplication::focusWidget();
    const auto refocus = qScopeGuard([before] {
        if (before)
            before->setFocus();
    });
    kit::PrintRequest r = kit::drillPrintRequest(this, session, CheckBox1, Edit10, &random, {});
    r.kind = kindText();
    // Sheets hold the quantity-and-ratio kinds only: the left column of kinds.
    r.countFixed = [this] { return CheckBox1->isChecked() && syurui >= 1 && syurui <= 3; };
    r.informationText = QStringLiteral("このボタンは、量と割合の問題と答えを印刷するボタンです\r\n\n"
                                       "左の縦１列の問題を選び、問題数を決めてから選んでください");
    r.confirmationText = QStringLiteral("このボタンは　問題と答えを印刷するボタンです\r\n\n"
                                        "印刷しますか？");
    r.printingText = QStringLiteral("印刷中です");
    r.printingTextBeforeSetup = true;
    r.order = kit::PrintRequest::Order::CopyByCopy;
    // The sheets get a table of their own, of the chosen kind; the screen's
    // is left alone. The screen then waits for the start button, as after a
    // kind choice: counters afresh, boxes empty (the frame puts the message
    // line back at the end).
    r.prepare = [this] {
        printed = permo5::sakumon(syurui, random);
        awaitStart();
        return session.mondaimax();
    };
    r.rows = 10;
    r.divisions = 12;
    r.fontFace = QStringLiteral("ＭＳゴシック");
    r.fontPoints = 14;
    r.nameTop = [](int U) { return U / 2; };
    r.nameBottom = [](int U) { return U / 2 + U / 2; };
    r.heading = [this](kit::Canvas &canvas, const kit::PageGeometry &g) {
        // The page's font is set by now: measure the columns and boxes in it.
        metrics.c = canvas.textWidth(QStringLiteral("比べられる量○"));
        metrics.b = canvas.textWidth(QStringLiteral("比べられる"));
        metrics.t = canvas.textHeight(QStringLiteral("５"));
        metrics.p = metrics.t / 2;
        canvas.textOut(g.M, g.U / 2 + g.U,
                       QStringLiteral("もとになる量　　その割合　　　　くらべられる量　その割合"));
    };
    r.writeRow = [this](kit::Canvas &canvas, const kit::PageGeometry &g, int slot, qint32 k,
                        bool answers) {
        const Row &row = printed.at(k);
        const int y = g.U * (slot + 1);
        const Column columns[] = {motoryo, motowariai, kuraberyo, kurabewariai};
        for (int i = 0; i < 4; ++i) {
            const qint32 v = row[columns[i]];
            const int x = g.M + i * metrics.c;
            if (v >= 0) {
                canvas.textOut(x, y, permo5::text(v));
                continue;
            }
            // The asked field: an empty box, with the answer in it on the answer sheet.
            canvas.moveTo(x, y - metrics.p);
            canvas.lineTo(x + metrics.b, y - metrics.p);
            canvas.lineTo(x + metrics.b, y + metrics.t + metrics.p);
            canvas.lineTo(x, y + metrics.t + metrics.p);
            canvas.lineTo(x, y - metrics.p);
            if (answers)
                canvas.textOut(x, y, permo5::text(-v));
        }
    };
    kit::insatu(r);
}

} // namespace permo5
