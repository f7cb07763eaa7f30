/*
 * Draws an editable report template and turns mouse, key and drop input into edits on the
 * DesignerModel. Geometry is computed from the model's template in Lengths: pixelsPerLength is
 * zoom × dpi / 254, so one Length is a tenth of a millimetre. Band areas are stacked from the top
 * margin, each below its title strip. paintEvent renders the objects by building a one-page
 * PreparedReport and handing it to PagePainter, as they would print. A press picks a Drag mode and
 * snapshots the start geometry, each move updates m_dragRect, m_dragDelta or m_dragBandHeight, and
 * the release writes the result to the model. bandRect and objectRect read that drag state, so the
 * preview follows the mouse without the model changing until release.
 */
#include "platform/report/designer/DesignerCanvas.h"

#include "platform/report/AddedObjects.h"
#include "platform/report/PagePainter.h"
#include "platform/report/designer/DesignerObjectPreview.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace platform::report {

namespace {

// Used for both the left and the top gap; sizeHint adds it again on the right and bottom.
constexpr double paperOffset = 20;  // pixels between the widget's edge and the paper
// 4.5 mm; at zoom 1 and 96 dpi that is 45 × 96 / 254 ≈ 17 pixels.
constexpr Length titleHeight = 45;  // a band's title strip, in lengths
constexpr double handleSize = 6;    // pixels
// In widget pixels, compared with distanceToSegment when hit-testing lines.
constexpr double lineHitDistance = 4;

// The colour is not part of the FontSpec key; callers set it separately on the text item.
int fontIndex(PreparedReport& r, const Font& f)
{
    return r.fontIndex(FontSpec{f.family, f.size, f.bold, f.italic, f.underline, f.strikeOut});
}

// A frame on all four sides becomes one rectangle with a border. Otherwise any fill gets a
// borderless rectangle and each set side gets its own line.
void addFrame(PreparedPage& page, const QRectF& r, const ReportObject& o)
{
    const Frame& f = o.frame;
    const bool all = f.left && f.top && f.right && f.bottom;
    // The rectangle gets an invalid QColor for its border unless all four sides are set, so a
    // partial frame's fill carries no stroke.
    if (o.fill.isValid() || all)
        page.rects.append({r, o.fill, all ? f.color : QColor(), toPoints(f.width)});
    // Done when the full frame is already the rectangle's border, or when no side is set.
    if (all || !f.any())
        return;
    const double w = toPoints(f.width);
    if (f.left) page.lines.append({r.topLeft(), r.bottomLeft(), w, f.color});
    if (f.top) page.lines.append({r.topLeft(), r.topRight(), w, f.color});
    if (f.right) page.lines.append({r.topRight(), r.bottomRight(), w, f.color});
    if (f.bottom) page.lines.append({r.bottomLeft(), r.bottomRight(), w, f.color});
}

// Projects p onto the segment, clamps the parameter to the ends and measures to that nearest
// point. Example: a=(0,0), b=(10,0), p=(15,3) gives t=1.5 clamped to 1, so the distance is to
// (10,0), about 5.83.
double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    // A zero-length segment has len2 = 0, so t = 0 and the distance is simply to a.
    double t = len2 > 0 ? ((p - a).x() * d.x() + (p - a).y() * d.y()) / len2 : 0;
    t = qBound(0.0, t, 1.0);
    const QPointF q = a + t * d - p;
    return std::sqrt(q.x() * q.x() + q.y() * q.y());
}

} // namespace

