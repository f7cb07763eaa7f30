/*
 * Draws the current dialog page of a DesignerModel and edits its controls with the mouse and keys.
 * Model lengths become pixels through the zoom. While the mouse drags, the selected control is
 * drawn and hit-tested from the local copy m_dragNow. Only on release is that copy written to the
 * model, so a whole drag becomes a single model change. Keys change the model at once. Any
 * template or dialog selection change from the model relayouts and repaints the canvas.
 */
#include "platform/report/designer/DesignerDialogCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace platform::report {

namespace {
constexpr double pageOffset = 20; // pixels between the widget's edge and the page
// Side, in pixels, of the square resize handle, which does not scale with the zoom.
constexpr double handleSize = 7;
} // namespace

DesignerDialogCanvas::DesignerDialogCanvas(DesignerModel* model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("designerDialogCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Both signals can change the page size, so the size hint is refreshed as well as the picture.
    connect(model, &DesignerModel::templateChanged, this, [this] {
        updateGeometry();
        update();
    });
    connect(model, &DesignerModel::dialogSelectionChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void DesignerDialogCanvas::setInsertKind(int kind)
{
    m_insertKind = kind;
    // The cross cursor shows while a control kind waits to be placed.
    setCursor(kind >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
}

void DesignerDialogCanvas::setZoom(double zoom)
{
    // The zoom is clamped to 0.25–4.
    m_zoom = qBound(0.25, zoom, 4.0);
    updateGeometry();
    update();
}

// At zoom 1, 254 length units make 96 pixels, about 0.378 pixels per unit.
double DesignerDialogCanvas::pixelsPerLength() const { return m_zoom * 96.0 / 254.0; }

// Rounds to the nearest unit. For example, 10 pixels at zoom 1 gives 10 / 0.378 ≈ 26.5, which
// becomes 26.
Length DesignerDialogCanvas::toLength(double pixels) const { return Length(std::lround(pixels / pixelsPerLength())); }

QRectF DesignerDialogCanvas::pageRect() const
{
    const DialogPage* p = m_model->dialogPage(m_model->currentDialog());
    // With no current dialog page the result is a null rect, which handleRect and sizeHint rely
    // on.
    if (!p)
        return QRectF();
    const double s = pixelsPerLength();
    return QRectF(pageOffset, pageOffset, p->width * s, p->height * s);
}

QRectF DesignerDialogCanvas::controlRect(int control) const
{
    const DialogControl* c = m_model->dialogControl(m_model->currentDialog(), control);
    if (!c)
        return QRectF();
    // During a drag the selected control is measured from m_dragNow, so the outline, the handle
    // and hit tests follow the mouse.
    const DialogControl& shown = m_drag != Drag::None && control == m_model->currentControl() ? m_dragNow : *c;
    const double s = pixelsPerLength();
    return QRectF(pageOffset + shown.left * s, pageOffset + shown.top * s, shown.width * s, shown.height * s);
}

QRectF DesignerDialogCanvas::handleRect(int control) const
{
    const QRectF r = controlRect(control);
    if (r.isNull())
        return QRectF();
    // The handle is centred on the lower-right corner.
    return QRectF(r.right() - handleSize / 2, r.bottom() - handleSize / 2, handleSize, handleSize);
}

QSize DesignerDialogCanvas::sizeHint() const
{
    const QRectF r = pageRect();
    // Adds the margin on both sides. With no page this gives 20×20.
    return QSize(int(r.right() + pageOffset), int(r.bottom() + pageOffset));
}

int DesignerDialogCanvas::controlAt(const QPointF& p) const
{
    const DialogPage* page = m_model->dialogPage(m_model->currentDialog());
    if (!page)
        return -1;
    for (int i = page->controls.size() - 1; i >= 0; --i) // the topmost first
        if (controlRect(i).contains(p))
            return i;
    return -1;
}

void DesignerDialogCanvas::drawControl(QPainter& p, const DialogControl& c, const QRectF& r) const
{
    const QColor field(255, 255, 255), face(225, 225, 225), line(120, 120, 120);
    p.setPen(QPen(line, 1));
    QString text = c.caption;
    int align = Qt::AlignVCenter | Qt::AlignLeft;
    QRectF textRect = r.adjusted(4, 0, -4, 0);
    switch (c.kind) {
    // A label gets no frame and shows only its caption.
    case DialogControlKind::Label: p.setPen(Qt::NoPen); break;
    case DialogControlKind::Edit:
    case DialogControlKind::Memo:
    case DialogControlKind::DateEdit:
    case DialogControlKind::ComboBox:
    case DialogControlKind::ListBox:
        p.setBrush(field);
        p.drawRect(r);
        // Input kinds show their value, or their name when the value is empty. An empty list box
        // shows its items one per line instead.
        text = c.value.isEmpty() ? c.name : c.value;
        if (c.kind == DialogControlKind::ListBox && c.value.isEmpty())
            text = c.items.join(QLatin1Char('\n'));
        if (c.kind == DialogControlKind::Memo || c.kind == DialogControlKind::ListBox)
            align = Qt::AlignTop | Qt::AlignLeft;
        if (c.kind == DialogControlKind::ComboBox || c.kind == DialogControlKind::DateEdit) {
            // The drop-down square is as tall as the control and sits at its right edge. The text
            // stops 2 pixels before it.
            const QRectF arrow(r.right() - r.height(), r.top(), r.height(), r.height());
            p.setBrush(face);
            p.drawRect(arrow);
            textRect.setRight(arrow.left() - 2);
        }
        break;
    case DialogControlKind::CheckBox:
    case DialogControlKind::RadioButton: {
        // The mark is as tall as the control but at most 14 pixels.
        const double box = qMin(r.height(), 14.0);
        const QRectF mark(r.left() + 2, r.center().y() - box / 2, box, box);
        p.setBrush(field);
        if (c.kind == DialogControlKind::CheckBox)
            p.drawRect(mark);
        else
            p.drawEllipse(mark);
        // Only the exact value "true" counts as checked, and check boxes and radio buttons both
        // show it as a filled dot.
        if (c.value == QLatin1String("true")) {
            p.setBrush(QColor(40, 40, 40));
            p.drawEllipse(mark.adjusted(box / 4, box / 4, -box / 4, -box / 4));
        }
        textRect.setLeft(mark.right() + 4);
        break;
    }
    case DialogControlKind::OkButton:
    case DialogControlKind::CancelButton:
        p.setBrush(face);
        p.drawRoundedRect(r, 3, 3);
        align = Qt::AlignCenter;
        break;
    }
    p.setPen(QColor(0, 0, 0));
    p.drawText(textRect, align | Qt::TextWordWrap, text);
}

void DesignerDialogCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(160, 160, 160));
    const DialogPage* page = m_model->dialogPage(m_model->currentDialog());
    if (!page)
        return;
    const QRectF pr = pageRect();
    p.fillRect(pr, QColor(240, 240, 240));
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(pr);
    for (int i = 0; i < page->controls.size(); ++i) {
        const DialogControl& c = m_drag != Drag::None && i == m_model->currentControl() ? m_dragNow : page->controls[i];
        p.save();
        // Each control is clipped to the page, so any part outside it is cut off.
        p.setClipRect(pr);
        drawControl(p, c, controlRect(i));
        p.restore();
    }
    // The selection is drawn after all the controls so it stays on top.
    const int selected = m_model->currentControl();
    if (selected >= 0) {
        p.setPen(QPen(QColor(30, 110, 200), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(controlRect(selected));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 110, 200));
        p.drawRect(handleRect(selected));
    }
}

void DesignerDialogCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    const int page = m_model->currentDialog();
    // A click inside the page adds the chosen kind at the snapped position with zero size. Any
    // click, even outside the page, ends insert mode and emits insertFinished.
    if (m_insertKind >= 0) {
        const QRectF pr = pageRect();
        if (pr.contains(pos)) {
            const Length x = m_model->snap(toLength(pos.x() - pr.left()));
            const Length y = m_model->snap(toLength(pos.y() - pr.top()));
            m_model->addDialogControl(page, DialogControlKind(m_insertKind), LengthRect{x, y, 0, 0});
        }
        setInsertKind(-1);
        emit insertFinished();
        return;
    }
    const int selected = m_model->currentControl();
    // The handle's hit area is 2 pixels larger on each side than its drawn square.
    if (selected >= 0 && handleRect(selected).adjusted(-2, -2, 2, 2).contains(pos)) {
        m_drag = Drag::Resize;
    } else {
        // A click on empty page passes -1, and no drag starts when nothing ends up selected.
        m_model->selectControl(controlAt(pos));
        m_drag = m_model->currentControl() >= 0 ? Drag::Move : Drag::None;
    }
    if (m_drag != Drag::None) {
        m_pressPos = pos;
        m_dragStart = *m_model->dialogControl(page, m_model->currentControl());
        m_dragNow = m_dragStart;
    }
}

void DesignerDialogCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag == Drag::None)
        return;
    const QPointF d = event->position() - m_pressPos;
    // Starting each move again from m_dragStart and the press offset keeps snapping from adding up
    // rounding errors.
    m_dragNow = m_dragStart;
    if (m_drag == Drag::Move) {
        m_dragNow.left = qMax<Length>(0, m_model->snap(m_dragStart.left + toLength(d.x())));
        m_dragNow.top = qMax<Length>(0, m_model->snap(m_dragStart.top + toLength(d.y())));
    } else {
        // Width and height stay at 20 units or more, while left and top stay at 0 or more.
        m_dragNow.width = qMax<Length>(20, m_model->snap(m_dragStart.width + toLength(d.x())));
        m_dragNow.height = qMax<Length>(20, m_model->snap(m_dragStart.height + toLength(d.y())));
    }
    update();
}

