#pragma once
#include "platform/report/designer/DesignerModel.h"

#include <QWidget>

namespace platform::report {

// The dialog page shown in the designer: the form with its controls drawn as they look.
// A click selects a control (or the page), a drag moves it, a drag of its lower-right handle
// resizes it, the arrow keys move it by a grid step (Shift: resize), Delete removes it, and
// the control kind chosen with setInsertKind is placed at the next click.
class DesignerDialogCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignerDialogCanvas(DesignerModel* model, QWidget* parent = nullptr);

    void setInsertKind(int kind); // a DialogControlKind, -1 for none
    int insertKind() const { return m_insertKind; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    // Geometry in widget pixels (for painting, hit tests and tests).
    QRectF pageRect() const;
    QRectF controlRect(int control) const;
    QRectF handleRect(int control) const; // the lower-right resize handle
    double pixelsPerLength() const;
    QSize sizeHint() const override;

signals:
    void insertFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Drag { None, Move, Resize };
    int controlAt(const QPointF& p) const;
    Length toLength(double pixels) const;
    void drawControl(QPainter& p, const DialogControl& c, const QRectF& r) const;

    DesignerModel* m_model;
    double m_zoom = 1.0;
    int m_insertKind = -1;
    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    DialogControl m_dragStart;
    DialogControl m_dragNow;
};

} // namespace platform::report
