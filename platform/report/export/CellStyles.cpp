/*
 * Turns a grid cell into the CellLook from which an exporter's CellStyles picks a style, and marks
 * the grid cells that lie under another cell's span so exporters can leave them out.
 */
#include "platform/report/export/CellStyles.h"

#include "platform/report/export/CellValues.h"

namespace platform::report {

CellLook cellLook(const PreparedReport& report, const TextGrid::Cell& cell, bool withBackground)
{
    CellLook look;
    look.font = fontOf(report, cell.font);
    look.alignment = cell.alignment;
    look.color = cell.color;
    if (withBackground)
        look.background = cell.background;
    // Only an explicit line break asks for wrapping; a long single-line text does not.
    look.wrap = cell.text.contains(QLatin1Char('\n'));
    look.numberFormat = cellFormatCode(report, cell);
    return look;
}

QVector<QBitArray> coveredCells(const QVector<QVector<TextGrid::Cell>>& page, int columns)
{
    QVector<QBitArray> covered(page.size(), QBitArray(columns));
    for (int r = 0; r < page.size(); ++r)
        for (int c = 0; c < columns && c < page[r].size(); ++c) {
            const TextGrid::Cell& cell = page[r][c];
            // An empty cell covers nothing, even when it has a span.
            if (cell.text.isEmpty() || (cell.span == 1 && cell.rowSpan == 1))
                continue;
            // Spans are clipped to the page's rows and the given column count; the spanning cell
            // itself is never marked.
            for (int y = r; y < r + cell.rowSpan && y < page.size(); ++y)
                for (int x = c; x < c + cell.span && x < columns; ++x)
                    if (y != r || x != c)
                        covered[y].setBit(x);
        }
    return covered;
}

} // namespace platform::report