void DesignerDialogCanvas::mouseReleaseEvent(QMouseEvent*)
{
    if (m_drag == Drag::None)
        return;
    // The kind of drag is kept before it is cleared, because it chooses the label text passed to
    // the model.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    // A click with no movement writes nothing to the model.
    if (m_dragNow != m_dragStart)
        m_model->setDialogControl(m_model->currentDialog(), m_model->currentControl(), m_dragNow,
                                  drag == Drag::Move ? QStringLiteral("Mover controle")
                                                     : QStringLiteral("Redimensionar controle"));
    update();
}

void DesignerDialogCanvas::keyPressEvent(QKeyEvent* event)
{
    const int page = m_model->currentDialog();
    const int control = m_model->currentControl();
    const DialogControl* c = m_model->dialogControl(page, control);
    // With no selected control, every key goes to the base class.
    if (!c) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        m_model->removeDialogControl(page, control);
        return;
    }
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    Length dx = 0, dy = 0;
    // arrowStep decides whether the key is a step and how far it moves. Any other key goes to the
    // base class.
    if (!m_model->arrowStep(event->key(), event->modifiers(), &dx, &dy)) {
        QWidget::keyPressEvent(event);
        return;
    }
    DialogControl next = *c;
    if (resize) {
        // The same limits as a mouse drag apply: a 20-unit minimum size and no negative position.
        next.width = qMax<Length>(20, next.width + dx);
        next.height = qMax<Length>(20, next.height + dy);
    } else {
        next.left = qMax<Length>(0, next.left + dx);
        next.top = qMax<Length>(0, next.top + dy);
    }
    m_model->setDialogControl(page, control, next,
                              resize ? QStringLiteral("Redimensionar controle") : QStringLiteral("Mover controle"));
}

} // namespace platform::report
