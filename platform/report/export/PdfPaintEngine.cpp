/*
 * Turns QPainter calls into PDF content operators on the current page of a PdfWriter, with
 * PdfPaintDevice owning the engine and reporting a page measured in points at 72 dpi. QPainter
 * first pushes its pen, brush, transform, opacity and clip through updateState, which caches them
 * here. Each drawing call then writes its own save/restore pair, replays the clip paths,
 * concatenates the transform and emits its operators. Paths and polygons go through draw and
 * writePath, pictures through picture to PdfWriter::image, gradients to PdfWriter::shading, and
 * texts are laid out again and handed to PdfWriter::glyphs as glyph runs.
 */
#include "platform/report/export/PdfPaintEngine.h"

#include "platform/report/export/PdfWriter.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextLayout>

#include <cmath>
#include <climits>

namespace platform::report {

// Every drawing is written between "q" and "Q" with its clip, transform and colours, so that
// it leaves the page's own state as it found it.
class PdfPaintEngine : public QPaintEngine {
public:
    // Cleared feature bits tell QPainter the engine lacks them, so where it can QPainter converts
    // such drawing into kinds this engine handles before calling it.
    PdfPaintEngine(PdfWriter& writer, QPaintDevice* device)
        : QPaintEngine(PaintEngineFeatures(AllFeatures) &
                       ~(PorterDuff | PerspectiveTransform | ObjectBoundingModeGradients | ConicalGradientFill |
                         PatternBrush | BrushStroke | BlendModes | RasterOpModes)),
          m_writer(writer),
          m_device(device)
    {
    }

    // Resets every cached value, so a second painting pass on the same device does not inherit the
    // clip or transform of the previous one.
    bool begin(QPaintDevice*) override
    {
        m_clips.clear();
        m_clipEnabled = false;
        m_transform = QTransform();
        m_opacity = 1;
        m_pen = QPen();
        m_brush = QBrush();
        m_brushOrigin = QPointF();
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return User; }

    // The transform is taken before the clip because setClip maps the clip through m_transform;
    // with the opposite order a clip set together with a new transform would land in the old
    // coordinates.
    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyTransform)
            m_transform = state.transform();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & DirtyBrushOrigin)
            m_brushOrigin = state.brushOrigin();
        if (flags & DirtyOpacity)
            m_opacity = state.opacity();
        // A clip path takes precedence; a region is turned into an equivalent path so both are
        // written the same way.
        if (flags & DirtyClipPath) {
            setClip(state.clipPath(), state.clipOperation());
        } else if (flags & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(state.clipRegion());
            setClip(path, state.clipOperation());
        }
        if (flags & DirtyClipEnabled)
            m_clipEnabled = state.isClipEnabled();
    }

    void drawPath(const QPainterPath& path) override { draw(path, true, true); }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // Fewer than two points give no segment, so nothing is written.
        if (count < 2)
            return;
        QPainterPath path(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        // A polyline stays open and is only stroked; the other modes are closed and may also be
        // filled.
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        draw(path, mode != PolylineMode, true);
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        // Comparing the whole rectangle decides the cache key: the whole pixmap reuses its own
        // cacheKey, so repeated draws share one image object, while a crop hashes the key with the
        // source rectangle so each distinct crop gets its own object.
        const bool whole = sr.toRect() == pm.rect();
        picture(r, whole ? pm.toImage() : pm.toImage().copy(sr.toRect()),
                whole ? pm.cacheKey() : qint64(qHashMulti(0, pm.cacheKey(), sr.x(), sr.y(), sr.width(), sr.height())));
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        const bool whole = sr.toRect() == image.rect();
        picture(r, whole ? image : image.copy(sr.toRect()),
                whole ? image.cacheKey()
                      : qint64(qHashMulti(0, image.cacheKey(), sr.x(), sr.y(), sr.width(), sr.height())));
    }

    // Texts come with their characters: shaped again here into glyphs of an embedded font.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QString text = item.text();
        // An item without characters cannot be shaped again, so the base engine's fallback draws
        // it instead.
        if (text.isEmpty()) {
            QPaintEngine::drawTextItem(p, item); // glyphs without characters: drawn as outlines
            return;
        }
        // Laying out on this device resolves the font at the device's 72 dpi, which is the size
        // the embedded font is written at.
        QTextLayout layout(text, item.font(), m_device);
        layout.setCacheEnabled(false);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return;
        // The painter's opacity is folded into the pen's alpha, and the writer emits the combined
        // value as a fill alpha for the text.
        QColor color = m_pen.color();
        color.setAlphaF(color.alphaF() * m_opacity);
        m_writer.save();
        writeClip();
        transform(m_transform);
        // The caller may have sized the font for another resolution (a scene laid out for the
        // screen): its ascent gives the scale.
        const double scale = line.ascent() > 0 && item.ascent() > 0 ? item.ascent() / line.ascent() : 1.0;
        // Run positions are measured from the line's top, with the baseline at the ascent.
        // Subtracting the scaled ascent puts the baseline on p.y: with p.y 100, ascent 9 and scale
        // 1, the origin is 91 and a baseline at 9 lands on 100.
        const QPointF origin(p.x(), p.y() - line.ascent() * scale);
        for (QGlyphRun run : line.glyphRuns()) {
            // Decoration flags are cleared so the writer does not draw a second set of lines over
            // the ones the painter draws.
            run.setUnderline(false); // the painter draws the text's lines itself
            run.setStrikeOut(false);
            run.setOverline(false);
            m_writer.glyphs(run, origin, scale, color);
        }
        m_writer.restore();
    }

