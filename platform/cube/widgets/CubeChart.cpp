/*
 * Keeps a bar chart in step with a slice without rebuilding on every change. A slice change or a
 * cube caption change only marks the chart dirty. It is then rebuilt on the next event-loop turn
 * when visible, on show, or by any accessor through ensureBuilt. rebuild clears the chart and
 * cached texts, takes categories and series from the first level of rows and columns through
 * firstLevel, reads the first measure for each pair and attaches a category axis and a value axis.
 */
#include "platform/cube/widgets/CubeChart.h"

#include "platform/report/ReportChart.h"
#include "platform/ui/UserInteraction.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace platform::cube {

CubeChart::CubeChart(Slice* slice, QWidget* parent) : QWidget(parent), m_slice(slice)
{
    setObjectName(QStringLiteral("CubeChart"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ChartToolBar"));
    m_chart = new QChart;
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    QAction* legend = m_toolBar->addAction(QStringLiteral("Legenda"));
    legend->setCheckable(true);
    legend->setChecked(true);
    connect(legend, &QAction::toggled, this, [this](bool on) { m_chart->legend()->setVisible(on); });
    QAction* marks = m_toolBar->addAction(QStringLiteral("Valores"));
    marks->setCheckable(true);
    marks->setChecked(false);
    connect(marks, &QAction::toggled, this, &CubeChart::setMarksVisible);
    m_toolBar->addAction(QStringLiteral("Salvar imagem"), this, [this] { savePicture(); });
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("ChartNote"));
    m_note->setWordWrap(true);
    m_note->hide();
    lay->addWidget(m_toolBar);
    lay->addWidget(m_note);
    lay->addWidget(m_view, 1);
    connect(slice, &Slice::changed, this, &CubeChart::sliceChanged);
    connect(slice->cube(), &Cube::captionChanged, this, &CubeChart::sliceChanged);
}

void CubeChart::sliceChanged()
{
    m_dirty = true;
    // Shown: built once the changes of this turn are done; hidden: when shown.
    if (isVisible() && !m_queued) {
        // m_queued keeps a burst of changes from queuing more than one rebuild call.
        m_queued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before building so that a change made during the rebuild can queue
                // another one.
                m_queued = false;
                ensureBuilt();
            },
            Qt::QueuedConnection);
    }
}

void CubeChart::showEvent(QShowEvent* event)
{
    ensureBuilt();
    QWidget::showEvent(event);
}

void CubeChart::ensureBuilt() const
{
    // The accessors are const yet may have to build, hence the const_cast; they then return the
    // refreshed caches.
    if (m_dirty)
        const_cast<CubeChart*>(this)->rebuild();
}

QStringList CubeChart::categories() const
{
    ensureBuilt();
    return m_categories;
}

QStringList CubeChart::seriesNames() const
{
    ensureBuilt();
    return m_series;
}

int CubeChart::totalCategories() const
{
    ensureBuilt();
    return m_totalCategories;
}

int CubeChart::totalSeries() const
{
    ensureBuilt();
    return m_totalSeries;
}

QString CubeChart::noteText() const
{
    ensureBuilt();
    return m_note->text();
}

double CubeChart::value(int series, int category) const
{
    ensureBuilt();
    // Out-of-range indexes give NaN, the same as a cell without a value.
    if (series < 0 || series >= static_cast<int>(m_values.size()) || category < 0 ||
        category >= static_cast<int>(m_values[series].size()))
        return std::numeric_limits<double>::quiet_NaN();
    return m_values[series][category];
}

void CubeChart::setMarksVisible(bool on)
{
    m_marks = on;
    // Only the series already drawn change here; rebuild reads m_marks for the series it creates.
    for (QAbstractSeries* s : m_chart->series())
        if (auto* bars = qobject_cast<QBarSeries*>(s))
            bars->setLabelsVisible(on);
}

