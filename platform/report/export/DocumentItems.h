#pragma once
#include "platform/report/PagePainter.h"
#include "platform/report/PreparedReport.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

// What the document exports (DOCX, ODT, RTF, PPTX) share: a page's items in paint order,
// formatted text as paragraphs of runs, and the pictures of pictures, charts and gradients.
namespace platform::report {

// A run of formatted text: the text (line breaks inside the paragraph as '\n') and its look.
struct RichRun {
    QString text;
    FontSpec font;
    QColor color = Qt::black;
};
struct RichParagraph {
    int alignment = Qt::AlignLeft; // horizontal Qt::AlignmentFlag bits
    QVector<RichRun> runs;
};
// The paragraphs of a rich text (RichText.h); neighbouring runs of the same look are joined.
QVector<RichParagraph> richParagraphs(const QString& html);

// One item of a page as the documents write it, in the order the page is painted.
struct DocumentItem {
    PaintedItem item;
    QRectF rect;             // bounds in points (a line's, widened to its pen)
    bool text = false;       // a text or rich text: the formats keep these in a text layer
    bool overText = false;   // a drawing painted over a text (or over such a drawing): in front of the text layer
    int bars = 0;            // > 0: this many frames from item.index, a barcode's bars, drawn as one picture
    QVector<int> row;        // two or more: texts side by side on one line (indexes, left to right), as one text
    // The list the item is written as: a barcode's bars as a picture.
    ItemList kind() const { return bars > 0 ? ItemList::Images : item.list; }
};
// Items left out: empty texts, pictures without an image, and with `pictures` off every item
// written as a picture (pictures, charts, gradients). Runs of small filled frames of one colour
// painted one after another close together (a barcode's bars and modules) become one item
// with `bars` set: one picture instead of thousands of shapes.
QVector<DocumentItem> documentItems(const PreparedReport& report, const PreparedPage& page, bool pictures);

// Joins texts painted one after another that stand side by side on one line into one item with
// `row` set (its rectangle covers them all): same top, height, vertical alignment and font size,
// each one line that fits its frame with a point to spare, frames apart. Office suites import
// each text box at a cost that grows with their number; a row becomes one box whose texts are
// placed by tab stops (rowStops).
void joinTextRows(const PreparedReport& report, const PreparedPage& page, QVector<DocumentItem>& items);

// A tab stop of such a row: "left", "right" or "center", in twips from the box's left edge.
struct RowStop {
    const char* kind;
    int twips;
};
// The stops each text of a row (in `row` order) is reached by, one tab each: a left stop at its
// frame's left edge (none at the box's own edge), then a right or centre one at its frame's
// right edge or centre when it is so aligned. Every stop lies past the one before.
QVector<QVector<RowStop>> rowStops(const PreparedPage& page, const QVector<int>& row, double left);

// Whether a line rises from left to right: drawn in its bounding box, it is the box's diagonal
// flipped vertically.
inline bool lineFlipped(const LineItem& l) { return (l.to.x() < l.from.x()) != (l.to.y() < l.from.y()); }

// "RRGGBB" of a colour.
QString hexRgb(const QColor& color);

} // namespace platform::report
