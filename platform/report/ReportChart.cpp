#include "platform/report/ReportChart.h"

#include "platform/report/ReportFonts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLocale>
#include <QSet>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <QtMath>

#include <algorithm>
#include <cmath>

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

// Sizes of the chart's texts, in points: the labels and legend, and the title a little larger.
constexpr double kLargestLabel = 11;
constexpr double kSmallestLabel = 5; // still readable on paper
constexpr double kTitleScale = 1.2;

// The texts are laid out at the screen's resolution while the scene is in points: a font of
// `points` on the page.
QFont chartFont(double points, bool bold = false)
{
    static const double pixelsPerPoint = [] {
        QFont probe;
        probe.setPointSize(720);
        const int pixels = QFontInfo(probe).pixelSize();
        return pixels > 0 ? pixels / 720.0 : 1.0;
    }();
    registerReportFonts();
    FontSpec wanted;
    wanted.family = QStringLiteral("Arial");
    wanted.pointSize = points / pixelsPerPoint;
    wanted.bold = bold;
    return reportFont(wanted);
}

// Decimals that show every step of the value axis (none for whole steps).
int stepDecimals(const QValueAxis& axis)
{
    const double step = axis.tickCount() > 1 ? (axis.max() - axis.min()) / (axis.tickCount() - 1) : 0;
    for (int decimals = 0; decimals < 6; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return decimals;
    }
    return 6;
}

// The category axis's own labels get a sixth of the width less than their categories (and
// none of it at small sizes): the names are written under the categories here instead, each
// with its category's whole width.
constexpr double kCategoryGap = 2; // points between neighbouring names

void addAxes(QChart* chart, const ChartItem& item, double low, double high, const QFont& font, int ticks)
{
    auto* x = new QBarCategoryAxis;
    x->append(chartTexts(item.categories));
    x->setLabelsVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    auto* y = new QValueAxis;
    y->setRange(std::min(0.0, low), high > low ? high : low + 1);
    y->setTickCount(ticks);
    y->applyNiceNumbers();
    // Numbers in the program's locale (group separators, decimal comma), as many decimals as
    // the steps need.
    y->setLabelFormat(QStringLiteral("%.") + QString::number(stepDecimals(*y)) + QStringLiteral("f"));
    y->setLabelsFont(font);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    // Room under the plot for the names.
    QMargins margins = chart->margins();
    margins.setBottom(margins.bottom() + qCeil(QFontMetricsF(font).height() + kCategoryGap));
    chart->setMargins(margins);
}

// The names under the categories of a laid-out chart; false when one had to be cut short.
bool addCategoryNames(QChart* chart, const ChartItem& item, const QFont& font)
{
    const int n = int(item.categories.size());
    const auto axes = chart->axes(Qt::Horizontal);
    if (n == 0 || axes.isEmpty())
        return true;
    const QRectF plot = chart->plotArea();
    const double width = plot.width() / n;
    const QFontMetricsF metrics(font);
    const QBrush brush = axes.first()->labelsBrush();
    bool whole = true;
    for (int k = 0; k < n; ++k) {
        const QString& name = item.categories[k];
        const double room = std::max(0.0, width - kCategoryGap);
        QString shown = name;
        if (metrics.horizontalAdvance(name) > room) {
            shown = metrics.elidedText(name, Qt::ElideRight, room);
            whole = false;
        }
        auto* label = new QGraphicsSimpleTextItem(shown, chart); // plain text: shown as typed
        label->setFont(font);
        label->setBrush(brush);
        label->setPen(Qt::NoPen);
        const double centre = plot.left() + (k + 0.5) * width;
        label->setPos(centre - metrics.horizontalAdvance(shown) / 2, plot.bottom() + kCategoryGap);
    }
    return whole;
}

// A pie slice's legend entry: its name and its share of the whole.
QString sliceName(const QString& category, double value, double total)
{
    const QString share = total > 0 ? QLocale().toString(100.0 * value / total, 'f', 1) : QStringLiteral("0");
    return chartText(category) + QStringLiteral(" (") + share + QStringLiteral("%)");
}

void fill(QChart* chart, const ChartItem& item, const QFont& font, int ticks)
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
        double total = 0;
        for (int k = 0; k < item.categories.size(); ++k)
            total += std::max(0.0, values.value(k));
        for (int k = 0; k < item.categories.size(); ++k) {
            const double value = std::max(0.0, values.value(k));
            QPieSlice* slice = pie->append(sliceName(item.categories[k], value, total), value);
            slice->setColor(chartColor(k));
            slice->setBorderColor(Qt::white);
        }
        chart->addSeries(pie);
        // The names beside the pie when there is room across, under it otherwise.
        chart->legend()->setAlignment(item.rect.width() >= item.rect.height() ? Qt::AlignRight : Qt::AlignBottom);
        break;
    }
    case 1: { // lines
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
        }
        if (!chart->series().isEmpty())
            addAxes(chart, item, low, high, font, ticks);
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
        addAxes(chart, item, low, high, font, ticks);
        break;
    }
    }
}

