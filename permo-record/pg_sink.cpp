/*
 * Implements the PostgreSQL store behind Sink. openPostgres has libpq parse the URL, adds timeout
 * and keepalive settings the URL leaves out, connects in UTF-8 and then runs prepare, which hands
 * back a sink only when schema_version has a version no higher than schema::kVersion. Every
 * statement's result is held by a Result guard that clears it when it leaves scope. Failures
 * become Outcomes carrying only the first line of libpq's message. Transactions and the one_record
 * savepoint are plain SQL run in the order the caller sends them, and insert and addDelivery send
 * every value as a text parameter.
 */
#include "permo-record/sink.h"

#include <libpq-fe.h>

#include <array>
#include <cstring>

namespace permo::record {

namespace {

// libpq's messages name servers and users, never the password; still only
// their first line is shown, and never the URL or the connection options.
std::string firstLine(const char *message)
{
    std::string s = message ? message : "";
    // With no newline, find gives npos and substr keeps the whole string; "a\nb" becomes "a".
    s = s.substr(0, s.find('\n'));
    return s;
}

// Copying is deleted so that each PGresult is cleared exactly once.
struct Result {
    explicit Result(PGresult *r) : r(r) {}
    ~Result() { PQclear(r); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    std::string sqlstate() const
    {
        // A null result or a successful one gives no SQLSTATE, so callers compare against "".
        const char *s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        return s ? s : "";
    }
    // The primary message only: a detail may quote a record's values.
    std::string primary() const
    {
        const char *s = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        return firstLine(s);
    }
    PGresult *r;
};

class PgSink final : public Sink {
public:
    explicit PgSink(PGconn *c) : m_c(c) {}
    ~PgSink() override { PQfinish(m_c); }

    // The primary message is preferred; when there is none (for example a null result), the
    // connection's error is used instead, always with kExitUnreachable.
    Outcome failedOn(const Result &res, const char *what)
    {
        std::string why = res.primary();
        if (why.empty())
            why = firstLine(PQerrorMessage(m_c));
        return Outcome::failed(kExitUnreachable, std::string(what) + " " + why);
    }

    Outcome exec(const char *sql)
    {
        Result res(PQexec(m_c, sql));
        if (res.r && PQresultStatus(res.r) == PGRES_COMMAND_OK)
            return Outcome::ok();
        return failedOn(res, "保存先に書けません。");
    }

    Failure prepare()
    {
        // Only reads the version and never creates tables; a missing table (SQLSTATE 42P01) means
        // the store is not set up yet.
        Result res(PQexec(m_c, "SELECT max(version) FROM schema_version"));
        if (!res.r || PQresultStatus(res.r) != PGRES_TUPLES_OK) {
            if (res.sqlstate() == "42P01")
                return notReady();
            return failedOn(res, "保存先の版を読めません。").failure;
        }
        // max() over an empty table still yields one row, holding NULL, so an empty schema_version
        // also counts as not ready.
        if (PQntuples(res.r) != 1 || PQgetisnull(res.r, 0, 0))
            return notReady();
        const long long v = std::strtoll(PQgetvalue(res.r, 0, 0), nullptr, 10);
        // Only a newer store is refused: if schema::kVersion were 3, a stored 4 gives kExitRefused
        // with tooOld(4), while 2 passes unchanged.
        if (v > schema::kVersion)
            return {kExitRefused, tooOld(v)};
        // An empty Failure means success; openPostgres tests it with if (failure).
        return {};
    }

    static Failure notReady()
    {
        return {kExitNotReady,
                "保存先のデータベースにまだ表がありません。先生用の「きろく」で一度開くと作られます。"};
    }

    Outcome begin() override { return exec("BEGIN"); }
    Outcome commit() override { return exec("COMMIT"); }
    // The outcome is dropped; the Result only clears the reply.
    void rollback() override { Result res(PQexec(m_c, "ROLLBACK")); }
    Outcome savepoint() override { return exec("SAVEPOINT one_record"); }
    Outcome rollbackToSavepoint() override { return exec("ROLLBACK TO SAVEPOINT one_record"); }
    Outcome releaseSavepoint() override { return exec("RELEASE SAVEPOINT one_record"); }

    Outcome insert(const Record &record) override
    {
        const std::size_t n = record.values.size();
        // numbers is sized before the loop so it never reallocates, and the pointers stored in
        // values stay valid until PQexecParams has run.
        std::vector<std::string> numbers(n);
        // A monostate value keeps its nullptr, which libpq sends as SQL NULL.
        std::vector<const char *> values(n, nullptr);
        for (std::size_t i = 0; i < n; ++i) {
            if (const std::string *text = std::get_if<std::string>(&record.values[i])) {
                values[i] = text->c_str(); // checked: no NUL inside
            } else if (const std::int32_t *v = std::get_if<std::int32_t>(&record.values[i])) {
                numbers[i] = std::to_string(*v);
                values[i] = numbers[i].c_str();
            }
        }
        // Placeholders $1..$n follow the table's columns, so values must hold one entry per column
        // in that order.
        const std::string sql = insertStatement(*record.table, true);
        Result res(PQexecParams(m_c, sql.c_str(), int(n), nullptr, values.data(), nullptr, nullptr, 0));
        if (res.r && PQresultStatus(res.r) == PGRES_COMMAND_OK)
            return Outcome::ok();
        const std::string state = res.sqlstate();
        // Class 22 (data exception) and 23 (integrity constraint): this record, not the store.
        if (PQstatus(m_c) == CONNECTION_OK && (state.rfind("22", 0) == 0 || state.rfind("23", 0) == 0))
            return Outcome::data(state);
        return failedOn(res, "保存先に書けません。");
    }

