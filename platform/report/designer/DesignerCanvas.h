#pragma once
#include "platform/report/designer/DesignerModel.h"

#include <QHash>
#include <QImage>
#include <QWidget>

namespace platform::report {

// The page of the design: the paper with its margins, the bands one below the other,
// each with a title strip above its area, and their objects drawn as they print (texts
// show their expressions). Selects with the mouse, moves and resizes objects by dragging
// or with the arrow keys (Shift: resize, Ctrl: by one tenth of a millimetre instead of
// one grid step), changes a band's height by dragging its lower edge, and inserts the
// object kind chosen with setInsertKind at the next click on a band. Shift or Ctrl click
// adds an object to the selection or takes it out; a drag from an empty place of a band
// selects the objects its rectangle touches; dragging one of several selected objects moves
// them all. A field dropped from the data tree becomes a text bound to it (with Ctrl or
// Shift held, also its title in the band above).
class DesignerCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignerCanvas(DesignerModel* model, QWidget* parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    // The kind inserted by the next click on a band; -1 for none.
    void setInsertKind(int kind);
    int insertKind() const { return m_insertKind; }

    // Geometry in widget pixels (for painting, hit tests and tests).
    QRectF paperRect() const;
    QRectF bandTitleRect(int band) const;
    QRectF bandRect(int band) const;  // the band's area
    QRectF objectRect(int band, int object) const;
    QPointF toWidget(int band, Length x, Length y) const; // a point of a band
    double pixelsPerLength() const;

    QSize sizeHint() const override;

    // The field a drop of this data would place ("dataset\nfield" under fieldMimeType()).
    static QString fieldMimeType();
    static QByteArray fieldMimeData(const QString& dataSet, const QString& field);

signals:
    void editTextRequested();    // double click or Enter on a text object
    void editPictureRequested(); // double click or Enter on a picture
    void insertFinished();       // the insert kind went back to none

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Drag { None, Move, MoveMany, Resize, BandHeight, Rubber };
    // Handles: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left;
    // for a line 0 is its start and 4 its end.
    int handleAt(const QPointF& p) const;
    QVector<QRectF> handleRects() const;
    DesignerSelection hitObject(const QPointF& p) const;
    int bandAt(const QPointF& p, bool withTitle) const;
    int bandEdgeAt(const QPointF& p) const;
    Length toLength(double pixels) const;
    double bandTop(int band) const; // top of the band's area, in lengths from the paper's top
    Length layoutHeight() const;
    void updateGeometryHint();
    QImage imageOf(const QByteArray& data);

    DesignerModel* m_model;
    double m_zoom = 1.0;
    int m_insertKind = -1;

    Drag m_drag = Drag::None;
    int m_handle = -1;
    QPointF m_pressPos;
    DesignerSelection m_dragItem;
    LengthRect m_dragStart;
    LengthRect m_dragRect;
    Length m_dragBandStart = 0;
    Length m_dragBandHeight = 0;
    bool m_dragMoved = false;
    QPointF m_dragDelta;   // MoveMany: the mouse's way so far, in pixels
    QRectF m_rubber;       // Rubber: the rectangle, in pixels

    QHash<QByteArray, QImage> m_images;
};

} // namespace platform::report
