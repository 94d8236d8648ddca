#include "kit/controls/keys.h"

#include "kit/dialogs/dialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWindow>
#include <QWidget>

namespace kit {

int keyCode(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Backspace: return VK_BACK;
    default: break;
    }
    const int k = event->key();
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return k; // Qt's codes for these are their ASCII codes, as are the key codes
    return k & 0xffff;
}

KeyRepeat::State &KeyRepeat::state(int key)
{
    for (Entry &e : m_keys)
        if (e.key == key)
            return e.state;
    m_keys.push_back({key, {}});
    return m_keys.back().state;
}

void KeyRepeat::windowChanged()
{
    for (Entry &e : m_keys)
        e.state.uncertain = true;
}

bool KeyRepeat::isRepeat(Kind kind, int key, unsigned long timestamp, bool flagged)
{
    if (timestamp == 0)
        return flagged;
    // A key recorded as down this long ago without any press since has lost
    // its release somewhere (a repeating key presses many times a second).
    constexpr unsigned long kStaleMs = 2000;
    // After a window change, a key is still held only if it repeats within
    // this time (an X server's delay before the first repeat is 660 ms at most
    // by default).
    constexpr unsigned long kAfterWindowChangeMs = 1000;
    State &st = state(key);
    if (kind == Kind::Press) {
        // An X server repeats only the key pressed last: a press ends the
        // repeats of any other key held before it.
        for (Entry &e : m_keys)
            if (e.key != key)
                e.state.down = false;
        // The release of this repeat came first, with the same time.
        const bool paired = st.releaseSeen && st.releaseTime == timestamp;
        const unsigned long limit = st.uncertain ? kAfterWindowChangeMs : kStaleMs;
        const bool repeat = flagged || paired || (st.down && timestamp - st.pressTime < limit);
        st.uncertain = false;
        st.down = true;
        st.pressTime = timestamp;
        st.pressRepeated = repeat;
        st.pressPaired = paired;
        return repeat;
    }
    // The press of a repeat came first: its release bears the same time. Once
    // the press has its release, a further one at that time (the key let go in
    // the same millisecond) is real.
    const bool repeat =
        flagged || (st.down && st.pressRepeated && !st.pressPaired && st.pressTime == timestamp);
    if (repeat)
        st.pressPaired = true;
    else
        st.down = false;
    st.releaseSeen = true;
    st.releaseTime = timestamp;
    return repeat;
}

namespace {

// The key event the application's filter classified last. A key event that a
// widget ignores travels on to its parents, and the filter sees it again each
// time: it is classified once.
struct Classified {
    const QEvent *event = nullptr;
    QEvent::Type type = QEvent::None;
    unsigned long timestamp = 0;
    bool repeat = false;
} g_last;

bool g_keyDownIsRepeat = false;

bool isEnter(const QKeyEvent *ke) { return ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter; }

// Watches every key event of the application before any widget sees it.
class RepeatFilter : public QObject {
public:
    explicit RepeatFilter(QObject *parent) : QObject(parent)
    {
        // A key let go while a window closes or opens (a message box that an
        // Enter has answered) may be released into no window of ours, while a
        // key held through the change (Enter on a button that opens a box)
        // goes on repeating: see KeyRepeat::windowChanged.
        if (auto *gui = qobject_cast<QGuiApplication *>(parent))
            connect(gui, &QGuiApplication::focusWindowChanged, this, [this] { m_repeat.windowChanged(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ApplicationStateChange:
        case QEvent::ApplicationDeactivate:
            if (QGuiApplication::applicationState() != Qt::ApplicationActive)
                m_repeat.reset();
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto *ke = static_cast<QKeyEvent *>(event);
            // A key from the window system reaches its window first: there it
            // is always new (two keys in a row may share an address, a type
            // and a time). Untimed events carry all there is to know in their
            // flag.
            if (!watched->isWidgetType() || ke->timestamp() == 0 || g_last.event != event ||
                g_last.type != event->type() || g_last.timestamp != ke->timestamp()) {
                const int key = ke->nativeScanCode() ? int(ke->nativeScanCode()) : ke->key();
                const auto kind = event->type() == QEvent::KeyPress ? KeyRepeat::Kind::Press
                                                                    : KeyRepeat::Kind::Release;
                g_last = {event, event->type(), ke->timestamp(),
                          m_repeat.isRepeat(kind, key, ke->timestamp(), ke->isAutoRepeat())};
            }
            // A held Enter acts once, where it went down: its repeats reach
            // no widget, neither the box that judged (which would judge or
            // click again) nor the box or button the focus has moved on to.
            if (g_last.repeat && event->type() == QEvent::KeyPress && isEnter(ke) && watched->isWidgetType())
                return true;
            break;
        }
        default: break;
        }
        return false;
    }

private:
    KeyRepeat m_repeat;
};

void installRepeatFilter()
{
    static QPointer<RepeatFilter> filter;
    if (filter || !QCoreApplication::instance())
        return;
    filter = new RepeatFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

class KeyFilter : public QObject {
public:
    KeyFilter(QWidget *box, KeyHandlers handlers) : QObject(box), m_h(std::move(handlers)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(event);
            int key = keyCode(ke);
            const bool before = g_keyDownIsRepeat;
            g_keyDownIsRepeat = isRepeat(ke);
            const auto restore = qScopeGuard([&] { g_keyDownIsRepeat = before; });
            if (m_h.keyDown) {
                if (!guard([&] { m_h.keyDown(key); }) || key == 0)
                    return true;
            }
            if (m_h.keyPress && !ke->text().isEmpty()) {
                QChar ch = ke->text().at(0);
                if (!guard([&] { m_h.keyPress(ch); }) || ch.isNull())
                    return true;
            }
        } else if (event->type() == QEvent::KeyRelease) {
            auto *ke = static_cast<QKeyEvent *>(event);
            if (m_h.keyUp && !isRepeat(ke)) {
                const int key = keyCode(ke);
                guard([&] { m_h.keyUp(key); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    KeyHandlers m_h;
};

} // namespace

bool isRepeat(const QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return true;
    return event->timestamp() != 0 && g_last.event == event && g_last.type == event->type() &&
           g_last.timestamp == event->timestamp() && g_last.repeat;
}

bool keyDownIsRepeat() { return g_keyDownIsRepeat; }

void onKeys(QWidget *box, KeyHandlers handlers)
{
    installRepeatFilter();
    box->installEventFilter(new KeyFilter(box, std::move(handlers)));
}

} // namespace kit
