#include "kit/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace kit {

QFont pixelFont(int pixels, bool bold, const QString &family)
{
    // The installed stand-in is asked for by its own name: asking for a face
    // that is not installed makes Qt sort every font on the machine, for each
    // name and script, before it tries the substitute, which slows the start.
    QFont f(QFont::substitute(family));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLabel *makeLabel(QWidget *parent, const QRect &geometry, const QString &text, const QFont &font)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Labels size themselves to their text from the given corner.
    l->move(geometry.topLeft());
    l->resize(qMax(geometry.width(), l->sizeHint().width()), qMax(geometry.height(), l->sizeHint().height()));
    return l;
}

namespace {
// A box that the program puts the focus into selects its whole text, so that
// the first key typed replaces a placeholder such as "こたえ". A tap puts the
// cursor where it lands, as usual; Tab already selects everything; coming
// back to the window leaves the box as it was.
class SelectOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            m_leftWithWindow = static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason;
        } else if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Focus given while a dialog was up arrives with the window's activation.
            if (reason == Qt::OtherFocusReason ||
                (reason == Qt::ActiveWindowFocusReason && !m_leftWithWindow))
                static_cast<QLineEdit *>(watched)->selectAll();
            m_leftWithWindow = false;
        }
        return false;
    }

private:
    bool m_leftWithWindow = false;
};

// Tells the platform's input method that the box takes no composed text. A
// line edit answers that query itself (on whenever it is editable), so the
// widget attribute alone does not keep an input method out.
class NoInputMethod : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::InputMethodQuery)
            return false;
        auto *query = static_cast<QInputMethodQueryEvent *>(event);
        if (!query->queries().testFlag(Qt::ImEnabled))
            return false;
        watched->event(event); // the box answers the other queries
        query->setValue(Qt::ImEnabled, false);
        return true;
    }
};
} // namespace

QLineEdit *makeEdit(QWidget *parent, const QRect &geometry, const QString &text, const QFont &font,
                    bool readOnly)
{
    auto *e = new QLineEdit(text, parent);
    e->setFont(font);
    e->setGeometry(geometry);
    e->setReadOnly(readOnly);
    e->setTextMargins(0, 0, 0, 0);
    e->setCursorPosition(0);
    if (readOnly) {
        // setText leaves the caret at the end, and a line edit scrolls to keep
        // the caret in view: a text longer than the box would show its end. A
        // box that only shows a problem, an answer or a message shows its start.
        QObject::connect(e, &QLineEdit::textChanged, e, [e] { e->setCursorPosition(0); });
    } else {
        e->installEventFilter(new SelectOnFocus(e));
        // Answers are half-width digits and signs: a Japanese input method
        // would turn them into full-width ones, which the drills read as 0.
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->installEventFilter(new NoInputMethod(e));
        e->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhLatinOnly | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    }
    return e;
}

QLineEdit *showBox(QWidget *parent, const QRect &geometry, const QString &text, const QFont &font,
                   const QColor &colour)
{
    QLineEdit *e = makeEdit(parent, geometry, text, font, true);
    e->setFocusPolicy(Qt::ClickFocus);
    setTextColour(e, colour);
    return e;
}

void setTextColour(QWidget *box, const QColor &colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::WindowText, colour);
    box->setPalette(p);
}

void setBoxColour(QWidget *box, const QColor &colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

QColor windowColour() { return QApplication::palette().color(QPalette::Base); }

void emptyBox(QLineEdit *box)
{
    // setText drops the box's undo history; clear() would add the emptying to
    // it, so a box emptied that way for every problem grows without end.
    box->setText(QString());
}

QPushButton *makeButton(QWidget *parent, const QRect &geometry, const QString &caption,
                        const QFont &font)
{
    auto *b = new QPushButton(caption, parent);
    b->setFont(font);
    b->setGeometry(geometry);
    // Enter on a focused button presses it, as Space does.
    b->setAutoDefault(true);
    return b;
}

QCheckBox *makeCheckBox(QWidget *parent, const QRect &geometry, const QString &caption,
                        const QFont &font)
{
    auto *c = new QCheckBox(caption, parent);
    c->setFont(font);
    c->setGeometry(geometry);
    return c;
}

QFrame *makePanel(QWidget *parent, const QRect &geometry)
{
    auto *p = new QFrame(parent);
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p->setLineWidth(1);
    p->setGeometry(geometry);
    return p;
}

RadioGroup::RadioGroup(const QString &caption, const QStringList &items, QWidget *parent,
                       int columns)
    : QGroupBox(caption, parent), m_columns(qMax(1, columns))
{
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        m_group.addButton(b, i);
        m_buttons.append(b);
    }
    connect(&m_group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on && id != m_index) {
            m_index = id;
            emit clicked();
        }
    });
}

void RadioGroup::setItemIndex(int index)
{
    Q_ASSERT(index >= 0 && index < m_buttons.size());
    if (index != m_index)
        m_buttons[index]->setChecked(true); // emits clicked() through idToggled
}

void RadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    // Items share the space below the caption evenly, in rows of equal height
    // and columns of equal width; each column is filled before the next.
    const int top = QFontMetrics(font()).height() + 4;
    const int count = int(m_buttons.size());
    const int rows = qMax(1, (count + m_columns - 1) / m_columns);
    const double step = double(height() - top - 4) / rows;
    const double columnWidth = double(width() - 12) / m_columns;
    for (int i = 0; i < count; ++i) {
        const int column = i / rows;
        const int row = i % rows;
        m_buttons[i]->setGeometry(8 + int(column * columnWidth), top + int(row * step),
                                  int(columnWidth) - 4, int(step));
    }
}

void nameControls(std::initializer_list<ControlName> names)
{
    for (const ControlName &n : names) {
        n.control->setObjectName(QString::fromLatin1(n.objectName));
        n.control->setAccessibleName(n.accessibleName);
    }
}

} // namespace kit
