#include "kit/records/store.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kit::records {

QString storeUrlFrom(const QStringList &arguments, const QString &configFile)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == "--store"_L1 && i + 1 < arguments.size())
            return arguments[i + 1].trimmed();
        if (a.startsWith("--store="_L1))
            return a.mid(8).trimmed();
    }
    return configValue(configFile, u"store"_s);
}

QString configValue(const QString &configFile, const QString &key)
{
    QFile config(configFile);
    if (configFile.isEmpty() || !config.open(QIODevice::ReadOnly))
        return {};
    // A configuration file is a few lines; more is not one.
    const QString text = QString::fromUtf8(config.read(64 * 1024));
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

const QStringList kConnectionOptions = {
    u"sslmode"_s,           u"sslrootcert"_s,          u"sslcert"_s,
    u"sslkey"_s,            u"sslcrl"_s,               u"sslcrldir"_s,
    u"sslsni"_s,            u"ssl_min_protocol_version"_s, u"ssl_max_protocol_version"_s,
    u"requirepeer"_s,       u"connect_timeout"_s,      u"application_name"_s,
    u"options"_s,           u"keepalives"_s,           u"keepalives_idle"_s,
    u"keepalives_interval"_s, u"keepalives_count"_s,   u"tcp_user_timeout"_s,
    u"target_session_attrs"_s, u"gssencmode"_s,        u"krbsrvname"_s,
    u"channel_binding"_s,   u"hostaddr"_s,             u"passfile"_s,
};

namespace {

// A value as libpq's connection string reads it: in single quotes, with
// backslashes and quotes escaped, so that no value can add a setting of its
// own ("x dbname=postgres").
QString conninfoValue(const QString &value)
{
    QString v = value;
    v.replace(u'\\', "\\\\"_L1).replace(u'\'', "\\'"_L1);
    return u'\'' + v + u'\'';
}

// The length of a leading "scheme://" (a letter, then letters, digits, "+",
// "." or "-"), or -1. Written out rather than as a regular expression, whose
// compiling and matching paged in half a megabyte of the regular expression
// library in every program that opens a store.
qsizetype schemeLength(QStringView url, bool upperCaseToo)
{
    const auto letter = [upperCaseToo](QChar c) {
        return (c >= u'a' && c <= u'z') || (upperCaseToo && c >= u'A' && c <= u'Z');
    };
    if (url.isEmpty() || !letter(url[0]))
        return -1;
    qsizetype i = 1;
    while (i < url.size()
           && (letter(url[i]) || (url[i] >= u'0' && url[i] <= u'9') || url[i] == u'+' || url[i] == u'.'
               || url[i] == u'-'))
        ++i;
    return url.mid(i).startsWith("://"_L1) ? i + 3 : -1;
}

} // namespace

QString redactedUrl(const QString &url)
{
    const qsizetype start = schemeLength(url, true);
    if (start < 0)
        return url;
    QString s = url;
    // The user information ends at the last "@": a password may hold any
    // sign, and masking too much is better than showing a part of it.
    qsizetype rest = start;
    const qsizetype at = s.lastIndexOf(u'@');
    if (at >= start) {
        const qsizetype colon = s.indexOf(u':', start);
        if (colon >= 0 && colon < at)
            s.replace(colon + 1, at - colon - 1, u"***"_s);
        rest = s.lastIndexOf(u'@') + 1;
    }
    const qsizetype question = s.indexOf(u'?', rest);
    if (question < 0)
        return s;
    QStringList items = s.mid(question + 1).split(u'&');
    for (QString &item : items) {
        const qsizetype eq = item.indexOf(u'=');
        const QString key = QUrl::fromPercentEncoding(item.left(eq < 0 ? item.size() : eq).toUtf8())
                                .trimmed()
                                .toLower();
        if (key.contains("password"_L1))
            item = item.left(eq < 0 ? item.size() : eq) + u"=***"_s;
    }
    return s.left(question + 1) + items.join(u'&');
}

QString withoutNul(QString text)
{
    text.remove(QChar(u'\0'));
    return text;
}

QString cutText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (std::size_t(utf8.size()) <= schema::kMaxText)
        return text;
    qsizetype n = qsizetype(schema::kMaxText);
    while (n > 0 && (uchar(utf8[n]) & 0xC0) == 0x80)
        --n;
    return QString::fromUtf8(utf8.left(n));
}

