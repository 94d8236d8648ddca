#include "permo-record/sink.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace permo::record {

std::string insertStatement(const schema::Table &table, bool postgres)
{
    std::string sql = "INSERT INTO " + std::string(table.name) + " (";
    std::string marks;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i) {
            sql += ',';
            marks += ',';
        }
        sql += table.columns[i].name;
        marks += (postgres ? "$" : "?") + std::to_string(i + 1);
    }
    // The id is the tables' only key. Naming it as the conflict target would
    // need SELECT on it, which the drills' role does not have.
    return sql + ") VALUES (" + marks + ") ON CONFLICT DO NOTHING";
}

namespace {

std::string codeName(int rc)
{
    switch (rc) {
    case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
    case SQLITE_CONSTRAINT_CHECK: return "SQLITE_CONSTRAINT_CHECK";
    case SQLITE_CONSTRAINT_NOTNULL: return "SQLITE_CONSTRAINT_NOTNULL";
    case SQLITE_CONSTRAINT_PRIMARYKEY: return "SQLITE_CONSTRAINT_PRIMARYKEY";
    case SQLITE_CONSTRAINT_UNIQUE: return "SQLITE_CONSTRAINT_UNIQUE";
    case SQLITE_CONSTRAINT_TRIGGER: return "SQLITE_CONSTRAINT_TRIGGER";
    case SQLITE_CONSTRAINT_FOREIGNKEY: return "SQLITE_CONSTRAINT_FOREIGNKEY";
    case SQLITE_CONSTRAINT_DATATYPE: return "SQLITE_CONSTRAINT_DATATYPE";
    case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
    case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
    case SQLITE_RANGE: return "SQLITE_RANGE";
    default: return "SQLITE_" + std::to_string(rc);
    }
}

bool isDataError(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH || primary == SQLITE_TOOBIG ||
           primary == SQLITE_RANGE;
}

// What a failing SQLite call means for the caller: a file that is no
// database is refused for good; anything else (locked, read-only, full disk,
// input/output) may pass.
int exitCodeOf(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? kExitRefused : kExitUnreachable;
}

std::string oneLine(std::string s)
{
    for (char &c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

class SqliteSink final : public Sink {
public:
    SqliteSink(sqlite3 *db, std::string path) : m_db(db), m_path(std::move(path)) {}
    ~SqliteSink() override
    {
        for (auto &[table, statement] : m_inserts)
            sqlite3_finalize(statement);
        sqlite3_close_v2(m_db);
    }

    Outcome failed(int rc, const char *what)
    {
        const int code = exitCodeOf(rc);
        if (code == kExitRefused)
            return Outcome::failed(code, "保存先のファイル " + m_path + " はきろくのデータベースではありません。");
        return Outcome::failed(code, std::string(what) + " " + oneLine(sqlite3_errmsg(m_db)) + "（" + m_path + "）");
    }

    Outcome exec(const char *sql, const char *what = "保存先に書けません。")
    {
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? Outcome::ok() : failed(sqlite3_extended_errcode(m_db), what);
    }

    // One integer a query gives; `none` for NULL or no row. A failure goes to
    // `failure` (kExitUnreachable etc.).
    long long scalar(const char *sql, long long none, Failure &failure)
    {
        sqlite3_stmt *s = nullptr;
        long long v = none;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (sqlite3_column_type(s, 0) != SQLITE_NULL)
                v = std::min<sqlite3_int64>(sqlite3_column_int64(s, 0), 1 << 30);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_OK)
            failure = failed(sqlite3_extended_errcode(m_db), "保存先の版を読めません。").failure;
        return v;
    }

    // The oldest writer's revision the store takes (its version) and the
    // revision of its tables: 0 and 0 without a schema_version table, -1 for
    // one without a version.
    struct Versions {
        int version = 0;
        int revision = 0;
    };
    Versions versions(Failure &failure)
    {
        Versions v;
        if (scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'", 0,
                   failure) <= 0 ||
            failure)
            return v;
        v.version = int(scalar("SELECT max(version) FROM schema_version", -1, failure));
        const bool hasColumn = !failure && scalar(schema::revisionColumnQuery(false), 0, failure) > 0;
        v.revision = failure ? -1 : int(scalar(schema::revisionQuery(hasColumn), -1, failure));
        return v;
    }

    Failure prepare()
    {
        Failure failure;
        Versions v = versions(failure);
        if (failure)
            return failure;
        if (v.version > schema::kVersion || v.version < 0 || v.revision < 0)
            return newer(v.version);
        // A new store is made whole; an existing one only as far as the
        // tables the writer writes need (the teacher's view adds its indexes).
        const auto target = [](const Versions &v) { return v.revision == 0 ? schema::kVersion : schema::kWriterRevision; };
        if (v.revision >= target(v))
            return {};
        // One machine upgrades at a time; the others find it done.
        if (Outcome o = exec("BEGIN IMMEDIATE"); !o.isOk())
            return o.failure;
        v = versions(failure);
        if (!failure && (v.version > schema::kVersion || v.version < 0 || v.revision < 0))
            failure = newer(v.version);
        for (int r = v.revision + 1; !failure && r <= target(v); ++r) {
            for (const std::string &sql : schema::step(r, false)) {
                if (Outcome o = exec(sql.c_str(), "保存先の版を上げられません。"); !o.isOk()) {
                    failure = o.failure;
                    break;
                }
            }
            const std::string mark = schema::markRevision(r);
            if (!failure)
                if (Outcome o = exec(mark.c_str(), "保存先の版を上げられません。"); !o.isOk())
                    failure = o.failure;
        }
        if (!failure)
            if (Outcome o = exec("COMMIT"); !o.isOk())
                failure = o.failure;
        if (failure)
            rollback();
        return failure;
    }

    Failure newer(int v)
    {
        if (v < 0)
            return {kExitRefused, "保存先のファイル " + m_path + " の版が読めません。"};
        return {kExitRefused, tooOld(v)};
    }

    // A write transaction takes the write lock at once, waiting (the busy
    // timeout) for another machine's, rather than failing when it comes to write.
    Outcome begin() override { return exec("BEGIN IMMEDIATE"); }
    Outcome commit() override { return exec("COMMIT"); }
    void rollback() override { sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); }
    Outcome savepoint() override { return exec("SAVEPOINT one_record"); }
    Outcome rollbackToSavepoint() override { return exec("ROLLBACK TO one_record"); }
    Outcome releaseSavepoint() override { return exec("RELEASE one_record"); }

