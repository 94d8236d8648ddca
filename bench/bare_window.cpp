// The floor for the start-up figures: a plain Qt Widgets window, nothing
// loaded and nothing set up, of a given size and with a given number of child
// widgets of each Qt class, laid out in a grid.
//
//   bare_window <width> <height> [<QtClass>=<count>]...
//
// bench_judge_<program> --shape prints the arguments that match a program's
// main window.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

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
