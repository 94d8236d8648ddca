#pragma once
// The on-screen numeric pad. Its keys send real key events (press with the
// key's character, then release) to the widget that has the input focus, so
// every key rule of the drills holds for them as for a physical keypad. The
// pad and its keys never take the focus.
//
// Layout, four columns by five rows:
//   Backspace  /  *  -
//   7  8  9  +        (plus two rows high)
//   4  5  6
//   1  2  3  Enter    (Enter two rows high)
//   0 (two columns)  .
#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QWidget>

namespace kit {

// The largest pixel size from `largest` down to `smallest` at which `text` in
// `font` is at most `room` pixels wide (`smallest` when none is). It measures
// a few sizes, not every one: each size measured is a font of its own to set
// up, which costs more than drawing a key.
int fittingPixelSize(QFont font, const QString &text, int room, int largest, int smallest);

class TouchKey : public QAbstractButton {
    Q_OBJECT
public:
    TouchKey(const QString &caption, int key, const QString &text, QWidget *parent);
    int key() const { return m_key; }
    const QString &keyText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *event) override;

private:
    int m_key;
    QString m_text;
    // The caption's size, worked out for this caption, key size and font.
    struct Fitted {
        QString caption;
        QSize size;
        QFont font;
        int pixels = 0;
    };
    Fitted m_fitted;
};

class TouchKeyboard : public QWidget {
    Q_OBJECT
public:
    TouchKeyboard(const QString &backspaceCaption, const QString &enterCaption,
                  QWidget *parent = nullptr);

    const QList<TouchKey *> &keys() const { return m_keys; }
    // The key bearing the caption, or nullptr.
    TouchKey *key(const QString &caption) const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    struct Place {
        int row, column, rows, columns;
    };
    void send(TouchKey *key, bool press);

    QList<TouchKey *> m_keys;
    QList<Place> m_places;
};

} // namespace kit
