#pragma once
// Key handlers in the manner of the drills: a key-down handler gets the key
// code (Enter 13, Shift 16, Backspace 8), a key-press handler the character
// typed, a key-up handler the key code again. Each runs inside the error guard.
#include <QChar>
#include <functional>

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
void onKeys(QWidget *box, KeyHandlers handlers);

// The Enter gate: a box judges on Enter only if a key was released in it since
// the last judgement, so a held Enter judges once, not once per repeat.
class EnterGate {
public:
    void released() { m_released = true; }
    // True (and closes the gate) when a release came since the last take.
    bool take()
    {
        const bool open = m_released;
        m_released = false;
        return open;
    }
    bool isOpen() const { return m_released; }
    void close() { m_released = false; }

private:
    bool m_released = false;
};

} // namespace kit
