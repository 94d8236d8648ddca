/*
 * Turns a driver's error about a record store into a Trouble the teacher can read, and keeps the
 * server, database and name of the last login that worked. explain hides any password in the
 * driver's text and sorts the error by English and Japanese phrases and bracketed SQLSTATE codes.
 * It then fills a Japanese message with the server text from serverOf and the login name.
 * troubleText joins that message with the driver's text, and urlWithLogin puts a new login name
 * into a store URL without any password. LoginMemory keeps no state but a file path, and reads or
 * writes an INI file through QSettings on each call.
 */
#include "permo-kiroku/login.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include <initializer_list>

using namespace Qt::StringLiterals;
using kit::records::StoreAddress;

namespace kiroku {

namespace {

// Whether the text holds any of the words. The server words its messages in
// its own language (lc_messages) and libpq in the client's, so the English
// and the Japanese forms are both looked for; the SQLSTATE of a failed
// statement stands in brackets after Qt's text.
bool holds(const QString &text, std::initializer_list<const char16_t *> words)
{
    // The search ignores case, and an empty list of words gives false.
    for (const char16_t *w : words)
        if (text.contains(QString::fromUtf16(w), Qt::CaseInsensitive))
            return true;
    return false;
}

// The first matching test decides the kind, so the order of the tests matters: for example, a text
// holding both "certificate" and "password authentication failed" is Ssl, not Login.
Trouble::Kind kindOf(const QString &e)
{
    using K = Trouble::Kind;
    // Encryption first: the server's refusal names it inside its pg_hba.conf
    // message, and libpq's own words name SSL.
    if (holds(e, {u"no pg_hba.conf entry"}) || (holds(e, {u"pg_hba.conf"}) && holds(e, {u"エントリがありません"})))
        return holds(e, {u"no encryption", u"暗号化なし"}) ? K::SslWanted : K::NotAllowed;
    if (holds(e, {u"server does not support SSL", u"SSLをサポートしていません", u"SSL error", u"SSLエラー",
                  u"SSL SYSCALL", u"certificate", u"証明書", u"SSL connection", u"SSL接続"}))
        return K::Ssl;
    if (holds(e, {u"fe_sendauth: no password supplied"}))
        return K::NoPassword;
    // The bracketed codes match the SQLSTATE that Qt appends in brackets, whatever language the
    // words are in.
    if (holds(e, {u"password authentication failed", u"パスワード認証に失敗", u"(28P01)", u"(28000)",
                  u"Peer authentication failed", u"(peer)認証に失敗", u"is not permitted to log in",
                  u"ログインが許可されません"}))
        return K::Login;
    // The pattern is compiled once, and the quotes may hold any role name.
    static const QRegularExpression noRole(uR"((role "[^"]*" does not exist|ロール"[^"]*"は存在しません))"_s);
    if (noRole.match(e).hasMatch())
        return K::Login;
    static const QRegularExpression noDatabase(
        uR"((database "[^"]*" does not exist|データベース"[^"]*"は存在しません|\(3D000\)))"_s);
    if (noDatabase.match(e).hasMatch())
        return K::NoDatabase;
    // Rights are tested only after the login tests, so a refused login is never taken for a
    // missing right.
    if (holds(e, {u"permission denied", u"へのアクセスが拒否されました", u"権限がありません", u"(42501)",
                  u"must be owner", u"所有者でなければなりません"}))
        return K::NoRights;
    if (holds(e, {u"timeout expired", u"タイムアウト期間が過ぎました", u"timed out", u"タイムアウトしました"}))
        return K::Timeout;
    if (holds(e, {u"too many connections", u"too many clients", u"接続が多すぎます", u"クライアント数が多すぎます",
                  u"connection slots are reserved", u"(53300)", u"is starting up", u"is shutting down",
                  u"in recovery mode", u"起動処理中", u"シャットダウンしています", u"(57P03)"}))
        return K::Busy;
    // "connection to server" is broad, so it comes last, after every more exact kind has had its
    // chance.
    if (holds(e, {u"could not connect", u"connection refused", u"接続を拒否", u"could not translate host name",
                  u"アドレスに変換できませんでした", u"no route to host", u"network is unreachable",
                  u"no such file or directory", u"そのようなファイルやディレクトリはありません",
                  u"server closed the connection unexpectedly", u"サーバーへの接続に失敗しました",
                  u"connection to server", u"(08001)", u"(08006)"}))
        return K::Unreachable;
    return K::Other;
}

} // namespace

QString serverOf(const StoreAddress &a)
{
    // An empty host shows as "localhost". Host "db" with port 5432 gives "db:5432", and port 0
    // gives just "db".
    QString where = a.host.isEmpty() ? u"localhost"_s : a.host;
    if (a.port > 0)
        where += u':' + QString::number(a.port);
    return where;
}

Trouble explain(const QString &error, const StoreAddress &a, const QString &password)
{
    Trouble t;
    // Every occurrence of the typed password and of the address's own password is replaced by ***.
    // Both are masked because the typed one may differ from the one in the URL, and empty ones are
    // not searched for.
    QString detail = error;
    if (!password.isEmpty())
        detail.replace(password, u"***"_s);
    if (!a.password.isEmpty())
        detail.replace(a.password, u"***"_s);
    // Here kind stays Other and detail stays empty, so troubleText shows the text only once.
    if (a.engine != StoreAddress::Engine::PostgreSQL || !a.valid()) {
        // A file, or a URL that cannot be used: our own words already.
        t.text = detail;
        return t;
    }
    // The raw error is what gets sorted; only the shown detail is masked.
    t.kind = kindOf(error);
    t.detail = detail;
    const QString server = serverOf(a);
    // With no user in the address, the messages name a placeholder in place of the login name.
    const QString name = a.user.isEmpty() ? u"（ログイン名）"_s : a.user;
    using K = Trouble::Kind;
    // Every Kind has a case, so t.text is always set on this path.
    switch (t.kind) {
    case K::NoPassword:
        t.text = u"サーバー %1 は、%2 のパスワードを求めています。パスワードを入れてください。"_s.arg(server, name);
        break;
    case K::Login:
        t.text = u"先生の名前（%1）か、パスワードがちがいます。入れなおしてください。"_s.arg(name);
        break;
    case K::NoRights:
        // %1 appears twice and gets the name both times; %2 and %3 take the drill role and
        // kTeacherRole.
        t.text = u"%1 には、きろくを見る権限がありません。%1 は先生用の名前ではありません（%2 はドリルがきろくを送るための名前です）。"
                 "先生用の名前（ふつうは %3）で入ってください。"_s.arg(name, u"permo_drill"_s, kTeacherRole);
        break;
    case K::NoDatabase:
        t.text = u"サーバー %1 に、データベース %2 がありません。保存先の名前がまちがっていないか、管理者に確かめてもらってください。"_s
                     .arg(server, a.database);
        break;
    case K::Unreachable:
        t.text = u"サーバー %1 につながりません。サーバーが動いているか、このコンピューターがネットワークにつながっているかを"
                 "確かめてください。直らないときは管理者に連絡してください。"_s.arg(server);
        break;
    case K::Timeout:
        t.text = u"サーバー %1 から、決まった時間のうちに返事がありませんでした。ネットワークとサーバーを確かめて、"
                 "もう一度ためしてください。"_s.arg(server);
        break;
    case K::SslWanted:
        t.text = u"サーバー %1 は、暗号化（SSL）した接続しか受け付けません。管理者に、保存先の URL に "
                 "?sslmode=require を付けてもらってください。"_s.arg(server);
        break;
    case K::Ssl:
        t.text = u"サーバー %1 と、暗号化（SSL）した接続ができません（サーバーが SSL を使っていないか、証明書が合いません）。"
                 "管理者に連絡してください。"_s.arg(server);
        break;
    case K::NotAllowed:
        t.text = u"サーバー %1 が、このコンピューターからの接続を許していません（サーバーの pg_hba.conf）。"
                 "管理者に、このコンピューターと名前 %2 を許可してもらってください。"_s.arg(server, name);
        break;
    case K::Busy:
        t.text = u"サーバー %1 はいま接続を受け付けていません（接続が多すぎるか、起動中・停止中です）。"
                 "しばらく待ってから、もう一度ためしてください。"_s.arg(server);
        break;
    case K::Other:
        t.text = u"きろくの保存先（サーバー %1、データベース %2）をひらけません。下の説明を管理者に見せてください。"_s.arg(
            server, a.database);
        break;
    }
    return t;
}

QString troubleText(const Trouble &trouble)
{
    // With an empty detail, or a detail equal to the text, only the text is returned; otherwise
    // the detail follows after a blank line under the "（くわしく）" heading.
    if (trouble.detail.isEmpty() || trouble.detail == trouble.text)
        return trouble.text;
    return trouble.text + u"\n\n（くわしく）"_s + trouble.detail;
}

QString urlWithLogin(const QString &url, const QString &name)
{
    QUrl u(url, QUrl::StrictMode);
    // A URL that fails strict parsing comes back exactly as given.
    if (!u.isValid())
        return url;
    // The user and password query items are removed, so the URL carries its login only in its user
    // information.
    QUrlQuery query(u);
    query.removeAllQueryItems(u"user"_s);
    query.removeAllQueryItems(u"password"_s);
    u.setQuery(query);
    u.setPassword({});
    // DecodedMode takes the name literally, and FullyEncoded output percent-encodes any character
    // the name needs escaped.
    u.setUserName(name, QUrl::DecodedMode);
    return u.toString(QUrl::FullyEncoded);
}

QString LoginMemory::defaultFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(u"permo/kiroku.conf"_s);
}

LoginMemory::LoginMemory(const QString &file) : m_file(file) {}

QString LoginMemory::nameFor(const QString &server, const QString &database) const
{
    // The file is opened on each call, so each call sees what the file holds at that moment.
    const QSettings settings(m_file, QSettings::IniFormat);
    const QString name = settings.value(u"login/name"_s).toString();
    // The remembered name is offered only when both the server and database strings match exactly.
    // An empty name, or any mismatch, gives kTeacherRole.
    if (name.isEmpty() || settings.value(u"login/server"_s).toString() != server ||
        settings.value(u"login/database"_s).toString() != database)
        return kTeacherRole;
    return name;
}

void LoginMemory::remember(const QString &server, const QString &database, const QString &name) const
{
    // Only one server, database and name are kept, so each call overwrites the last one.
    QSettings settings(m_file, QSettings::IniFormat);
    settings.setValue(u"login/server"_s, server);
    settings.setValue(u"login/database"_s, database);
    settings.setValue(u"login/name"_s, name);
}

} // namespace kiroku