StoreAddress parseStoreUrl(const QString &url)
{
    StoreAddress a;
    if (url.isEmpty()) {
        a.error = u"きろくの保存先が指定されていません。"_s;
        return a;
    }
    if (url.startsWith("postgresql://"_L1) || url.startsWith("postgres://"_L1)) {
        a.engine = StoreAddress::Engine::PostgreSQL;
        // Never QUrl's own error text: it quotes the whole URL, password and all.
        const QUrl u(url, QUrl::StrictMode);
        if (!u.isValid()) {
            a.error = u"保存先の URL が読めません: %1"_s.arg(redactedUrl(url));
            return a;
        }
        a.host = u.host(QUrl::FullyDecoded);
        a.port = u.port(-1);
        a.user = u.userName(QUrl::FullyDecoded);
        a.password = u.password(QUrl::FullyDecoded);
        a.database = u.path(QUrl::FullyDecoded).mid(1);
        QStringList options;
        QStringList given;
        for (const auto &[key, value] : QUrlQuery(u).queryItems(QUrl::FullyDecoded)) {
            if (key == "host"_L1) {
                a.host = value; // a Unix socket folder
            } else if (key == "port"_L1) {
                a.port = value.toInt();
            } else if (key == "user"_L1) {
                a.user = value;
            } else if (key == "password"_L1) {
                a.password = value;
            } else if (key == "dbname"_L1) {
                a.database = value;
            } else if (!kConnectionOptions.contains(key)) {
                a.error = u"保存先の URL のオプション「%1」は使えません: %2\n使えるオプション: %3"_s.arg(
                    key.left(64), redactedUrl(url), kConnectionOptions.join(u", "_s));
                return a;
            } else if (value.contains(u';') || value.contains(QChar(u'\0'))) {
                // Qt's driver turns every ";" of the options into a space.
                a.error = u"保存先の URL のオプション「%1」の値に「;」は使えません: %2"_s.arg(key, redactedUrl(url));
                return a;
            } else {
                options << key + u'=' + conninfoValue(value);
                given << key;
            }
        }
        // A server that does not answer must not hold the caller for long.
        if (!given.contains("connect_timeout"_L1))
            options << u"connect_timeout='5'"_s;
        a.options = options.join(u';');
        if (a.database.isEmpty())
            a.error = u"保存先の URL にデータベース名がありません: %1"_s.arg(redactedUrl(url));
        return a;
    }
    QString path = url;
    if (path.startsWith("sqlite://"_L1))
        path = path.mid(9);
    else if (path.startsWith("sqlite:"_L1))
        path = path.mid(7);
    else if (path.startsWith("file:"_L1))
        path = QUrl(path).toLocalFile();
    else if (schemeLength(path, false) >= 0) {
        a.error = u"この種類の保存先は使えません: %1（ファイルか postgresql:// です）"_s.arg(url);
        return a;
    }
    if (path.isEmpty()) {
        a.error = u"保存先のファイル名がありません。"_s;
        return a;
    }
    a.path = QFileInfo(path).absoluteFilePath();
    return a;
}

