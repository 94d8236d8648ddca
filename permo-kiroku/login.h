#pragma once
// Logging in to a record server as a teacher: which name to log in with, why
// a login failed (in the teacher's words, the driver's own text kept apart for
// the administrator), and the server and name remembered from the last login
// that worked. No widgets here: the commands without a window use it too.
#include "kit/records/store.h"

#include <QString>

namespace kiroku {

// The teachers' role that a school's set-up makes.
inline const QString kTeacherRole = QStringLiteral("permo_teacher");

// Why a store did not open.
struct Trouble {
    enum class Kind {
        Other,        // anything else: the driver's text tells
        NoPassword,   // the server wants a password and none was given
        Login,        // wrong password or name
        NoRights,     // logged in, but the name is not a teacher's
        NoDatabase,   // the server has no such database
        Unreachable,  // no server answers there
        Timeout,      // the server did not answer in time
        SslWanted,    // the server takes only encrypted connections
        Ssl,          // the encrypted connection could not be made
        NotAllowed,   // the server's pg_hba.conf refuses this machine
        Busy,         // too many connections, or the server starts or stops
    };
    Kind kind = Kind::Other;
    QString text;   // what went wrong and what to do, in Japanese
    QString detail; // what the driver said, any password hidden; may be empty
    // Whether typing another name or password may help.
    bool loginHelps() const { return kind == Kind::NoPassword || kind == Kind::Login || kind == Kind::NoRights; }
};

// Explains `error` (Store::error() or kiroku::openStore()'s) for a store at
// `address`; `password` (the one typed, if any) never appears in the result.
Trouble explain(const QString &error, const kit::records::StoreAddress &address, const QString &password = {});
// The explanation and, under it, the driver's text: for a message box or a
// command's error output.
QString troubleText(const Trouble &trouble);

// The server as a teacher reads it: "host" or "host:port" (a socket folder
// as it is), never a password.
QString serverOf(const kit::records::StoreAddress &address);

// A PostgreSQL store URL with another login name and without any password
// (in its user information or its query).
QString urlWithLogin(const QString &url, const QString &name);

// The server and login name of the last login that worked, in a small
// settings file of the teacher's own (never a password).
class LoginMemory {
public:
    // ~/.config/permo/kiroku.conf (XDG_CONFIG_HOME is honoured).
    static QString defaultFile();
    explicit LoginMemory(const QString &file = defaultFile());
    // The name to offer for this server and database: the one remembered
    // for them, else kTeacherRole.
    QString nameFor(const QString &server, const QString &database) const;
    // Remembers that `name` logged in to this server and database.
    void remember(const QString &server, const QString &database, const QString &name) const;

private:
    QString m_file;
};

} // namespace kiroku
