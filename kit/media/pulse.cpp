#include "kit/media/pulse.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kit::pulse {

namespace {

const char *const kUsualLibrary = "libpulse.so.0";

// Made once and never destroyed: a loading thread may still hold the lock
// while the program ends.
struct State {
    std::mutex mutex;
    std::string fileName = kUsualLibrary;
    bool tried = false;                       // under the lock
    std::atomic<const Library *> loaded{nullptr};
    std::atomic<bool> loading{false};         // a loading thread was started
    // Libraries loaded before a test named another: kept, as a sound may still use them.
    std::vector<const Library *> earlier;     // under the lock
};

State &state()
{
    static State *s = new State;
    return *s;
}

// Loads the library and all its functions, or nothing: a library without one
// of them is let go again.
const Library *load(const std::string &fileName)
{
    void *handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto *library = new Library;
    bool complete = true;
#define KIT_PULSE_RESOLVE(name)                                                                         \
    library->name = reinterpret_cast<decltype(library->name)>(::dlsym(handle, #name));                 \
    complete = complete && library->name;
    KIT_PULSE_FUNCTIONS(KIT_PULSE_RESOLVE)
#undef KIT_PULSE_RESOLVE
    if (!complete) {
        delete library;
        ::dlclose(handle);
        return nullptr;
    }
    return library;
}

// The size of the library's cookie (PA_NATIVE_COOKIE_LENGTH); a shorter file
// is no cookie to it.
constexpr off_t kCookieBytes = 256;

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The home folder as the library finds it: $HOME, else the user's entry.
std::string homeFolder()
{
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        home = found->pw_dir;
    return home;
}

bool cookieFile(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= kCookieBytes;
}

// A "cookie-file = ..." line, not commented out, in a client configuration file.
bool namesCookieFile(const std::string &path)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 11, "cookie-file") != 0)
            continue;
        const size_t after = line.find_first_not_of(" \t", start + 11);
        if (after != std::string::npos && line[after] == '=')
            return true;
    }
    return false;
}

// The client configuration files the library may read, and the *.conf files
// of the folder beside each of them named after it with ".d" added.
bool clientConfNamesCookieFile(const std::string &home, const std::string &configHome)
{
    std::vector<std::string> files;
    if (const std::string own = environment("PULSE_CLIENTCONFIG"); !own.empty())
        files.push_back(own);
    if (!home.empty())
        files.push_back(home + "/.pulse/client.conf");
    if (!configHome.empty())
        files.push_back(configHome + "/client.conf");
    files.push_back("/etc/pulse/client.conf");
    for (const std::string &file : files) {
        if (namesCookieFile(file))
            return true;
        const std::string folder = file + ".d";
        DIR *dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        bool named = false;
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".conf") == 0
                && namesCookieFile(folder + '/' + name)) {
                named = true;
                break;
            }
        }
        ::closedir(dir);
        if (named)
            return true;
    }
    return false;
}

// A cookie the library looks for on its own is there.
bool cookieInPlace()
{
    const std::string home = homeFolder();
    const std::string xdg = environment("XDG_CONFIG_HOME");
    const std::string configHome = !xdg.empty() ? xdg + "/pulse" : home.empty() ? std::string() : home + "/.config/pulse";
    return (!configHome.empty() && cookieFile(configHome + "/cookie"))
           || (!home.empty() && cookieFile(home + "/.pulse-cookie")) || clientConfNamesCookieFile(home, configHome);
}

// A file in memory holding a random cookie, by a name the library can open
// (and would only read, as it is long enough); empty if none can be made. It
// stays open for the program run.
std::string cookieInMemory()
{
    const int fd = ::memfd_create("pulse-cookie", MFD_CLOEXEC);
    if (fd < 0)
        return {};
    unsigned char cookie[kCookieBytes];
    size_t got = 0;
    while (got < sizeof cookie) {
        const ssize_t n = ::getrandom(cookie + got, sizeof cookie - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (got != sizeof cookie || ::write(fd, cookie, sizeof cookie) != ssize_t(sizeof cookie)
        || ::access(path.c_str(), R_OK) != 0) {
        ::close(fd);
        return {};
    }
    return path;
}

} // namespace

const Library *library()
{
    State &s = state();
    if (const Library *loaded = s.loaded.load(std::memory_order_acquire))
        return loaded;
    std::lock_guard lock(s.mutex);
    if (!s.tried) {
        s.tried = true;
        s.loaded.store(load(s.fileName), std::memory_order_release);
    }
    return s.loaded.load(std::memory_order_acquire);
}

void loadInBackground()
{
    State &s = state();
    if (s.loaded.load(std::memory_order_acquire) || s.loading.exchange(true))
        return;
    try {
        std::thread([] { library(); }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the first sound loads it.
    }
}

void useLibrary(const std::string &fileName)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.fileName = fileName.empty() ? std::string(kUsualLibrary) : fileName;
    s.tried = false;
    s.loading = false;
    // The library before is neither unloaded nor freed: a sound may still use it.
    if (const Library *before = s.loaded.exchange(nullptr, std::memory_order_acq_rel))
        s.earlier.push_back(before);
}

void keepCookieOutOfHome(const Library &library, pa_context *context)
{
    if (cookieInPlace())
        return;
    static const std::string inMemory = cookieInMemory();
    if (!inMemory.empty())
        library.pa_context_load_cookie_from_file(context, inMemory.c_str());
}

} // namespace kit::pulse
