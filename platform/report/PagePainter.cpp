/*
 * Shapes report texts into glyph runs on a fixed 72 dpi device and draws prepared pages through a
 * page target, so every output breaks lines the same way. TextLayoutCache gives each distinct font
 * an id. It shapes a single Latin line by a fast path and anything else with QTextLayout, and it
 * keeps layouts that repeat in two generations. paintSequence merges a page's own paint runs with
 * the order by kind, and drawPage walks that list. Rectangles, lines, pictures and texts go to the
 * target; the other kinds are drawn with its painter. PainterTarget keeps its QPainter scaled to
 * shaping units while texts follow one another.
 */
#include "platform/report/PagePainter.h"

#include "platform/report/AddedObjects.h"
#include "platform/report/ReportChart.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/RichText.h"

#include <numeric>

#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace platform::report {

namespace {

// A paint device of 72 dpi: with it one font pixel is one point.
QPaintDevice* pointDevice()
{
    // One static 1x1 image serves as the device for every layout and metric, so shaping does not
    // depend on the screen's resolution.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        img.setDotsPerMeterX(2835); // 72.009 dpi, rounds to 72
        img.setDotsPerMeterY(2835);
        return img;
    }();
    return &device;
}

// The number of layouts the newer generation holds before it becomes the older one; at most about
// twice this many are kept in all.
constexpr int layoutsPerGeneration = 20000;

// Texts are shaped at ten times their size: small pixel sizes give rounded advances,
// large ones the font's design metrics. Glyph runs stay in these units.
constexpr double shapeScale = 10.0;

} // namespace

// Built on the first call and returned on every later call.
TextLayoutCache& TextLayoutCache::shared()
{
    static TextLayoutCache cache;
    return cache;
}

// Drops every layout and forgets every hash already met, so each text passes through once again
// before it is kept. Font ids stay, because m_specs is not cleared.
void TextLayoutCache::clear()
{
    m_layouts.clear();
    m_older.clear();
    std::fill(m_seen.begin(), m_seen.end(), 0);
}

// A linear search keeps ids stable for the cache's life. A new spec gets its font at ten times its
// size: 12 pt is shaped at 120, and a size of 0 or less at 100.
int TextLayoutCache::fontId(const FontSpec& fontSpec)
{
    for (int i = 0; i < m_specs.size(); ++i)
        if (m_specs[i] == fontSpec)
            return i;
    registerReportFonts();
    m_specs.append(fontSpec);
    FontSpec scaled = fontSpec;
    scaled.pointSize = (fontSpec.pointSize > 0 ? fontSpec.pointSize : 10) * shapeScale;
    m_fonts.append(reportFont(scaled));
    // The raw font a layout on the 72 dpi device uses (QRawFont::fromFont would take the screen's dpi).
    QTextLayout probe(QStringLiteral("x"), m_fonts.last(), pointDevice());
    probe.beginLayout();
    probe.createLine();
    probe.endLayout();
    const QList<QGlyphRun> runs = probe.lineAt(0).glyphRuns();
    // An empty run leaves an invalid raw font, so shapeSimple declines every text in that font.
    m_rawFonts.append(runs.isEmpty() ? QRawFont() : runs.first().rawFont());
    return m_specs.size() - 1;
}

// One line of Latin text in a font that has every glyph: the glyphs of the character map with
// their design advances, which is what the full layout gives for such text, at a fraction of its cost.
bool TextLayoutCache::shapeSimple(const QString& text, int id, double wrap, Layout* out)
{
    const QRawFont& raw = m_rawFonts[id];
    if (!raw.isValid() || text.isEmpty())
        return false;
    // Control characters, the soft hyphen and characters past 0x24F are left to the full layout.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u > 0x24F || u == 0xAD || (u >= 0x7F && u < 0xA0))
            return false;
    }
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    // One glyph per character keeps Line::length equal to the text's length; glyph 0 means the
    // font has no glyph for that character.
    if (glyphs.size() != text.size())
        return false;
    for (quint32 g : glyphs)
        if (g == 0)
            return false;
    QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances | QRawFont::UseDesignMetrics);
    const double ascent = raw.ascent();
    double x = 0;
    // Advances become pen positions on the baseline: widths 5, 6 and 4 give x = 0, 5 and 11, with
    // a total of 15 shaping units.
    for (QPointF& a : advances) {
        const double w = a.x();
        a = QPointF(x, ascent);
        x += w;
    }
    if (wrap >= 0 && x > wrap)
        return false; // more than one line: the full layout breaks it
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(advances);
    const QFont& f = m_fonts[id];
    run.setUnderline(f.underline());
    run.setStrikeOut(f.strikeOut());
    Line line;
    line.length = int(text.size());
    line.width = x / shapeScale;
    line.runs.append(run);
    out->lines.append(line);
    out->width = line.width;
    out->ascent = ascent / shapeScale;
    // Rounds ascent plus descent up in shaping units: 73.2 + 18.4 gives 92, which is 9.2 points.
    out->height = std::ceil(ascent + raw.descent()) / shapeScale; // as a laid-out line
    return true;
}

