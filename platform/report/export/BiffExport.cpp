/*
 * Renders a prepared report as an Excel 97-2003 workbook: a BIFF8 record stream wrapped in an OLE2
 * compound file built with libgsf, which is loaded at run time. render lays the pages on a text
 * grid, stacks every page's rows, and cuts them into sheet blocks that fit maxRows by maxColumns.
 * It then gathers fonts, number formats, palette colours and XFs for each distinct cell look, plus
 * shared strings and pictures anchored to cells. The workbook globals come first, and each
 * BOUNDSHEET offset is patched when its sheet starts. Then, per block, come page breaks, setup,
 * column widths, rows, cells, drawing and merges.
 */
#include "platform/report/export/BiffExport.h"

#include "platform/core/Exception.h"
#include "platform/core/SharedLibrary.h"
#include "platform/report/export/BiffDrawing.h"
#include "platform/report/export/BiffRecords.h"
#include "platform/report/export/CellStyles.h"
#include "platform/report/export/CellValues.h"
#include "platform/report/export/ExportPictures.h"

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <QHash>

#include <cmath>

// The compound-file library and the object system under it, loaded with the first BIFF export.
#define GR_LIBGSF_FUNCTIONS(X)                                                                                         \
    X(gsf_init) X(gsf_output_memory_new) X(gsf_outfile_msole_new) X(gsf_outfile_new_child) X(gsf_output_close)         \
    X(gsf_output_write) X(gsf_doc_meta_data_new) X(gsf_doc_meta_data_insert) X(gsf_doc_meta_data_write_to_msole)       \
    X(gsf_output_is_closed) X(gsf_output_memory_get_bytes) X(gsf_output_size)
GR_SHARED_LIBRARY(LibGsf, libgsf, "libgsf-1.so.114", GR_LIBGSF_FUNCTIONS)
#define GR_LIBGOBJECT_FUNCTIONS(X) X(g_object_unref) X(g_value_init) X(g_value_set_string)
GR_SHARED_LIBRARY(LibGObject, libgobject, "libgobject-2.0.so.0", GR_LIBGOBJECT_FUNCTIONS)
#define GR_LIBGLIB_FUNCTIONS(X) X(g_malloc0) X(g_strdup)
GR_SHARED_LIBRARY(LibGlib, libglib, "libglib-2.0.so.0", GR_LIBGLIB_FUNCTIONS)

