#pragma once
#include "platform/report/ImageBytes.h"
#include "platform/report/export/ExportFilter.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Shared pieces of the file export filters.
namespace platform::report {

// The file an export writes: with showDialog the save dialog proposes the filter's file
// name (or the report's title) and an empty text means the user cancelled; without it
// the filter's file name is used and an empty one is an error.
QString exportTarget(const ExportFilter& filter, const PreparedReport& report, const QString& filterText);

// Writes the whole file or nothing (an existing file is replaced). Throws on failure.
void writeExportFile(const QString& path, const QByteArray& bytes);

// A base name for files derived from a report (title without characters a file name cannot hold).
QString reportBaseName(const PreparedReport& report);

// The texts of a prepared report laid out as a matrix: one column per distinct left edge
// over the whole report, one row per distinct top edge within a page (with `pictureRows`, the
// top edges of pictures, charts and gradients start rows too); edges closer than `tolerance`
// points share their column or row. Empty texts are left out;
// rich texts take part with their plain text; line breaks are "\n". A cell's background is
// the topmost fill under its text: a frame's fill or a gradient's middle colour.
struct TextGrid {
    struct Cell {
        QString text;
        int alignment = 0;
        int font = -1;        // of the first text in the cell; -1 for an empty cell
        QColor color;         // text colour
        QColor background;    // fill of the frame under the text; invalid when none
        // A cell of one text that shows one number or date: its value (see TextItem).
        ValueType valueType = ValueType::Text;
        int valueFormat = -1;
        double value = 0;
        // Columns and rows the text's frame covers from this cell, over cells without text
        // (no two cells' areas overlap).
        int span = 1;
        int rowSpan = 1;
    };
    int columns = 0;
    // pages -> rows -> cells (each row has `columns` cells)
    QVector<QVector<QVector<Cell>>> pages;
    QVector<double> columnLefts;        // points, per column
    QVector<QVector<double>> rowTops;   // points, per page and row
    // Points, per page and row: down to the next row; the last row of a page down to the
    // lowest text or picture starting in it.
    QVector<QVector<double>> rowHeights;
};
TextGrid buildTextGrid(const PreparedReport& report, bool pictureRows = false, double tolerance = 2.0);

// A column's width in points: to the next column's left edge, the last one 100 points.
double gridColumnWidth(const TextGrid& grid, int column);

// Where a picture goes in a page of the grid: the cell at or above-left of its top-left
// corner (row 0 of the page when the page has no rows) and its offset from that cell, points.
struct GridAnchor {
    int row = 0;    // within the page
    int column = 0;
    QPointF offset;
};
GridAnchor gridAnchor(const TextGrid& grid, int page, const QPointF& topLeft);

// A rich text as HTML for a web page: only the subset of RichText.h, rebuilt from the text's
// formats (no tag, attribute or style of the stored text is copied).
QString richTextExportHtml(const QString& html);

// A rich text's plain text for cells and text files: paragraphs and line breaks as "\n".
QString richTextCellText(const QString& html);

// The colour of the topmost fill under the point (a frame's fill, a gradient's middle colour),
// invalid when there is none.
QColor backgroundAt(const PreparedPage& page, const QPointF& point);

// The text's font, or a default one when the index is out of range.
FontSpec fontOf(const PreparedReport& report, int index);

// Runs a file export: asks for or takes the file (see exportTarget), shows the progress
// window while `render` makes the bytes, then writes them whole. Nothing happens when the
// user cancels the dialog.
void runFileExport(const ExportFilter& filter, const PreparedReport& report, const QString& filterText,
                   const std::function<QByteArray(const PreparedReport&)>& render);

// The value a format gives a text's horizontal alignment. An alignment may carry more than one
// horizontal bit: right wins over centred, centred over justified; none of them is left.
template <typename T>
T byHorizontalAlignment(int alignment, T left, T right, T center, T justify)
{
    if (alignment & Qt::AlignRight)
        return right;
    if (alignment & Qt::AlignHCenter)
        return center;
    if (alignment & Qt::AlignJustify)
        return justify;
    return left;
}

// Runs an export of one file per page to `path` (as exportTarget gave it): the name itself for a
// single page, "name.N.suffix" for more (N from 1), with the suffix of `path` or else
// `defaultSuffix`. The progress window counts the pages; `written` lists the files. When the
// user cancels, the files written so far are removed again and the cancel goes on.
void writePageFiles(const ExportFilter& filter, const PreparedReport& report, const QString& path,
                    const QString& defaultSuffix, const std::function<QByteArray(int page)>& pageBytes,
                    QStringList& written);

// The same for the vertical alignment: centred wins over bottom; neither is top.
template <typename T>
T byVerticalAlignment(int alignment, T top, T center, T bottom)
{
    if (alignment & Qt::AlignVCenter)
        return center;
    if (alignment & Qt::AlignBottom)
        return bottom;
    return top;
}

// A key that is equal for texts that look the same (font, alignment, colours, wrapping).
QString lookKey(const FontSpec& font, int alignment, const QColor& color, const QColor& background, bool wrap);

// Text for XML content: &, <, >, quotes escaped; characters XML cannot hold dropped.
QString xmlEscaped(const QString& text);
// The text without the characters XML cannot hold (control characters but tab, line feed and
// carriage return; U+FFFE, U+FFFF), for libraries that write XML of what they are given.
QString xmlCharacters(const QString& text);

// Lines broken between words to at most `width` characters; a longer word keeps its line whole
// (a value is never cut).
QStringList wrappedLines(const QStringList& lines, int width);

// The file's bytes, read back whole; throws when it cannot be read.
QByteArray readExportFile(const QString& path);

// Charts and gradients, which the document, spreadsheet and web formats cannot draw
// themselves, as pictures of their rectangle at `dpi` (transparent where nothing is drawn).
QImage itemPicture(const ChartItem& chart, double dpi = 150);
QImage itemPicture(const GradientItem& gradient, double dpi = 150);

} // namespace platform::report