// Whether a text Qt Charts laid out was cut short to fit (a text as given is never counted).
bool elided(const QString& shown, const QSet<QString>& given)
{
    return (shown.endsWith(QLatin1String("...")) || shown.endsWith(QChar(0x2026))) && !given.contains(shown);
}

QStringList textsOf(const QGraphicsScene& scene)
{
    QStringList out;
    for (const QGraphicsItem* i : scene.items(Qt::AscendingOrder)) {
        if (!i->isVisible())
            continue;
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(i))
            out << text->toPlainText();
        else if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(i))
            out << simple->text();
    }
    out.removeAll(QString());
    return out;
}

// Whether a number of the value axis was left out for want of room (the numbers sit left of
// the plot).
bool numbersLeftOut(const QGraphicsScene& scene, const QRectF& plot)
{
    for (const QGraphicsItem* i : scene.items())
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(i))
            if (!text->isVisible() && !text->toPlainText().isEmpty() && text->sceneBoundingRect().right() <= plot.left() + 1)
                return true;
    return false;
}

enum class Fit { Whole, NumbersLeftOut, TextsCut };

// The chart laid out in `scene` (in points) with labels of `labelPoints` and about `ticks`
// numbers on the value axis.
Fit layOut(QGraphicsScene& scene, const ChartItem& item, double labelPoints, int ticks)
{
    const QFont font = chartFont(labelPoints);
    auto* chart = new QChart; // owned by the scene
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0); // the room is the object's
    chart->legend()->setContentsMargins(0, 0, 0, 0);
    chart->setLocale(QLocale());
    chart->setLocalizeNumbers(true);
    chart->legend()->setVisible(item.legend);
    chart->legend()->setFont(font);
    if (!item.title.isEmpty()) {
        chart->setTitle(chartText(item.title));
        chart->setTitleFont(chartFont(labelPoints * kTitleScale, true));
    }
    fill(chart, item, font, ticks);
    scene.addItem(chart);
    const QRectF source(0, 0, item.rect.width(), item.rect.height());
    chart->setGeometry(source);
    scene.setSceneRect(source);
    const bool names = addCategoryNames(chart, item, font);
    QSet<QString> given(item.series.begin(), item.series.end());
    given.unite(QSet<QString>(item.categories.begin(), item.categories.end()));
    given.insert(item.title);
    const QStringList texts = textsOf(scene);
    if (!names || std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return elided(t, given); }))
        return Fit::TextsCut;
    return numbersLeftOut(scene, chart->plotArea()) ? Fit::NumbersLeftOut : Fit::Whole;
}

// Lays the chart out with the largest texts its size allows, from a size that suits the
// rectangle down to the smallest readable one, with fewer numbers on the value axis (down to
// three) where they crowd: texts that cannot fit even then are cut short.
void layOutFitting(QGraphicsScene& scene, const ChartItem& item)
{
    double points = std::clamp(std::min(item.rect.height() / 16, item.rect.width() / 24), kSmallestLabel, kLargestLabel);
    int ticks = 5;
    for (;;) {
        const Fit fit = layOut(scene, item, points, ticks);
        if (fit == Fit::Whole)
            return;
        if (fit == Fit::NumbersLeftOut && ticks > 3)
            --ticks;
        else if (points > kSmallestLabel)
            points = std::max(kSmallestLabel, points - 0.5);
        else
            return;
        scene.clear();
    }
}

} // namespace

QStringList chartShownTexts(const ChartItem& item)
{
    if (item.rect.width() <= 1 || item.rect.height() <= 1)
        return {};
    QGraphicsScene scene;
    layOutFitting(scene, item);
    return textsOf(scene);
}

void drawChart(QPainter& painter, const ChartItem& item)
{
    if (item.rect.width() <= 1 || item.rect.height() <= 1)
        return;
    QGraphicsScene scene;
    layOutFitting(scene, item);
    // Laid out at a size of its own in points, then scaled into the rectangle.
    painter.save();
    scene.render(&painter, item.rect, scene.sceneRect(), Qt::IgnoreAspectRatio);
    painter.restore();
}

} // namespace platform::report
