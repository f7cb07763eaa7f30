/*
 * Writes the report as one XLSX worksheet through libxlsxwriter, which is loaded with the first
 * export. write builds the report's text grid and rejects grids beyond Excel's limits. It then
 * opens the workbook with its own scratch folder and sizes the columns. Page by page it sets row
 * heights, writes cells with one shared format per look, places pictures and records a page break.
 * The workbook is closed explicitly to get its error, or by a guard when an exception leaves
 * early. render writes to a temporary file and returns its bytes, which run hands to the common
 * file export.
 */
#include "platform/report/export/XlsxExport.h"

#include "platform/core/Exception.h"
#include "platform/core/SharedLibrary.h"
#include "platform/report/export/CellStyles.h"
#include "platform/report/export/CellValues.h"
#include "platform/report/export/ExportPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>

// The workbook library, loaded with the first XLSX export.
#define GR_LIBXLSXWRITER_FUNCTIONS(X)                                                                                  \
    X(format_set_align) X(format_set_bg_color) X(format_set_bold) X(format_set_font_color) X(format_set_font_name)     \
    X(format_set_font_size) X(format_set_font_strikeout) X(format_set_italic) X(format_set_num_format)                 \
    X(format_set_pattern) X(format_set_text_wrap) X(format_set_underline) X(lxw_strerror) X(workbook_add_format)       \
    X(workbook_add_worksheet) X(workbook_close) X(workbook_new_opt) X(worksheet_insert_image_buffer_opt)               \
    X(worksheet_merge_range) X(worksheet_set_column) X(worksheet_set_h_pagebreaks) X(worksheet_set_row)                \
    X(worksheet_write_number) X(worksheet_write_string)
GR_SHARED_LIBRARY(LibXlsxWriter, libxlsxwriter, "libxlsxwriter.so.4", GR_LIBXLSXWRITER_FUNCTIONS)

