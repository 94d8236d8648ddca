/*
 * Runs the file-driven drill's window: it builds the controls, wires each button to a handler run
 * inside kit::guarded, and hands every judgement to the kit::Drill session. Button1Click reads a
 * problem file into mondai, and startSet then shows record 0 (the set name and count) and record
 * 1's problem. Edit5Enter judges the typed answer against the current record and either moves on
 * or ends the set through owari. Button2Click alternates between showing the answer and moving
 * past it, and it uses its own caption, together with the session, as state. Every handler shares
 * mondai and the session's problem number, and mondai.at(session.mondaibango()) is always the
 * current record.
 */
#include "permo1/Per1.h"

#include "kit/app/drillparts.h"
#include "kit/dialogs/canvas.h"
#include "kit/controls/controls.h"
#include "kit/dialogs/dialogs.h"
#include "kit/media/help.h"
#include "kit/print/insatu.h"
#include "kit/base/numbers.h"
#include "permo1/hantei.h"

#include <QFileInfo>

using kit::kGothic;
using kit::kGreen;
using kit::makeButton;
using kit::makeLabel;
using kit::pixelFont;
using kit::showBox;

namespace permo1 {

namespace {

// Shown in Edit6 when a set starts and also handed to the answer box binding.
const QString kPrompt = QStringLiteral("こたえをいれてエンターをおす");
const QString kShowCaption = QStringLiteral("せいかいをだす");
const QString kNextCaption = QStringLiteral("つぎのもんだい");

qint32 asNumber(const QString &text)
{
    int errpos = 0;
    return kit::seisuyomu(text, errpos);
}

} // namespace

// Members are built in the order the class declares them, so the controls exist before frontEnd
// takes Edit6, Image1 and MediaPlayer1, and frontEnd exists before session takes it; reordering
// the declarations would pass unbuilt objects.
TForm1::TForm1(QWidget *parent)
    : QWidget(parent),
      Edit1(showBox(this, {8, 8, 313, 26}, QStringLiteral("もんだいめい"), pixelFont(13, false, QStringLiteral("System")), Qt::black)),
      Label1(makeLabel(this, {8, 48, 72, 17}, QStringLiteral("ぜんぶで"), pixelFont(17, false, kGothic))),
      Edit2(showBox(this, {80, 48, 49, 26}, QStringLiteral("０"), pixelFont(13, false, QStringLiteral("System")), Qt::black)),
      Label2(makeLabel(this, {136, 56, 0, 0}, QStringLiteral("もん"), pixelFont(17, false, kGothic))),
      Edit3(showBox(this, {16, 80, 57, 26}, QStringLiteral("０"), pixelFont(13, false, QStringLiteral("System")), Qt::black)),
      Label3(makeLabel(this, {80, 88, 0, 0}, QStringLiteral("もんめ"), pixelFont(17, false, kGothic))),
      Label4(makeLabel(this, {8, 120, 0, 0}, QStringLiteral("せいかい"), pixelFont(17, false, kGothic))),
      Edit7(showBox(this, {80, 120, 49, 26}, QStringLiteral("０"), pixelFont(13, false, QStringLiteral("System")), Qt::black)),
      Label5(makeLabel(this, {136, 128, 0, 0}, QStringLiteral("もん"), pixelFont(17, false, kGothic))),
      Panel4(kit::makePanel(this, {176, 40, 97, 97})),
      Image1(new kit::PictureBox(Panel4)),
      Panel3(kit::makePanel(this, {279, 47, 402, 107})),
      Label6(makeLabel(Panel3, {9, 1, 0, 0}, QStringLiteral("コンピュータからのおしらせ"), pixelFont(18, false, kGothic))),
      Edit6(showBox(Panel3, {1, 33, 384, 32}, QString(), pixelFont(24, true, kGothic), kGreen)),
      Panel1(kit::makePanel(this, {16, 160, 686, 193})),
      Edit4(showBox(Panel1, {16, 8, 649, 72}, QStringLiteral("もんだい"), pixelFont(64, false, kGothic), Qt::black)),
      Label8(makeLabel(Panel1, {8, 104, 64, 64}, QStringLiteral("＝"), pixelFont(64, false, kGothic))),
      Edit5(kit::makeEdit(Panel1, {80, 104, 585, 72}, QStringLiteral("こたえ"), pixelFont(64, false, kGothic), false)),
      Panel2(kit::makePanel(this, {8, 368, 694, 82})),
      Button1(makeButton(Panel2, {26, 8, 138, 65}, QStringLiteral("もんだいえらび"), pixelFont(15, true, kGothic))),
      Button2(makeButton(Panel2, {192, 8, 146, 65}, QStringLiteral("せいかいをだす"), pixelFont(15, true, kGothic))),
      Button4(makeButton(Panel2, {368, 8, 138, 65}, QStringLiteral("はじめから"), pixelFont(17, true, kGothic))),
      Button3(makeButton(Panel2, {544, 8, 129, 65}, QStringLiteral("おしまい"), pixelFont(17, true, kGothic))),
      BitBtn2(makeButton(this, {584, 0, 41, 41}, QString(), pixelFont(13, false, QStringLiteral("System")))),
      BitBtn1(makeButton(this, {665, 0, 41, 41}, QString(), pixelFont(13, false, QStringLiteral("System")))),
      TouchKeyboard1(new kit::TouchKeyboard(QStringLiteral("ひだりをけす"), QStringLiteral("エンター"), this)),
      MediaPlayer1(new kit::SoundPlayer(this)),
      frontEnd(Edit6, Image1, MediaPlayer1),
      session(frontEnd, permo1::kDrillRules)
{
    setWindowTitle(QStringLiteral("ぺるも１  Ver3.10"));
    setFont(pixelFont(13, false, QStringLiteral("System")));
    // The touch keyboard below is placed at y 456 with height 336, so it ends at 792, inside this
    // height.
    setFixedSize(714, 800);
    kit::setTextColour(Edit5, Qt::black);
    kit::setTextColour(Label8, Qt::black);
    Image1->setGeometry(8, 8, 81, 81);
    BitBtn2->setIcon(QPixmap::fromImage(kit::printerPicture()));
    BitBtn2->setIconSize(QSize(33, 33));
    BitBtn1->setIcon(QPixmap::fromImage(kit::helpPicture()));
    BitBtn1->setIconSize(QSize(33, 33));
    TouchKeyboard1->setGeometry(8, 456, 694, 336);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button4);
    setTabOrder(Button4, Button3);
    // Gives each control its window name and a Japanese label.
    kit::nameControls({
        {Edit1, "Edit1", QStringLiteral("もんだいめい")},
        {Edit2, "Edit2", QStringLiteral("もんだいのかず")},
        {Edit3, "Edit3", QStringLiteral("いまのもんだい")},
        {Edit7, "Edit7", QStringLiteral("せいかいのかず")},
        {Image1, "Image1", QStringLiteral("え")},
        {Edit6, "Edit6", QStringLiteral("おしらせ")},
        {Edit4, "Edit4", QStringLiteral("もんだい")},
        {Edit5, "Edit5", QStringLiteral("こたえ")},
        {Button1, "Button1", QStringLiteral("もんだいえらび")},
        {Button2, "Button2", QStringLiteral("せいかいをだす")},
        {Button4, "Button4", QStringLiteral("はじめから")},
        {Button3, "Button3", QStringLiteral("おしまい")},
        {BitBtn2, "BitBtn2", QStringLiteral("いんさつ")},
        {BitBtn1, "BitBtn1", QStringLiteral("ヘルプ")},
        {TouchKeyboard1, "TouchKeyboard1", QStringLiteral("すうじのキー")},
    });

