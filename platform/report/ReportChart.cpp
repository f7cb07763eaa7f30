#include "platform/report/ReportChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

#include <algorithm>

namespace platform::report {

QString chartText(const QString& text)
{
    return text.toHtmlEscaped();
}

QStringList chartTexts(const QStringList& texts)
{
    QStringList out;
    out.reserve(texts.size());
    for (const QString& t : texts)
        out << chartText(t);
    return out;
}

QColor chartColor(int index)
{
    static const QRgb palette[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                   0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};
    const int n = int(sizeof palette / sizeof palette[0]);
    return QColor(palette[((index % n) + n) % n]);
}

namespace {

void addAxes(QChart* chart, QAbstractSeries* series, const ChartItem& item, double low, double high)
{
    auto* x = new QBarCategoryAxis;
    x->append(chartTexts(item.categories));
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setRange(std::min(0.0, low), high > low ? high : low + 1);
    y->applyNiceNumbers();
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

void fill(QChart* chart, const ChartItem& item)
{
    double low = 0, high = 0;
    for (const QVector<double>& s : item.values)
        for (double v : s) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    switch (item.type) {
    case 2: { // pie: the first series
        auto* pie = new QPieSeries;
        const QVector<double> values = item.values.value(0);
        for (int k = 0; k < item.categories.size(); ++k) {
            QPieSlice* slice = pie->append(chartText(item.categories[k]), std::max(0.0, values.value(k)));
            slice->setColor(chartColor(k));
            slice->setBorderColor(Qt::white);
        }
        chart->addSeries(pie);
        break;
    }
    case 1: { // lines
        QLineSeries* first = nullptr;
        for (int s = 0; s < item.series.size(); ++s) {
            auto* line = new QLineSeries;
            line->setName(chartText(item.series[s]));
            QPen pen(chartColor(s));
            pen.setWidthF(2);
            line->setPen(pen);
            const QVector<double> values = item.values.value(s);
            for (int k = 0; k < item.categories.size(); ++k)
                line->append(k, values.value(k));
            chart->addSeries(line);
            if (!first)
                first = line;
        }
        if (first) {
            auto* x = new QBarCategoryAxis;
            x->append(chartTexts(item.categories));
            chart->addAxis(x, Qt::AlignBottom);
            auto* y = new QValueAxis;
            y->setRange(std::min(0.0, low), high > low ? high : low + 1);
            y->applyNiceNumbers();
            chart->addAxis(y, Qt::AlignLeft);
            for (QAbstractSeries* series : chart->series()) {
                series->attachAxis(x);
                series->attachAxis(y);
            }
        }
        break;
    }
    default: { // bars
        auto* bars = new QBarSeries;
        for (int s = 0; s < item.series.size(); ++s) {
            auto* set = new QBarSet(chartText(item.series[s]));
            set->setColor(chartColor(s));
            set->setBorderColor(chartColor(s));
            const QVector<double> values = item.values.value(s);
            for (int k = 0; k < item.categories.size(); ++k)
                set->append(values.value(k));
            bars->append(set);
        }
        chart->addSeries(bars);
        addAxes(chart, bars, item, low, high);
        break;
    }
    }
}

} // namespace

void drawChart(QPainter& painter, const ChartItem& item)
{
    if (item.rect.width() <= 1 || item.rect.height() <= 1)
        return;
    QGraphicsScene scene;
    auto* chart = new QChart; // owned by the scene
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->legend()->setVisible(item.legend);
    if (!item.title.isEmpty())
        chart->setTitle(chartText(item.title));
    fill(chart, item);
    scene.addItem(chart);
    // Laid out at a size of its own in points, then scaled into the rectangle.
    const QRectF source(0, 0, item.rect.width(), item.rect.height());
    chart->setGeometry(source);
    scene.setSceneRect(source);
    painter.save();
    scene.render(&painter, item.rect, source, Qt::IgnoreAspectRatio);
    painter.restore();
}

} // namespace platform::report