    Outcome addDelivery(const DeliveryRow &row) override
    {
        const std::string records = std::to_string(row.records), setAside = std::to_string(row.setAside);
        // These six are bound to $1..$6 in this order, so they must follow the column order of
        // schema::kDeliveriesTable.
        const std::array<const char *, 6> values{row.id.c_str(), row.deliveredAt.c_str(), row.machine.c_str(),
                                                 row.account.c_str(), records.c_str(), setAside.c_str()};
        const std::string sql = insertStatement(schema::kDeliveriesTable, true);
        Result res(PQexecParams(m_c, sql.c_str(), 6, nullptr, values.data(), nullptr, nullptr, 0));
        if (res.r && PQresultStatus(res.r) == PGRES_COMMAND_OK)
            return Outcome::ok();
        // A store without the deliveries table is Ok without writing, as Sink promises.
        if (res.sqlstate() == "42P01")
            return Outcome::ok(); // a store of an older version: no such table yet
        return failedOn(res, "配達の記録を書けません。");
    }

    Outcome classList(std::vector<Child> &children) override
    {
        // SELECT * so that a store of an older revision (no readings yet) is read too.
        Result res(PQexec(m_c, "SELECT * FROM children ORDER BY class_name, child_number"));
        if (!res.r || PQresultStatus(res.r) != PGRES_TUPLES_OK) {
            if (res.sqlstate() == "42P01")
                return Outcome::failed(kExitNotReady, notReady().message);
            return failedOn(res, "クラスの名簿を読めません。");
        }
        // PQfnumber gives -1 for an absent column; only child_reading may be missing.
        const int klass = PQfnumber(res.r, "class_name"), number = PQfnumber(res.r, "child_number"),
                  name = PQfnumber(res.r, "child_name"), reading = PQfnumber(res.r, "child_reading");
        if (klass < 0 || number < 0 || name < 0)
            return Outcome::failed(kExitRefused, "クラスの名簿の表の形が違います。");
        // Rows are appended without clearing children. libpq returns "" for NULL, so a NULL number
        // reads as 0.
        for (int i = 0; i < PQntuples(res.r); ++i)
            children.push_back({PQgetvalue(res.r, i, klass), std::strtoll(PQgetvalue(res.r, i, number), nullptr, 10),
                                PQgetvalue(res.r, i, name), reading >= 0 ? PQgetvalue(res.r, i, reading) : ""});
        return Outcome::ok();
    }

private:
    PGconn *m_c;
};

} // namespace

std::unique_ptr<Sink> openPostgres(const std::string &url, const std::string &password, Failure &failure)
{
    // libpq reads the URL itself (percent-decoding, every option it knows);
    // one it does not know makes the URL unusable.
    char *error = nullptr;
    // A null result means the URL could not be parsed.
    PQconninfoOption *options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
        // The message may quote part of the URL, password included: not shown.
        PQfreemem(error);
        failure = {kExitUsage, "保存先の URL が読めません（postgresql://ユーザー@サーバー/データベース の形で、"
                               "libpq の知っている設定だけを書いてください）。"};
        return nullptr;
    }
    // A keyword counts as given only when it is present with a non-empty value.
    const auto given = [&](const char *keyword) {
        for (PQconninfoOption *o = options; o->keyword; ++o)
            if (std::strcmp(o->keyword, keyword) == 0)
                return o->val && *o->val;
        return false;
    };
    const bool hasPassword = given("password");
    const bool hasDatabase = given("dbname");
    // A server that does not answer, or stops answering, must not hold the writer long.
    static const std::array<std::pair<const char *, const char *>, 6> defaults{{
        {"connect_timeout", "5"},
        {"keepalives", "1"},
        {"keepalives_idle", "5"},
        {"keepalives_interval", "2"},
        {"keepalives_count", "3"},
        {"tcp_user_timeout", "10000"},
    }};
    std::vector<const char *> keys, values;
    // Each default is added only when the URL does not set it, so the URL's own value wins.
    for (const auto &[key, value] : defaults) {
        if (!given(key)) {
            keys.push_back(key);
            values.push_back(value);
        }
    }
    // keys and values point only at static strings, url and password, never into options, so
    // freeing it here is fine.
    PQconninfoFree(options);
    if (!hasDatabase) {
        failure = {kExitUsage, "保存先の URL にデータベース名がありません。"};
        return nullptr;
    }
    // The first dbname is the URL, expanded by libpq into its parts.
    keys.push_back("dbname");
    // With expand_dbname set to 1, later keys override what the URL sets. That is why password and
    // client_encoding come after it, while the defaults before it never clash.
    values.push_back(url.c_str());
    if (!hasPassword && !password.empty()) {
        keys.push_back("password");
        values.push_back(password.c_str());
    }
    // Records are UTF-8 whatever the URL or the server says.
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    // Both arrays are ended by a null entry.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn *c = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!c || PQstatus(c) != CONNECTION_OK) {
        failure = {kExitUnreachable, "保存先につながりません。" + (c ? firstLine(PQerrorMessage(c)) : std::string())};
        PQfinish(c);
        return nullptr;
    }
    auto sink = std::make_unique<PgSink>(c);
    // If prepare fails, sink's destructor closes the connection through PQfinish.
    failure = sink->prepare();
    if (failure)
        return nullptr;
    return sink;
}

} // namespace permo::record