    // Each handler runs inside the error guard.
    connect(Button1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button2Click));
    connect(Button4, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button4Click));
    connect(Button3, &QPushButton::clicked, this, kit::guarded(this, &TForm1::Button3Click));
    connect(BitBtn1, &QPushButton::clicked, this, kit::guarded(this, &TForm1::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, kit::guarded(this, &TForm1::BitBtn2Click));
    // Enter in Edit5 reaches Edit5Enter through this binding, which also takes the session, the
    // keyupf gate and the prompt.
    kit::bindAnswerBox(Edit5, session, keyupf, kPrompt, [this] { Edit5Enter(); });
    using C = kit::CounterBoxes::Counter;
    // Edit7 follows the right-answer count at every change, but Edit3 shows the problem number
    // only when showProblem is called, so each handler that moves to a new problem must call it.
    counterBoxes.bind(session, {
        {Edit7, C::Seikaisu, kit::CounterBoxes::When::EveryChange},
        {Edit3, C::Mondaibango, kit::CounterBoxes::When::WithProblem},
    });
    // The session reads shown() at each judgement.
    session.setDescribe([this] { return shown(); });

    Button1->setFocus();
    // Runs last, once every binding exists, inside the error guard.
    kit::guard([this] { FormCreate(); });
}

void TForm1::FormCreate()
{
    Edit6->setText(QStringLiteral("もんだいをえらんでね"));
    Button2->setText(kShowCaption);
    // The size matches the 81 by 81 geometry given to Image1 above.
    frontEnd.startBlankThenMascot(81, 81);
    // Hints only on the two picture buttons.
    BitBtn2->setToolTip(QStringLiteral("問題の印刷"));
    BitBtn1->setToolTip(QStringLiteral("ヘルプの表示"));
}

