/*
 * Turns Qt key events into the drills' key codes and passes them to one box's handlers through an
 * event filter. Key-down runs first and can swallow the key before the key-press handler gets its
 * character. Key-up runs only for real releases.
 */
#include "kit/keys.h"

#include "kit/dialogs.h"

#include <QEvent>
#include <QKeyEvent>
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
    // For example, Qt::Key_A is 0x41, which is 65, the code of 'A'. Other keys keep only the low
    // 16 bits of Qt's code.
    const int k = event->key();
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return k; // Qt's codes for these are their ASCII codes, as are the key codes
    return k & 0xffff;
}

namespace {

class KeyFilter : public QObject {
public:
    // The filter is parented to the box, so it is deleted along with the box.
    KeyFilter(QWidget *box, KeyHandlers handlers) : QObject(box), m_h(std::move(handlers)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(event);
            int key = keyCode(ke);
            if (m_h.keyDown) {
                // The handler may set key to 0 through its reference. That, or a false result from
                // guard, consumes the event, so the box never sees it and the key-press handler is
                // not called.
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
            // Auto-repeat releases are skipped, so a held key calls key-up only once.
            if (m_h.keyUp && !ke->isAutoRepeat()) {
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

void onKeys(QWidget *box, KeyHandlers handlers)
{
    box->installEventFilter(new KeyFilter(box, std::move(handlers)));
}

} // namespace kit
