#pragma once
#include "platform/cube/Slice.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace platform::cube {

class PivotGrid;

// A service region of the grid: the buttons of the fields in one area (or the measures), in
// level order. Pressing a field button and dragging it moves the field to the region where the
// mouse is let go (the measures region adds it as a measure); a click without a drag opens the
// button's menu, which offers the same moves. A field that filters values is marked.
class FieldArea : public QFrame {
    Q_OBJECT
public:
    enum Kind { FilterArea, ColumnArea, RowArea, MeasureArea, HiddenArea };
    FieldArea(PivotGrid* grid, Kind kind, QWidget* parent = nullptr);
    Kind kind() const { return m_kind; }
    void rebuild();
    QStringList buttonTexts() const;
    static Area areaOf(Kind kind);
    // The level position a field dropped at `pos` (own coordinates) takes; -1: last.
    int positionAt(const QPoint& pos) const;
    // The field `field` let go on this region at `pos` (own coordinates).
    void dropField(const QString& field, const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillMenu(QMenu* menu, const QString& field);
    void endDrag();
    PivotGrid* m_grid;
    Kind m_kind;
    QHBoxLayout* m_layout;
    QLabel* m_title;
    QList<QToolButton*> m_buttons;
    QToolButton* m_pressed = nullptr; // the button under a press, until its release
    QPoint m_pressPos;                // global
    bool m_dragging = false;
};

} // namespace platform::cube
