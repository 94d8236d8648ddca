#include "kit/controls/perA7.h"

#include "kit/controls/controls.h"
#include "kit/dialogs/dialogs.h"
#include "kit/base/error.h"
#include "kit/controls/keys.h"
#include "kit/base/numbers.h"
#include "kit/controls/value1.h"

namespace kit {

namespace {
TForm2 *g_form2 = nullptr;
} // namespace

TForm2::TForm2(QWidget *parent)
    : QDialog(parent),
      Edit1(makeEdit(this, {16, 24, 209, 31}, QString(), pixelFont(19), true)),
      Edit2(makeEdit(this, {231, 24, 97, 31}, QString(), pixelFont(19), false)),
      TouchKeyboard1(new TouchKeyboard(QStringLiteral("けす"), QStringLiteral("エンター"), this))
{
    setWindowTitle(QStringLiteral("かずの　にゅうりょく"));
    setFont(pixelFont(11));
    setFixedSize(339, 403);
    Edit1->setFocusPolicy(Qt::NoFocus); // shows the question only; never a tab stop
    TouchKeyboard1->setGeometry(8, 80, 318, 297);
    nameControls({
        {Edit1, "Edit1", QStringLiteral("しつもん")},
        {Edit2, "Edit2", QStringLiteral("かず")},
        {TouchKeyboard1, "TouchKeyboard1", QStringLiteral("すうじのキー")},
    });
    onKeys(Edit2, {.keyDown = [this](int &key) { Edit2KeyDown(key); }});
    if (!g_form2)
        g_form2 = this;
}

TForm2::~TForm2()
{
    if (g_form2 == this)
        g_form2 = nullptr;
}

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    guard([this] { FormShow(); });
}

void TForm2::FormShow()
{
    const bool copies = value1::kazumode == 2;
    Edit1->setText(copies ? QStringLiteral("なんにんぶんですか→") : QStringLiteral("もんだいすうは→"));
    Edit2->clear();
    Edit2->insert(copies ? QStringLiteral("1") : QStringLiteral("10"));
    // Selected, with the caret after it, so that the first digit typed replaces
    // the default instead of being added to it.
    Edit2->selectAll();
    Edit2->setFocus();
}

void TForm2::Edit2KeyDown(int &key)
{
    if (key != VK_RETURN)
        return;
    // An entry that is not a whole number raises here: the error box shows, and
    // the dialog stays open with the text as it was.
    const qint32 n = entryToInt(Edit2->text());
    value1::kazu = n < 1 ? 1 : n;
    key = 0;
    accept();
}

TForm2 *Form2()
{
    // The programs create the dialog at start-up; one made here serves a caller
    // that runs without it (a test of a single window).
    if (!g_form2)
        new TForm2;
    return g_form2;
}

qint32 askNumber(qint32 mode)
{
    value1::kazumode = mode;
    dialogs().execModal(Form2());
    return value1::kazu;
}

} // namespace kit
