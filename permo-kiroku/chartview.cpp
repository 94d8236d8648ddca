// The chart module: one child's scores drawn with Qt Charts.
#include "permo-kiroku/chart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QValueAxis>

namespace {

using namespace kiroku::chart;

// Holds the chart widget and a copy of the fonts; each show() rebuilds the axes and series from
// the picture.
class ChartView : public View {
public:
    // The widget is made as a child of parent, so Qt deletes it with parent; the fonts are copied
    // because show() needs them for each new axis.
    ChartView(QWidget *parent, const Fonts &fonts) : m_view(new QChartView(new QChart, parent)), m_fonts(fonts)
    {
        m_view->setRenderHint(QPainter::Antialiasing);
        QChart *chart = m_view->chart();
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->setTitleFont(fonts.title);
        // A line a drill and kind: the legend down the side, each name whole.
        chart->legend()->setAlignment(Qt::AlignRight);
        chart->legend()->setFont(fonts.legend);
    }

    QWidget *widget() override { return m_view; }

    void show(const Picture &picture) override
    {
        QChart *chart = m_view->chart();
        chart->removeAllSeries();
        // removeAllSeries deletes the old series, but removeAxis only detaches an axis, so each is
        // deleted here.
        for (QAbstractAxis *axis : chart->axes()) {
            chart->removeAxis(axis);
            delete axis;
        }
        chart->setTitle(picture.title);
        // The old lines and axes are already gone, so only the title shows.
        if (!picture.axes)
            return;

        auto *order = new QCategoryAxis;
        // Labels sit at their at values rather than between category ends; the range from 0.5
        // keeps set 1 clear of the edge.
        order->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        order->setRange(0.5, picture.across);
        order->setLabelsFont(m_fonts.days);
        order->setTitleText(picture.acrossTitle);
        order->setTitleFont(m_fonts.axisTitles);
        for (const DayLabel &day : picture.days)
            order->append(day.text, day.at);
        auto *points = new QValueAxis;
        points->setRange(0, 100);
        // Eleven ticks over 0 to 100 put a labelled line every 10 points.
        points->setTickCount(11);
        points->setLabelFormat(QStringLiteral("%d"));
        points->setLabelsFont(m_fonts.scores);
        points->setTitleText(picture.upTitle);
        points->setTitleFont(m_fonts.axisTitles);
        chart->addAxis(order, Qt::AlignBottom);
        chart->addAxis(points, Qt::AlignLeft);

        for (const Line &line : picture.lines) {
            auto *series = new QLineSeries;
            series->setName(line.name);
            series->append(line.points);
            QPen pen(line.colour);
            pen.setWidth(2);
            series->setPen(pen);
            series->setPointsVisible(true);
            series->setMarkerSize(9);
            chart->addSeries(series);
            // The series must already be in the chart before attachAxis can tie it to the chart's
            // axes.
            series->attachAxis(order);
            series->attachAxis(points);
        }
    }

private:
    QChartView *m_view;
    Fonts m_fonts;
};

} // namespace

extern "C" Q_DECL_EXPORT kiroku::chart::View *permo_kiroku_chart_view(QWidget *parent,
                                                                      const kiroku::chart::Fonts *fonts)
{
    // The caller owns the returned view; fonts must not be null.
    return new ChartView(parent, *fonts);
}