namespace platform::report {

using namespace biff;

namespace {

// Row heights are capped at 409 points, kept in twips (twentieths of a point).
constexpr int kMaxRowTwips = 8180; // 409 points
// Number formats this export defines get ids from 164 upwards: the first distinct format gets 164,
// the next 165.
constexpr int kFirstCustomFormat = 164;
// XFs 0 to 14 are the style XFs and 15 is the default cell XF, so the first cell look's XF is 16.
constexpr int kDefaultXf = 15; // the cell XF after the 15 style XFs
// Page breaks and merged ranges are split into records of at most this many entries each.
constexpr int kMaxRefsPerRecord = 1026;

// The 56 colours of the workbook (palette indexes 8 to 63): the usual first eight, then the
// report's colours as met; past 56, the nearest one.
class Palette {
public:
    Palette()
    {
        for (QRgb c : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0xFF00FFu, 0x00FFFFu})
            m_colors.append(QColor::fromRgb(c));
    }
    // Finds the nearest existing colour by squared RGB distance. An inexact match adds the colour
    // while fewer than 56 are held; past that the nearest is used. The result is 8 plus the
    // position: white gives 9, and the first added colour gives 16.
    int index(const QColor& color)
    {
        const QRgb rgb = color.rgb() & 0xFFFFFF;
        int best = 0;
        qint64 bestDistance = -1;
        for (int i = 0; i < m_colors.size(); ++i) {
            const QColor& c = m_colors[i];
            const qint64 d = qint64(c.red() - color.red()) * (c.red() - color.red()) +
                             qint64(c.green() - color.green()) * (c.green() - color.green()) +
                             qint64(c.blue() - color.blue()) * (c.blue() - color.blue());
            if (bestDistance < 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        if (bestDistance != 0 && m_colors.size() < 56) {
            m_colors.append(QColor::fromRgb(rgb));
            best = int(m_colors.size()) - 1;
        }
        return 8 + best;
    }
    Data record() const
    {
        // Always 56 entries of red, green, blue and a zero byte; slots not yet taken are written
        // white.
        Data d;
        d.u16(56);
        for (int i = 0; i < 56; ++i) {
            const QColor c = i < m_colors.size() ? m_colors[i] : QColor(Qt::white);
            d.u8(c.red()).u8(c.green()).u8(c.blue()).u8(0);
        }
        return d;
    }

private:
    QVector<QColor> m_colors;
};

Data fontRecord(const FontSpec& f, int color)
{
    Data d;
    // The height is in twentieths of a point, bounded to 20 to 8191: 10 points gives 200. The
    // family name is cut to 31 characters.
    d.u16(qBound(20, qRound(f.pointSize * 20), 8191))
        .u16((f.bold ? 0x01 : 0) | (f.italic ? 0x02 : 0) | (f.strikeOut ? 0x08 : 0))
        .u16(color)
        .u16(f.bold ? 700 : 400)
        .u16(0)
        .u8(f.underline ? 1 : 0)
        .u8(0)
        .u8(0)
        .u8(0)
        .shortString(xmlCharacters(f.family).left(31));
    return d;
}

// An XF: font, number format, alignment, wrap and fill; `style` for the 15 style XFs.
Data xfRecord(int font, int format, int horizontal, int vertical, bool wrap, int fill, bool style)
{
    Data d;
    d.u16(font).u16(format).u16(style ? 0xFFF5 : 0x0001);
    // Horizontal alignment sits in the low bits, wrap adds 0x08, and vertical alignment is shifted
    // up by 4.
    d.u8(horizontal | (wrap ? 0x08 : 0) | vertical << 4);
    d.u8(0);
    d.u8(0);
    d.u8(style ? 0 : 0xFC); // a cell XF sets every attribute itself
    d.u32(0);
    // With a fill, bit 26 is set and the palette index goes in the low bits of the next word.
    // Without one, 0x40 takes the index's place.
    d.u32(fill >= 0 ? 1u << 26 : 0u);
    d.u16(fill >= 0 ? (fill | 0x41 << 7) : (0x40 | 0x41 << 7));
    return d;
}

// A block of the grid that fits one sheet.
struct SheetBlock {
    // Counted in the stacked report rows. columns is 0 when the grid has no columns.
    int firstRow = 0; // of the report's rows (pages one after the other)
    int rows = 0;
    int firstColumn = 0;
    int columns = 0;
};

// The bytes of an OLE2 compound file holding the workbook and its properties.
QByteArray compoundFile(const QByteArray& workbook, const QString& title, const QString& company)
{
    // A function-local static, so gsf_init runs once, on the first export only.
    static const bool initialised = [] {
        libgsf().gsf_init();
        return true;
    }();
    Q_UNUSED(initialised);
    GsfOutput* memory = libgsf().gsf_output_memory_new();
    GsfOutfile* ole = libgsf().gsf_outfile_msole_new(memory);
    bool ok = ole != nullptr;
    // Each step runs only while everything before it has succeeded. ok turns false when creating,
    // writing or closing the stream fails. A created stream is always closed and unreferenced.
    auto child = [&](const char* name, const std::function<bool(GsfOutput*)>& write) {
        if (!ok)
            return;
        GsfOutput* out = libgsf().gsf_outfile_new_child(ole, name, FALSE);
        ok = out && write(out);
        if (out) {
            ok = libgsf().gsf_output_close(out) && ok;
            libgobject().g_object_unref(out);
        }
    };
    child("Workbook", [&](GsfOutput* out) {
        return libgsf().gsf_output_write(
            out, size_t(workbook.size()), reinterpret_cast<const guint8*>(workbook.constData()));
    });
    auto properties = [&](const char* stream, const char* name, const QString& value, gboolean document) {
        // An empty value writes no property stream at all.
        if (value.isEmpty())
            return;
        child(stream, [&](GsfOutput* out) {
            GsfDocMetaData* meta = libgsf().gsf_doc_meta_data_new();
            // The GValue is zero-filled, because GLib's g_value_init requires a zeroed value.
            GValue* v = static_cast<GValue*>(libglib().g_malloc0(sizeof(GValue)));
            libgobject().g_value_init(v, G_TYPE_STRING);
            libgobject().g_value_set_string(v, xmlCharacters(value).toUtf8().constData());
            libgsf().gsf_doc_meta_data_insert(meta, libglib().g_strdup(name), v);
            const bool written = libgsf().gsf_doc_meta_data_write_to_msole(meta, out, document);
            libgobject().g_object_unref(meta);
            return written;
        });
    };
    // The leading byte 5 is part of the standard names of the OLE property set streams.
    properties("\005SummaryInformation", GSF_META_NAME_TITLE, title, FALSE);
    properties("\005DocumentSummaryInformation", GSF_META_NAME_COMPANY, company, TRUE);
    if (ole) {
        ok = libgsf().gsf_output_close(reinterpret_cast<GsfOutput*>(ole)) && ok;
        libgobject().g_object_unref(ole);
    }
    QByteArray bytes;
    // Closing the compound file closes the memory it writes to.
    if (ok && (libgsf().gsf_output_is_closed(memory) || libgsf().gsf_output_close(memory)))
        bytes = QByteArray(reinterpret_cast<const char*>(
                               libgsf().gsf_output_memory_get_bytes(reinterpret_cast<GsfOutputMemory*>(memory))),
            qsizetype(libgsf().gsf_output_size(memory)));
    libgobject().g_object_unref(memory);
    // Any failure above ends with empty bytes, so this one check reports all of them.
    if (bytes.isEmpty())
        throw Exception(QStringLiteral("Não foi possível montar a planilha do Excel (BIFF)."));
    return bytes;
}

} // namespace

QByteArray BiffExport::render(const PreparedReport& report) const
{
    // The tolerance is scaled by 72/96 (4 becomes 3), and negative values count as 0.
    const TextGrid grid = buildTextGrid(report, pictures, qMax(0.0, inaccuracy) * 72.0 / 96.0);
    // These bounds are the BIFF8 sheet limits of 65536 rows and 256 columns.
    const int maxRows = qBound(1, this->maxRows, 65536);
    const int maxColumns = qBound(1, this->maxColumns, 256);

    // Rows of every page one after the other; a sheet takes whole pages while they fit.
    QVector<int> pageStart; // first report row of each page
    int totalRows = 0;
    for (const auto& page : grid.pages) {
        pageStart.append(totalRows);
        totalRows += page.size();
    }
    QVector<QPair<int, int>> rowBlocks; // first row, count
    {
        // Example with maxRows 100 and pages of 60, 50 and 250 rows. The result is blocks {0,60},
        // {60,50}, {110,100}, {210,100} and {310,50}. The third page does not fit after the
        // second, so it starts a new block and is cut into 100-row pieces.
        int first = 0, count = 0;
        for (const auto& page : grid.pages) {
            int n = int(page.size());
            if (count > 0 && count + n > maxRows) {
                rowBlocks.append({first, count});
                first += count;
                count = 0;
            }
            while (count + n > maxRows) { // a page longer than a sheet is cut
                rowBlocks.append({first, maxRows});
                first += maxRows;
                n -= maxRows - count;
                count = 0;
            }
            count += n;
        }
        // An empty report still gets one zero-row block, so the workbook has a sheet.
        if (count > 0 || rowBlocks.isEmpty())
            rowBlocks.append({first, count});
    }
    QVector<SheetBlock> blocks;
    // Every row block is split by columns, and at least once even with no columns. For example,
    // 300 columns with a maximum of 256 give sheets of 256 and 44 columns.
    for (const auto& rb : rowBlocks)
        for (int c = 0; c == 0 || c < grid.columns; c += maxColumns)
            blocks.append({rb.first, rb.second, c, qMin(maxColumns, grid.columns - c)});

    // Where each report row is: its page and its row there.
    QVector<QPair<int, int>> rowAt(totalRows);
    for (int p = 0; p < grid.pages.size(); ++p)
        for (int r = 0; r < grid.pages[p].size(); ++r)
            rowAt[pageStart[p] + r] = {p, r};

    // Styles: fonts, number formats, palette and XFs of every look met.
    Palette palette;
    QVector<Data> fonts;
    QHash<QString, int> formatIds;
    QVector<Data> formats;
    QVector<Data> xfs;
    CellStyles<int> styles;
    // Returns the XF index for a look; the second argument is not used. Font indexes skip 4, and
    // the four default fonts are 0 to 3, so the first look's font is 5. formatIds uses 0 to mean
    // "not defined yet", since defined ids start at 164. Empty and "General" formats use format 0.
    auto defineXf = [&](const CellLook& look, int) {
        fonts.append(fontRecord(look.font, look.color.isValid() ? palette.index(look.color) : 0x7FFF));
        const int font = int(fonts.size()) + 4; // index 4 is never used
        int format = 0;
        if (!look.numberFormat.isEmpty() && look.numberFormat != QLatin1String("General")) {
            int& id = formatIds[look.numberFormat];
            if (id == 0) {
                id = kFirstCustomFormat + int(formats.size());
                Data f;
                f.u16(id).string(look.numberFormat);
                formats.append(f);
            }
            format = id;
        }
        const int horizontal = byHorizontalAlignment(look.alignment, 1, 3, 2, 5);
        const int vertical = byVerticalAlignment(look.alignment, 0, 1, 2);
        const int fill = look.background.isValid() ? palette.index(look.background) : -1;
        xfs.append(xfRecord(font, format, horizontal, vertical, look.wrap, fill, false));
        return kDefaultXf + int(xfs.size());
    };
    QStringList strings;
    QHash<QString, int> stringIds;
    quint32 stringUses = 0;
    // An entry is -1 in sstOf for empty and numeric cells. xfOf is filled only for cells with
    // text.
    QVector<QVector<int>> xfOf(totalRows); // per report row and column, for cells with text
    QVector<QVector<int>> sstOf(totalRows);
    for (int row = 0; row < totalRows; ++row) {
        const auto& cells = grid.pages[rowAt[row].first][rowAt[row].second];
        xfOf[row].resize(cells.size());
        sstOf[row].fill(-1, cells.size());
        for (int c = 0; c < cells.size(); ++c) {
            const TextGrid::Cell& cell = cells[c];
            if (cell.text.isEmpty())
                continue;
            xfOf[row][c] = styles.of(cellLook(report, cell, true), defineXf);
            if (numericCell(report, cell))
                continue;
            // The text is cut to 32767 characters. Equal texts share one string index, and
            // stringUses counts every label cell, duplicates included.
            const QString text = xmlCharacters(cell.text).left(32767);
            auto it = stringIds.constFind(text);
            if (it == stringIds.constEnd()) {
                it = stringIds.insert(text, int(strings.size()));
                strings.append(text);
            }
            sstOf[row][c] = *it;
            ++stringUses;
        }
    }

    // Row heights as written, points.
    auto rowHeight = [&](int row) {
        // In points, after rowHeightScale, bounded from 1 point to the 409-point cap.
        const auto [p, r] = rowAt[row];
        return qBound(1.0, grid.rowHeights[p][r] * rowHeightScale, kMaxRowTwips / 20.0);
    };

    // Pictures (report images, charts, gradients without texts on them: a picture lies over
    // the cells) anchored to the cells they cover, on the sheet of their top-left corner.
    Drawing drawing;
    ExportPictures store(report);
    // Nothing is placed when pictures is off. Pages with an empty grid are skipped.
    for (int p = 0; pictures && p < report.pages.size(); ++p) {
        if (grid.pages[p].isEmpty())
            continue;
        for (const GridPicture& picture : gridPictures(grid, p, store, false)) {
            const int id = picture.id;
            const QRectF& rect = picture.rect;
            const GridAnchor& at = picture.at;
            const int row = pageStart[p] + at.row;
            int b = 0;
            // Finds the block that holds the anchor's row and column, or falls back to the last
            // block. qMax(1, columns) lets a zero-column block match column 0.
            while (b + 1 < blocks.size() && !(row >= blocks[b].firstRow && row < blocks[b].firstRow + blocks[b].rows &&
                                               at.column >= blocks[b].firstColumn &&
                                               at.column < blocks[b].firstColumn + qMax(1, blocks[b].columns)))
                ++b;
            const SheetBlock& block = blocks[b];
            const int lastColumn = block.firstColumn + qMax(1, block.columns) - 1;
            const int lastRow = block.firstRow + block.rows - 1;
            auto columnWidth = [&](int c) { return qMax(1.0, gridColumnWidth(grid, c)); };
            Drawing::Anchor a;
            a.column1 = at.column - block.firstColumn;
            a.row1 = row - block.firstRow;
            // Offsets are scaled to 1/1024 of the column's width and 1/256 of the row's height,
            // and clamped to those ranges.
            a.dx1 = qBound(0, qRound(at.offset.x() / columnWidth(at.column) * 1024), 1023);
            a.dy1 = qBound(0, qRound(at.offset.y() / rowHeight(row) * 256), 255);
            // The bottom-right corner: as far right and down over the cells as on the page.
            int c = at.column;
            double x = at.offset.x() + rect.width();
            // Example: offset 10 and width 150 over 100-point columns give x=160, which steps one
            // column with 60 left, so dx2 is 614. The walk stops at the block's last column or row
            // and clamps the remainder there.
            while (x > columnWidth(c) && c < lastColumn)
                x -= columnWidth(c++);
            int r = row;
            double y = at.offset.y() + rect.height();
            while (y > rowHeight(r) && r < lastRow)
                y -= rowHeight(r++);
            a.column2 = c - block.firstColumn;
            a.dx2 = qBound(0, qRound(x / columnWidth(c) * 1024), 1023);
            a.row2 = r - block.firstRow;
            a.dy2 = qBound(0, qRound(y / rowHeight(r) * 256), 255);
            // The report's picture id is the store key, so a repeated image is stored once. The
            // block index b is the sheet number.
            drawing.place(b, drawing.picture(id, store.png(id)), a);
        }
    }

    Stream s;
    Data bof;
    bof.u16(0x0600).u16(0x0005).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06);
    s.record(kBof, bof);
    s.record(kCodePage, Data().u16(0x04B0));
    s.record(kWindow1, Data().u16(0).u16(0).u16(0x3A5C).u16(0x2328).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258));
    s.record(kDateMode, Data().u16(0));
    for (int i = 0; i < 4; ++i)
        s.record(kFont, fontRecord(FontSpec{QStringLiteral("Arial"), 10}, 0x7FFF));
    for (const Data& f : fonts)
        s.record(kFont, f);
    for (const Data& f : formats)
        s.record(kFormat, f);
    for (int i = 0; i < 15; ++i)
        s.record(kXf, xfRecord(0, 0, 0, 2, false, -1, true));
    // Written after the 15 style XFs, this is the default cell XF at index 15; look XFs follow
    // from 16.
    s.record(kXf, xfRecord(0, 0, 0, 2, false, -1, false));
    for (const Data& x : xfs)
        s.record(kXf, x);
    s.record(kStyle, Data().u16(0x8000).u8(0).u8(0xFF));
    s.record(kPalette, palette.record());
    QVector<qint64> sheetOffsets;
    // The name is limited to 25 characters so that " (N)" fits. The second sheet is "Name (2)".
    const QString base = excelSheetName(report, 25); // room for " (N)"
    for (int b = 0; b < blocks.size(); ++b) {
        // The +4 skips the record header, pointing at the BOUNDSHEET's position field, which is
        // patched when the sheet starts.
        sheetOffsets.append(s.position() + 4);
        s.record(kBoundSheet, Data().u32(0).u8(0).u8(0).shortString(b == 0 ? base : QStringLiteral("%1 (%2)").arg(base).arg(b + 1)));
    }
    drawing.writeGroup(s);
    s.sharedStrings(strings, stringUses);
    s.record(kEof, QByteArray());

