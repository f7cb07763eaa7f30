#include "platform/cube/widgets/CubeChart.h"

#include "platform/report/ReportChart.h"
#include "platform/ui/UserInteraction.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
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
    lay->addWidget(m_toolBar);
    lay->addWidget(m_view, 1);
    connect(slice, &Slice::changed, this, &CubeChart::rebuild);
    rebuild();
}

double CubeChart::value(int series, int category) const
{
    if (series < 0 || series >= static_cast<int>(m_values.size()) || category < 0 ||
        category >= static_cast<int>(m_values[series].size()))
        return std::numeric_limits<double>::quiet_NaN();
    return m_values[series][category];
}

void CubeChart::setMarksVisible(bool on)
{
    m_marks = on;
    for (QAbstractSeries* s : m_chart->series())
        if (auto* bars = qobject_cast<QBarSeries*>(s))
            bars->setLabelsVisible(on);
}

void CubeChart::rebuild()
{
    m_chart->removeAllSeries();
    for (QAbstractAxis* a : m_chart->axes())
        m_chart->removeAxis(a), delete a;
    m_categories.clear();
    m_series.clear();
    m_values.clear();
    const Cube& cube = *m_slice->cube();
    m_chart->setTitle(report::chartText(cube.caption()));
    if (!cube.active())
        return;
    const PivotResult& res = m_slice->result();
    if (res.measureCount() == 0)
        return;
    // Categories: values of the first row level (or the grand total); series: of the first column level.
    std::vector<AxisLine> cats, sers;
    auto firstLevel = [](const PivotAxis& axis, std::vector<AxisLine>& out, QStringList& names, const Cube& c,
                         const QString& whole) {
        if (axis.levels() == 0) {
            out.push_back(AxisLine{0, 0});
            names << whole;
            return;
        }
        const Dimension& dim = c.dimension(axis.fields[0]);
        for (const AxisLine& l : axis.lines) {
            if (l.depth < 1)
                continue;
            const int p = axis.ancestor(l, 1);
            if (!out.empty() && out.back().prefix == p)
                continue;
            bool seen = false;
            for (const AxisLine& o : out)
                seen = seen || o.prefix == p;
            if (seen)
                continue;
            out.push_back(AxisLine{1, p});
            names << c.displayText(dim.values[axis.code[1][p]], c.fieldType(axis.fields[0]));
        }
    };
    firstLevel(res.rows, cats, m_categories, cube, QStringLiteral("Total Geral"));
    firstLevel(res.columns, sers, m_series, cube, m_slice->measureCaption(0));
    auto* bars = new QBarSeries;
    bars->setLabelsVisible(m_marks);
    for (std::size_t s = 0; s < sers.size(); ++s) {
        auto* set = new QBarSet(report::chartText(m_series[static_cast<int>(s)]));
        std::vector<double> row;
        for (const AxisLine& c : cats) {
            const QVariant v = res.value(c, sers[s], 0);
            row.push_back(v.isNull() ? std::numeric_limits<double>::quiet_NaN() : v.toDouble());
            *set << (v.isNull() ? 0.0 : v.toDouble()); // the point stays, drawn empty
        }
        m_values.push_back(row);
        bars->append(set);
    }
    m_chart->addSeries(bars);
    auto* x = new QBarCategoryAxis;
    x->append(report::chartTexts(m_categories));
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
    if (path.isEmpty())
        return false;
    return m_view->grab().save(path, "PNG");
}

} // namespace platform::cube