DesignerCanvas::DesignerCanvas(DesignerModel* model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("designerCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Delivers mouseMoveEvent without a pressed button, which the hover cursor shapes rely on.
    setMouseTracking(true);
    setAutoFillBackground(false);
    setAcceptDrops(true);
    // A template change can change the paper height, so the size hint is refreshed before
    // repainting; a selection change only repaints.
    connect(model, &DesignerModel::templateChanged, this, [this] {
        updateGeometryHint();
        update();
    });
    connect(model, &DesignerModel::selectionChanged, this, qOverload<>(&QWidget::update));
    updateGeometryHint();
}

void DesignerCanvas::setZoom(double zoom)
{
    // Zoom is held between a quarter and four times.
    m_zoom = qBound(0.25, zoom, 4.0);
    updateGeometryHint();
    update();
}

void DesignerCanvas::setInsertKind(int kind)
{
    m_insertKind = kind;
    // Any negative kind leaves insert mode.
    setCursor(kind >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
}

double DesignerCanvas::pixelsPerLength() const
{
    // Falls back to 96 when the screen reports no dpi. At zoom 1 and 96 dpi this is 0.378 pixels
    // per Length, so 10 mm (100 Lengths) is about 37.8 pixels.
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    return m_zoom * dpi / 254.0;
}

Length DesignerCanvas::toLength(double pixels) const
{
    // Rounds to the nearest Length, e.g. 10 pixels at 0.378 is 26.46, giving 26.
    return Length(std::lround(pixels / pixelsPerLength()));
}

// Adds each title strip, then the band's height. With marginTop 100 and heights 200 and 300, band
// 0's area starts at 145 and band 1's at 390. Passing the band count returns the bottom of the
// last area. Reads template heights only; bandRect adds the drag offset.
double DesignerCanvas::bandTop(int band) const
{
    const Template& t = m_model->reportTemplate();
    double y = t.page.marginTop;
    for (int i = 0; i < t.bands.size(); ++i) {
        y += titleHeight;
        if (i == band)
            return y;
        y += t.bands[i].height;
    }
    return y;
}

Length DesignerCanvas::layoutHeight() const
{
    const Template& t = m_model->reportTemplate();
    // The paper grows past the page height when the bands and bottom margin need more room.
    const Length content = Length(bandTop(t.bands.size())) + t.page.marginBottom;
    return qMax(t.page.pageHeight(), content);
}

QRectF DesignerCanvas::paperRect() const
{
    const Template& t = m_model->reportTemplate();
    const double s = pixelsPerLength();
    return QRectF(paperOffset, paperOffset, t.page.pageWidth() * s, layoutHeight() * s);
}

QRectF DesignerCanvas::bandRect(int band) const
{
    const Template& t = m_model->reportTemplate();
    // An out-of-range band gives a null rectangle, which bandTitleRect passes on and handleAt
    // ignores.
    if (band < 0 || band >= t.bands.size())
        return QRectF();
    const double s = pixelsPerLength();
    const Length width = t.page.pageWidth() - t.page.marginLeft - t.page.marginRight;
    Length height = t.bands[band].height;
    // During a band-height drag, the dragged band shows the live height and every band below is
    // shifted by the difference.
    if (m_drag == Drag::BandHeight && m_dragItem.band == band)
        height = m_dragBandHeight;
    double top = bandTop(band);
    if (m_drag == Drag::BandHeight && band > m_dragItem.band)
        top += m_dragBandHeight - t.bands[m_dragItem.band].height;
    return QRectF(paperOffset + t.page.marginLeft * s, paperOffset + top * s, width * s, height * s);
}

QRectF DesignerCanvas::bandTitleRect(int band) const
{
    const QRectF r = bandRect(band);
    if (r.isNull())
        return r;
    // The title strip sits directly above the area, with the same width.
    const double h = titleHeight * pixelsPerLength();
    return QRectF(r.left(), r.top() - h, r.width(), h);
}

QPointF DesignerCanvas::toWidget(int band, Length x, Length y) const
{
    const QRectF r = bandRect(band);
    const double s = pixelsPerLength();
    return QPointF(r.left() + x * s, r.top() + y * s);
}

QRectF DesignerCanvas::objectRect(int band, int object) const
{
    const ReportObject* o = m_model->object(band, object);
    if (!o)
        return QRectF();
    LengthRect g{o->left, o->top, o->width, o->height};
    // The single object being moved or resized shows its drag rectangle instead of the model's
    // geometry.
    if ((m_drag == Drag::Move || m_drag == Drag::Resize) && m_dragItem == DesignerSelection{band, object})
        g = m_dragRect;
    // Every selected object follows a multi-move, clamped so none goes left of or above its band's
    // origin.
    if (m_drag == Drag::MoveMany && m_model->isObjectSelected({band, object})) {
        g.left = qMax<Length>(0, g.left + toLength(m_dragDelta.x()));
        g.top = qMax<Length>(0, g.top + toLength(m_dragDelta.y()));
    }
    const QPointF a = toWidget(band, g.left, g.top);
    const QPointF b = toWidget(band, g.left + g.width, g.top + g.height);
    // Normalised so that lines, whose end may lie left of or above their start, still give a
    // proper rectangle.
    return QRectF(a, b).normalized();
}

QSize DesignerCanvas::sizeHint() const
{
    const QRectF p = paperRect();
    return QSize(int(p.right() + paperOffset), int(p.bottom() + paperOffset));
}

void DesignerCanvas::updateGeometryHint()
{
    // Also used as the minimum size, so the widget is never smaller than the paper.
    setMinimumSize(sizeHint());
    updateGeometry();
}

QImage DesignerCanvas::imageOf(const QByteArray& data)
{
    // Decoded images are cached by their raw bytes; failed decodes are cached as null images too.
    auto it = m_images.constFind(data);
    if (it != m_images.constEnd())
        return *it;
    // Past 64 entries the whole cache is dropped before the new image is inserted.
    if (m_images.size() > 64)
        m_images.clear();
    QImage img = QImage::fromData(data);
    m_images.insert(data, img);
    return img;
}

// ------------------------------------------------------------------ painting

void DesignerCanvas::paintEvent(QPaintEvent*)
{
    // Paints bottom to top: grey background, shadow, paper, dashed margins, band titles and areas
    // with grid dots, then objects, then selection outlines, the rubber band and the handles.
    const Template& t = m_model->reportTemplate();
    const double s = pixelsPerLength();
    const DesignerSelection sel = m_model->selection();

    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const QRectF paper = paperRect();
    // A shadow offset 3 pixels right and down.
    p.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
    p.fillRect(paper, Qt::white);

    // Margins.
    QPen marginPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DashLine);
    p.setPen(marginPen);
    p.drawRect(QRectF(paper.left() + t.page.marginLeft * s, paper.top() + t.page.marginTop * s,
                      (t.page.pageWidth() - t.page.marginLeft - t.page.marginRight) * s,
                      (layoutHeight() - t.page.marginTop - t.page.marginBottom) * s));

    QFont titleFont = font();
    // The caption is 60% of the strip height, held between 8 and 14 pixels; at zoom 1 and 96 dpi,
    // 45 × 0.378 × 0.6 ≈ 10.
    titleFont.setPixelSize(qBound(8, int(titleHeight * s * 0.6), 14));
    const Length grid = m_model->gridSize();
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band& b = t.bands[i];
        const QRectF area = bandRect(i);
        const QRectF title = bandTitleRect(i);
        // A band counts as selected only when the selection names it without an object.
        const bool selected = sel.band == i && sel.object < 0;
        p.fillRect(title, selected ? QColor(0x9c, 0xc3, 0xe6) : QColor(0xe4, 0xe4, 0xe4));
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setFont(titleFont);
        QString caption = DesignerModel::bandCaption(b.type) + QStringLiteral(": ") + b.name;
        if (isDataBand(b.type) && !b.dataSet.isEmpty())
            caption += QStringLiteral(" (") + b.dataSet + QLatin1Char(')');
        if (!b.master.isEmpty())
            caption += (b.type == BandType::DetailData ? QStringLiteral(" ← ") : QStringLiteral(" de ")) + b.master;
        if (b.type == BandType::GroupHeader && !b.condition.isEmpty())
            caption += QStringLiteral(" [") + b.condition + QLatin1Char(']');
        p.drawText(title.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
        p.fillRect(area, QColor(0xfb, 0xfb, 0xfb));
        // Grid dots where they are far enough apart to help.
        if (grid * s >= 5 && area.height() > 0) {
            // Dots are drawn only when grid steps are at least 5 pixels apart; the 0.1 slack keeps
            // the last row and column despite rounding.
            p.setPen(QColor(0xc8, 0xc8, 0xc8));
            for (double y = area.top(); y <= area.bottom() + 0.1; y += grid * s)
                for (double x = area.left(); x <= area.right() + 0.1; x += grid * s)
                    p.drawPoint(QPointF(x, y));
        }
        p.setPen(selected ? QPen(QColor(0x1e, 0x64, 0xc8), 2) : QPen(QColor(0xa0, 0xa0, 0xa0), 1));
        p.drawRect(area);
    }

    // Objects as they print, drawn by the report's own page painter (in points).
    PreparedReport design;
    // A throwaway report, so design objects go through the same page painter as printed output.
    design.pages.resize(1);
    PreparedPage& page = design.pages[0];
    // Converts widget pixels to points: s / pointsPerLength is pixels per point, and this is its
    // inverse.
    const double pointsPerPixel = 1.0 / (s / pointsPerLength);
    QVector<QRectF> outlines;
    for (int i = 0; i < t.bands.size(); ++i) {
        const Band& b = t.bands[i];
        for (int k = 0; k < b.objects.size(); ++k) {
            const ReportObject& o = b.objects[k];
            const QRectF wr = objectRect(i, k);
            // Object rectangles are given in points measured from the paper's top-left corner.
            const QRectF r((wr.left() - paper.left()) * pointsPerPixel, (wr.top() - paper.top()) * pointsPerPixel,
                           wr.width() * pointsPerPixel, wr.height() * pointsPerPixel);
            switch (o.kind) {
            case ObjectKind::Text: {
                addFrame(page, r, o);
                TextItem ti;
                ti.rect = r;
                ti.text = o.text;
                ti.font = fontIndex(design, o.font);
                ti.color = o.font.color;
                ti.alignment = alignmentOf(o);
                ti.wordWrap = o.wordWrap;
                page.texts.append(ti);
                // Objects that would otherwise be invisible get a dotted outline: frameless texts,
                // rectangles with neither frame nor fill, pictures with no image or no frame, and
                // all other kinds.
                if (!o.frame.any())
                    outlines.append(wr);
                break;
            }
            case ObjectKind::Rectangle:
                if (o.gradient.isSet())
                    placeGradient(page, r, o.gradient);
                addFrame(page, r, o);
                if (!o.frame.any() && !o.fill.isValid())
                    outlines.append(wr);
                break;
            case ObjectKind::Line: {
                // Lines rebuild their geometry from drag state instead of using objectRect, whose
                // normalised rectangle would lose which corner is the start and which the end.
                LengthRect g{o.left, o.top, o.width, o.height};
                if ((m_drag == Drag::Move || m_drag == Drag::Resize) && m_dragItem == DesignerSelection{i, k})
                    g = m_dragRect;
                if (m_drag == Drag::MoveMany && m_model->isObjectSelected({i, k})) {
                    g.left = qMax<Length>(0, g.left + toLength(m_dragDelta.x()));
                    g.top = qMax<Length>(0, g.top + toLength(m_dragDelta.y()));
                }
                const QPointF a = (toWidget(i, g.left, g.top) - paper.topLeft()) * pointsPerPixel;
                const QPointF c = (toWidget(i, g.left + g.width, g.top + g.height) - paper.topLeft()) * pointsPerPixel;
                page.lines.append({a, c, toPoints(o.frame.width), o.frame.color});
                break;
            }
            case ObjectKind::Picture: {
                const QImage img = imageOf(o.imageData);
                if (!img.isNull()) {
                    QRectF target = r;
                    // The image is scaled to fit and centred; a 200×100 image in a 100×100
                    // rectangle becomes 100×50, placed 25 down from the top.
                    if (o.keepAspect) {
                        QSizeF sz = img.size();
                        sz.scale(r.size(), Qt::KeepAspectRatio);
                        target = QRectF(r.left() + (r.width() - sz.width()) / 2,
                                        r.top() + (r.height() - sz.height()) / 2, sz.width(), sz.height());
                    }
                    design.images.append(img);
                    // Page images refer to design.images by index, so the image is appended first.
                    page.images.append({target, int(design.images.size() - 1)});
                }
                addFrame(page, r, o);
                if (img.isNull() || !o.frame.any())
                    outlines.append(wr);
                break;
            }
            default:
                // All remaining kinds are drawn by the shared object preview and always get an
                // outline.
                addObjectPreview(design, page, r, o);
                outlines.append(wr);
                break;
            }
        }
    }
    // Clipped to the paper. The outlines go first so the objects paint over them, and save/restore
    // keeps the clip and page transform from reaching the selection drawing.
    p.save();
    p.setClipRect(paper);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    for (const QRectF& r : outlines)
        p.drawRect(r);
    // 72 / pointsPerPixel is the pixels per inch at this zoom; the paper's corner is the page
    // origin.
    PagePainter::beginPage(p, 72.0 / pointsPerPixel / 1.0, 1.0, paper.topLeft());
    PagePainter painter;
    painter.drawPage(p, design, 0);
    p.restore();

    // Every selected object is outlined; handles belong to a single selection.
    const QVector<DesignerSelection> chosen = m_model->selectedObjects();
    // With several objects selected, each gets a dashed outline and the current one is thicker; no
    // handles are drawn.
    if (chosen.size() > 1) {
        p.setBrush(Qt::NoBrush);
        for (const DesignerSelection& c : chosen) {
            p.setPen(QPen(QColor(0x1e, 0x64, 0xc8), c == sel ? 2 : 1, Qt::DashLine));
            p.drawRect(objectRect(c.band, c.object).adjusted(-1, -1, 1, 1));
        }
    }
    if (m_drag == Drag::Rubber) {
        p.setPen(QPen(QColor(0x1e, 0x64, 0xc8), 1, Qt::DashLine));
        p.setBrush(QColor(0x1e, 0x64, 0xc8, 40));
        p.drawRect(m_rubber);
    }
    // Lines get no outline rectangle, only their two end handles.
    if (sel.isObject() && chosen.size() <= 1) {
        p.setPen(QPen(QColor(0x1e, 0x64, 0xc8), 1));
        p.setBrush(Qt::NoBrush);
        const ReportObject* o = m_model->selectedObject();
        if (o && o->kind != ObjectKind::Line)
            p.drawRect(objectRect(sel.band, sel.object));
        p.setBrush(QColor(0x1e, 0x64, 0xc8));
        for (const QRectF& h : handleRects())
            p.drawRect(h);
    }
}

// Returns nothing unless exactly one object is selected. The order runs clockwise from top-left,
// matching the handle numbers in the header.
QVector<QRectF> DesignerCanvas::handleRects() const
{
    QVector<QRectF> result;
    const DesignerSelection sel = m_model->selection();
    const ReportObject* o = m_model->selectedObject();
    if (!o || m_model->selectedObjects().size() > 1)
        return result;
    auto box = [](QPointF c) { return QRectF(c.x() - handleSize / 2, c.y() - handleSize / 2, handleSize, handleSize); };
    if (o->kind == ObjectKind::Line) {
        LengthRect g{o->left, o->top, o->width, o->height};
        if ((m_drag == Drag::Move || m_drag == Drag::Resize) && m_dragItem == sel)
            g = m_dragRect;
        // A line fills all eight slots but sets only 0 and 4; the null slots keep the indices
        // meaning the same as for boxes, and handleAt skips them.
        result.resize(8);
        result[0] = box(toWidget(sel.band, g.left, g.top));
        result[4] = box(toWidget(sel.band, g.left + g.width, g.top + g.height));
        return result;
    }
    const QRectF r = objectRect(sel.band, sel.object);
    const QPointF c = r.center();
    result << box(r.topLeft()) << box(QPointF(c.x(), r.top())) << box(r.topRight()) << box(QPointF(r.right(), c.y()))
           << box(r.bottomRight()) << box(QPointF(c.x(), r.bottom())) << box(r.bottomLeft())
           << box(QPointF(r.left(), c.y()));
    return result;
}

// ------------------------------------------------------------------ hit tests

int DesignerCanvas::handleAt(const QPointF& p) const
{
    // Each handle is widened by 2 pixels per side; when handles overlap on a tiny object, the
    // lowest index wins.
    const QVector<QRectF> hs = handleRects();
    for (int i = 0; i < hs.size(); ++i)
        if (!hs[i].isNull() && hs[i].adjusted(-2, -2, 2, 2).contains(p))
            return i;
    return -1;
}

DesignerSelection DesignerCanvas::hitObject(const QPointF& p) const
{
    const Template& t = m_model->reportTemplate();
    // Scans bands and objects in reverse paint order, so the object drawn on top is found first.
    for (int i = t.bands.size() - 1; i >= 0; --i) {
        const Band& b = t.bands[i];
        for (int k = b.objects.size() - 1; k >= 0; --k) {
            const ReportObject& o = b.objects[k];
            if (o.kind == ObjectKind::Line) {
                // Lines are tested against the model's geometry, not the drag preview.
                const QPointF a = toWidget(i, o.left, o.top);
                const QPointF c = toWidget(i, o.left + o.width, o.top + o.height);
                if (distanceToSegment(p, a, c) <= lineHitDistance)
                    return {i, k};
            } else if (objectRect(i, k).adjusted(-1, -1, 1, 1).contains(p)) {
                return {i, k};
            }
        }
    }
    // An empty selection means nothing was hit.
    return {};
}

int DesignerCanvas::bandAt(const QPointF& p, bool withTitle) const
{
    const Template& t = m_model->reportTemplate();
    for (int i = 0; i < t.bands.size(); ++i) {
        const QRectF r = bandRect(i);
        // The area reaches one pixel further down, so its bottom border line still counts as
        // inside.
        if (r.adjusted(0, 0, 0, 1).contains(p) || (withTitle && bandTitleRect(i).contains(p)))
            return i;
    }
    return -1;
}

int DesignerCanvas::bandEdgeAt(const QPointF& p) const
{
    const Template& t = m_model->reportTemplate();
    for (int i = 0; i < t.bands.size(); ++i) {
        const QRectF r = bandRect(i);
        // A point within 3 pixels above or below the area's bottom edge, horizontally inside the
        // band.
        if (p.x() >= r.left() && p.x() <= r.right() && std::abs(p.y() - r.bottom()) <= 3)
            return i;
    }
    return -1;
}

// ------------------------------------------------------------------ mouse

void DesignerCanvas::mousePressEvent(QMouseEvent* event)
{
    // Focus is taken for any button so the keys work next. Left presses are resolved in order:
    // insert mode, a handle, a modifier toggle, a multi-move, a single move, a band edge, and
    // otherwise a rubber band.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    m_pressPos = pos;
    m_dragMoved = false;

    if (m_insertKind >= 0) {
        const int band = bandAt(pos, true);
        if (band >= 0) {
            const QRectF r = bandRect(band);
            // A click on the title strip gives a negative y, which is clamped to 0, placing the
            // object at the top of the area.
            const Length x = m_model->snap(qMax<Length>(0, toLength(pos.x() - r.left())));
            const Length y = m_model->snap(qMax<Length>(0, toLength(pos.y() - r.top())));
            const LengthRect def = defaultObjectSize(ObjectKind(m_insertKind));
            m_model->addObject(band, ObjectKind(m_insertKind), {x, y, def.width, def.height});
        }
        // Insert mode ends after one click, even when it missed every band.
        setInsertKind(-1);
        emit insertFinished();
        return;
    }

    // Handles are checked before objects, so a handle lying over another object still resizes the
    // selection.
    const int handle = handleAt(pos);
    if (handle >= 0) {
        const ReportObject* o = m_model->selectedObject();
        m_drag = Drag::Resize;
        m_handle = handle;
        m_dragItem = m_model->selection();
        // handleAt returns a handle only when handleRects found a selected object, so o is set
        // here.
        m_dragStart = m_dragRect = {o->left, o->top, o->width, o->height};
        return;
    }
    const DesignerSelection hit = hitObject(pos);
    const bool adding = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // Shift or Ctrl on an object only toggles it; on empty space the modifier is ignored and the
    // press becomes a rubber band.
    if (hit.isObject() && adding) {
        m_model->toggleObject(hit);
        return;
    }
    if (hit.isObject() && m_model->selectedObjects().size() > 1 && m_model->isObjectSelected(hit)) {
        // One of several: the drag moves them all.
        m_drag = Drag::MoveMany;
        m_dragItem = hit;
        m_dragDelta = QPointF();
        return;
    }
    if (hit.isObject()) {
        m_model->select(hit);
        const ReportObject* o = m_model->selectedObject();
        m_drag = Drag::Move;
        m_dragItem = hit;
        m_dragStart = m_dragRect = {o->left, o->top, o->width, o->height};
        return;
    }
    const int edge = bandEdgeAt(pos);
    if (edge >= 0) {
        m_model->select({edge, -1});
        m_drag = Drag::BandHeight;
        m_dragItem = {edge, -1};
        // The drag starts from the band's stored height.
        m_dragBandStart = m_dragBandHeight = m_model->band(edge)->height;
        return;
    }
    const int band = bandAt(pos, true);
    // A press on empty space selects the band under it, or clears the selection outside every
    // band.
    m_model->select(band >= 0 ? DesignerSelection{band, -1} : DesignerSelection());
    // A drag from here draws a rectangle that selects the objects it touches.
    m_drag = Drag::Rubber;
    m_rubber = QRectF(pos, pos);
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    if (m_drag == Drag::None) {
        // While inserting, the cross cursor set by setInsertKind is kept.
        if (m_insertKind >= 0)
            return;
        const int h = handleAt(pos);
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (h >= 0) {
            const ReportObject* o = m_model->selectedObject();
            if (o && o->kind == ObjectKind::Line)
                shape = Qt::CrossCursor;
            else
                shape = (h == 1 || h == 5)   ? Qt::SizeVerCursor
                        : (h == 3 || h == 7) ? Qt::SizeHorCursor
                        : (h == 0 || h == 4) ? Qt::SizeFDiagCursor
                                             : Qt::SizeBDiagCursor;
        } else if (hitObject(pos).isObject()) {
            shape = Qt::SizeAllCursor;
        } else if (bandEdgeAt(pos) >= 0) {
            shape = Qt::SplitVCursor;
        }
        setCursor(shape);
        return;
    }
    const QPointF d = pos - m_pressPos;
    // Motion under 3 pixels (horizontal plus vertical) is ignored until first exceeded, so a plain
    // click changes no geometry.
    if (!m_dragMoved && std::abs(d.x()) + std::abs(d.y()) < 3)
        return;
    m_dragMoved = true;
    if (m_drag == Drag::Rubber) {
        m_rubber = QRectF(m_pressPos, pos).normalized();
        update();
        return;
    }
    if (m_drag == Drag::MoveMany) {
        // Whole grid steps, as a single object moves.
        const Length step = m_model->snapToGrid() ? m_model->gridSize() : 1;
        // Rounds the delta, not the positions, to grid steps. With grid 50 and 30 pixels at 0.378,
        // 79 Lengths gives 1.58, so 2 steps, 100 Lengths, stored as 37.8 pixels.
        const Length sx = Length(std::lround(toLength(d.x()) / double(step))) * step;
        const Length sy = Length(std::lround(toLength(d.y()) / double(step))) * step;
        m_dragDelta = QPointF(sx * pixelsPerLength(), sy * pixelsPerLength());
        update();
        return;
    }
    const Length dx = toLength(d.x());
    const Length dy = toLength(d.y());
    if (m_drag == Drag::BandHeight) {
        // Band height is snapped and kept non-negative; the size hint is refreshed as the drag
        // goes on.
        m_dragBandHeight = qMax<Length>(0, m_model->snap(m_dragBandStart + dy));
        updateGeometryHint();
        update();
        return;
    }
    LengthRect r = m_dragStart;
    if (m_drag == Drag::Move) {
        // Move snaps the new absolute position, so an object off the grid lands on it.
        r.left = m_model->snap(m_dragStart.left + dx);
        r.top = m_model->snap(m_dragStart.top + dy);
    } else {
        const ReportObject* o = m_model->object(m_dragItem.band, m_dragItem.object);
        const bool line = o && o->kind == ObjectKind::Line;
        Length left = m_dragStart.left, top = m_dragStart.top;
        Length right = m_dragStart.left + m_dragStart.width, bottom = m_dragStart.top + m_dragStart.height;
        const int h = m_handle;
        if (line) {
            // Handle 0 moves a line's start; any other handle moves its end. The sizes are clamped
            // at 0, so the end is not previewed before the start.
            if (h == 0) {
                left = m_model->snap(left + dx);
                top = m_model->snap(top + dy);
            } else {
                right = m_model->snap(right + dx);
                bottom = m_model->snap(bottom + dy);
            }
            r = {left, top, qMax<Length>(0, right - left), qMax<Length>(0, bottom - top)};
        } else {
            // Each handle moves only its own edges, and each edge stops one Length short of the
            // opposite one, so the box never goes below 1×1.
            if (h == 0 || h == 6 || h == 7) left = qMin(right - 1, m_model->snap(left + dx));
            if (h == 2 || h == 3 || h == 4) right = qMax(left + 1, m_model->snap(right + dx));
            if (h == 0 || h == 1 || h == 2) top = qMin(bottom - 1, m_model->snap(top + dy));
            if (h == 4 || h == 5 || h == 6) bottom = qMax(top + 1, m_model->snap(bottom + dy));
            r = {left, top, right - left, bottom - top};
        }
    }
    m_dragRect = r;
    update();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // Presses that started no drag, and other buttons, end nothing.
    if (event->button() != Qt::LeftButton || m_drag == Drag::None)
        return;
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (!m_dragMoved) {
        // A click on one of several selected objects selects it alone.
        if (drag == Drag::MoveMany)
            m_model->select(m_dragItem); // a plain click on one of several selects it alone
        update();
        return;
    }
    if (drag == Drag::Rubber) {
        // Selects every object whose rectangle, widened by one pixel, meets the rubber band;
        // touching none gives an empty selection.
        QVector<DesignerSelection> touched;
        const Template& t = m_model->reportTemplate();
        for (int i = 0; i < t.bands.size(); ++i)
            for (int k = 0; k < t.bands[i].objects.size(); ++k)
                if (objectRect(i, k).adjusted(-1, -1, 1, 1).intersects(m_rubber))
                    touched.append({i, k});
        m_model->selectObjects(touched);
        update();
        return;
    }
    if (drag == Drag::MoveMany) {
        // The delta is already a whole number of grid steps in pixels, so toLength recovers the
        // step multiple, e.g. 37.8 pixels gives 100.
        const Length dx = toLength(m_dragDelta.x());
        const Length dy = toLength(m_dragDelta.y());
        m_dragDelta = QPointF();
        if (dx || dy)
            m_model->moveSelected(dx, dy);
        update();
        return;
    }
    if (drag == Drag::BandHeight) {
        // The band height reaches the model only here; until now only the preview changed.
        m_model->setBandHeight(m_dragItem.band, m_dragBandHeight);
        updateGeometryHint();
        update();
        return;
    }
    LengthRect r = m_dragRect;
    int toBand = m_dragItem.band;
    if (drag == Drag::Move) {
        // Dropped on another band: the object moves there, at the same place on the page.
        const QPointF topLeft = toWidget(m_dragItem.band, r.left, r.top) + QPointF(0.5, 0.5);
        const int target = bandAt(topLeft, false);
        if (target >= 0 && target != m_dragItem.band) {
            const QRectF tr = bandRect(target);
            // Only top is recomputed in the target band's coordinates; left is kept, since band
            // areas share the same left edge.
            r.top = m_model->snap(qMax<Length>(0, toLength(topLeft.y() - tr.top())));
            toBand = target;
        }
    }
    // For a resize, or a move within one band, toBand is still the source band.
    m_model->setObjectGeometry(m_dragItem.band, m_dragItem.object, r, toBand);
    update();
}

void DesignerCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double clicks away from objects do nothing.
    const DesignerSelection hit = hitObject(event->position());
    if (!hit.isObject())
        return;
    m_model->select(hit);
    const ReportObject* o = m_model->selectedObject();
    if (o->kind == ObjectKind::Text)
        emit editTextRequested();
    else if (o->kind == ObjectKind::Picture)
        emit editPictureRequested();
}