QString classOfFile(const QString &fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

namespace {

const schema::Table *tableNamed(const QString &table)
{
    if (table == "deliveries"_L1)
        return &schema::kDeliveriesTable;
    return schema::recordTable(table.toStdString());
}

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

QStringList columnsOf(const QString &table)
{
    QStringList columns;
    if (const schema::Table *t = tableNamed(table))
        for (const schema::Column &c : t->columns)
            columns << text(c.name);
    return columns;
}

QStringList requiredOf(const QString &table)
{
    QStringList columns;
    if (const schema::Table *t = tableNamed(table))
        for (const schema::Column &c : t->columns)
            if (c.required)
                columns << text(c.name);
    return columns;
}

bool isRecord(const QJsonObject &record)
{
    const QString table = record.value("table"_L1).toString();
    if (!kRecordTables.contains(table))
        return false;
    const QStringList required = requiredOf(table);
    for (const QString &column : required) {
        const QJsonValue v = record.value(column);
        if (v.isNull() || v.isUndefined() || (v.isString() && v.toString().isEmpty()))
            return false;
    }
    return true;
}

QStringList schemaStep(int version, StoreAddress::Engine engine)
{
    QStringList steps;
    for (const std::string &sql : schema::step(version, engine == StoreAddress::Engine::PostgreSQL))
        steps << QString::fromStdString(sql);
    return steps;
}

namespace {

QAtomicInt connections;

// Creates the SQLite file readable and writable by its owner and group only
// (the journal files SQLite makes take the same rights). The folder must be
// there already: a network folder that is gone must not come back as a local one.
bool createPrivateFile(const QString &path, QString *why)
{
    if (QFileInfo::exists(path))
        return true;
    const QFileInfo info(path);
    if (!info.dir().exists()) {
        *why = u"フォルダ %1 がありません。"_s.arg(info.dir().path());
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0660);
    if (fd < 0) {
        if (errno == EEXIST)
            return true; // another machine made it first
        *why = qt_error_string(errno);
        return false;
    }
    ::fchmod(fd, 0660); // whatever the umask took away
    ::close(fd);
    return true;
}

} // namespace

Store::Store(const QString &url, Role role)
    : m_address(parseStoreUrl(url)), m_role(role),
      m_connection(u"permo-store-%1"_s.arg(connections.fetchAndAddRelaxed(1)))
{
}

Store::~Store()
{
    close();
}

QSqlDatabase Store::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

void Store::close()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    if (m_status == Status::Open)
        m_status = Status::Closed;
}

void Store::fail(const QString &what, const QString &why)
{
    m_error = why.isEmpty() ? what : what + u' ' + why;
    if (m_status != Status::Refused)
        m_status = Status::Unreachable;
}

// A transaction that will write: on SQLite it takes the write lock at once,
// waiting (the busy timeout) for another machine's, rather than failing when
// it comes to write.
bool Store::beginWriting()
{
    return query(m_address.engine == StoreAddress::Engine::SQLite ? u"BEGIN IMMEDIATE"_s : u"BEGIN"_s);
}

bool Store::query(const QString &sql)
{
    QSqlQuery q(database());
    if (q.exec(sql))
        return true;
    fail(u"保存先に書けません。"_s, q.lastError().text());
    return false;
}

Store::Status Store::open()
{
    close();
    m_status = Status::Closed;
    m_error.clear();
    if (!m_address.valid()) {
        fail(m_address.error, {});
        return m_status;
    }
    const bool sqlite = m_address.engine == StoreAddress::Engine::SQLite;
    QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? u"QSQLITE"_s : u"QPSQL"_s, m_connection);
    if (!db.isValid()) {
        fail(u"データベースのドライバがありません。"_s, db.lastError().text());
        return m_status;
    }
    if (sqlite) {
        QString why;
        if (!createPrivateFile(m_address.path, &why)) {
            fail(u"保存先のファイル %1 を作れません。"_s.arg(m_address.path), why);
            return m_status;
        }
        db.setDatabaseName(m_address.path);
        // Many machines may write one file: wait for each other's locks a while.
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    } else {
        db.setDatabaseName(m_address.database);
        if (!m_address.host.isEmpty())
            db.setHostName(m_address.host);
        if (m_address.port > 0)
            db.setPort(m_address.port);
        if (!m_address.user.isEmpty())
            db.setUserName(m_address.user);
        if (!m_address.password.isEmpty())
            db.setPassword(m_address.password);
        db.setConnectOptions(m_address.options);
    }
    if (!db.open()) {
        fail(u"保存先につながりません。"_s, db.lastError().text());
        return m_status;
    }
    if (sqlite)
        setJournalMode();

    const int v = version();
    if (v < 0)
        return m_status;
    if (v > kSchemaVersion) {
        m_status = Status::Refused;
        m_error = u"このきろくの保存先は、版 %1 以降のプログラムの記録しか受け付けません。"
                  "このプログラムは版 %2 です。プログラムを新しくしてください。"_s
                      .arg(v)
                      .arg(kSchemaVersion);
        return m_status;
    }
    const int r = revision();
    if (r < 0)
        return m_status;
    // The drills' role on a server changes no tables: an older revision still
    // takes their records, and the teacher's view upgrades it. (A store with
    // no tables at all must get them, or the drill cannot record: it tries.)
    const bool mayUpgrade = m_role == Role::Teacher || m_address.engine == StoreAddress::Engine::SQLite || r == 0;
    if (r < kSchemaVersion && mayUpgrade && !migrate())
        return m_status;
    m_status = Status::Open;
    return m_status;
}

