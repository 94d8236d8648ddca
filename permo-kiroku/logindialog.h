#pragma once
// The teacher's login to a record server: the server and database as the
// store names them, the teacher's name (the server's login role) and the
// password, hidden as it is typed; what went wrong at the last try above,
// with the driver's own words under it, smaller, for the administrator.
#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;

namespace kiroku {

// What the login box shows.
struct LoginRequest {
    QString server;
    QString database;
    QString name;    // offered in the name field
    QString problem; // why the last try failed; empty at the first asking
    QString detail;  // the driver's words (no password); may be empty
};

// What the teacher typed.
struct LoginAnswer {
    QString name;
    QString password;
};

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(const LoginRequest &request, QWidget *parent = nullptr);
    LoginAnswer answer() const;

private:
    QLineEdit *m_name;
    QLineEdit *m_password;
};

// Shows the login box modally; nullopt: the teacher gave up.
std::optional<LoginAnswer> askLogin(QWidget *parent, const LoginRequest &request);

} // namespace kiroku