// ------------------------------------------------------------------ fields dropped

QString DesignerCanvas::fieldMimeType()
{
    return QStringLiteral("application/x-gerador-relatorios-campo");
}

QByteArray DesignerCanvas::fieldMimeData(const QString& dataSet, const QString& field)
{
    // Dataset and field joined by a newline; dropEvent splits at the first newline, so a dataset
    // name must not contain one.
    return (dataSet + QLatin1Char('\n') + field).toUtf8();
}

void DesignerCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Enter accepts the field format anywhere; dragMoveEvent also requires the pointer to be over
    // a band or its title.
    if (event->mimeData()->hasFormat(fieldMimeType()))
        event->acceptProposedAction();
}

void DesignerCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(fieldMimeType()) && bandAt(event->position(), true) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignerCanvas::dropEvent(QDropEvent* event)
{
    // Data without a newline, including an empty payload, is ignored.
    const QString data = QString::fromUtf8(event->mimeData()->data(fieldMimeType()));
    const int cut = data.indexOf(QLatin1Char('\n'));
    const int band = bandAt(event->position(), true);
    if (cut < 0 || band < 0) {
        event->ignore();
        return;
    }
    const QRectF r = bandRect(band);
    const Length x = m_model->snap(qMax<Length>(0, toLength(event->position().x() - r.left())));
    const Length y = m_model->snap(qMax<Length>(0, toLength(event->position().y() - r.top())));
    // Ctrl or Shift asks the model to add the field's title as well.
    const bool withTitle = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    m_model->addFieldText(band, x, y, data.left(cut), data.mid(cut + 1), withTitle);
    event->acceptProposedAction();
    // Focus moves here so keys act on the new text right away.
    setFocus(Qt::OtherFocusReason);
}

