// The floor for the start-up figures: a plain Qt Widgets window, nothing
// loaded and nothing set up, of a given size and with a given number of child
// widgets of each Qt class, laid out in a grid.
//
//   bare_window <width> <height> [<QtClass>=<count>]...
//   bare_window <width> <height> --japanese <count> [<family>:<pixels>:<bold>]...
//
// bench_judge_<program> --shape prints the arguments that match a program's
// main window, and every font it asks for while it is made and painted. With --japanese the children are
// labels of Japanese text with numbers, in a grid, in turn in each of the
// fonts given (by default the family's two Gothic faces at 11 and 16 pixels),
// so that the floor sets up the same fonts as the program it stands beside
// (what tools/bench.sh compares with).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// A plain button that draws its frame and text, for buttons of classes that
// Qt itself does not make (an on-screen key).
class Key : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

QWidget *make(const QString &qtClass, QWidget *parent, int n)
{
    const QString text = QString::number(n);
    if (qtClass == QLatin1String("QLineEdit"))
        return new QLineEdit(text, parent);
    if (qtClass == QLatin1String("QLabel"))
        return new QLabel(text, parent);
    if (qtClass == QLatin1String("QPushButton"))
        return new QPushButton(text, parent);
    if (qtClass == QLatin1String("QAbstractButton")) {
        auto *key = new Key(parent);
        key->setText(text);
        return key;
    }
    if (qtClass == QLatin1String("QToolButton"))
        return new QToolButton(parent);
    if (qtClass == QLatin1String("QRadioButton"))
        return new QRadioButton(text, parent);
    if (qtClass == QLatin1String("QCheckBox"))
        return new QCheckBox(text, parent);
    if (qtClass == QLatin1String("QGroupBox"))
        return new QGroupBox(text, parent);
    if (qtClass == QLatin1String("QFrame")) {
        auto *frame = new QFrame(parent);
        frame->setFrameShape(QFrame::Box);
        return frame;
    }
    return new QWidget(parent);
}

// Labels of texts a drill window shows (Japanese with numbers, as the
// windows show them), in turn in each of the fonts ("IPAGothic:16:1"), laid
// out in a grid as any window lays out its labels: their sizes are worked out
// from their fonts before the window is first shown.
void addJapaneseLabels(QWidget *window, int count, QStringList fonts)
{
    static const char16_t *const kTexts[] = {
        u"もんだい 12", u"こたえ", u"せいかいりつ 80%", u"はじめる", u"3 + 4 =", u"せいかいをみる",
        u"おわり", u"もんだいのかず 10", u"１０をつくろう", u"1/2 + 1/3", u"わりあい 25%", u"たんい 100cm",
    };
    if (fonts.isEmpty())
        fonts = {QStringLiteral("IPAGothic:16:0"), QStringLiteral("IPAPGothic:11:0")};
    auto *grid = new QGridLayout(window);
    const int columns = qMax(1, window->width() / 150);
    for (int n = 0; n < count; ++n) {
        auto *label = new QLabel(QString::fromUtf16(kTexts[n % std::size(kTexts)]), window);
        const QStringList f = fonts[n % fonts.size()].split(QLatin1Char(':'));
        QFont font(f.value(0));
        font.setPixelSize(qMax(1, f.value(1).toInt()));
        font.setBold(f.value(2) == QLatin1String("1"));
        label->setFont(font);
        grid->addWidget(label, n / columns, n % columns);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <width> <height> [<QtClass>=<count>]...\n", argv[0]);
        return 2;
    }
    QWidget window;
    window.setFixedSize(std::atoi(argv[1]), std::atoi(argv[2]));
    if (argc >= 5 && qstrcmp(argv[3], "--japanese") == 0) {
        QFont font(QStringLiteral("IPAPGothic"));
        font.setPixelSize(11);
        QApplication::setFont(font);
        QStringList fonts;
        for (int i = 5; i < argc; ++i)
            fonts << QString::fromLocal8Bit(argv[i]);
        addJapaneseLabels(&window, std::atoi(argv[4]), fonts);
        window.show();
        return app.exec();
    }
    constexpr int kCellWidth = 70, kCellHeight = 24;
    const int columns = qMax(1, window.width() / kCellWidth);
    int n = 0;
    for (int i = 3; i < argc; ++i) {
        const QStringList entry = QString::fromLocal8Bit(argv[i]).split(QLatin1Char('='));
        const int count = entry.size() == 2 ? entry[1].toInt() : 0;
        for (int k = 0; k < count; ++k, ++n) {
            QWidget *child = make(entry[0], &window, n);
            child->setGeometry((n % columns) * kCellWidth, (n / columns) * kCellHeight % window.height(),
                               kCellWidth - 2, kCellHeight - 2);
        }
    }
    window.show();
    return app.exec();
}
