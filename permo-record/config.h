#pragma once
// Which store the record writer writes to: the URL forms it reads and the
// configuration files it takes them from.
#include <optional>
#include <string>
#include <string_view>

namespace permo::record {

// Exit codes of permo-record.
inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = 2;       // usage error, or no store named
inline constexpr int kExitUnreachable = 3; // store unreachable or failing: try again later
inline constexpr int kExitRefused = 4;     // store refuses us (newer version, not a database)
inline constexpr int kExitNotReady = 5;    // store has no tables yet (PostgreSQL)

struct Failure {
    int exitCode = kExitDone;
    std::string message; // one line for the teacher, never a password or a record
    explicit operator bool() const { return exitCode != kExitDone; }
};

struct StoreAddress {
    enum class Engine { None, SQLite, PostgreSQL };
    Engine engine = Engine::None;
    std::string path; // SQLite: the file, absolute
    std::string url;  // PostgreSQL: the URL as given, for libpq
    std::string error;
};

// A file path, sqlite://PATH, sqlite:PATH or file:PATH (a file), or
// postgresql:// and postgres:// (PostgreSQL; libpq reads the rest). Messages
// never repeat the URL, which may hold a password.
StoreAddress parseStoreUrl(std::string_view url);

// The value of `key` in a configuration file of key=value lines (blanks
// around both are dropped, # starts a comment line; the first 64 KiB are
// read). nullopt when the file cannot be read or is no regular file, "" when
// the key is not there.
std::optional<std::string> readSetting(const std::string &file, std::string_view key);

// The configuration folder built in (/etc/permo unless the build says else).
const char *builtInConfigDir();

struct StoreChoice {
    std::string url;
    std::string password; // from records-secret.conf, for the configured store only
};

// Elevated: records.conf and records-secret.conf in the built-in folder,
// nothing else. Otherwise PERMO_RECORD_STORE when set and not empty, else the
// files of PERMO_RECORD_CONFIG_DIR (or the built-in folder), the secret only
// when readable.
StoreChoice chooseStore(bool elevated);

} // namespace permo::record
