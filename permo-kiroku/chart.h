#pragma once
// The chart of one child's scores. Qt Charts, with the OpenGL libraries it
// brings, lives in a module of its own (libpermo-kiroku-chart.so, beside the
// program), opened the first time the chart's tab opens, so that the window
// starts without it. The window works out what to draw; the module draws it.
#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>

#include <memory>

class QWidget;

namespace kiroku::chart {

// A line a drill and kind: its name in the legend, its colour, its points
// (set number across, score up).
struct Line {
    QString name;
    QColor colour;
    QList<QPointF> points;
};
// A day written under the set of that number.
struct DayLabel {
    QString text;
    double at = 0;
};
struct Picture {
    QString title;
    // Without axes the chart shows its title alone (no child chosen).
    bool axes = false;
    double across = 1.5; // the sets stand from 0.5 to here
    QList<DayLabel> days;
    QString acrossTitle;
    QString upTitle;
    QList<Line> lines;
};
struct Fonts {
    QFont title;
    QFont legend;
    QFont days;
    QFont axisTitles;
    QFont scores;
};

class View {
public:
    virtual ~View() = default;
    // The chart's widget, a child of the parent it was made with.
    virtual QWidget *widget() = 0;
    // Draws the picture in place of what was there.
    virtual void show(const Picture &picture) = 0;
};

// Opens the module (once) and makes the chart in parent; nullptr with the
// reason when the module cannot be opened.
std::unique_ptr<View> makeView(QWidget *parent, const Fonts &fonts, QString *why);

// The module's file: beside the program, unless a test names another.
QString modulePath();
// Test seam: the module to open instead (the build's, for a test program that
// does not live beside it); only before the first makeView.
void setModuleForTest(const QString &path);

} // namespace kiroku::chart

// What the module exports: a chart made in parent, owned by the caller.
extern "C" kiroku::chart::View *permo_kiroku_chart_view(QWidget *parent, const kiroku::chart::Fonts *fonts);
