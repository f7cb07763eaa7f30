#pragma once
#include "platform/cube/Slice.h"

#include <QStringList>
#include <QToolBar>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace platform::cube {

// A bar chart of a slice: categories from the first row field, one bar series per value of the
// first column field (one series when there is none), the first measure; bars side by side,
// point marks hidden, a missing value drawn as an empty bar (the point is kept), no limit of
// points. Its tool bar switches the legend and the marks and saves the picture.
class CubeChart : public QWidget {
    Q_OBJECT
public:
    explicit CubeChart(Slice* slice, QWidget* parent = nullptr);
    Slice* slice() const { return m_slice; }
    QToolBar* toolBar() const { return m_toolBar; }
    QChart* chart() const { return m_chart; }
    QChartView* chartView() const { return m_view; }

    QStringList categories() const { return m_categories; }
    QStringList seriesNames() const { return m_series; }
    // The value of a bar; NaN when the cell has no value.
    double value(int series, int category) const;
    bool marksVisible() const { return m_marks; }
    void setMarksVisible(bool on);
    // Saves the chart's picture (PNG), asking the file through the ui seam; false when cancelled.
    bool savePicture();
    void rebuild();

private:
    Slice* m_slice;
    QToolBar* m_toolBar;
    QChart* m_chart;
    QChartView* m_view;
    QStringList m_categories;
    QStringList m_series;
    std::vector<std::vector<double>> m_values; // [series][category]
    bool m_marks = false;
};

} // namespace platform::cube
