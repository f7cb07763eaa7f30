/*
 * Lays a PivotResult out as a grid of texts. The constructor fixes how many header rows and header
 * columns come before the value cells, and every other method uses those counts to map a grid
 * (row, column) back to an axis line, an axis level or a measure. Header rows give one row per
 * column level, plus a row of measure captions when there are several measures or no column
 * levels. Each column line takes one grid column per measure. Texts are built on each call from
 * the cube's dimensions and PivotResult::value, so the table stores no cells, only references to
 * the slice and its result taken here.
 */
#include "platform/cube/PivotTable.h"

namespace platform::cube {

PivotTable::PivotTable(const Slice& slice) : m_slice(slice), m_res(slice.result())
{
    m_measures = m_res.measureCount();
    const int lc = m_res.columns.levels();
    // A caption row is needed when measures share a column line, and also when there are no column
    // levels, so that the header still has a row to fill.
    m_measureRow = m_measures > 1 || lc == 0;
    // Example: 2 column levels and 3 measures give 3 header rows; 2 levels and 1 measure give 2;
    // no levels give 1.
    m_headerRows = std::max(1, lc + (m_measureRow ? 1 : 0));
    // With no row levels one header column remains, for the grand-total label.
    m_headerColumns = std::max(1, m_res.rows.levels());
}

int PivotTable::rowCount() const
{
    return m_res.valid() ? m_headerRows + static_cast<int>(m_res.rows.lines.size()) : 0;
}

int PivotTable::columnCount() const
{
    // Each column line spans max(1, measures) grid columns. Example: 2 header columns, 3 column
    // lines and 2 measures give 2 + 3 * 2 = 8.
    return m_res.valid() ? m_headerColumns + static_cast<int>(m_res.columns.lines.size()) * std::max(1, m_measures) : 0;
}

PivotTable::Kind PivotTable::kind(int row, int column) const
{
    if (row < m_headerRows)
        return column < m_headerColumns ? Kind::Corner : Kind::ColumnHeader;
    return column < m_headerColumns ? Kind::RowHeader : Kind::Value;
}

bool PivotTable::cellAt(int row, int column, AxisLine* rowLine, AxisLine* columnLine, int* measure) const
{
    // The bounds checks keep the line lookups below inside the axis vectors.
    if (kind(row, column) != Kind::Value || row >= rowCount() || column >= columnCount())
        return false;
    const int per = std::max(1, m_measures);
    const int c = column - m_headerColumns;
    if (rowLine)
        *rowLine = m_res.rows.lines[row - m_headerRows];
    if (columnLine)
        *columnLine = m_res.columns.lines[c / per];
    if (measure)
        *measure = m_measures ? c % per : -1;
    return true;
}

QString PivotTable::axisLabel(const PivotAxis& axis, int index, int level) const
{
    const AxisLine& line = axis.lines[index];
    const int levels = axis.levels();
    if (levels == 0)
        return level == 0 ? QStringLiteral("Total Geral") : QString();
    // This level lies inside the line's group, so the cell shows a value of the level's field.
    if (line.depth > level) {
        // The value of this level, shown on the first line of its group only.
        const int p = axis.ancestor(line, level + 1);
        if (index > 0) {
            const AxisLine& prev = axis.lines[index - 1];
            // The same group as the previous line leaves the cell blank, so a value reads once per
            // group, as in merged cells.
            if (prev.depth > level && axis.ancestor(prev, level + 1) == p)
                return QString();
        }
        const Cube& cube = *m_slice.cube();
        const int f = axis.fields[level];
        const Dimension& dim = cube.dimension(f);
        return cube.displayText(dim.values[axis.code[level + 1][p]], cube.fieldType(f));
    }
    // A total line shows its caption in the column of its own depth and blanks after it; depth 0
    // is the grand total.
    if (line.depth == level)
        return line.depth == 0 ? QStringLiteral("Total Geral") : QStringLiteral("Total");
    return QString();
}

QString PivotTable::text(int row, int column) const
{
    const Cube& cube = *m_slice.cube();
    switch (kind(row, column)) {
    case Kind::Corner: {
        // Row field names on the last header row; column field names in the last corner column.
        if (row == m_headerRows - 1 && column < m_res.rows.levels())
            return cube.fieldName(m_res.rows.fields[column]);
        if (column == m_headerColumns - 1 && row < m_res.columns.levels() && row != m_headerRows - 1)
            return cube.fieldName(m_res.columns.fields[row]);
        return QString();
    }
    case Kind::ColumnHeader: {
        const int per = std::max(1, m_measures);
        const int c = column - m_headerColumns;
        const int line = c / per;
        if (m_measureRow && row == m_headerRows - 1)
            return m_measures ? m_slice.measureCaption(c % per) : QString();
        // Only the first grid column of a line's measure group carries the axis label.
        if (c % per != 0 && !(m_measureRow && row == m_headerRows - 1))
            return QString();
        return axisLabel(m_res.columns, line, row);
    }
    case Kind::RowHeader:
        return axisLabel(m_res.rows, row - m_headerRows, column);
    case Kind::Value: {
        AxisLine r, c;
        int m = -1;
        if (!cellAt(row, column, &r, &c, &m) || m < 0)
            return QString();
        const QVariant v = m_res.value(r, c, m);
        if (v.isNull())
            return QString();
        const DataType t = m_res.valueType(m);
        // For the minimum or maximum of dates, value() gives a day number that is turned back into
        // a date of that type.
        if (t != DataType::Float) // the first or last of dates
            return cube.displayText(Cube::dateOfNumber(v.toDouble(), t), t);
        return cube.measureText(v.toDouble(), m_res.integral(m));
    }
    }
    return QString();
}

bool PivotTable::isTotal(int row, int column) const
{
    const bool rowTotal = row >= m_headerRows && row < rowCount() &&
                          m_res.rows.lines[row - m_headerRows].isTotal(m_res.rows.levels());
    bool colTotal = false;
    if (column >= m_headerColumns && column < columnCount()) {
        const int per = std::max(1, m_measures);
        // A column counts as total when its column line is a total line, for every measure column
        // of that line.
        colTotal = m_res.columns.lines[(column - m_headerColumns) / per].isTotal(m_res.columns.levels());
    }
    return rowTotal || colTotal;
}

QString PivotTable::headerField(int row, int column) const
{
    const Cube& cube = *m_slice.cube();
    // Only cells at a field level name a field; caption rows and empty corner-like cells give "".
    if (kind(row, column) == Kind::RowHeader && column < m_res.rows.levels())
        return cube.fieldName(m_res.rows.fields[column]);
    if (kind(row, column) == Kind::ColumnHeader && row < m_res.columns.levels())
        return cube.fieldName(m_res.columns.fields[row]);
    return QString();
}

} // namespace platform::cube