    // Only orientation comes from the page size: landscape when it is wider than it is high.
    // Without pages, 595 by 842 points is used.
    const QSizeF pageSize = report.pages.isEmpty() ? QSizeF(595, 842) : report.pages.first().size;
    for (int b = 0; b < blocks.size(); ++b) {
        const SheetBlock& block = blocks[b];
        s.patch32(sheetOffsets[b], quint32(s.position()));
        Data sheetBof;
        sheetBof.u16(0x0600).u16(0x0010).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06);
        s.record(kBof, sheetBof);
        s.record(kCalcMode, Data().u16(1));
        // A page break where each page after the first starts.
        QVector<int> breaks;
        // A break is added only for pages that start strictly inside the block, counted from the
        // block's first row. A block that starts at a page needs none.
        for (int p = 1; p < grid.pages.size(); ++p)
            if (pageStart[p] > block.firstRow && pageStart[p] < block.firstRow + block.rows)
                breaks.append(pageStart[p] - block.firstRow);
        for (int k = 0; k < breaks.size(); k += kMaxRefsPerRecord) {
            Data d;
            const int n = qMin(kMaxRefsPerRecord, int(breaks.size()) - k);
            d.u16(n);
            for (int i = k; i < k + n; ++i)
                d.u16(breaks[i]).u16(0).u16(255);
            s.record(kHorizontalPageBreaks, d);
        }
        s.record(kWsBool, Data().u16(fitToPages ? 0x05C1 : 0x04C1));
        Data setup;
        setup.u16(9).u16(100).u16(1).u16(1).u16(fitToPages ? 0 : 1).u16(pageSize.width() > pageSize.height() ? 0 : 2)
            .u16(600).u16(600).f64(0.5).f64(0.5).u16(1);
        s.record(kSetup, setup);
        for (int c = 0; c < block.columns; ++c) {
            // The width is in 1/256 of a character, plus 5/7 of a character of padding, clamped to
            // 16 bits.
            const int width = qBound(0, qRound(columnCharacters(gridColumnWidth(grid, block.firstColumn + c)) * 256 + 5.0 / 7 * 256), 0xFFFF);
            s.record(kColInfo, Data().u16(c).u16(c).u16(width).u16(kDefaultXf).u16(0).u16(0));
        }
        s.record(kDimensions, Data().u32(0).u32(quint32(block.rows)).u16(0).u16(qMax(1, block.columns)).u16(0));

