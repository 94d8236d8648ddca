/*
 * Opens a shared library once with dlopen and resolves the requested symbols into the caller's
 * pointers. The outcome and its reason are kept under a mutex, so repeated or concurrent calls see
 * the same result.
 */
#include "kit/base/library.h"

#include <dlfcn.h>

#include <utility>

namespace kit {

Library::Library(QString fileName, Opening opening) : m_fileName(std::move(fileName)), m_opening(opening) {}

// The library stays loaded to the end of the program: a thread of a library
// may still run when statics are destroyed.
Library::~Library() = default;

bool Library::load(std::initializer_list<Symbol> symbols)
{
    const std::lock_guard lock(m_mutex);
    // Only the first call tries; later calls return its result, whatever symbols they pass.
    if (m_state != State::NotTried)
        return m_state == State::Loaded;
    // Marked Failed first, so every early return below leaves that state.
    m_state = State::Failed;
    // RTLD_NOLOAD makes dlopen succeed only when the library is already in the process.
    const int flags = RTLD_NOW | RTLD_LOCAL | (m_opening == Opening::AlreadyLoaded ? RTLD_NOLOAD : 0);
    void *handle = dlopen(m_fileName.toLocal8Bit().constData(), flags);
    if (!handle) {
        const char *text = dlerror();
        m_why = text ? QString::fromLocal8Bit(text) : m_fileName;
        return false;
    }
    for (const Symbol &s : symbols) {
        // Clears any stale error so the check below reports this lookup alone.
        dlerror();
        *s.address = dlsym(handle, s.name);
        // A symbol that resolves to null counts as missing.
        if (!*s.address) {
            const char *text = dlerror();
            m_why = text ? QString::fromLocal8Bit(text) : QString::fromLatin1(s.name);
            return false;
        }
    }
    m_state = State::Loaded;
    return true;
}

QString Library::why() const
{
    const std::lock_guard lock(m_mutex);
    return m_why;
}

QString Library::fileName() const
{
    const std::lock_guard lock(m_mutex);
    return m_fileName;
}

void Library::setFileNameForTest(QString fileName)
{
    const std::lock_guard lock(m_mutex);
    m_fileName = std::move(fileName);
    // Back to NotTried, so the next load() opens the new file.
    m_state = State::NotTried;
    m_why.clear();
}

} // namespace kit