    Outcome insert(const Record &record) override
    {
        sqlite3_stmt *&s = m_inserts[record.table->name];
        if (!s) {
            const std::string sql = insertStatement(*record.table, false);
            const int rc = sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
            if (rc != SQLITE_OK) {
                s = nullptr;
                return failed(sqlite3_extended_errcode(m_db), "保存先に書けません。");
            }
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        for (std::size_t i = 0; i < record.values.size(); ++i) {
            const Value &v = record.values[i];
            int rc = SQLITE_OK;
            if (const std::string *text = std::get_if<std::string>(&v))
                rc = sqlite3_bind_text64(s, int(i + 1), text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            else if (const std::int32_t *n = std::get_if<std::int32_t>(&v))
                rc = sqlite3_bind_int(s, int(i + 1), *n);
            if (rc != SQLITE_OK)
                return isDataError(rc) ? Outcome::data(codeName(rc)) : failed(rc, "保存先に書けません。");
        }
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc == SQLITE_DONE)
            return Outcome::ok();
        const int extended = sqlite3_extended_errcode(m_db);
        return isDataError(extended) ? Outcome::data(codeName(extended)) : failed(extended, "保存先に書けません。");
    }

    Outcome addDelivery(const DeliveryRow &row) override
    {
        sqlite3_stmt *s = nullptr;
        const std::string sql = insertStatement(schema::kDeliveriesTable, false);
        int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr);
        if (rc != SQLITE_OK) {
            const int extended = sqlite3_extended_errcode(m_db);
            // An older store without the table (it is not made here; the store is upgraded on open).
            if (std::strstr(sqlite3_errmsg(m_db), "no such table"))
                return Outcome::ok();
            return failed(extended, "配達の記録を書けません。");
        }
        sqlite3_bind_text(s, 1, row.id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, row.deliveredAt.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, row.machine.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, row.account.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 5, row.records);
        sqlite3_bind_int64(s, 6, row.setAside);
        rc = sqlite3_step(s);
        sqlite3_finalize(s);
        return rc == SQLITE_DONE ? Outcome::ok() : failed(sqlite3_extended_errcode(m_db), "配達の記録を書けません。");
    }

