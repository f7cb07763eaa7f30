#pragma once
#include "platform/cube/Slice.h"

#include <QString>

namespace platform::cube {

// The pivot of a slice as a table of texts, the way the grid shows it: header rows (column
// field values, then measure captions) on top, header columns (row field values) on the left,
// totals after their groups. Texts are made when asked for.
class PivotTable {
public:
    enum class Kind { Corner, ColumnHeader, RowHeader, Value };

    explicit PivotTable(const Slice& slice);
    int headerRows() const { return m_headerRows; }
    int headerColumns() const { return m_headerColumns; }
    int rowCount() const;
    int columnCount() const;
    Kind kind(int row, int column) const;
    QString text(int row, int column) const;
    // Whether the cell belongs to a total line or column.
    bool isTotal(int row, int column) const;
    // For a value cell: its lines and measure; false for header cells.
    bool cellAt(int row, int column, AxisLine* rowLine, AxisLine* columnLine, int* measure) const;
    // For a header cell: the field it shows values of ("" when none).
    QString headerField(int row, int column) const;

private:
    QString axisLabel(const PivotAxis& axis, int lineIndex, int level) const;
    const Slice& m_slice;
    const PivotResult& m_res;
    int m_measures = 0;
    int m_headerRows = 1;
    int m_headerColumns = 1;
    bool m_measureRow = false;
};

} // namespace platform::cube