// Unlike fontId, returns the font at its own size, neither scaled nor remembered.
QFont TextLayoutCache::font(const FontSpec& fontSpec)
{
    registerReportFonts();
    return reportFont(fontSpec);
}

const TextLayoutCache::Layout& TextLayoutCache::layout(const QString& text, const FontSpec& fontSpec, double wrapWidth,
                                                       bool justify)
{
    const int id = fontId(fontSpec);
    // Wrap widths become whole hundredths of a point: 100.004 gives 10000.9, which truncates to
    // 10000, so it shares a key with 100.0. Justification counts only when the text wraps.
    const int wrap = wrapWidth < 0 ? -1 : int(wrapWidth * 100 + 0.5);
    Key key{text, id, wrap, justify && wrap >= 0};
    // A text met for the first time is shaped without being kept (nor looked for): values that
    // never repeat (numbers, codes) pass through; what comes again is kept from its second time
    // on. The texts met are remembered by hash in a table of their own, the last one per slot.
    const size_t hash = qHash(key, 0);
    // m_seen has 65536 slots. Two texts whose hashes fall in one slot overwrite each other, so
    // while they alternate neither one is kept.
    size_t& slot = m_seen[hash % m_seen.size()];
    const bool keep = slot == hash;
    slot = hash;
    if (keep) {
        auto it = m_layouts.constFind(key);
        if (it != m_layouts.constEnd())
            return *it;
        // When the newer generation is full, it replaces the older one, freeing the older layouts,
        // and an empty one starts.
        if (m_layouts.size() >= layoutsPerGeneration) {
            m_older = std::move(m_layouts);
            m_layouts = QHash<Key, Layout>();
        }
        // A layout found in the older generation is moved into the newer one without being shaped
        // again.
        auto old = m_older.find(key);
        if (old != m_older.end()) {
            Layout moved = std::move(*old);
            m_older.erase(old);
            return *m_layouts.insert(key, std::move(moved));
        }
    }
    // A kept layout is returned from the hash. A passing one lives in m_passing until the next
    // passing text overwrites it.
    auto done = [&](Layout&& shaped) -> const Layout& {
        if (keep)
            return *m_layouts.insert(key, std::move(shaped));
        m_passing = std::move(shaped);
        return m_passing;
    };

    Layout simple;
    // The wrap is converted to shaping units: a 100-point wrap, keyed as 10000, becomes 1000.
    if (shapeSimple(text, id, wrap >= 0 ? wrap / 100.0 * shapeScale : -1.0, &simple))
        return done(std::move(simple));

    QString shaped = text;
    // "\r\n", "\n" and a lone "\r" each become one line separator, so "\r\n" counts once in
    // Line::start.
    shaped.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    shaped.replace(QLatin1Char('\n'), QChar::LineSeparator);
    shaped.replace(QLatin1Char('\r'), QChar::LineSeparator); // a carriage return alone breaks the line too

    Layout result;
    QTextLayout tl(shaped, m_fonts[id], pointDevice());
    QTextOption option;
    option.setWrapMode(wrap >= 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(key.justify ? Qt::AlignJustify : Qt::AlignLeft);
    option.setUseDesignMetrics(true);
    tl.setTextOption(option);
    tl.setCacheEnabled(false);
    tl.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = tl.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wrap >= 0 ? wrap / 100.0 * shapeScale : 1e7); // lays the line out
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    tl.endLayout();
    // Positions and widths are divided by shapeScale into points; the glyph runs stay in shaping
    // units.
    result.lines.resize(tl.lineCount());
    for (int i = 0; i < tl.lineCount(); ++i) {
        const QTextLine line = tl.lineAt(i);
        Line& l = result.lines[i];
        l.top = line.y() / shapeScale;
        l.start = line.textStart();
        l.length = line.textLength();
        l.width = line.naturalTextWidth() / shapeScale;
        l.runs = line.glyphRuns();
        result.width = qMax(result.width, l.width);
        if (i == 0)
            result.ascent = line.ascent() / shapeScale;
    }
    result.height = y / shapeScale;
    if (tl.lineCount() == 0) {
        // An empty text still has the height of one line.
        const QFontMetricsF fm(m_fonts[id], pointDevice());
        result.height = fm.height() / shapeScale;
        result.ascent = fm.ascent() / shapeScale;
    }
    return done(std::move(result));
}