    Outcome classList(std::vector<Child> &children) override
    {
        sqlite3_stmt *s = nullptr;
        int rc = sqlite3_prepare_v2(m_db,
                                    "SELECT class_name, child_number, child_name, child_reading FROM children "
                                    "ORDER BY class_name, child_number",
                                    -1, &s, nullptr);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(s);
            if (rc != SQLITE_ROW)
                break;
            const auto text = [&](int c) {
                const unsigned char *t = sqlite3_column_text(s, c);
                return t ? std::string(reinterpret_cast<const char *>(t), std::size_t(sqlite3_column_bytes(s, c)))
                         : std::string();
            };
            children.push_back({text(0), sqlite3_column_int64(s, 1), text(2), text(3)});
        }
        sqlite3_finalize(s);
        return rc == SQLITE_DONE ? Outcome::ok() : failed(sqlite3_extended_errcode(m_db), "クラスの名簿を読めません。");
    }

private:
    sqlite3 *m_db;
    std::string m_path;
    std::map<std::string_view, sqlite3_stmt *> m_inserts;
};

} // namespace

std::unique_ptr<Sink> openSqlite(const std::string &path, Failure &failure)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            failure = {kExitUnreachable, "保存先のファイル " + path + " を開けません。" + std::strerror(errno)};
            return nullptr;
        }
        // The folder must be there already: a network folder that is gone
        // must not come back as a local one.
        const std::string folder = path.substr(0, path.rfind('/') == 0 ? 1 : path.rfind('/'));
        struct stat dir {};
        if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
            failure = {kExitUnreachable, "フォルダ " + folder + " がありません。"};
            return nullptr;
        }
        // Made here rather than by SQLite (which asks for 0644), so that the
        // umask (007) gives the group the right to write: 0660.
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0660);
        if (fd < 0 && errno != EEXIST) {
            failure = {kExitUnreachable, "保存先のファイル " + path + " を作れません。" + std::strerror(errno)};
            return nullptr;
        }
        if (fd >= 0)
            ::close(fd);
        if (::stat(path.c_str(), &st) != 0) {
            failure = {kExitUnreachable, "保存先のファイル " + path + " を開けません。" + std::strerror(errno)};
            return nullptr;
        }
    }
    // A FIFO would hold the open forever, a folder or a device is no store.
    if (!S_ISREG(st.st_mode)) {
        failure = {kExitRefused, "保存先 " + path + " はふつうのファイルではありません。"};
        return nullptr;
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        failure = {exitCodeOf(rc), "保存先のファイル " + path + " を開けません。" +
                                       (db ? oneLine(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc)))};
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // Many machines may write one file: wait for each other's locks a while.
    sqlite3_busy_timeout(db, 5000);
    // A write-ahead log where it fits (see schema.h): a teacher's export then
    // never holds up a delivery. The mode stays in the file; a store another
    // connection has locked keeps its mode this time.
    if (schema::writeAheadLogFits(path)) {
        sqlite3_exec(db, schema::kWriteAheadLog, nullptr, nullptr, nullptr);
    } else {
        sqlite3_stmt *mode = nullptr;
        bool wal = false;
        if (sqlite3_prepare_v2(db, schema::kJournalModeQuery, -1, &mode, nullptr) == SQLITE_OK &&
            sqlite3_step(mode) == SQLITE_ROW) {
            const unsigned char *text = sqlite3_column_text(mode, 0);
            wal = text && sqlite3_stricmp(reinterpret_cast<const char *>(text), "wal") == 0;
        }
        sqlite3_finalize(mode);
        if (wal)
            sqlite3_exec(db, schema::kRollbackJournal, nullptr, nullptr, nullptr);
    }
    auto sink = std::make_unique<SqliteSink>(db, path);
    failure = sink->prepare();
    if (failure)
        return nullptr;
    return sink;
}

} // namespace permo::record
