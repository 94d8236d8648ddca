#pragma once
// Where records go: one store engine behind the few operations the delivery
// needs, so that the delivery (deliver.h) is the same for both engines.
#include "permo-record/config.h"
#include "permo-record/record.h"

#include <memory>
#include <string>
#include <vector>

namespace permo::record {

struct Outcome {
    enum class Kind { Ok, DataError, Failed };
    Kind kind = Kind::Ok;
    std::string code; // DataError: what the store said, e.g. 23514 or SQLITE_CONSTRAINT_CHECK
    Failure failure;  // Failed: exit code and message

    static Outcome ok() { return {}; }
    static Outcome data(std::string code) { return {Kind::DataError, std::move(code), {}}; }
    static Outcome failed(int exitCode, std::string message)
    {
        return {Kind::Failed, {}, {exitCode, std::move(message)}};
    }
    bool isOk() const { return kind == Kind::Ok; }
};

struct Child {
    std::string klass;
    long long number = 0;
    std::string name;
    std::string reading; // empty: none given
};

struct DeliveryRow {
    std::string id, deliveredAt, machine, account;
    long long records = 0, setAside = 0;
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual Outcome begin() = 0;
    virtual Outcome commit() = 0;
    virtual void rollback() = 0;
    virtual Outcome savepoint() = 0;
    virtual Outcome rollbackToSavepoint() = 0;
    virtual Outcome releaseSavepoint() = 0;
    // INSERT ... ON CONFLICT DO NOTHING: a record already there is Ok.
    virtual Outcome insert(const Record &record) = 0;
    // The deliveries row; Ok without writing when the store has no such table.
    virtual Outcome addDelivery(const DeliveryRow &row) = 0;
    virtual Outcome classList(std::vector<Child> &children) = 0;
};

// The store at `path`, made (the file, never its folder) and brought to
// kit/records/schema.h's version when it is older; refused when newer or not a database.
// What a store says that takes writers of revision `oldestWriter` and later
// only (its schema_version.version is above this writer's revision).
inline std::string tooOld(long long oldestWriter)
{
    return "このきろくの保存先は、版 " + std::to_string(oldestWriter) +
           " 以降のプログラムの記録しか受け付けません。このプログラムは版 " + std::to_string(schema::kVersion) +
           " です。プログラムを新しくしてください。";
}

std::unique_ptr<Sink> openSqlite(const std::string &path, Failure &failure);
// The store at `url` through libpq with `password` when the URL has none; no DDL.
std::unique_ptr<Sink> openPostgres(const std::string &url, const std::string &password, Failure &failure);

// The statement every record of `table` is added with, every column bound
// (placeholders ?n for SQLite, $n for PostgreSQL).
std::string insertStatement(const schema::Table &table, bool postgres);

} // namespace permo::record
