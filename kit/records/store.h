#pragma once
// The class record store: where it is (a URL), what it holds (the schema and
// its versions) and the few queries the drills and the teacher's view run on
// it, through Qt SQL's own drivers (QSQLITE for a file, QPSQL for a server).
// Records are off unless a store is named; nothing here writes a file then.
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "kit/records/schema.h"

namespace kit::records {

// The system-wide configuration an administrator writes once; the programs
// only read it. One line "store=URL" names the store (lines starting with #
// are comments).
inline const QString kSystemConfig = QStringLiteral("/etc/permo/records.conf");

// The schema this program writes (kit/records/schema.h). A store of a lower revision
// is upgraded; one that takes no writer of this revision is refused.
inline constexpr int kSchemaVersion = schema::kVersion;

// The store named by "--store URL" or "--store=URL" among the arguments, else
// by the configuration file, else empty (records off).
QString storeUrlFrom(const QStringList &arguments, const QString &configFile = kSystemConfig);
// The value of the first line "key=value" of a configuration file (blanks
// around both dropped, # lines skipped); empty without one.
QString configValue(const QString &configFile, const QString &key);

// A store URL taken apart: a file path (SQLite) or
// postgresql://user:password@host:port/database?host=/socket/folder&...
// Besides host, port, user, password and dbname, the query may carry only
// the libpq connection options of kConnectionOptions; any other is an error.
struct StoreAddress {
    enum class Engine { SQLite, PostgreSQL };
    Engine engine = Engine::SQLite;
    QString path;      // SQLite: the database file
    QString host;      // PostgreSQL: a host name or a socket folder
    int port = -1;
    QString user;
    QString password;
    QString database;
    QString options;   // further libpq connection options, "k='v';k='v'", each value quoted
    QString error;     // why the URL is unusable (never with its password); empty when usable
    bool valid() const { return error.isEmpty(); }
};
StoreAddress parseStoreUrl(const QString &url);
// The libpq connection options a PostgreSQL store URL may carry.
extern const QStringList kConnectionOptions;
// The URL as it may be shown (a message, a log line): its password, in the
// user information or as ?password=, replaced by "***". Anything that is no
// URL (a file path) comes back as it is.
QString redactedUrl(const QString &url);
// A text without NUL characters: PostgreSQL's text holds none, and Qt's
// PostgreSQL driver writes values into the statement, where a NUL would cut it.
QString withoutNul(QString text);
// A text cut to the schema's longest (schema::kMaxText UTF-8 bytes), at a
// character's edge.
QString cutText(const QString &text);

// One child of a class list.
struct Child {
    QString klass;   // the class, as the list's file name gives it ("3-1")
    int number = 0;  // attendance number
    QString name;
    QString reading = {}; // the name in hiragana or katakana (ふりがな), when the list gives it
    bool operator==(const Child &) const = default;
};

// The class a list file stands for: its base name ("3-1.txt" → "3-1").
QString classOfFile(const QString &fileName);

// What a record is, and the columns of its table, in order. A record is a
// JSON object with "table" and these columns; the id is its primary key, so a
// record delivered twice is stored once.
QStringList columnsOf(const QString &table);
// The columns a record of that table cannot be stored without.
QStringList requiredOf(const QString &table);
// A record the store will take: a table of ours and every column it needs.
// Anything else (a damaged spool line) is never sent, so it cannot hold up
// the records behind it.
bool isRecord(const QJsonObject &record);
inline const QStringList kRecordTables = {QStringLiteral("answers"), QStringLiteral("sets"),
                                          QStringLiteral("prints")};

// One connection to the store, used from one thread.
class Store {
public:
    // Drills add records and read the class list; the teacher's view reads
    // everything and writes class lists.
    enum class Role { Drill, Teacher };
    enum class Status { Closed, Open, Unreachable, Refused };

    Store(const QString &url, Role role);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Connects and brings the schema to this version: an empty store gets the
    // tables, an older one is upgraded, a newer one is refused (Refused, with a
    // message for the teacher). A SQLite file is created readable and
    // writable by its owner and group only, and keeps a write-ahead log on a
    // local file system (schema::writeAheadLogFits). Unreachable when the store does
    // not answer (server down, folder gone or read-only, file locked).
    Status open();
    Status status() const { return m_status; }
    QString error() const { return m_error; }
    void close();
    QSqlDatabase database() const;
    const StoreAddress &address() const { return m_address; }
    // The password to log in with, instead of one in the URL (the teacher
    // typed it). Before open().
    void setPassword(const QString &password) { m_address.password = password; }
    // Whether the last open() failed because the server wants a password that
    // was not given, or did not take the one given.
    bool passwordWanted() const;

    // Adds records in one transaction; a record whose id is already there is
    // left as it is. Values go in as the schema holds them (NUL removed,
    // texts cut to schema::kMaxText bytes, integers within 32 bits). False
    // (and nothing added) when the store fails.
    bool add(const QList<QJsonObject> &records);

    // Every child of every class, by class and number.
    QList<Child> classList(bool *ok = nullptr);
    // Replaces the children of `klass` with `children` (teacher). Records keep
    // the names they were written with.
    bool importClass(const QString &klass, const QList<Child> &children);

    // The oldest writer's revision the store takes (schema_version.version; 0
    // for an empty store); -1 when unread.
    int version();
    // The revision of the store's tables (0 for an empty one); -1 when unread.
    int revision();

private:
    bool query(const QString &sql);
    bool beginWriting();
    bool migrate();
    void setJournalMode();
    void fail(const QString &what, const QString &why);

    StoreAddress m_address;
    Role m_role;
    QString m_connection;
    Status m_status = Status::Closed;
    QString m_error;
};

// The schema, step by step: step k brings a store from version k-1 to k.
// Exposed so that a test can build a store of an older version.
QStringList schemaStep(int version, StoreAddress::Engine engine);

} // namespace kit::records
