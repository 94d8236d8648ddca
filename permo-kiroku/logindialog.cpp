/*
 * Shows the teacher's login box, built from a LoginRequest. The server and database are shown but
 * can't be edited; the name and hidden password can be typed. Any message from the last failed try
 * is shown above the form, with the driver's text under it. askLogin runs the box modally through
 * kit::dialogs().execModal, and returns the typed name and password only when the box was
 * accepted.
 */
#include "permo-kiroku/logindialog.h"

#include "kit/controls/controls.h"
#include "kit/dialogs/dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kiroku {

namespace {

// The field is read-only and takes focus only on a click, so Tab moves past it. Its minimum width
// keeps long server names readable.
QLineEdit *shownOnly(const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::ClickFocus);
    field->setMinimumWidth(320);
    return field;
}

} // namespace

LoginDialog::LoginDialog(const LoginRequest &request, QWidget *parent)
    : QDialog(parent), m_name(new QLineEdit(request.name, this)), m_password(new QLineEdit(this))
{
    setWindowTitle(u"きろく　－　先生のログイン"_s);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(u"きろくを見るには、先生の名前とパスワードでサーバーに入ります。"_s, this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // The problem line appears only after a failed try, in a bold red 16-pixel face.
    if (!request.problem.isEmpty()) {
        auto *problem = new QLabel(request.problem, this);
        problem->setObjectName(u"loginProblem"_s);
        problem->setWordWrap(true);
        problem->setFont(kit::pixelFont(16, true, kit::kPGothic));
        kit::setTextColour(problem, kit::kRed);
        layout->addWidget(problem);
    }
    // Plain text keeps the driver's words from being read as rich text, and mouse selection lets
    // them be copied for the administrator.
    if (!request.detail.isEmpty()) {
        auto *detail = new QLabel(request.detail, this);
        detail->setObjectName(u"loginDetail"_s);
        detail->setWordWrap(true);
        detail->setTextFormat(Qt::PlainText);
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        detail->setFont(kit::pixelFont(12, false, kit::kPGothic));
        detail->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(detail);
    }

    auto *form = new QFormLayout;
    QLineEdit *server = shownOnly(request.server, this);
    QLineEdit *database = shownOnly(request.database, this);
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(u"サーバー"_s, server);
    form->addRow(u"データベース"_s, database);
    form->addRow(u"先生の名前"_s, m_name);
    form->addRow(u"パスワード"_s, m_password);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"ログイン"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"やめる"_s);
    // Accepting or rejecting sets the dialog's result, which askLogin reads after execModal
    // returns.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    kit::nameControls({
        {server, "serverField", u"サーバー"_s},
        {database, "databaseField", u"データベース"_s},
        {m_name, "nameField", u"先生の名前"_s},
        {m_password, "passwordField", u"パスワード"_s},
    });
    // The name is usually right: the password is what is typed.
    if (request.name.isEmpty())
        m_name->setFocus();
    else
        m_password->setFocus();
}

// The name is trimmed, but the password is not, so spaces typed in it are kept.
LoginAnswer LoginDialog::answer() const { return {m_name->text().trimmed(), m_password->text()}; }

std::optional<LoginAnswer> askLogin(QWidget *parent, const LoginRequest &request)
{
    LoginDialog dialog(request, parent);
    kit::dialogs().execModal(&dialog);
    // Cancel, or closing the box, gives a result other than Accepted, so nullopt is returned.
    if (dialog.result() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answer();
}

} // namespace kiroku