void Store::setJournalMode()
{
    // The mode is kept in the file: once set, every later connection (an
    // older program's too) uses it. A store another connection has locked
    // keeps its mode this time; nothing else depends on it.
    QSqlQuery q(database());
    if (schema::writeAheadLogFits(QFile::encodeName(m_address.path).toStdString())) {
        q.exec(QString::fromLatin1(schema::kWriteAheadLog));
    } else if (q.exec(QString::fromLatin1(schema::kJournalModeQuery)) && q.next() &&
               q.value(0).toString().compare("wal"_L1, Qt::CaseInsensitive) == 0) {
        q.finish();
        q.exec(QString::fromLatin1(schema::kRollbackJournal));
    }
}

bool Store::passwordWanted() const
{
    // libpq's own words when it had no password to send (never translated),
    // and the server's when it refused the one sent (in its own language).
    return m_address.engine == StoreAddress::Engine::PostgreSQL && m_status != Status::Open &&
           (m_error.contains("fe_sendauth: no password supplied"_L1) ||
            m_error.contains("password authentication failed"_L1) ||
            m_error.contains(u"パスワード認証に失敗しました"_s));
}

int Store::version()
{
    QSqlDatabase db = database();
    if (!db.tables().contains(u"schema_version"_s)) {
        if (db.lastError().isValid()) {
            fail(u"保存先を読めません。"_s, db.lastError().text());
            return -1;
        }
        return 0;
    }
    QSqlQuery q(db);
    if (!q.exec(u"SELECT max(version) FROM schema_version"_s) || !q.next()) {
        fail(u"保存先の版を読めません。"_s, q.lastError().text());
        return -1;
    }
    return q.value(0).toInt();
}

int Store::revision()
{
    QSqlDatabase db = database();
    if (!db.tables().contains(u"schema_version"_s))
        return version();
    const bool hasColumn = db.record(u"schema_version"_s).contains(u"revision"_s);
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(schema::revisionQuery(hasColumn))) || !q.next()) {
        fail(u"保存先の版を読めません。"_s, q.lastError().text());
        return -1;
    }
    return q.value(0).toInt();
}

bool Store::migrate()
{
    // One machine upgrades at a time; the others find it done.
    if (!beginWriting())
        return false;
    if (m_address.engine == StoreAddress::Engine::PostgreSQL &&
        !query(u"SELECT pg_advisory_xact_lock(7458110)"_s)) {
        query(u"ROLLBACK"_s);
        return false;
    }
    int v = revision();
    if (v < 0) {
        query(u"ROLLBACK"_s);
        return false;
    }
    if (v >= kSchemaVersion) { // another program upgraded it meanwhile
        query(u"ROLLBACK"_s);
        return true;
    }
    for (++v; v <= kSchemaVersion; ++v) {
        for (const QString &sql : schemaStep(v, m_address.engine)) {
            if (!query(sql)) {
                const QString error = m_error;
                QSqlQuery(database()).exec(u"ROLLBACK"_s);
                m_error = u"保存先の版を %1 にできません。"_s.arg(v) + u' ' + error;
                return false;
            }
        }
        if (!query(QString::fromStdString(schema::markRevision(v)))) {
            query(u"ROLLBACK"_s);
            return false;
        }
    }
    return query(u"COMMIT"_s);
}

namespace {

// A record's value as its column holds it; NULL for none.
QVariant columnValue(const QJsonValue &v, schema::Type type)
{
    const QVariant null(QMetaType::fromType<QString>());
    if (type == schema::Type::Text) {
        if (v.isString())
            return cutText(withoutNul(v.toString()));
        if (v.isBool())
            return QString::number(int(v.toBool()));
        if (v.isDouble())
            return QString::number(qint64(v.toDouble()));
        return null;
    }
    double d = 0;
    if (v.isBool())
        d = v.toBool();
    else if (v.isDouble())
        d = v.toDouble();
    else if (v.isString() && !v.toString().trimmed().isEmpty())
        d = v.toString().trimmed().toDouble();
    else
        return null;
    if (std::isnan(d))
        return null;
    return int(std::clamp(d, double(schema::kMinInteger), double(schema::kMaxInteger)));
}

} // namespace