// The translation comes before the scaling, so origin is in device pixels. At 300 dpi and zoom 1
// the scale is 300/72, about 4.17, so 72 points span 300 pixels.
void PagePainter::beginPage(QPainter& painter, double deviceDpi, double zoom, QPointF origin)
{
    painter.translate(origin);
    const double s = deviceDpi / 72.0 * zoom;
    painter.scale(s, s);
}

// Each line runs from the first glyph's position to the last glyph's position plus its advance, on
// the first glyph's baseline. Its thickness is at least pixelSize/40, so a 100-pixel font gets
// lines at least 2.5 units thick. The strike-out sits half the x-height above the baseline.
QVector<QRectF> textDecorations(const QGlyphRun& run)
{
    QVector<QRectF> lines;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if ((!run.underline() && !run.strikeOut()) || glyphs.isEmpty() || positions.size() != glyphs.size())
        return lines;
    const QRawFont raw = run.rawFont();
    const QList<QPointF> last = raw.advancesForGlyphIndexes({glyphs.last()}, QRawFont::UseDesignMetrics);
    const double left = positions.first().x();
    const double right = positions.last().x() + (last.isEmpty() ? 0 : last.first().x());
    const double baseline = positions.first().y();
    const double thickness = qMax(raw.lineThickness(), raw.pixelSize() / 40.0);
    if (run.underline())
        lines.append(QRectF(left, baseline + raw.underlinePosition() - thickness / 2, right - left, thickness));
    if (run.strikeOut())
        lines.append(QRectF(left, baseline - raw.xHeight() / 2 - thickness / 2, right - left, thickness));
    return lines;
}

namespace {

// The page target of a QPainter: texts are drawn with the painter scaled to shaping units,
// kept while texts follow one another.
class PainterTarget : public PageTarget {
public:
    explicit PainterTarget(QPainter& painter) : m_painter(painter) {}
    // Restores a painter still scaled for text, matching the save() made in glyphs.
    ~PainterTarget() override { leaveText(); }

    void rect(const RectItem& r) override
    {
        leaveText();
        m_painter.setPen(r.frame.isValid() ? QPen(r.frame, r.frameWidth) : QPen(Qt::NoPen));
        m_painter.setBrush(r.fill.isValid() ? QBrush(r.fill) : QBrush(Qt::NoBrush));
        m_painter.drawRect(r.rect);
    }
    void line(const LineItem& l) override
    {
        leaveText();
        QPen pen(l.color, l.width);
        pen.setCapStyle(Qt::FlatCap);
        m_painter.setPen(pen);
        m_painter.drawLine(l.from, l.to);
    }
    void image(const QRectF& rect, const QImage& image) override
    {
        leaveText();
        m_painter.drawImage(rect, image);
    }
    void glyphs(const QPointF& origin, const QGlyphRun& run, double scale, const QColor& color) override
    {
        // A new scale saves the painter once and scales it. Later runs of the same scale reuse it,
        // and any other item restores it first through leaveText.
        if (m_scale != scale) {
            leaveText();
            m_painter.save();
            m_painter.scale(scale, scale);
            m_scale = scale;
            // Clearing the colour forces the pen to be set again after the scale changes.
            m_color = QColor();
        }
        if (color != m_color) {
            m_color = color;
            m_painter.setPen(color);
        }
        if (!run.underline() && !run.strikeOut()) {
            // origin is in points; dividing it by scale puts it in the scaled units, so (100, 50)
            // at scale 0.1 becomes (1000, 500).
            m_painter.drawGlyphRun(origin / scale, run);
            return;
        }
        // Lines drawn here: the painter would put them at the unscaled place.
        QGlyphRun plain = run;
        plain.setUnderline(false);
        plain.setStrikeOut(false);
        m_painter.drawGlyphRun(origin / scale, plain);
        for (const QRectF& line : textDecorations(run))
            m_painter.fillRect(line.translated(origin / scale), color);
    }
    // Each clip saves the painter, so it must be paired with unclip, which restores it.
    void clip(const QRectF& rect) override
    {
        leaveText();
        m_painter.save();
        m_painter.setClipRect(rect, Qt::IntersectClip);
    }
    void unclip() override
    {
        leaveText();
        m_painter.restore();
    }
    // Gradients, charts and rich texts get the painter unscaled and with no brush left over from a
    // rectangle.
    QPainter& painter() override
    {
        leaveText();
        m_painter.setBrush(Qt::NoBrush);
        return m_painter;
    }

private:
    void leaveText()
    {
        if (m_scale != 0) {
            m_painter.restore();
            m_scale = 0;
        }
    }
    QPainter& m_painter;
    double m_scale = 0; // not 0: scaled for texts
    QColor m_color;
};

} // namespace