// ------------------------------------------------------------------ keys

void DesignerCanvas::keyPressEvent(QKeyEvent* event)
{
    // The model's arrowStep turns arrow keys and modifiers into a step, leaving dx and dy at 0 for
    // other keys.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    Length dx = 0, dy = 0;
    m_model->arrowStep(event->key(), event->modifiers(), &dx, &dy);
    switch (event->key()) {
    case Qt::Key_Delete:
        m_model->removeSelected();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const ReportObject* o = m_model->selectedObject()) {
            if (o->kind == ObjectKind::Text)
                emit editTextRequested();
            else if (o->kind == ObjectKind::Picture)
                emit editPictureRequested();
            // Enter on an object of another kind is consumed without a signal.
            return;
        }
        break;
    case Qt::Key_Escape:
        if (m_insertKind >= 0) {
            setInsertKind(-1);
            emit insertFinished();
            return;
        }
        break;
    default: break;
    }
    if (dx || dy) {
        if (m_model->selectedObject()) {
            // Shift is passed on, so the model decides between moving and resizing.
            m_model->nudgeSelected(dx, dy, shift);
        } else if (m_model->selection().isBand() && shift && dy) {
            const Band* b = m_model->selectedBand();
            m_model->setBandHeight(m_model->selection().band, b->height + dy);
        }
        return;
    }
    // Keys not handled here go to QWidget's default handling.
    QWidget::keyPressEvent(event);
}

} // namespace platform::report