bool Store::add(const QList<QJsonObject> &records)
{
    if (m_status != Status::Open || !beginWriting())
        return false;
    QSqlDatabase db = database();
    QHash<QString, QSqlQuery> inserts;
    for (const QJsonObject &record : records) {
        if (!isRecord(record))
            continue; // not a record of ours: nothing to keep
        const QString table = record.value("table"_L1).toString();
        const schema::Table *t = tableNamed(table);
        const QStringList columns = columnsOf(table);
        auto it = inserts.find(table);
        if (it == inserts.end()) {
            QSqlQuery q(db);
            QStringList marks(columns.size(), u"?"_s);
            // The id is the tables' only key. Naming it as the conflict target
            // would need SELECT on it, which the drills' role does not have.
            if (!q.prepare(u"INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING"_s.arg(
                    table, columns.join(u','), marks.join(u',')))) {
                fail(u"保存先に書けません。"_s, q.lastError().text());
                QSqlQuery(db).exec(u"ROLLBACK"_s);
                return false;
            }
            it = inserts.insert(table, q);
        }
        QSqlQuery &q = it.value();
        for (qsizetype i = 0; i < columns.size(); ++i)
            q.bindValue(int(i), columnValue(record.value(columns[i]), t->columns[std::size_t(i)].type));
        if (!q.exec()) {
            fail(u"保存先に書けません。"_s, q.lastError().text());
            // The transaction ends before its statements are let go: PostgreSQL
            // will not free a statement inside a failed transaction.
            QSqlQuery(db).exec(u"ROLLBACK"_s);
            inserts.clear();
            return false;
        }
    }
    inserts.clear();
    if (!query(u"COMMIT"_s)) {
        QSqlQuery(db).exec(u"ROLLBACK"_s);
        return false;
    }
    return true;
}

QList<Child> Store::classList(bool *ok)
{
    QList<Child> children;
    QSqlQuery q(database());
    // A server's store of an older revision has no readings yet.
    const bool readings = database().record(u"children"_s).contains(u"child_reading"_s);
    const bool done = m_status == Status::Open &&
                      q.exec(u"SELECT class_name, child_number, child_name, %1 FROM children "
                             "ORDER BY class_name, child_number"_s.arg(readings ? u"child_reading"_s : u"NULL"_s));
    if (done)
        while (q.next())
            children.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(),
                             q.value(3).toString()});
    else if (m_status == Status::Open)
        fail(u"クラスの名簿を読めません。"_s, q.lastError().text());
    if (ok)
        *ok = done;
    return children;
}

bool Store::importClass(const QString &klass, const QList<Child> &children)
{
    if (m_status != Status::Open || !beginWriting())
        return false;
    QSqlDatabase db = database();
    QSqlQuery del(db);
    del.prepare(u"DELETE FROM children WHERE class_name = ?"_s);
    const QString name = withoutNul(klass);
    del.addBindValue(name);
    bool ok = del.exec();
    QSqlQuery ins(db);
    ok = ok && ins.prepare(u"INSERT INTO children (class_name, child_number, child_name, child_reading) "
                           "VALUES (?, ?, ?, ?) ON CONFLICT (class_name, child_number) DO UPDATE SET "
                           "child_name = excluded.child_name, child_reading = excluded.child_reading"_s);
    for (const Child &c : children) {
        if (!ok)
            break;
        ins.bindValue(0, name);
        ins.bindValue(1, c.number);
        ins.bindValue(2, withoutNul(c.name.isNull() ? u""_s : c.name)); // an empty name is a name, not NULL
        // No reading is NULL: "none given", unlike an empty name.
        ins.bindValue(3, c.reading.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(withoutNul(c.reading)));
        ok = ins.exec();
    }
    if (!ok) {
        fail(u"名簿を書けません。"_s, (del.lastError().isValid() ? del : ins).lastError().text());
        QSqlQuery(db).exec(u"ROLLBACK"_s);
        return false;
    }
    return query(u"COMMIT"_s);
}

} // namespace kit::records
