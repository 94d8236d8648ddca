/*
 * The make-ten window: the constructor lays out the controls, wires the kind choice, the order
 * box, the two buttons and Enter in the answer boxes to guarded handlers, then runs FormCreate.
 * sakumon makes a set in mondai for the selected kind and restarts the session on it. hyoji puts
 * the current problem into the row of boxes and moves the focus to the answer box. hantei judges
 * that box against mondai's answer row and hands the outcome to the session. All of them share
 * mondai, the session and the kind selection, so the box to judge always follows the selected
 * kind.
 */
#include "permo8/Unit1.h"

#include "kit/dialogs/dialogs.h"
#include "kit/controls/keys.h"

#include <QApplication>

using kit::makeEdit;
using kit::makeLabel;
using kit::pixelFont;

namespace permo8 {

// Members are initialised in declaration order, not in the order of this list. frontEnd is built
// from Edit4, Image1 and MediaPlayer1, which are declared before it, and session takes frontEnd,
// so neither may be moved above the controls they use.
TForm2::TForm2(QWidget *parent)
    : QWidget(parent),
      Label1(makeLabel(this, {57, 17, 560, 81}, QStringLiteral("１０をつかったもんだい"), pixelFont(67))),
      Panel1(kit::makePanel(this, {35, 104, 649, 145})),
      Edit1(makeEdit(Panel1, {48, 24, 104, 89}, QStringLiteral("Edit1"), pixelFont(67), true)),
      Edit2(makeEdit(Panel1, {175, 24, 66, 89}, QStringLiteral("Edit2"), pixelFont(67), true)),
      Edit3(makeEdit(Panel1, {260, 24, 107, 89}, QStringLiteral("Edit3"), pixelFont(67), false)),
      lavel1(makeLabel(Panel1, {373, 24, 65, 77}, QStringLiteral("＝"), pixelFont(64, true))),
      Edit8(makeEdit(Panel1, {444, 24, 105, 89}, QStringLiteral("Edit8"), pixelFont(67), false)),
      Panel2(kit::makePanel(this, {8, 255, 83, 83})),
      Image1(new kit::PictureBox(Panel2)),
      Edit4(makeEdit(this, {97, 255, 265, 41}, QStringLiteral("edit4"), pixelFont(27), true)),
      Label6(makeLabel(this, {105, 302, 50, 39}, QStringLiteral("いま"), pixelFont(32))),
      Edit7(makeEdit(this, {161, 300, 81, 47}, QStringLiteral("Edit7"), pixelFont(32), true)),
      Label2(makeLabel(this, {248, 303, 104, 39}, QStringLiteral("てんです"), pixelFont(32))),
      Label3(makeLabel(this, {369, 250, 88, 23}, QStringLiteral("もんだいすう"), pixelFont(19))),
      Edit5(makeEdit(this, {368, 279, 73, 31}, QStringLiteral("Edit5"), pixelFont(19), true)),
      Label4(makeLabel(this, {369, 316, 46, 23}, QStringLiteral("いまは"), pixelFont(19))),
      Edit6(makeEdit(this, {369, 345, 73, 31}, QStringLiteral("Edit6"), pixelFont(19), true)),
      Label5(makeLabel(this, {447, 353, 46, 23}, QStringLiteral("もんめ"), pixelFont(19))),
      TouchKeyboard1(new kit::TouchKeyboard(QStringLiteral("ひだりをけす"), QStringLiteral("えんたー"), this)),
      RadioGroup1(new kit::RadioGroup(QStringLiteral("もんだいえらび"),
                                      {QStringLiteral("たしざん"), QStringLiteral("ひきざん"),
                                       QStringLiteral("０もはいったたしざん"),
                                       QStringLiteral("０もはいったひきざん")},
                                      this)),
      CheckBox1(kit::makeCheckBox(this, {499, 480, 153, 25}, QStringLiteral("じゅんばんにやる"),
                                  pixelFont(19, true))),
      Button1(kit::makeButton(this, {499, 536, 137, 97}, QStringLiteral("もういちど"), pixelFont(27))),
      Button3(kit::makeButton(this, {502, 664, 134, 65}, QStringLiteral("おわり"), pixelFont(27))),
      MediaPlayer1(new kit::SoundPlayer(this)),
      frontEnd(Edit4, Image1, MediaPlayer1),
      session(frontEnd, permo8::kDrillRules)
{
    setWindowTitle(QStringLiteral("ペルモ８　Ver1.00"));
    resize(714, 760);
    Image1->setGeometry(2, 0, 81, 81);
    TouchKeyboard1->setGeometry(35, 382, 406, 347);
    RadioGroup1->setGeometry(499, 255, 169, 202);
    RadioGroup1->setFont(pixelFont(16, true));
    RadioGroup1->setItemIndex(0); // the design-time selection
    kit::nameControls({
        {Edit1, "Edit1", QStringLiteral("はじめのかず")},
        {Edit2, "Edit2", QStringLiteral("きごう")},
        {Edit3, "Edit3", QStringLiteral("にばんめのかず")},
        {Edit8, "Edit8", QStringLiteral("＝のみぎのかず")},
        {Image1, "Image1", QStringLiteral("え")},
        {Edit4, "Edit4", QStringLiteral("おしらせ")},
        {Edit7, "Edit7", QStringLiteral("いまのてんすう")},
        {Edit5, "Edit5", QStringLiteral("もんだいすう")},
        {Edit6, "Edit6", QStringLiteral("いまのもんだい")},
        {TouchKeyboard1, "TouchKeyboard1", QStringLiteral("すうじのキー")},
        {RadioGroup1, "RadioGroup1", QStringLiteral("もんだいえらび")},
        {CheckBox1, "CheckBox1", QStringLiteral("じゅんばんにやる")},
        {Button1, "Button1", QStringLiteral("これにきめる")},
        {Button3, "Button3", QStringLiteral("おわり")},
    });

    // Both a kind click and a tick of the order box lead to RadioGroup1Click, so either one throws
    // away the set in progress and starts a fresh one.
    connect(RadioGroup1, &kit::RadioGroup::clicked, this, kit::guarded(this, &TForm2::RadioGroup1Click));
    connect(CheckBox1, &QCheckBox::toggled, this, kit::guarded(this, &TForm2::RadioGroup1Click));
    connect(Button1, &QPushButton::clicked, this, kit::guarded(this, &TForm2::Button1Click));
    connect(Button3, &QPushButton::clicked, this, kit::guarded(this, &TForm2::Button3Click));
    // Only Edit3 and Edit8 can hold the answer, one for each direction of the sum, so Enter is
    // caught just in those two boxes.
    for (QLineEdit *box : {Edit3, Edit8})
        kit::onKeys(box, {.keyPress = [this](QChar &key) { Edit3KeyPress(key); }});
    using C = kit::CounterBoxes::Counter;
    // Edit5 and Edit7 follow every change of their counters, but Edit6 changes only at
    // showProblem, which hyoji calls once the problem is on screen.
    counterBoxes.bind(session, {
        {Edit5, C::Mondaimax, kit::CounterBoxes::When::EveryChange},
        {Edit7, C::Seitoritu, kit::CounterBoxes::When::EveryChange},
        {Edit6, C::Mondaibango, kit::CounterBoxes::When::WithProblem},
    });
    session.setDescribe([this] { return shown(); });

    // FormCreate runs under kit::guard, as the event handlers run under kit::guarded.
    kit::guard([this] { FormCreate(); });
}

void TForm2::FormCreate()
{
    // The blank picture first: if "mascot.bmp" fails, the window opens with it
    // and with no set until the child picks a kind.
    frontEnd.startBlankThenMascot(81, 81);
    Edit4->setText(QStringLiteral("こたえをいれてぼたん！"));
    show(); // hyoji moves the focus, so the window must be visible first
    sakumon();
    hyoji();
    RadioGroup1->setItemIndex(0);
}

void TForm2::RadioGroup1Click()
{
    sakumon();
    hyoji();
}

void TForm2::Button1Click()
{
    // No set exists only after a failed start-up: there is nothing to judge
    // and no count to divide by, so the press is refused.
    if (!session.started())
        return;
    // Once a set is over, the button (and Enter) starts the next one.
    if (session.over()) {
        sakumon();
        hyoji();
    } else {
        hantei();
    }
}

void TForm2::Edit3KeyPress(QChar &key)
{
    // A held Enter clicks once: its repeats would judge the next problem's
    // empty box.
    if (key == QChar(kit::VK_RETURN) && !kit::keyDownIsRepeat())
        Button1Click();
}

void TForm2::Button3Click() { close(); }

void TForm2::sakumon()
{
    // Reseeding from the clock gives each set its own shuffle.
    random.reseedFromClock();
    mondai = permo8::makeSet(RadioGroup1->itemIndex(), CheckBox1->isChecked(), random);
    // mondaimax is 9 for the kinds without 0 and 10 for those with it, so the set's size follows
    // the kind.
    session.start(mondai.mondaimax);
}

void TForm2::hyoji()
{
    // The local is also called n, and inside its own initialiser that name already means the
    // QString, so the member n needs this->.
    const QString n = QString::number(this->n(session.mondaibango()));
    // Addition shows n＋□＝１０ with Edit3 as the answer box; subtraction shows １０－n＝□ with Edit8. For
    // n = 3 the right answer is 7 in either layout.
    if (permo8::isAddition(RadioGroup1->itemIndex())) {
        Edit1->setText(n);
        Edit2->setText(QStringLiteral("＋"));
        Edit3->setText(QString());
        Edit8->setText(QStringLiteral("１０"));
        Edit3->setFocus();
    } else {
        Edit1->setText(QStringLiteral("１０"));
        Edit2->setText(QStringLiteral("－"));
        Edit3->setText(n);
        Edit8->setText(QString());
        Edit8->setFocus();
    }
    session.updateRate();
    counterBoxes.showProblem();
    // This restores the judging label after a finished set has shown もういちど.
    Button1->setText(QStringLiteral("これにきめる"));
}

QLineEdit *TForm2::answerBox() const
{
    return permo8::isAddition(RadioGroup1->itemIndex()) ? Edit3 : Edit8;
}

// With たしざん ticked in order and n = 3, the kind is たしざん・じゅんばんにやる and the problem text is 3＋□＝１０.
kit::Drill::Shown TForm2::shown() const
{
    QString kind = RadioGroup1->item(RadioGroup1->itemIndex())->text();
    if (CheckBox1->isChecked())
        kind += QStringLiteral("・") + CheckBox1->text();
    const auto box = [this](const QLineEdit *e) {
        return e == answerBox() ? QStringLiteral("□") : e->text();
    };
    return {kind, box(Edit1) + Edit2->text() + box(Edit3) + lavel1->text() + box(Edit8), answerBox()->text()};
}

void TForm2::hantei()
{
    // Because judgeWhileShown is false, the session can refuse a press here; such a press then
    // changes nothing.
    if (!session.mayJudge())
        return;
    // An entry that is not a whole number raises the conversion error here,
    // before any feedback or counter changes.
    const bool seikaif = permo8::hantei(answerBox()->text(), mondai.mondai[2][session.mondaibango()]);
    if (seikaif) {
        const kit::Drill::Step step = session.right(QStringLiteral("せいかいです"));
        // On the last problem, the set is over instead of moving on. The button keeps the
        // session's state and now starts the next set.
        if (step == kit::Drill::Step::SetOver) {
            Edit4->setText(QStringLiteral("おしまいです"));
            Button1->setText(QStringLiteral("もういちど"));
        } else {
            hyoji();
        }
    } else {
        // A wrong answer leaves the typed text in place; only hyoji clears the box, after a right
        // answer.
        session.wrong(QStringLiteral("ちがいます"));
        answerBox()->setFocus();
    }
}

} // namespace permo8