bool TForm1::yomikomi(const QString &filename)
{
    // A file that cannot be opened or read throws instead of returning, and the throw leaves
    // through the guard around Button1Click; only a refused count, such as 0 or 101, reaches this
    // message.
    if (permo1::yomikomi(filename, mondai) == permo1::LoadOutcome::Loaded)
        return true;
    // A set of no problems, or more than the table holds, cannot be drilled.
    kit::dialogs().message(
        this, kit::applicationTitle(),
        QStringLiteral("%1 は読み込めませんでした。\n"
                       "2行目の問題数を 1 から %2 までの半角数字にしてください。")
            .arg(QFileInfo(filename).fileName())
            .arg(permo1::kMaxProblems),
        kit::Dialogs::Icon::Information, kit::Dialogs::Buttons::Ok);
    return false;
}

void TForm1::startSet(bool fileRead, bool mascot)
{
    // Record 0 holds the set name in mondaibun and the count text in kotaebun; Edit2 shows the
    // text as written, while the session gets the number read from it.
    Edit1->setText(mondai[0].mondaibun);
    const qint32 count = asNumber(mondai[0].kotaebun);
    Edit2->setText(mondai[0].kotaebun);
    if (fileRead) {
        session.start(count);
    } else {
        // Before any file, starting again shows the empty table and sets the
        // counters, but no set runs: Enter and the answer button stay idle.
        session.awaitStart(count);
    }
    counterBoxes.showProblem();
    // Problem 1 is record 1, since record 0 is the header.
    Edit4->setText(mondai[1].mondaibun);
    Edit5->setText(QStringLiteral("こたえ"));
    // The new set shows no answer: the button says so before the mascot is
    // loaded, since a missing mascot ends this handler there.
    Button2->setText(kShowCaption);
    // Only starting again passes true; a freshly read file starts without reloading the mascot.
    if (mascot)
        session.loadMascot();
    Edit6->setText(kPrompt);
    Edit5->setFocus();
    // The focus may arrive only once the open dialog has given the window
    // back; select "こたえ" now so that the first key replaces it even then.
    Edit5->selectAll();
}

void TForm1::Button1Click()
{
    const QString filename = kit::dialogs().openFileWithName(
        this, QStringLiteral("問題ファイル (*.txt);;all files (*)"), QStringLiteral("*.txt"));
    if (filename.isEmpty())
        return;
    // After a refused count the table and any running set are untouched, because nothing was
    // stored.
    if (!yomikomi(filename))
        return;
    startSet(true, false);
}

// session.started() is true once a file was read, so starting again replays the loaded table from
// problem 1; before any file it only shows the empty table.
void TForm1::Button4Click() { startSet(session.started(), true); }

