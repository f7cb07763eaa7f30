#include "platform/report/PagePainter.h"

#include "platform/report/ReportFonts.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>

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

constexpr int maxCachedLayouts = 200000;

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
}

int TextLayoutCache::fontId(const FontSpec& spec)
{
    for (int i = 0; i < m_specs.size(); ++i)
        if (m_specs[i] == spec)
            return i;
    registerReportFonts();
    m_specs.append(spec);
    FontSpec scaled = spec;
    scaled.pointSize = (spec.pointSize > 0 ? spec.pointSize : 10) * shapeScale;
    m_fonts.append(reportFont(scaled));
    return m_specs.size() - 1;
}

QFont TextLayoutCache::font(const FontSpec& spec)
{
    registerReportFonts();
    return reportFont(spec);
}

const TextLayoutCache::Layout& TextLayoutCache::layout(const QString& text, const FontSpec& spec, double wrapWidth,
                                                       bool justify)
{
    const int id = fontId(spec);
    const int wrap = wrapWidth < 0 ? -1 : int(wrapWidth * 100 + 0.5);
    Key key{text, id, wrap, justify && wrap >= 0};
    auto it = m_layouts.constFind(key);
    if (it != m_layouts.constEnd())
        return *it;
    if (m_layouts.size() >= maxCachedLayouts)
        m_layouts.clear();

    QString shaped = text;
    shaped.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    shaped.replace(QLatin1Char('\n'), QChar::LineSeparator);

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
        if (wrap >= 0)
            line.setLineWidth(wrap / 100.0 * shapeScale);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    tl.endLayout();
    result.lines.resize(tl.lineCount());
    for (int i = 0; i < tl.lineCount(); ++i) {
        const QTextLine line = tl.lineAt(i);
        Line& l = result.lines[i];
        l.top = line.y() / shapeScale;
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

    for (const RectItem& r : page.rects) {
        painter.setPen(r.frame.isValid() ? QPen(r.frame, r.frameWidth) : QPen(Qt::NoPen));
        painter.setBrush(r.fill.isValid() ? QBrush(r.fill) : QBrush(Qt::NoBrush));
        painter.drawRect(r.rect);
    }
    painter.setBrush(Qt::NoBrush);
    for (const ImageItem& im : page.images)
        if (im.image >= 0 && im.image < report.images.size())
            painter.drawImage(im.rect, report.images[im.image]);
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

    const double bottomLimit = t.rect.bottom() + 0.5;
    for (const TextLayoutCache::Line& line : layout.lines) {
        double x = t.rect.left();
        if (t.alignment & Qt::AlignHCenter)
            x += (t.rect.width() - line.width) / 2;
        else if (t.alignment & Qt::AlignRight)
            x += t.rect.width() - line.width;
        // Lines that start below the object's bottom are not drawn.
        if (line.top > 0 && y + line.top > bottomLimit)
            return;
        const QPointF origin(x * shapeScale, y * shapeScale);
        for (const QGlyphRun& run : line.runs)
            painter.drawGlyphRun(origin, run);
    }
}

} // namespace platform::report
