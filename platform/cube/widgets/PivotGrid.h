#pragma once
#include "platform/cube/PivotTable.h"
#include "platform/cube/Slice.h"

#include <QAbstractTableModel>
#include <QLabel>
#include <QTableView>
#include <QWidget>

#include <memory>
#include <vector>

class QMenu;

namespace platform::cube {

class PivotToolBar;
class FieldArea;
class FrozenPanes;

// The grid's table model: the pivot table's texts, computed for the cells the view asks for.
class PivotModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PivotModel(Slice* slice, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The column header is there to resize the columns: it shows no text.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    const PivotTable& table() const;
    Slice* slice() const { return m_slice; }
    void refresh();

private:
    Slice* m_slice;
    mutable std::unique_ptr<PivotTable> m_table;
};

// The pivot grid of a slice: caption, tool bar, the service regions to drag fields between
// areas (filter, columns, rows, measures, hidden fields), and the table. A right click selects
// the cell and opens the grid's menu; a double click on a value cell lists its source rows.
// Columns fit their texts up to a cap (a longer text shows whole in its tool tip) and can be
// resized on the column header; the header rows and columns stay in view while the table
// scrolls.
class PivotGrid : public QWidget {
    Q_OBJECT
public:
    explicit PivotGrid(Slice* slice, QWidget* parent = nullptr);
    ~PivotGrid() override;

    Slice* slice() const { return m_slice; }
    Cube* cube() const { return m_slice->cube(); }
    PivotToolBar* toolBar() const { return m_toolBar; }
    QTableView* view() const { return m_view; }
    PivotModel* model() const { return m_model; }
    FrozenPanes* frozenPanes() const { return m_frozen; }
    // The service region under a point of the screen; null when none.
    FieldArea* fieldAreaAt(const QPoint& globalPos) const;
    // The widest a column grows when fitted to its texts.
    static constexpr int maxFittedColumnWidth = 320;

    bool captionVisible() const;
    void setCaptionVisible(bool on);
    QString captionText() const;
    bool serviceRegionsVisible() const;
    void setServiceRegionsVisible(bool on);
    bool autoRowHeight() const { return m_autoRowHeight; }
    void setAutoRowHeight(bool on);

    // ---- handlers (the widgets' events call these; tests too)
    // A field dropped on an area at a level position (-1: last).
    void dropField(const QString& field, Area area, int position = -1);
    // Adds a measure for a field (its menu's "Adicionar como medida").
    void addMeasure(const QString& field, Aggregate aggregate);
    // Double click on a cell: a window listing the source rows of a value cell, run modally
    // through the ui seam. Answers the number of rows listed (-1: not a value cell).
    int drillThrough(int row, int column);
    // The value list of a field, run modally through the ui seam; ticks apply on OK.
    void showValueFilter(const QString& field);
    // The save-layout action of the grid's menu and of the tool bar.
    void requestSaveScheme();
    // The grid's context menu for a cell (after a right click selected it).
    QMenu* contextMenuFor(int row, int column);

signals:
    // The save-layout action: raised instead of saving, so that the owner can take over.
    void saveSchemeRequested();

private:
    void rebuild();
    void resizeCells();
    // Automatic row height: the rows on screen grow to their texts' lines (labels with line
    // breaks); rows are measured as they come into view, never the whole table.
    void fitVisibleRows();
    // Columns fit their texts when they first come into view after a change (a column the
    // user resized keeps its width until the pivot changes).
    void fitVisibleColumns();
    int fittedWidth(int column) const;
    void openMenuAt(QTableView* view, const QPoint& pos);
    bool eventFilter(QObject* watched, QEvent* event) override;
    Slice* m_slice;
    PivotModel* m_model;
    QTableView* m_view;
    QLabel* m_caption;
    PivotToolBar* m_toolBar = nullptr;
    QWidget* m_regions;
    FieldArea* m_areas[5] = {};
    bool m_autoRowHeight = true;
    bool m_fitting = false;
    std::vector<int> m_fittedRows; // rows given a height of their own
    std::vector<char> m_fittedColumns; // columns already fitted since the last change
    FrozenPanes* m_frozen = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace platform::cube