void TForm1::Edit5Enter()
{
    // The two texts are compared as numbers, so an answer line such as "20こ" accepts 20.
    if (permo1::hantei(Edit5->text(), mondai.at(session.mondaibango()).kotaebun)) {
        const kit::Drill::Step step = session.right(QStringLiteral("せいかいです！"));
        // An answer shown is taken back (the caption is the same otherwise).
        Button2->setText(kShowCaption);
        // When the right answer finishes the set, the score is shown and focus returns to choosing
        // a file.
        if (step == kit::Drill::Step::SetOver) {
            owari();
            Button1->setFocus();
        } else {
            Edit4->setText(mondai.at(session.mondaibango()).mondaibun);
            counterBoxes.showProblem();
            // Clears the answer box for the next problem.
            kit::emptyBox(Edit5);
        }
    } else {
        // The problem stays on screen for another try.
        session.wrong(QStringLiteral("ぶ～　まちがえたよ"));
    }
}

void TForm1::owari()
{
    const qint32 score = session.score();
    Edit4->setText(QString::number(score) + QStringLiteral("てんです。"));
    Edit5->setText(QStringLiteral("おしまいです。"));
    Edit6->setText(QStringLiteral("下のボタンでえらんでね☆"));
}

bool TForm1::answerButtonMovesOn() const
{
    // True while a solution is shown, or after moveOn ended the set, which keeps the kNextCaption
    // caption. After a right answer ends the set, the caption is back to kShowCaption, so the
    // press falls to the allows check below.
    return session.solutionShown() || (session.over() && Button2->text() == kNextCaption);
}

// The set name, the problem text on screen and the text typed.
kit::Drill::Shown TForm1::shown() const { return {mondai[0].mondaibun, Edit4->text(), Edit5->text()}; }

void TForm1::Button2Click()
{
    if (!answerButtonMovesOn()) {
        // No file read yet, or the set is over: no answer to show.
        if (!session.allows(kit::Drill::Operation::ShowSolution))
            return;
        // The answer line appears exactly as the file has it, so any text after the number shows
        // too.
        Edit5->setText(mondai.at(session.mondaibango()).kotaebun); // as written in the file
        session.loadMascot();
        Edit6->setText(QStringLiteral("こたえをいれてエンター"));
        // Showing the solution can itself end the set, which then goes straight to the score.
        if (session.showSolution() == kit::Drill::Step::SetOver) {
            owari();
            Button1->setFocus();
        } else {
            Button2->setText(kNextCaption);
        }
        return;
    }
    // The answer is showing: move on; the skipped problem counts as not right.
    if (session.moveOn() == kit::Drill::Step::SetOver) {
        owari(); // the caption stays: a further press ends the set again
        return;
    }
    // Same steps as a right answer that moves on, plus restoring the caption and the focus.
    Edit4->setText(mondai.at(session.mondaibango()).mondaibun);
    counterBoxes.showProblem();
    kit::emptyBox(Edit5);
    Button2->setText(kShowCaption);
    Edit5->setFocus();
}

void TForm1::Button3Click() { close(); }

void TForm1::BitBtn1Click() { kit::showHelp(this, QStringLiteral("permo1.html")); }

void TForm1::BitBtn2Click()
{
    // The very problems of the loaded file, as many as its count; the drill
    // on the screen is only read, never changed.
    kit::PrintRequest r = kit::drillPrintRequest(this, session, nullptr, nullptr, nullptr, {});
    // Each printed sheet is headed by the set name.
    r.kind = mondai[0].mondaibun; // the set name
    r.confirmationText = QStringLiteral("このボタンは　もんだいを いんさつするボタンです。\r\n\n"
                                        "いんさつしますか？");
    r.rows = 10;
    r.fontPoints = 20;
    // Writes record p in row slot of a page, at height U times (slot + 1) from margin M; with
    // answers, the answer line follows " =".
    r.writeRow = [this](kit::Canvas &canvas, const kit::PageGeometry &g, int slot, qint32 p,
                        bool answers) {
        const permo1::Record &record = mondai.at(p);
        canvas.textOut(g.M, g.U * slot + g.U,
                       record.mondaibun + QStringLiteral(" =") + (answers ? record.kotaebun : QString()));
    };
    kit::insatu(r);
}

} // namespace permo1
