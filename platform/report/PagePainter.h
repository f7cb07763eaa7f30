#pragma once
#include "platform/report/PreparedReport.h"

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QHash>
#include <QSizeF>
#include <QVector>

#include <vector>

class QPainter;

namespace platform::report {

// Texts shaped once per distinct text, font and wrapping width, and reused by every
// page, device and the engine's height measurement: preview, print, PDF and images
// all break lines the same way. Lengths in points. One instance per thread (the UI's).
class TextLayoutCache {
public:
    struct Line {
        double top = 0;           // of the line, from the text's top
        double width = 0;         // natural width of the line
        int start = 0;            // the line's characters in the text (line breaks "\r\n" count as one)
        int length = 0;
        QVector<QGlyphRun> runs;  // relative to the text's top-left corner, in tenths of a point
    };
    struct Layout {
        QVector<Line> lines;
        double width = 0;   // widest line
        double height = 0;  // all lines
        double ascent = 0;  // first line's ascent
    };

    // wrapWidth < 0: no word wrap (line breaks in the text still break lines).
    const Layout& layout(const QString& text, const FontSpec& font, double wrapWidth, bool justify = false);
    QFont font(const FontSpec& fontSpec); // the font at its size (for measuring outside the cache)
    void clear();
    int size() const { return m_layouts.size() + m_older.size(); }

    static TextLayoutCache& shared();

private:
    struct Key {
        QString text;
        int font;
        int wrap; // hundredths of a point, -1 no wrap
        bool justify;
        bool operator==(const Key& o) const
        {
            return font == o.font && wrap == o.wrap && justify == o.justify && text == o.text;
        }
    };
    friend size_t qHash(const Key& k, size_t hashSeed) { return qHashMulti(hashSeed, k.text, k.font, k.wrap, k.justify); }

    int fontId(const FontSpec& fontSpec);
    bool shapeSimple(const QString& text, int font, double wrap, Layout* out);
    QVector<FontSpec> m_specs;
    QVector<QFont> m_fonts;
    QVector<QRawFont> m_rawFonts; // the font each text of one line in Latin letters is shaped with
    // Two generations: when the newer fills up it becomes the older one and the older one is
    // dropped; a layout found in the older generation moves to the newer. What repeats stays,
    // values that never repeat pass through. A layout returned stays valid until the next call.
    QHash<Key, Layout> m_layouts;
    QHash<Key, Layout> m_older;
    std::vector<size_t> m_seen = std::vector<size_t>(1 << 16); // hashes of the texts met
    Layout m_passing;     // the last text shaped without being kept
};

// The underline and strike-out lines of a shaped run, as rectangles in the run's units.
QVector<QRectF> textDecorations(const QGlyphRun& run);

// One item of a page: its list and its place in that list.
struct PaintedItem {
    ItemList list = ItemList::Rects;
    int index = 0;
};
// Every item of the page in the order it is painted (the page's own order, else by kind).
QVector<PaintedItem> paintSequence(const PreparedPage& page);

// Where a page's items go: a QPainter (screen, printer, images) or an output of its own (PDF).
// Coordinates in points from the page's top-left corner.
class PageTarget {
public:
    virtual ~PageTarget() = default;
    virtual void rect(const RectItem& r) = 0;
    virtual void line(const LineItem& l) = 0;
    virtual void image(const QRectF& rect, const QImage& image) = 0;
    // A shaped run whose positions are in units of 1/scale points, placed at origin.
    virtual void glyphs(const QPointF& origin, const QGlyphRun& run, double scale, const QColor& color) = 0;
    // Until unclip(): nothing drawn outside the rectangle.
    virtual void clip(const QRectF& rect) = 0;
    virtual void unclip() = 0;
    // For the objects drawn with QPainter: gradients, charts, formatted text.
    virtual QPainter& painter() = 0;
};

// Draws prepared pages on any QPainter (screen, printer, images) or page target (PDF).
class PagePainter {
public:
    explicit PagePainter(TextLayoutCache& cache = TextLayoutCache::shared()) : m_cache(cache) {}

    // Draws one page. The painter's coordinates must be in points from the page's
    // top-left corner (see beginPage for a device of any resolution).
    void drawPage(QPainter& painter, const PreparedReport& report, int pageIndex);
    void drawPage(PageTarget& target, const PreparedReport& report, int pageIndex);

    // Scales the painter from device pixels to points (times zoom) and moves it to origin.
    static void beginPage(QPainter& painter, double deviceDpi, double zoom = 1.0, QPointF origin = QPointF());

private:
    void drawText(PageTarget& target, const PreparedReport& report, const TextItem& t);
    TextLayoutCache& m_cache;
};

} // namespace platform::report