namespace platform::report {

namespace {

// Excel's sheet limits: rows, columns, characters per cell, and row height in points.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxCellText = 32767;

constexpr double kMaxRowHeight = 409; // points

// Drops the alpha byte: opaque red 0xFFFF0000 becomes 0xFF0000.
lxw_color_t rgb(const QColor& c) { return lxw_color_t(c.rgb() & 0xFFFFFF); }


// Closes the workbook however the export ends.
struct Workbook {
    // Set to null after an explicit close, so the destructor only closes a workbook left open by
    // an exception.
    lxw_workbook* book = nullptr;
    ~Workbook()
    {
        if (book)
            libxlsxwriter().workbook_close(book);
    }
};

} // namespace

void XlsxExport::write(const PreparedReport& report, const QString& path) const
{
    const TextGrid grid = buildTextGrid(report, true);
    int totalRows = 0;
    for (const auto& page : grid.pages)
        totalRows += page.size();
    // All pages are stacked in one sheet, so rows are counted over the whole report.
    if (totalRows > kMaxRows || grid.columns > kMaxColumns)
        throw Exception(QStringLiteral("O relatório tem linhas ou colunas demais para uma planilha do Excel "
                                       "(%1 linhas, %2 colunas).")
                            .arg(totalRows)
                            .arg(grid.columns));

    // The library's temporary files go here, and the folder is removed when write returns.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw Exception(QStringLiteral("Não foi possível criar uma pasta temporária para a planilha."));
    const QByteArray scratchPath = QFile::encodeName(scratch.path());
    lxw_workbook_options options{};
    // The whole sheet stays in memory, so cells, merges and pictures need not be written strictly
    // row by row.
    options.constant_memory = LXW_FALSE;
    options.tmpdir = const_cast<char*>(scratchPath.constData());

    const QByteArray target = QFile::encodeName(path);
    Workbook wb;
    // Returns null when the file cannot be created.
    wb.book = libxlsxwriter().workbook_new_opt(target.constData(), &options);
    if (!wb.book)
        throw Exception(QStringLiteral("Não foi possível criar a planilha \"%1\".").arg(path));
    lxw_workbook* book = wb.book;
    const QByteArray name = excelSheetName(report).toUtf8();
    lxw_worksheet* sheet = libxlsxwriter().workbook_add_worksheet(book, name.constData());

    // Column widths from the distance to the next column.
    for (int c = 0; c < grid.columns; ++c)
        libxlsxwriter().worksheet_set_column(
            sheet, lxw_col_t(c), lxw_col_t(c), columnCharacters(gridColumnWidth(grid, c)), nullptr);

    // One format per look; font names must live until the workbook is written.
    CellStyles<lxw_format*> formats;
    // UTF-8 bytes whose pointers are given to the library, kept alive until write returns, past
    // workbook_close.
    QList<QByteArray> keep;
    // Turns a look into a library format: font, colour, both alignments, wrapping, solid
    // background and number format.
    auto defineFormat = [&](const CellLook& look, int) {
        const FontSpec& f = look.font;
        lxw_format* fmt = libxlsxwriter().workbook_add_format(book);
        keep.append(xmlCharacters(f.family).toUtf8());
        libxlsxwriter().format_set_font_name(fmt, keep.last().constData());
        libxlsxwriter().format_set_font_size(fmt, f.pointSize);
        if (f.bold)
            libxlsxwriter().format_set_bold(fmt);
        if (f.italic)
            libxlsxwriter().format_set_italic(fmt);
        if (f.underline)
            libxlsxwriter().format_set_underline(fmt, LXW_UNDERLINE_SINGLE);
        if (f.strikeOut)
            libxlsxwriter().format_set_font_strikeout(fmt);
        // Black or an invalid colour is not set, leaving the default font colour.
        if (look.color.isValid() && (look.color.rgb() & 0xFFFFFF) != 0)
            libxlsxwriter().format_set_font_color(fmt, rgb(look.color));
        libxlsxwriter().format_set_align(fmt,
            byHorizontalAlignment<uint8_t>(
                look.alignment, LXW_ALIGN_LEFT, LXW_ALIGN_RIGHT, LXW_ALIGN_CENTER, LXW_ALIGN_JUSTIFY));
        // Called a second time for the vertical axis; each call sets only its own axis.
        libxlsxwriter().format_set_align(fmt,
            byVerticalAlignment<uint8_t>(
                look.alignment, LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER, LXW_ALIGN_VERTICAL_BOTTOM));
        if (look.wrap)
            libxlsxwriter().format_set_text_wrap(fmt);
        if (look.background.isValid()) {
            libxlsxwriter().format_set_pattern(fmt, LXW_PATTERN_SOLID);
            libxlsxwriter().format_set_bg_color(fmt, rgb(look.background));
        }
        if (!look.numberFormat.isEmpty()) {
            keep.append(look.numberFormat.toUtf8());
            libxlsxwriter().format_set_num_format(fmt, keep.last().constData());
        }
        return fmt;
    };
    auto formatOf = [&](const TextGrid::Cell& cell) { return formats.of(cellLook(report, cell, true), defineFormat); };

    // Pictures (report images, charts, gradients) at the cell of their top-left corner, in
    // paint order. A picture always lies over the cells, so a gradient with texts on it is
    // given as those cells' background colour instead.
    ExportPictures store(report);
    // Places page p's pictures relative to the sheet row where the page starts and returns how
    // many were placed. Offsets go from points to pixels at 96/72, so 36 pt becomes 48 px.
    auto placePictures = [&](int p, int firstRow) {
        int placed = 0;
        for (const GridPicture& picture : gridPictures(grid, p, store, false)) {
            const int id = picture.id;
            const QRectF& rect = picture.rect;
            const GridAnchor& at = picture.at;
            const QByteArray& png = store.png(id);
            const QSize pixels = store.pixels(id);
            lxw_image_options opt{};
            opt.x_offset = qRound(at.offset.x() * 96 / 72);
            opt.y_offset = qRound(at.offset.y() * 96 / 72);
            // The spreadsheet shows a picture at the resolution its PNG states.
            const QPointF dpi = store.dpi(id);
            // Target pixels at 96 dpi over the PNG's pixels, corrected by its stated dpi. A 144 pt
            // (192 px) wide rect with a 384 px PNG at 192 dpi gives 192/384 × 2 = 1.0. qMax guards
            // a zero width.
            opt.x_scale = rect.width() * 96 / 72 / qMax(1, pixels.width()) * dpi.x() / 96;
            opt.y_scale = rect.height() * 96 / 72 / qMax(1, pixels.height()) * dpi.y() / 96;
            const lxw_error err = libxlsxwriter().worksheet_insert_image_buffer_opt(sheet, lxw_row_t(firstRow + at.row),
                lxw_col_t(at.column), reinterpret_cast<const unsigned char*>(png.constData()), size_t(png.size()),
                &opt);
            if (err != LXW_NO_ERROR)
                throw Exception(QStringLiteral("Não foi possível gravar uma figura da página %1: %2")
                                    .arg(p + 1)
                                    .arg(QString::fromLatin1(libxlsxwriter().lxw_strerror(err))));
            ++placed;
        }
        return placed;
    };

    // Any library error becomes an exception naming the 1-based sheet row.
    auto check = [](lxw_error err, int row) {
        if (err != LXW_NO_ERROR)
            throw Exception(QStringLiteral("Não foi possível gravar a célula da linha %1: %2")
                                .arg(row + 1)
                                .arg(QString::fromLatin1(libxlsxwriter().lxw_strerror(err))));
    };
    QVector<lxw_row_t> breaks;
    int row = 0;
    for (int p = 0; p < grid.pages.size(); ++p) {
        const int firstRow = row;
        const QVector<double>& heights = grid.rowHeights[p];
        for (int r = 0; r < grid.pages[p].size(); ++r) {
            const auto& cells = grid.pages[p][r];
            // Rows as tall as on the page, so pictures cover the rows they cover there.
            check(libxlsxwriter().worksheet_set_row(
                      sheet, lxw_row_t(row), qBound(1.0, heights[r], kMaxRowHeight), nullptr),
                row);
            for (int c = 0; c < cells.size(); ++c) {
                const TextGrid::Cell& cell = cells[c];
                if (cell.text.isEmpty())
                    continue;
                lxw_format* format = formatOf(cell);
                const QByteArray text = xmlCharacters(cell.text.left(kMaxCellText)).toUtf8();
                // The merge writes an empty string into the range first. The value written next
                // into the top-left cell then replaces it, so this order keeps the text.
                if (cell.span > 1 || cell.rowSpan > 1)
                    check(libxlsxwriter().worksheet_merge_range(sheet, lxw_row_t(row), lxw_col_t(c),
                              lxw_row_t(row + cell.rowSpan - 1), lxw_col_t(c + cell.span - 1), "", format),
                        row);
                if (numericCell(report, cell))
                    check(
                        libxlsxwriter().worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(c), cell.value, format),
                        row);
                else
                    check(libxlsxwriter().worksheet_write_string(
                              sheet, lxw_row_t(row), lxw_col_t(c), text.constData(), format),
                        row);
            }
            ++row;
        }
        // A page of pictures only still has a row of its own.
        if (pictures && placePictures(p, firstRow) > 0 && row == firstRow)
            ++row;
        // A break goes after every page but the last and never at row 0. The list is capped at
        // 1022 entries.
        if (p + 1 < grid.pages.size() && row > 0 && breaks.size() < 1022)
            breaks.append(lxw_row_t(row));
    }
    if (!breaks.isEmpty()) {
        // The zero ends the list for worksheet_set_h_pagebreaks.
        breaks.append(0);
        libxlsxwriter().worksheet_set_h_pagebreaks(sheet, breaks.data());
    }

    // Closing writes the file; the guard is cleared so it does not close a second time.
    const lxw_error err = libxlsxwriter().workbook_close(book);
    wb.book = nullptr;
    if (err != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2")
                            .arg(path, QString::fromLatin1(libxlsxwriter().lxw_strerror(err))));
}

QByteArray XlsxExport::render(const PreparedReport& report) const
{
    // Writes into a temporary folder and returns the file's bytes; the folder is removed when
    // render returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw Exception(QStringLiteral("Não foi possível criar uma pasta temporária para a planilha."));
    const QString path = dir.filePath(QStringLiteral("planilha.xlsx"));
    write(report, path);
    return readExportFile(path);
}

void XlsxExport::run(const PreparedReport& report)
{
    runFileExport(*this, report, QStringLiteral("Excel (*.xlsx)"),
                  [this](const PreparedReport& r) { return render(r); });
}

} // namespace platform::report