namespace {

// The first level of an axis in display order: its lines (depth 1), at most `limit`, and how
// many there are in all. No level: the whole axis as one line named `whole`.
int firstLevel(const PivotAxis& axis, const Cube& cube, const QString& whole, int limit, std::vector<AxisLine>& out,
               QStringList& names)
{
    // With no level the axis has a single line, depth 0 and index 0, standing for the whole axis,
    // and the count is 1.
    if (axis.levels() == 0) {
        out.push_back(AxisLine{0, 0});
        names << whole;
        return 1;
    }
    const Dimension& dim = cube.dimension(axis.fields[0]);
    const DataType type = cube.fieldType(axis.fields[0]);
    // Deeper lines share their first-level ancestor, so seen, indexed by the first-level prefix,
    // keeps each value once, in the order of its first line. All distinct values are counted but
    // only the first limit are kept: 250 values with limit 200 give 200 lines and return 250.
    std::vector<char> seen(static_cast<std::size_t>(axis.prefixCount(1)), 0);
    int total = 0;
    for (const AxisLine& l : axis.lines) {
        if (l.depth < 1)
            continue;
        const int p = axis.ancestor(l, 1);
        if (seen[p])
            continue;
        seen[p] = 1;
        if (total++ < limit) {
            out.push_back(AxisLine{1, p});
            names << cube.displayText(dim.values[axis.code[1][p]], type);
        }
    }
    return total;
}

// The category axis keeps one category per distinct, non-empty label: a label that is empty or
// reads like an earlier one gets invisible zero-width spaces, so that each category keeps its
// own place and bar.
QStringList distinctLabels(const QStringList& texts)
{
    QHash<QString, int> used;
    QStringList out;
    out.reserve(texts.size());
    for (const QString& t : texts) {
        // The n-th repeat of a text gets n zero-width spaces and an empty text one more: "A", "A",
        // "", "" become "A", "A" plus one, "" plus one, "" plus two.
        int& n = used[t];
        QString label = t;
        if (n > 0 || t.isEmpty())
            label += QString(n + (t.isEmpty() ? 1 : 0), QChar(0x200B));
        ++n;
        out << label;
    }
    return out;
}

} // namespace

void CubeChart::rebuild()
{
    // Cleared first, so an inactive cube or one without measures still counts as built, with an
    // empty chart under the title.
    m_dirty = false;
    m_chart->removeAllSeries();
    for (QAbstractAxis* a : m_chart->axes())
        m_chart->removeAxis(a), delete a;
    m_categories.clear();
    m_series.clear();
    m_values.clear();
    m_totalCategories = m_totalSeries = 0;
    m_note->clear();
    m_note->hide();
    const Cube& cube = *m_slice->cube();
    m_chart->setTitle(report::chartText(cube.caption()));
    if (!cube.active())
        return;
    const PivotResult& res = m_slice->result();
    if (res.measureCount() == 0)
        return;
    // Categories: values of the first row level (or the grand total); series: of the first column level.
    std::vector<AxisLine> cats, sers;
    m_totalCategories = firstLevel(res.rows, cube, QStringLiteral("Total Geral"), maxCategories, cats, m_categories);
    // With no column level the single series is named after the first measure.
    m_totalSeries = firstLevel(res.columns, cube, m_slice->measureCaption(0), maxSeries, sers, m_series);
    if (m_totalCategories > maxCategories || m_totalSeries > maxSeries) {
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        // The counts use Brazilian Portuguese digit grouping, such as "200 de 1.250 categorias".
        m_note->setText(QStringLiteral("Gráfico parcial: %1 de %2 categorias e %3 de %4 séries.")
                            .arg(br.toString(int(cats.size())), br.toString(m_totalCategories),
                                 br.toString(int(sers.size())), br.toString(m_totalSeries)));
        m_note->show();
    }
    auto* bars = new QBarSeries;
    bars->setLabelsVisible(m_marks);
    for (std::size_t s = 0; s < sers.size(); ++s) {
        auto* set = new QBarSet(report::chartText(m_series[static_cast<int>(s)]));
        std::vector<double> row;
        for (const AxisLine& c : cats) {
            const QVariant v = res.value(c, sers[s], 0);
            // m_values keeps NaN for a missing cell so value() can tell it apart, while the bar
            // set gets 0 so each set has one point per category.
            row.push_back(v.isNull() ? std::numeric_limits<double>::quiet_NaN() : v.toDouble());
            *set << (v.isNull() ? 0.0 : v.toDouble()); // the point stays, drawn empty
        }
        m_values.push_back(row);
        bars->append(set);
    }
    m_chart->addSeries(bars);
    auto* x = new QBarCategoryAxis;
    // Labels are made distinct after passing through chartTexts, so uniqueness holds for the texts
    // the axis actually shows.
    x->append(distinctLabels(report::chartTexts(m_categories)));
    m_chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    auto* y = new QValueAxis;
    m_chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
}

bool CubeChart::savePicture()
{
    ui::FileRequest r;
    r.title = QStringLiteral("Salvar imagem");
    r.filters = {QStringLiteral("Imagem PNG (*.png)")};
    r.defaultSuffix = QStringLiteral("png");
    r.fileName = QStringLiteral("Grafico.png");
    const QString path = ui::current().saveFileName(r);
    // An empty path means the dialog was cancelled; otherwise the result is whether the view's
    // grabbed pixels were written as PNG.
    if (path.isEmpty())
        return false;
    return m_view->grab().save(path, "PNG");
}

} // namespace platform::cube
