#include "kit/controls/keypad.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTouchEvent>

namespace kit {

namespace {
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);
const int kGap = 3;
} // namespace

TouchKey::TouchKey(const QString &caption, int key, const QString &text, QWidget *parent)
    : QAbstractButton(parent), m_key(key), m_text(text)
{
    setText(caption);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
}

bool TouchKey::event(QEvent *event)
{
    // Touches are taken here rather than left to become mouse events: Qt makes
    // a mouse press only from the first finger on the screen, so a key would
    // not answer while another finger or a hand rests on the screen. Each key
    // follows its own finger, pressed while the finger is on it and struck
    // when it lifts there.
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        if (!isEnabled() || touch->points().isEmpty())
            break;
        const bool on = rect().contains(touch->points().first().position().toPoint());
        if (event->type() == QEvent::TouchEnd) {
            const bool struck = isDown() && on;
            setDown(false);
            if (struck)
                click();
        } else {
            setDown(on);
        }
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        setDown(false);
        event->accept();
        return true;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

int fittingPixelSize(QFont font, const QString &text, int room, int largest, int smallest)
{
    const auto width = [&](int pixels) {
        font.setPixelSize(pixels);
        return QFontMetrics(font).horizontalAdvance(text);
    };
    if (largest <= smallest)
        return smallest;
    const int widest = width(largest);
    if (widest <= room)
        return largest;
    // A text's width grows with the size about in proportion: start where
    // that puts it, then step to the largest size that fits.
    int pixels = widest > 0 ? int(qint64(largest) * qMax(room, 0) / widest) : smallest;
    pixels = qBound(smallest, pixels, largest - 1);
    if (width(pixels) <= room) {
        while (pixels + 1 < largest && width(pixels + 1) <= room)
            ++pixels;
        return pixels;
    }
    while (pixels > smallest && width(pixels - 1) > room)
        --pixels;
    return qMax(smallest, pixels - 1);
}

void TouchKey::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    // Grey to silver; a pressed key shows the shading the other way round.
    shade.setColorAt(0, isDown() ? kSilver : kGrey);
    shade.setColorAt(1, isDown() ? kGrey : kSilver);
    p.setBrush(shade);
    p.setPen(QPen(QColor(96, 96, 96), 1));
    p.drawRoundedRect(r, 4, 4);

    // The caption as large as the key allows.
    QFont f = font();
    if (m_fitted.caption != text() || m_fitted.size != size() || m_fitted.font != f) {
        const int largest = qMax(8, int(qMin(height(), 60) * 0.45));
        m_fitted = {text(), size(), f, fittingPixelSize(f, text(), width() - 8, largest, 8)};
    }
    f.setPixelSize(m_fitted.pixels);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(rect(), Qt::AlignCenter, text());
}

TouchKeyboard::TouchKeyboard(const QString &backspaceCaption, const QString &enterCaption,
                             QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    struct Def {
        QString caption;
        int key;
        QString text;
        Place place;
    };
    const QList<Def> defs = {
        {backspaceCaption, Qt::Key_Backspace, QStringLiteral("\b"), {0, 0, 1, 1}},
        {QStringLiteral("/"), Qt::Key_Slash, QStringLiteral("/"), {0, 1, 1, 1}},
        {QStringLiteral("*"), Qt::Key_Asterisk, QStringLiteral("*"), {0, 2, 1, 1}},
        {QStringLiteral("-"), Qt::Key_Minus, QStringLiteral("-"), {0, 3, 1, 1}},
        {QStringLiteral("7"), Qt::Key_7, QStringLiteral("7"), {1, 0, 1, 1}},
        {QStringLiteral("8"), Qt::Key_8, QStringLiteral("8"), {1, 1, 1, 1}},
        {QStringLiteral("9"), Qt::Key_9, QStringLiteral("9"), {1, 2, 1, 1}},
        {QStringLiteral("+"), Qt::Key_Plus, QStringLiteral("+"), {1, 3, 2, 1}},
        {QStringLiteral("4"), Qt::Key_4, QStringLiteral("4"), {2, 0, 1, 1}},
        {QStringLiteral("5"), Qt::Key_5, QStringLiteral("5"), {2, 1, 1, 1}},
        {QStringLiteral("6"), Qt::Key_6, QStringLiteral("6"), {2, 2, 1, 1}},
        {QStringLiteral("1"), Qt::Key_1, QStringLiteral("1"), {3, 0, 1, 1}},
        {QStringLiteral("2"), Qt::Key_2, QStringLiteral("2"), {3, 1, 1, 1}},
        {QStringLiteral("3"), Qt::Key_3, QStringLiteral("3"), {3, 2, 1, 1}},
        {enterCaption, Qt::Key_Enter, QStringLiteral("\r"), {3, 3, 2, 1}},
        {QStringLiteral("0"), Qt::Key_0, QStringLiteral("0"), {4, 0, 1, 2}},
        {QStringLiteral("."), Qt::Key_Period, QStringLiteral("."), {4, 2, 1, 1}},
    };
    for (const Def &d : defs) {
        auto *k = new TouchKey(d.caption, d.key, d.text, this);
        // The whole key stroke is sent when the click completes: a handler may
        // open a modal box on the key-down, and the mouse must not be left
        // holding a key down meanwhile.
        connect(k, &QAbstractButton::clicked, this, [this, k] {
            send(k, true);
            send(k, false);
        });
        m_keys.append(k);
        m_places.append(d.place);
    }
}

TouchKey *TouchKeyboard::key(const QString &caption) const
{
    for (TouchKey *k : m_keys)
        if (k->text() == caption)
            return k;
    return nullptr;
}

void TouchKeyboard::resizeEvent(QResizeEvent *)
{
    const double cw = double(width() + kGap) / 4;
    const double rh = double(height() + kGap) / 5;
    for (int i = 0; i < m_keys.size(); ++i) {
        const Place &pl = m_places[i];
        const int x = int(pl.column * cw);
        const int y = int(pl.row * rh);
        const int w = int((pl.column + pl.columns) * cw) - x - kGap;
        const int h = int((pl.row + pl.rows) * rh) - y - kGap;
        m_keys[i]->setGeometry(x, y, w, h);
    }
}

void TouchKeyboard::send(TouchKey *key, bool press)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key->key(),
                    Qt::KeypadModifier, key->keyText());
    QApplication::sendEvent(target, &event);
}

} // namespace kit