// The target lives in an inner scope, so its destructor undoes the text scaling before the outer
// restore and the saves unwind in reverse order.
void PagePainter::drawPage(QPainter& painter, const PreparedReport& report, int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= report.pages.size())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    {
        PainterTarget target(painter);
        drawPage(target, report, pageIndex);
    }
    painter.restore();
}

// Each list has its own cursor. Runs from page.order take items in turn, with negative counts
// treated as 0 and every count clipped to what is left. Then each list's remaining items follow in
// paintOrderByKind. Example: runs {Texts 2, Rects 1} with 3 texts and 2 rects give texts 0 and 1,
// rect 0, then rect 1 and text 2.
QVector<PaintedItem> paintSequence(const PreparedPage& page)
{
    const int sizes[itemListCount] = {int(page.rects.size()),     int(page.images.size()), int(page.lines.size()),
                                      int(page.texts.size()),     int(page.gradients.size()), int(page.charts.size()),
                                      int(page.richTexts.size())};
    QVector<PaintedItem> sequence;
    sequence.reserve(std::accumulate(std::begin(sizes), std::end(sizes), 0));
    int next[itemListCount] = {};
    auto take = [&](int list, int count) {
        int& at = next[list];
        const int end = qMin(sizes[list], at + qMax(count, 0));
        for (; at < end; ++at)
            sequence.append(PaintedItem{ItemList(list), at});
    };
    for (const PaintRun& run : page.order)
        take(int(run.list), run.count);
    for (ItemList list : paintOrderByKind)
        take(int(list), sizes[int(list)]);
    return sequence;
}

// An image whose index is outside report.images is skipped.
void PagePainter::drawPage(PageTarget& target, const PreparedReport& report, int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= report.pages.size())
        return;
    const PreparedPage& page = report.pages[pageIndex];
    for (const PaintedItem& item : paintSequence(page)) {
        const int at = item.index;
        switch (item.list) {
        case ItemList::Rects: target.rect(page.rects[at]); break;
        case ItemList::Images: {
            const ImageItem& im = page.images[at];
            if (im.image >= 0 && im.image < report.images.size())
                target.image(im.rect, report.images[im.image]);
            break;
        }
        case ItemList::Lines: target.line(page.lines[at]); break;
        case ItemList::Texts: drawText(target, report, page.texts[at]); break;
        case ItemList::Gradients: drawGradient(target.painter(), page.gradients[at]); break;
        case ItemList::Charts: drawChart(target.painter(), page.charts[at]); break;
        case ItemList::RichTexts: drawRichText(target.painter(), page.richTexts[at]); break;
        }
    }
}

// An empty text, or a font index outside report.fonts, draws nothing. Without word wrap the width
// passed is -1, so only line breaks in the text start new lines.
void PagePainter::drawText(PageTarget& target, const PreparedReport& report, const TextItem& t)
{
    if (t.text.isEmpty() || t.font < 0 || t.font >= report.fonts.size())
        return;
    const bool justify = (t.alignment & Qt::AlignJustify) != 0;
    const TextLayoutCache::Layout& layout =
        m_cache.layout(t.text, report.fonts[t.font], t.wordWrap ? t.rect.width() : -1.0, justify);

    // Vertical alignment moves the whole block: with AlignVCenter, a 12-point layout in a 30-point
    // box starts 9 points lower.
    double y = t.rect.top();
    if (t.alignment & Qt::AlignVCenter)
        y += (t.rect.height() - layout.height) / 2;
    else if (t.alignment & Qt::AlignBottom)
        y += t.rect.height() - layout.height;

    // A text wider than its object is clipped to it (the only case that pays for a clip).
    const bool clip = layout.width > t.rect.width() + 0.5 || layout.height > t.rect.height() + 0.5;
    // The half-point slack keeps rounding differences from costing a clip.
    if (clip)
        target.clip(t.rect);
    // Drawing stops at the first line whose top lies more than half a point below the box; the
    // first line, with top 0, is always drawn.
    const double bottomLimit = t.rect.bottom() + 0.5;
    for (const TextLayoutCache::Line& line : layout.lines) {
        // Each line is aligned by its own width: a right-aligned 40-point line in a 100-point box
        // starts at left + 60.
        double x = t.rect.left();
        if (t.alignment & Qt::AlignHCenter)
            x += (t.rect.width() - line.width) / 2;
        else if (t.alignment & Qt::AlignRight)
            x += t.rect.width() - line.width;
        // Lines that start below the object's bottom are not drawn.
        if (line.top > 0 && y + line.top > bottomLimit)
            break;
        // Runs are in tenths of a point, hence the scale of 1/10.
        for (const QGlyphRun& run : line.runs)
            target.glyphs(QPointF(x, y), run, 1 / shapeScale, t.color);
    }
    if (clip)
        target.unclip();
}

} // namespace platform::report
