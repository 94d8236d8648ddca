#pragma once
// Key handlers in the manner of the drills: a key-down handler gets the key
// code (Enter 13, Shift 16, Backspace 8), a key-press handler the character
// typed, a key-up handler the key code again. Each runs inside the error guard.
#include <QChar>
#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace kit {

enum KeyCode { VK_BACK = 8, VK_RETURN = 13, VK_SHIFT = 16 };

// The key code of a Qt key event: 13 for Return and keypad Enter, 16 for
// Shift, 8 for Backspace, the upper-case letter or digit for letters and digits.
int keyCode(const QKeyEvent *event);

struct KeyHandlers {
    // Setting the key to 0 (or the character to 0) swallows the key: the box
    // does not see it.
    std::function<void(int &key)> keyDown = {};
    std::function<void(QChar &ch)> keyPress = {};
    std::function<void(int key)> keyUp = {};
};

// Attaches the handlers to a box. Key-up ignores the releases that X11 sends
// between the repeats of a held key, so a held key is one release at the end.
// An error in the key-down handler ends the key there (no character follows).
// The first call also installs the application's key-repeat filter, through
// which a held Enter acts once: its repeats reach no widget at all.
void onKeys(QWidget *box, KeyHandlers handlers);

// Tells the presses and releases of a held key's auto-repeat from real ones.
// An X server repeats a held key as a release and a press that bear the same
// timestamp (or, with detectable auto-repeat, as presses alone). Qt flags the
// pair as auto-repeat only when the press is already queued as it reads the
// release; on a busy machine it often is not, and both come unflagged. So a
// press counts as a repeat when it bears the timestamp of the key's last
// release or comes while the key is still down, and a release counts as a
// repeat when it bears the timestamp of a repeated press. Nothing is delayed:
// each event is judged as it arrives. Events without a timestamp (the
// on-screen keypad's, a test's) are taken at their auto-repeat flag.
class KeyRepeat {
public:
    enum class Kind { Press, Release };
    // Whether this event is part of a held key's repeat.
    bool isRepeat(Kind kind, int key, unsigned long timestamp, bool flagged);
    // Forgets which keys are down (the application lost the keyboard, and
    // their releases may go elsewhere).
    void reset() { m_keys.clear(); }
    // The keyboard moved to another of our windows (a box opened or closed):
    // a release may have gone to no window, so a key still recorded as down
    // counts as held only while its repeats keep coming (the server's first
    // repeat comes well within a second) and no other key was pressed.
    void windowChanged();

private:
    struct State {
        bool down = false;
        unsigned long pressTime = 0;
        bool pressRepeated = false;
        bool pressPaired = false; // the last press has met its repeat's release
        bool releaseSeen = false;
        unsigned long releaseTime = 0;
        bool uncertain = false; // down when the keyboard moved to another window
    };
    struct Entry {
        int key;
        State state;
    };
    State &state(int key);
    std::vector<Entry> m_keys;
};

// Whether a key event reaching a widget now is a held key's repeat, as the
// application's filter classified it (or as Qt flagged it).
bool isRepeat(const QKeyEvent *event);

// True while the key-down or key-press handler of a box runs for a repeat of
// a held key.
bool keyDownIsRepeat();

// The Enter gate: a box judges on Enter only if a key was released in it since
// the last judgement, so a held Enter judges once, not once per repeat.
class EnterGate {
public:
    void released() { m_released = true; }
    // True (and closes the gate) when a release came since the last take. A
    // repeat of a held key never opens it, whatever came before.
    bool take()
    {
        const bool open = m_released && !keyDownIsRepeat();
        m_released = false;
        return open;
    }
    bool isOpen() const { return m_released; }
    void close() { m_released = false; }

private:
    bool m_released = false;
};

} // namespace kit
