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
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        img.setDotsPerMeterX(2835); // 72.009 dpi, rounds to 72
        img.setDotsPerMeterY(2835);
        return img;
    }();
    return &device;
}

constexpr int layoutsPerGeneration = 20000;

// Texts are shaped at ten times their size: small pixel sizes give rounded advances,
// large ones the font's design metrics. Glyph runs stay in these units.
constexpr double shapeScale = 10.0;

} // namespace

TextLayoutCache& TextLayoutCache::shared()
{
    static TextLayoutCache cache;
    return cache;
}

void TextLayoutCache::clear()
{
    m_layouts.clear();
    m_older.clear();
}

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
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u > 0x24F || u == 0xAD || (u >= 0x7F && u < 0xA0))
            return false;
    }
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    if (glyphs.size() != text.size())
        return false;
    for (quint32 g : glyphs)
        if (g == 0)
            return false;
    QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances | QRawFont::UseDesignMetrics);
    const double ascent = raw.ascent();
    double x = 0;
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
    out->height = std::ceil(ascent + raw.descent()) / shapeScale; // as a laid-out line
    return true;
}

QFont TextLayoutCache::font(const FontSpec& fontSpec)
{
    registerReportFonts();
    return reportFont(fontSpec);
}

const TextLayoutCache::Layout& TextLayoutCache::layout(const QString& text, const FontSpec& fontSpec, double wrapWidth,
                                                       bool justify)
{
    const int id = fontId(fontSpec);
    const int wrap = wrapWidth < 0 ? -1 : int(wrapWidth * 100 + 0.5);
    Key key{text, id, wrap, justify && wrap >= 0};
    auto it = m_layouts.constFind(key);
    if (it != m_layouts.constEnd())
        return *it;
    if (m_layouts.size() >= layoutsPerGeneration) {
        m_older = std::move(m_layouts);
        m_layouts = QHash<Key, Layout>();
    }
    auto old = m_older.find(key);
    if (old != m_older.end()) {
        Layout moved = std::move(*old);
        m_older.erase(old);
        return *m_layouts.insert(key, std::move(moved));
    }

    Layout simple;
    if (shapeSimple(text, id, wrap >= 0 ? wrap / 100.0 * shapeScale : -1.0, &simple))
        return *m_layouts.insert(key, std::move(simple));

    QString shaped = text;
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
    return *m_layouts.insert(key, std::move(result));
}

void PagePainter::beginPage(QPainter& painter, double deviceDpi, double zoom, QPointF origin)
{
    painter.translate(origin);
    const double s = deviceDpi / 72.0 * zoom;
    painter.scale(s, s);
}

void PagePainter::drawPage(QPainter& painter, const PreparedReport& report, int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= report.pages.size())
        return;
    const PreparedPage& page = report.pages[pageIndex];
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!page.order.isEmpty()) {
        drawInOrder(painter, report, page);
        painter.restore();
        return;
    }

    for (const GradientItem& g : page.gradients)
        drawGradient(painter, g);
    for (const RectItem& r : page.rects) {
        painter.setPen(r.frame.isValid() ? QPen(r.frame, r.frameWidth) : QPen(Qt::NoPen));
        painter.setBrush(r.fill.isValid() ? QBrush(r.fill) : QBrush(Qt::NoBrush));
        painter.drawRect(r.rect);
    }
    painter.setBrush(Qt::NoBrush);
    for (const ImageItem& im : page.images)
        if (im.image >= 0 && im.image < report.images.size())
            painter.drawImage(im.rect, report.images[im.image]);
    for (const ChartItem& c : page.charts)
        drawChart(painter, c);
    for (const RichTextItem& t : page.richTexts)
        drawRichText(painter, t);
    QPen pen;
    pen.setCapStyle(Qt::FlatCap);
    for (const LineItem& l : page.lines) {
        pen.setColor(l.color);
        pen.setWidthF(l.width);
        painter.setPen(pen);
        painter.drawLine(l.from, l.to);
    }
    QColor current;
    painter.scale(1 / shapeScale, 1 / shapeScale); // glyph runs are in shaping units
    for (const TextItem& t : page.texts) {
        if (t.text.isEmpty())
            continue;
        if (t.color != current) {
            current = t.color;
            painter.setPen(current);
        }
        drawText(painter, report, t);
    }
    painter.restore();
}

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

void PagePainter::drawInOrder(QPainter& painter, const PreparedReport& report, const PreparedPage& page)
{
    for (const PaintedItem& item : paintSequence(page)) {
        const int at = item.index;
        switch (item.list) {
        case ItemList::Rects: {
            const RectItem& r = page.rects[at];
            painter.setPen(r.frame.isValid() ? QPen(r.frame, r.frameWidth) : QPen(Qt::NoPen));
            painter.setBrush(r.fill.isValid() ? QBrush(r.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(r.rect);
            break;
        }
        case ItemList::Images: {
            const ImageItem& im = page.images[at];
            if (im.image >= 0 && im.image < report.images.size())
                painter.drawImage(im.rect, report.images[im.image]);
            break;
        }
        case ItemList::Lines: {
            const LineItem& l = page.lines[at];
            QPen pen(l.color, l.width);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(l.from, l.to);
            break;
        }
        case ItemList::Texts: {
            const TextItem& t = page.texts[at];
            if (t.text.isEmpty())
                break;
            painter.save();
            painter.setPen(t.color);
            painter.scale(1 / shapeScale, 1 / shapeScale); // glyph runs are in shaping units
            drawText(painter, report, t);
            painter.restore();
            break;
        }
        case ItemList::Gradients: drawGradient(painter, page.gradients[at]); break;
        case ItemList::Charts: drawChart(painter, page.charts[at]); break;
        case ItemList::RichTexts: drawRichText(painter, page.richTexts[at]); break;
        }
    }
}

void PagePainter::drawText(QPainter& painter, const PreparedReport& report, const TextItem& t)
{
    if (t.font < 0 || t.font >= report.fonts.size())
        return;
    const bool justify = (t.alignment & Qt::AlignJustify) != 0;
    const TextLayoutCache::Layout& layout =
        m_cache.layout(t.text, report.fonts[t.font], t.wordWrap ? t.rect.width() : -1.0, justify);

    double y = t.rect.top();
    if (t.alignment & Qt::AlignVCenter)
        y += (t.rect.height() - layout.height) / 2;
    else if (t.alignment & Qt::AlignBottom)
        y += t.rect.height() - layout.height;

    // A text wider than its object is clipped to it (the only case that pays for a clip).
    const bool clip = layout.width > t.rect.width() + 0.5 || layout.height > t.rect.height() + 0.5;
    if (clip) {
        painter.save();
        const QRectF r(t.rect.left() * shapeScale, t.rect.top() * shapeScale, t.rect.width() * shapeScale,
                       t.rect.height() * shapeScale);
        painter.setClipRect(r, Qt::IntersectClip);
    }
    const double bottomLimit = t.rect.bottom() + 0.5;
    for (const TextLayoutCache::Line& line : layout.lines) {
        double x = t.rect.left();
        if (t.alignment & Qt::AlignHCenter)
            x += (t.rect.width() - line.width) / 2;
        else if (t.alignment & Qt::AlignRight)
            x += t.rect.width() - line.width;
        // Lines that start below the object's bottom are not drawn.
        if (line.top > 0 && y + line.top > bottomLimit)
            break;
        const QPointF origin(x * shapeScale, y * shapeScale);
        for (const QGlyphRun& run : line.runs)
            painter.drawGlyphRun(origin, run);
    }
    if (clip)
        painter.restore();
}

} // namespace platform::report
