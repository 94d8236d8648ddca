#include "kit/controls/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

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

namespace {
// The toolkit's style with the tick marks' captions set closer to the marks:
// its usual gap leaves too little of a check box or radio item at the given
// sizes for the longer captions. Style hints come from the application's
// style, so a program's hint delay holds over these controls too.
class CaptionStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_CheckBoxLabelSpacing || metric == PM_RadioButtonLabelSpacing)
            return 4;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        QStyle *app = QApplication::style();
        if (app != this)
            return app->styleHint(hint, option, widget, ret);
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

QStyle *captionStyle()
{
    // One for the application, made with it and gone with it.
    static QPointer<CaptionStyle> style;
    if (!style) {
        style = new CaptionStyle;
        style->setParent(qApp);
    }
    return style;
}

// The caption laid out in lines no wider than width, breaking where the text
// may break (between any two kana or kanji, at blanks), or anywhere in a word
// longer than the line.
QStringList linesWithin(const QString &caption, const QFont &font, int width)
{
    QTextLayout layout(caption, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(caption.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}
} // namespace

QStringList captionLines(const QString &caption, const QFont &font, int width)
{
    if (width <= 0 || caption.isEmpty() || QFontMetrics(font).horizontalAdvance(caption) <= width)
        return {caption};
    // The fewest lines the caption needs; then the narrowest width that keeps
    // that many, so that これにきめる comes out as これに / きめる and not as
    // これにきめ / る.
    const qsizetype count = linesWithin(caption, font, width).size();
    int narrow = 1;
    int wide = width;
    while (narrow < wide) {
        const int middle = (narrow + wide) / 2;
        if (linesWithin(caption, font, middle).size() <= count)
            wide = middle;
        else
            narrow = middle + 1;
    }
    return linesWithin(caption, font, wide);
}

void useCaptionStyle(QWidget *control) { control->setStyle(captionStyle()); }

CaptionButton::CaptionButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
}

QStringList CaptionButton::drawnLines() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    return captionLines(text(), font(), room.width());
}

void CaptionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the lines one under another, each centred.
    option.text = drawnLines().join(QLatin1Char('\n'));
    painter.drawControl(QStyle::CE_PushButton, option);
}

QPushButton *makeButton(QWidget *parent, const QRect &geometry, const QString &caption,
                        const QFont &font)
{
    auto *b = new CaptionButton(caption, parent);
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
    useCaptionStyle(c);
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
        useCaptionStyle(b);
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
    // and columns of equal width; each column is filled before the next. The
    // columns start 8 pixels in and take the whole width but for the frame,
    // so that the longest captions the drills give fit beside their marks.
    const int top = QFontMetrics(font()).height() + 4;
    const int count = int(m_buttons.size());
    const int rows = qMax(1, (count + m_columns - 1) / m_columns);
    const double step = double(height() - top - 4) / rows;
    const int columnWidth = (width() - 10) / m_columns;
    for (int i = 0; i < count; ++i) {
        const int column = i / rows;
        const int row = i % rows;
        m_buttons[i]->setGeometry(8 + column * columnWidth, top + int(row * step), columnWidth,
                                  int(step));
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
