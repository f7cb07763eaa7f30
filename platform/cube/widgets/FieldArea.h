#pragma once
#include "platform/cube/Slice.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace platform::cube {

class PivotGrid;

// A service region of the grid: the buttons of the fields in one area (or the measures), in
// level order. Fields are dragged between regions; a button's menu offers the same moves.
class FieldArea : public QFrame {
    Q_OBJECT
public:
    enum Kind { FilterArea, ColumnArea, RowArea, MeasureArea, HiddenArea };
    FieldArea(PivotGrid* grid, Kind kind, QWidget* parent = nullptr);
    Kind kind() const { return m_kind; }
    void rebuild();
    QStringList buttonTexts() const;
    static Area areaOf(Kind kind);
    static QString mimeType() { return QStringLiteral("application/x-gr-cube-field"); }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int positionAt(const QPoint& pos) const;
    void fillMenu(QMenu* menu, const QString& field);
    PivotGrid* m_grid;
    Kind m_kind;
    QHBoxLayout* m_layout;
    QLabel* m_title;
    QList<QToolButton*> m_buttons;
    QPoint m_pressPos;
};

} // namespace platform::cube