        QVector<QVector<int>> merges; // first row, last row, first column, last column
        for (int r = 0; r < block.rows; ++r) {
            const int row = block.firstRow + r;
            const auto [p, pr] = rowAt[row];
            const auto& cells = grid.pages[p][pr];
            s.record(kRow, Data().u16(r).u16(0).u16(qMax(1, block.columns))
                               .u16(qRound(rowHeight(row) * 20)).u16(0).u16(0).u16(0x0140).u16(kDefaultXf));
            for (int c = 0; c < block.columns; ++c) {
                const TextGrid::Cell& cell = cells[block.firstColumn + c];
                if (cell.text.isEmpty())
                    continue;
                const int xf = xfOf[row][block.firstColumn + c];
                if (numericCell(report, cell))
                    s.record(kNumber, Data().u16(r).u16(c).u16(xf).f64(cell.value));
                else
                    s.record(kLabelSst, Data().u16(r).u16(c).u16(xf).u32(quint32(sstOf[row][block.firstColumn + c])));
                // The merge is clipped to the block: a span of 3 at block column 254 of 256 ends
                // at 255.
                const int lastRow = qMin(r + cell.rowSpan, block.rows) - 1;
                const int lastColumn = qMin(c + cell.span, block.columns) - 1;
                if (lastRow > r || lastColumn > c)
                    merges.append({r, lastRow, c, lastColumn});
            }
        }
        // Uses the same block index that place used, so the drawing ids match writeGroup's
        // clusters.
        drawing.writeSheet(s, b);
        s.record(kWindow2, Data().u16(b == 0 ? 0x06B6 : 0x00B6).u16(0).u16(0).u16(0x40).u16(0).u16(0).u16(0).u32(0));
        for (int k = 0; k < merges.size(); k += kMaxRefsPerRecord) {
            Data d;
            const int n = qMin(kMaxRefsPerRecord, int(merges.size()) - k);
            d.u16(n);
            for (int i = k; i < k + n; ++i)
                d.u16(merges[i][0]).u16(merges[i][1]).u16(merges[i][2]).u16(merges[i][3]);
            s.record(kMergedCells, d);
        }
        s.record(kEof, QByteArray());
    }
    // The title and company become document properties when they are not empty.
    return compoundFile(s.bytes(), report.title, company);
}

void BiffExport::run(const PreparedReport& report)
{
    // The file filter names the .xls format, and render builds the bytes.
    runFileExport(*this, report, QStringLiteral("Excel 97-2003 (*.xls)"),
                  [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
