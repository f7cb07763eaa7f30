#pragma once
#include "platform/cube/Slice.h"

#include <QStringList>
#include <QToolBar>
#include <QWidget>

class QLabel;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace platform::cube {

// A bar chart of a slice: categories from the first row field, one bar series per value of the
// first column field (one series when there is none), the first measure; bars side by side,
// point marks hidden, a missing value drawn as an empty bar (the point is kept). Every category
// keeps its own bar and label, also an empty text or texts that read alike. The chart is built
// when it is shown (or asked for) after a change, and draws at most maxCategories categories and
// maxSeries series: a note on the page says when only part of the slice is drawn. Its tool bar
// switches the legend and the marks and saves the picture.
class CubeChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxCategories = 200;
    static constexpr int maxSeries = 30;

    explicit CubeChart(Slice* slice, QWidget* parent = nullptr);
    Slice* slice() const { return m_slice; }
    QToolBar* toolBar() const { return m_toolBar; }
    QChart* chart() const { return m_chart; }
    QChartView* chartView() const { return m_view; }

    // The texts of the categories and series drawn (built first when out of date).
    QStringList categories() const;
    QStringList seriesNames() const;
    // How many the slice has, drawn or not.
    int totalCategories() const;
    int totalSeries() const;
    // The note shown when only part of the slice is drawn ("" when all of it is).
    QString noteText() const;
    // The value of a bar; NaN when the cell has no value.
    double value(int series, int category) const;
    bool marksVisible() const { return m_marks; }
    void setMarksVisible(bool on);
    // Saves the chart's picture (PNG), asking the file through the ui seam; false when cancelled.
    bool savePicture();
    // Builds the chart now when the slice changed since it was last built.
    void ensureBuilt() const;
    bool isBuilt() const { return !m_dirty; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sliceChanged();
    void rebuild();
    Slice* m_slice;
    QToolBar* m_toolBar;
    QLabel* m_note;
    QChart* m_chart;
    QChartView* m_view;
    QStringList m_categories;
    QStringList m_series;
    int m_totalCategories = 0;
    int m_totalSeries = 0;
    std::vector<std::vector<double>> m_values; // [series][category]
    bool m_marks = false;
    bool m_dirty = true;
    bool m_queued = false;
};

} // namespace platform::cube
