#pragma once
#include "platform/report/Report.h"

#include <QObject>

#include <memory>

namespace platform::cube {

class PivotGrid;

// A printable report of a pivot grid as it is shown: the cube's caption, then the header rows
// and lines of the grid, prepared by the report engine and shown in its preview (which offers
// the registered export filters). Columns that do not fit the page width follow in further
// blocks of columns, each starting on a new page with the row headers again; the column
// headers are printed again on every page; value columns are as wide as their longest text,
// so no number is cut (row-header columns are capped at maxColumnWidth when fitted).
// Lengths are in screen pixels (96 per inch) and margins in mm.
class GridReport : public QObject {
    Q_OBJECT
public:
    explicit GridReport(PivotGrid* grid, QObject* parent = nullptr);
    ~GridReport() override;

    PivotGrid* grid() const { return m_grid; }
    int marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10; // mm
    bool autoColumnWidth = true;  // fit each column to its texts, up to maxColumnWidth
    int maxColumnWidth = 80;
    int rowHeight = 18;
    int defaultColumnWidth = 90;  // the width of every column when not fitted

    // Prepares the report afresh from the grid; false on an error of the engine.
    bool prepare();
    // Prepares and shows the preview modally (through the ui seam); the prepared report is
    // cleared afterwards.
    void showReport(QWidget* parent = nullptr);
    report::Report& report() { return *m_report; }
    // Column widths (pixels) of the last preparation, one per grid column.
    QVector<int> columnWidths() const { return m_widths; }
    // The grid's value columns of each block of the last preparation ([first, last)).
    QVector<QPair<int, int>> columnBlocks() const { return m_blocks; }

private:
    class Data;
    class Block;
    PivotGrid* m_grid;
    std::unique_ptr<report::Report> m_report;
    std::vector<std::unique_ptr<Block>> m_blockData;
    std::unique_ptr<Data> m_title;
    QVector<int> m_widths;
    QVector<QPair<int, int>> m_blocks;
};

} // namespace platform::cube
