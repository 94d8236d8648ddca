#pragma once
// Small helpers for laying out the drill windows at their pixel geometry, and
// the radio group the drills pick their kinds with.
#include <QButtonGroup>
#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

class QFrame;
class QLabel;
class QLineEdit;
class QCheckBox;

namespace kit {

// The colours and font faces the drill windows are drawn in.
inline const QColor kGreen{0, 128, 0};
inline const QColor kTeal{0, 128, 128};
inline const QColor kRed{255, 0, 0};
inline const QColor kNavy{0, 0, 128};
inline const QColor kSilver{192, 192, 192};
inline const QColor kWhite{255, 255, 255};
inline const QString kGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");

// A font with its character height in pixels.
QFont pixelFont(int pixels, bool bold = false, const QString &family = QStringLiteral("Tahoma"));

QLabel *makeLabel(QWidget *parent, const QRect &geometry, const QString &text, const QFont &font);
QLineEdit *makeEdit(QWidget *parent, const QRect &geometry, const QString &text, const QFont &font,
                    bool readOnly);
// A button whose caption is drawn whole: see CaptionButton.
QPushButton *makeButton(QWidget *parent, const QRect &geometry, const QString &caption,
                        const QFont &font);
QCheckBox *makeCheckBox(QWidget *parent, const QRect &geometry, const QString &caption,
                        const QFont &font);
// A read-only box that shows a value or a message in the given text colour:
// it takes the focus when tapped, never by Tab.
QLineEdit *showBox(QWidget *parent, const QRect &geometry, const QString &text, const QFont &font,
                   const QColor &colour);
// Empties an answer box for a new problem, with its undo history: the typing
// of earlier problems is not kept.
void emptyBox(QLineEdit *box);
// The text colour of a box or label.
void setTextColour(QWidget *box, const QColor &colour);
// The background of a text box; windowColour() is that of an ordinary box.
void setBoxColour(QWidget *box, const QColor &colour);
QColor windowColour();

// The lines a caption is drawn in within the given width: the caption itself
// where it fits, otherwise as few lines as it needs, broken where Japanese
// text may break, the widest of them as narrow as that many lines allow.
QStringList captionLines(const QString &caption, const QFont &font, int width);

// Gives a check box or radio item the drill windows' style: the toolkit's
// own, with the caption set closer to the mark, so that the longer captions
// fit at the sizes the windows give.
void useCaptionStyle(QWidget *control);

// A push button that draws its caption whole: a caption wider than the room
// inside the button's bevel is drawn on more than one line, at the font
// given. text() stays the caption as set.
class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    explicit CaptionButton(const QString &caption, QWidget *parent = nullptr);

    // The lines the caption is drawn in at the button's present size and font.
    QStringList drawnLines() const;

protected:
    void paintEvent(QPaintEvent *) override;
};

// A raised panel; its caption is hidden by its contents in every drill.
QFrame *makePanel(QWidget *parent, const QRect &geometry);

// Gives a control its window name as objectName, so tests find it by name,
// and a Japanese accessible name, so a screen reader can say what it is.
struct ControlName {
    QWidget *control;
    const char *objectName;
    QString accessibleName;
};
void nameControls(std::initializer_list<ControlName> names);

// A captioned group of radio items in one or more columns, filled column by
// column and spread evenly over the box. clicked() comes whenever the selected
// item changes, by a click or by setItemIndex; choosing the item already
// selected changes nothing.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr,
               int columns = 1);

    int itemIndex() const { return m_index; }
    void setItemIndex(int index);
    QRadioButton *item(int index) const { return m_buttons.at(index); }
    int count() const { return m_buttons.size(); }

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QList<QRadioButton *> m_buttons;
    QButtonGroup m_group;
    int m_columns;
    int m_index = -1;
};

} // namespace kit
