/*
 * Turns the store setting into a store address, and finds that setting. chooseStore picks the
 * folder, or a URL from the environment when not elevated. readSetting pulls the store URL from
 * one key=value file, and the password from another only when a URL was found. parseStoreUrl then
 * yields either a PostgreSQL URL kept whole or an absolute, normalized SQLite path, with an error
 * text in place of both when it cannot.
 */
#include "permo-record/config.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PERMO_RECORD_CONFIG_DIR
#define PERMO_RECORD_CONFIG_DIR "/etc/permo"
#endif

namespace permo::record {

namespace {

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Decodes %XX escapes with hex digits of either case, so "a%20b" gives "a b". A % without two hex
// digits after it makes the whole result nullopt. The result may hold a NUL from %00.
std::optional<std::string> percentDecoded(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        const auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        if (i + 2 >= s.size())
            return std::nullopt;
        const int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

bool hasScheme(std::string_view s)
{
    // [a-z][a-z0-9+.-]*://
    if (s.empty() || s[0] < 'a' || s[0] > 'z')
        return false;
    std::size_t i = 1;
    while (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= '0' && s[i] <= '9') || s[i] == '+' ||
                            s[i] == '.' || s[i] == '-'))
        ++i;
    return s.substr(i, 3) == "://";
}

} // namespace

StoreAddress parseStoreUrl(std::string_view url)
{
    StoreAddress a;
    if (url.empty()) {
        a.error = "きろくの保存先が指定されていません。";
        return a;
    }
    // PostgreSQL URLs go on untouched, password and all, and no path checks apply to them.
    if (startsWith(url, "postgresql://") || startsWith(url, "postgres://")) {
        a.engine = StoreAddress::Engine::PostgreSQL;
        a.url = std::string(url);
        return a;
    }
    std::string path;
    if (startsWith(url, "sqlite://")) {
        path = url.substr(9);
    } else if (startsWith(url, "sqlite:")) {
        path = url.substr(7);
    } else if (startsWith(url, "file:")) {
        std::string_view rest = url.substr(5);
        if (startsWith(rest, "//")) {
            rest.remove_prefix(2);
            const std::size_t slash = rest.find('/');
            const std::string_view host = rest.substr(0, slash);
            if (slash == std::string_view::npos || (!host.empty() && host != "localhost")) {
                a.error = "file: の保存先は、この機械のファイルを指してください。";
                return a;
            }
            rest.remove_prefix(slash);
        }
        // Query and fragment are cut off before decoding, so an escaped %3F stays part of the
        // name.
        const std::optional<std::string> decoded = percentDecoded(rest.substr(0, rest.find_first_of("?#")));
        if (!decoded) {
            a.error = "保存先の URL が読めません。";
            return a;
        }
        path = *decoded;
    } else if (hasScheme(url)) {
        a.error = "この種類の保存先は使えません（ファイルか postgresql:// です）。";
        return a;
    } else {
        path = url;
    }
    if (path.empty()) {
        a.error = "保存先のファイル名がありません。";
        return a;
    }
    // %00 can produce a NUL, and a NUL cannot be part of a file name.
    if (path.find('\0') != std::string::npos) {
        a.error = "保存先のファイル名が読めません。";
        return a;
    }
    std::error_code ec;
    // Relative names are taken against the current directory. lexically_normal then folds . and ..
    // without touching the disk: "/srv/./a/../b.db" becomes "/srv/b.db".
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) {
        a.error = "保存先のファイル名が読めません。";
        return a;
    }
    a.engine = StoreAddress::Engine::SQLite;
    a.path = absolute.lexically_normal().string();
    return a;
}

std::optional<std::string> readSetting(const std::string &file, std::string_view key)
{
    // Non-blocking, so that a FIFO in place of the file cannot hold the writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    // Directories, FIFOs and devices give nullopt, just like a file that cannot be opened.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // At most 64 KiB are kept. A read error part way stops reading, and what was read so far is
    // still searched.
    std::string text(64 * 1024, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    text.resize(got);
    std::string_view rest = text;
    // The first line whose trimmed key matches wins, and lines without '=' are skipped. Example:
    // "store = sqlite:/x.db" gives "sqlite:/x.db".
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        const std::string_view line = trimmed(rest.substr(0, nl));
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos && trimmed(line.substr(0, eq)) == key)
            return std::string(trimmed(line.substr(eq + 1)));
    }
    return std::string();
}

const char *builtInConfigDir()
{
    return PERMO_RECORD_CONFIG_DIR;
}

StoreChoice chooseStore(bool elevated)
{
    StoreChoice choice;
    std::string dir = builtInConfigDir();
    // When not elevated, a non-empty PERMO_RECORD_STORE is used as is, and no file is read, not
    // even the secret. An empty variable counts as unset.
    if (!elevated) {
        const char *store = std::getenv("PERMO_RECORD_STORE");
        if (store && *store) {
            choice.url = store;
            return choice;
        }
        const char *configDir = std::getenv("PERMO_RECORD_CONFIG_DIR");
        if (configDir && *configDir)
            dir = configDir;
    }
    choice.url = readSetting(dir + "/records.conf", "store").value_or(std::string());
    // The password is looked for only when the files name a store. An unreadable secret file
    // leaves it empty.
    if (!choice.url.empty())
        choice.password = readSetting(dir + "/records-secret.conf", "password").value_or(std::string());
    return choice;
}

} // namespace permo::record