private:
    // Clips are stored already mapped to device coordinates because writeClip writes them before
    // any transform. IntersectClip appends, and the PDF clip operators intersect each stored path
    // in turn.
    void setClip(const QPainterPath& path, Qt::ClipOperation op)
    {
        const QPainterPath mapped = m_transform.map(path);
        if (op == Qt::NoClip) {
            m_clipEnabled = false;
            m_clips.clear();
        } else if (op == Qt::ReplaceClip) {
            m_clips = {mapped};
            m_clipEnabled = true;
        } else if (op == Qt::IntersectClip) {
            m_clips.append(mapped);
            m_clipEnabled = true;
        }
    }

    // Qt stores a cubic as one CurveToElement followed by two CurveToDataElements; they are
    // consumed together, and a curve cut short before its two data elements is skipped.
    void writePath(const QPainterPath& path)
    {
        const int n = path.elementCount();
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                m_writer.number(e.x);
                m_writer.number(e.y);
                m_writer.content() += "m\n";
                break;
            case QPainterPath::LineToElement:
                m_writer.number(e.x);
                m_writer.number(e.y);
                m_writer.content() += "l\n";
                break;
            case QPainterPath::CurveToElement:
                if (i + 2 < n) {
                    const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
                    m_writer.number(e.x);
                    m_writer.number(e.y);
                    m_writer.number(c2.x);
                    m_writer.number(c2.y);
                    m_writer.number(end.x);
                    m_writer.number(end.y);
                    m_writer.content() += "c\n";
                    i += 2;
                }
                break;
            case QPainterPath::CurveToDataElement: break;
            }
        }
    }

    // Each "W n" narrows the current clip, so writing every stored path yields their intersection;
    // callers run this inside a save so the restore undoes it.
    void writeClip()
    {
        if (!m_clipEnabled)
            return;
        for (const QPainterPath& clip : std::as_const(m_clips)) {
            writePath(clip);
            m_writer.content() += clip.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n";
        }
    }

    // "cm" multiplies into the current matrix, so calls stack in order; an identity matrix is
    // skipped because it would change nothing.
    void transform(const QTransform& t)
    {
        if (t.isIdentity())
            return;
        m_writer.number(t.m11());
        m_writer.number(t.m12());
        m_writer.number(t.m21());
        m_writer.number(t.m22());
        m_writer.number(t.dx());
        m_writer.number(t.dy());
        m_writer.content() += "cm\n";
    }

    // The opacity is folded into the colour's alpha, and only the side being painted gets it.
    // Example: a fill alpha of 128 at opacity 0.5 gives 64, written as a state with fill 64 and
    // stroke 255.
    void color(const QColor& c, const char* op, bool fill)
    {
        m_writer.number(c.redF());
        m_writer.number(c.greenF());
        m_writer.number(c.blueF());
        m_writer.content() += op;
        m_writer.content() += '\n';
        const int alpha = qRound(c.alpha() * m_opacity);
        if (alpha < 255)
            m_writer.content() += m_writer.alphaState(fill ? alpha : 255, fill ? 255 : alpha) + " gs\n";
    }

    // Fill and stroke each run in their own save/restore, so the fill's transform does not reach a
    // cosmetic stroke, which must stay in device space.
    void draw(const QPainterPath& path, bool fill, bool stroke)
    {
        fill = fill && m_brush.style() != Qt::NoBrush;
        stroke = stroke && m_pen.style() != Qt::NoPen;
        if (!fill && !stroke)
            return;
        m_writer.save();
        writeClip();
        const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
        if (fill) {
            m_writer.save();
            transform(m_transform);
            const QGradient* gradient = m_brush.gradient();
            const QByteArray shading = gradient ? m_writer.shading(*gradient) : QByteArray();
            // With a shading, the path becomes the clip and the shading paints the whole clipped
            // area; the brush transform and the brush origin are then concatenated after the
            // painter's transform, so gradient coordinates follow the brush.
            if (!shading.isEmpty()) {
                writePath(path);
                m_writer.content() += evenOdd ? "W* n\n" : "W n\n";
                transform(m_brush.transform() * QTransform::fromTranslate(m_brushOrigin.x(), m_brushOrigin.y()));
                // The shading carries only RGB colours, so its transparency comes from the painter
                // opacity alone.
                const int alpha = qRound(255 * m_opacity);
                if (alpha < 255)
                    m_writer.content() += m_writer.alphaState(alpha, 255) + " gs\n";
                m_writer.content() += shading + " sh\n";
            } else {
                color(m_brush.color(), "rg", true);
                writePath(path);
                m_writer.content() += evenOdd ? "f*\n" : "f\n";
            }
            m_writer.restore();
        }
        if (stroke) {
            m_writer.save();
            // A cosmetic pen's width is in device units, so the matrix is not concatenated;
            // instead the path is mapped through it before writing, keeping the line width
            // unscaled.
            const bool cosmetic = m_pen.isCosmetic();
            const double width = m_pen.widthF();
            if (!cosmetic)
                transform(m_transform);
            m_writer.number(cosmetic && width == 0 ? 0 : width);
            m_writer.content() += "w ";
            const Qt::PenCapStyle cap = m_pen.capStyle();
            m_writer.content() += cap == Qt::RoundCap ? "1 J " : cap == Qt::SquareCap ? "2 J " : "0 J ";
            const Qt::PenJoinStyle join = m_pen.joinStyle();
            m_writer.content() += join == Qt::RoundJoin ? "1 j " : join == Qt::BevelJoin ? "2 j " : "0 j ";
            if (join == Qt::MiterJoin || join == Qt::SvgMiterJoin) {
                // PDF takes a miter limit of at least 1, so smaller values are raised to 1.
                m_writer.number(qMax(1.0, m_pen.miterLimit()));
                m_writer.content() += "M ";
            }
            if (m_pen.style() != Qt::SolidLine) {
                // Qt's dash lengths are in pen widths and are scaled to points here. Example:
                // width 2 and a pattern of 4 and 2 give "[8 4]"; a zero width counts as 1.
                const double unit = width > 0 ? width : 1;
                m_writer.content() += '[';
                for (double d : m_pen.dashPattern())
                    m_writer.number(d * unit);
                m_writer.content() += "] ";
                m_writer.number(m_pen.dashOffset() * unit);
                m_writer.content() += "d\n";
            }
            color(m_pen.color(), "RG", false);
            writePath(cosmetic ? m_transform.map(path) : path);
            m_writer.content() += "S\n";
            m_writer.restore();
        }
        m_writer.restore();
    }

    // Opacity is applied to both alphas, since an image has neither a pen nor a brush;
    // PdfWriter::image then maps the picture onto r inside the transform.
    void picture(const QRectF& r, const QImage& image, qint64 key)
    {
        if (image.isNull())
            return;
        m_writer.save();
        writeClip();
        transform(m_transform);
        const int alpha = qRound(255 * m_opacity);
        if (alpha < 255)
            m_writer.content() += m_writer.alphaState(alpha, alpha) + " gs\n";
        m_writer.image(image, key, r);
        m_writer.restore();
    }

    PdfWriter& m_writer;
    QPaintDevice* m_device;
    // Kept in the order they were set; all of them are intersected on output.
    QList<QPainterPath> m_clips; // device coordinates
    bool m_clipEnabled = false;
    QTransform m_transform;
    double m_opacity = 1;
    QPen m_pen;
    QBrush m_brush;
    QPointF m_brushOrigin;
};

// The engine gets this device so text layouts measure fonts with this device's metrics.
PdfPaintDevice::PdfPaintDevice(PdfWriter& writer) : m_engine(std::make_unique<PdfPaintEngine>(writer, this)) {}

PdfPaintDevice::~PdfPaintDevice() = default;

QPaintEngine* PdfPaintDevice::paintEngine() const { return m_engine.get(); }

// The page is measured in points, so millimetres are points times 25.4 over 72. Example: a width
// of 595 gives 210 mm.
int PdfPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return qRound(m_size.width());
    case PdmHeight: return qRound(m_size.height());
    case PdmWidthMM: return qRound(m_size.width() * 25.4 / 72);
    case PdmHeightMM: return qRound(m_size.height() * 25.4 / 72);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 72;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    }
    return 0;
}

} // namespace platform::report
