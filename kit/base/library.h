#pragma once
// A shared library opened the first time it is needed rather than at start-up,
// so that a program's first window does not wait for what only a later step
// uses (the sound server's client, the workbook writer). load() may be called
// from any thread; the first call opens the library and resolves its symbols,
// later calls return what the first found.
#include <QString>

#include <initializer_list>
#include <mutex>

namespace kit {

class Library {
public:
    // How load() opens it: as the dynamic loader finds it, or only the copy
    // another part of the program (a Qt plugin) has loaded already.
    enum class Opening { Load, AlreadyLoaded };
    // The library's file name as the dynamic loader finds it ("libpulse.so.0").
    explicit Library(QString fileName, Opening opening = Opening::Load);
    ~Library();
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    // A symbol to resolve: its name and where to put its address.
    struct Symbol {
        const char *name;
        void **address;
    };
    // Opens the library and resolves every symbol: true when all are there.
    // Once false, always false (with why()).
    bool load(std::initializer_list<Symbol> symbols);
    // Why the library could not be used: the loader's own message.
    QString why() const;
    QString fileName() const;

    // Test seam: the file name to open instead (a library that is missing),
    // tried afresh at the next load().
    void setFileNameForTest(QString fileName);

private:
    enum class State { NotTried, Loaded, Failed };
    mutable std::mutex m_mutex;
    QString m_fileName;
    Opening m_opening;
    State m_state = State::NotTried;
    QString m_why;
};

// A function pointer of the type of a declared function, for Library::Symbol.
template <class F>
Library::Symbol symbol(const char *name, F *&address)
{
    return {name, reinterpret_cast<void **>(&address)};
}

} // namespace kit
