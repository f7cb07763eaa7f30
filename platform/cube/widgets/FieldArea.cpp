/*
 * Shows one area of a pivot grid as a row of buttons, one per field or measure, and turns clicks
 * and drags on them into slice changes. rebuild recreates the buttons from the slice. An event
 * filter on each button tells a click, which opens its menu, from a drag, which is dropped on
 * whatever field area lies under the release point. Menus are filled by fillMenu each time they
 * open, and drops reach the grid through queued calls so the buttons being handled are not rebuilt
 * under them.
 */
#include "platform/cube/widgets/FieldArea.h"

#include "platform/cube/widgets/PivotGrid.h"
#include "platform/ui/PlainText.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

namespace platform::cube {

namespace {
QString titleOf(FieldArea::Kind k)
{
    switch (k) {
    case FieldArea::FilterArea: return QStringLiteral("Filtro:");
    case FieldArea::ColumnArea: return QStringLiteral("Colunas:");
    case FieldArea::RowArea: return QStringLiteral("Linhas:");
    case FieldArea::MeasureArea: return QStringLiteral("Medidas:");
    case FieldArea::HiddenArea: return QStringLiteral("Campos:");
    }
    return QString();
}
} // namespace

// MeasureArea and HiddenArea both give Area::Hidden, so the code here tests for MeasureArea before
// it relies on this.
Area FieldArea::areaOf(Kind kind)
{
    switch (kind) {
    case FilterArea: return Area::Filter;
    case ColumnArea: return Area::Columns;
    case RowArea: return Area::Rows;
    default: return Area::Hidden;
    }
}

FieldArea::FieldArea(PivotGrid* grid, Kind kind, QWidget* parent) : QFrame(parent), m_grid(grid), m_kind(kind)
{
    setFrameShape(QFrame::StyledPanel);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(4, 2, 4, 2);
    m_layout->setSpacing(3);
    m_title = new QLabel(titleOf(kind), this);
    m_layout->addWidget(m_title);
    // Buttons are inserted before this stretch, so they stay packed to the left after the title.
    m_layout->addStretch(1);
    setObjectName(QStringLiteral("FieldArea%1").arg(int(kind)));
}

QStringList FieldArea::buttonTexts() const
{
    QStringList out;
    for (QToolButton* b : m_buttons)
        out << b->text();
    return out;
}

void FieldArea::rebuild()
{
    // Ending a drag first restores any override cursor and clears m_pressed, which would otherwise
    // point at a button about to be deleted.
    endDrag();
    // A button's own menu action can bring us here while that menu is still running: the old
    // buttons (and their menus) go when control is back in the event loop.
    for (QToolButton* b : m_buttons) {
        m_layout->removeWidget(b);
        b->hide();
        b->deleteLater();
    }
    m_buttons.clear();
    Slice* slice = m_grid->slice();
    QStringList names;
    if (m_kind == MeasureArea) {
        for (int i = 0; i < slice->measureCount(); ++i)
            names << slice->measureCaption(i);
    } else {
        names = slice->fields(areaOf(m_kind));
    }
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QToolButton(this);
        b->setText(names[i]);
        b->setProperty("fieldIndex", i);
        b->setAutoRaise(false);
        // The press is taken by the event filter: a drag moves the field, a click opens the menu.
        b->setPopupMode(QToolButton::DelayedPopup);
        auto* menu = new QMenu(b);
        if (m_kind == MeasureArea) {
            menu->addAction(QStringLiteral("Remover medida"), this, [slice, i] { slice->removeMeasure(i); });
        } else {
            const QString field = names[i];
            // The menu is emptied and refilled on each opening, so checked and enabled states
            // follow the slice at that moment.
            connect(menu, &QMenu::aboutToShow, this, [this, menu, field] {
                menu->clear();
                fillMenu(menu, field);
            });
            const bool filtering = slice->isFiltered(field);
            b->setProperty("filtering", filtering);
            if (filtering) {
                QFont f = b->font();
                f.setBold(true);
                f.setItalic(true);
                b->setFont(f);
                b->setToolTip(ui::plainToolTip(QStringLiteral("%1: valores filtrados").arg(field)));
            }
        }
        b->installEventFilter(this);
        b->setMenu(menu);
        m_layout->insertWidget(m_layout->count() - 1, b);
        m_buttons << b;
    }
}

void FieldArea::fillMenu(QMenu* menu, const QString& field)
{
    Slice* slice = m_grid->slice();
    PivotGrid* grid = m_grid;
    const Area here = areaOf(m_kind);
    struct Target {
        Area area;
        const char* text;
    };
    static const Target targets[] = {{Area::Rows, "Mover para linhas"},
                                     {Area::Columns, "Mover para colunas"},
                                     {Area::Filter, "Mover para o filtro"},
                                     {Area::Hidden, "Ocultar campo"}};
    // The entry for the current area is left out, so a field in rows sees three move targets.
    for (const Target& t : targets)
        if (t.area != here)
            menu->addAction(QString::fromUtf8(t.text), this, [grid, field, t] { grid->dropField(field, t.area); });
    menu->addSeparator();
    const FieldSettings* fs = slice->settings().find(field);
    // fs is null for a field the settings do not hold; then the totals and sort entries are absent
    // and clearing the filter is disabled.
    if (fs && (here == Area::Rows || here == Area::Columns)) {
        QAction* totals = menu->addAction(QStringLiteral("Subtotais"));
        totals->setCheckable(true);
        totals->setChecked(fs->totals);
        connect(totals, &QAction::toggled, this, [slice, field](bool on) { slice->setTotals(field, on); });
        menu->addAction(QStringLiteral("Ordenar crescente"), this,
                        [slice, field] { slice->setSort(field, SortBy::Label, 0, false); });
        menu->addAction(QStringLiteral("Ordenar decrescente"), this,
                        [slice, field] { slice->setSort(field, SortBy::Label, 0, true); });
        // Sorting by a measure is always descending; sorting by label offers both orders.
        for (int m = 0; m < slice->measureCount(); ++m)
            menu->addAction(QStringLiteral("Ordenar por %1").arg(slice->measureCaption(m)), this,
                            [slice, field, m] { slice->setSort(field, SortBy::Measure, m, true); });
    }
    // The value filter applies whether or not automatic filtering is on: it can always be
    // opened and cleared.
    menu->addAction(QStringLiteral("Filtrar valores..."), this, [grid, field] { grid->showValueFilter(field); });
    menu->addAction(QStringLiteral("Limpar filtro"), this, [slice, field] { slice->setAllValuesVisible(field, true); })
        ->setEnabled(fs && !fs->hiddenValues.isEmpty());
    QMenu* add = menu->addMenu(QStringLiteral("Adicionar como medida"));
    static const Aggregate aggs[] = {Aggregate::Sum, Aggregate::Count, Aggregate::Average,
                                     Aggregate::Min, Aggregate::Max, Aggregate::DistinctCount};
    const Cube* cube = slice->cube();
    const int f = cube ? cube->fieldIndex(field) : -1;
    // Sum and Average are offered only for a numeric field; Count, Min, Max and DistinctCount for
    // any field, also when the cube or field is not found.
    for (Aggregate a : aggs)
        if ((a != Aggregate::Sum && a != Aggregate::Average) || (f >= 0 && cube->isNumeric(f)))
            add->addAction(aggregateCaption(a), this, [grid, field, a] { grid->addMeasure(field, a); });
}

bool FieldArea::eventFilter(QObject* watched, QEvent* event)
{
    auto* b = qobject_cast<QToolButton*>(watched);
    if (!b || !m_buttons.contains(b))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        m_pressed = b;
        m_pressPos = me->globalPosition().toPoint();
        m_dragging = false;
        // Taking the left press keeps the button's own press handling, including its delayed
        // popup, from running; a double click is handled as a press.
        b->setDown(true);
        return true;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (m_pressed != b || !(me->buttons() & Qt::LeftButton))
            return false;
        // Measures stay where they are: only field buttons are dragged.
        if (!m_dragging && m_kind != MeasureArea &&
            (me->globalPosition().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (m_pressed != b || me->button() != Qt::LeftButton)
            return false;
        const bool dragged = m_dragging;
        endDrag();
        b->setDown(false);
        if (!dragged) {
            // A release without a drag is a click and opens the menu.
            b->showMenu();
            return true;
        }
        const QPoint at = me->globalPosition().toPoint();
        // Releasing over no field area drops nothing; the button text serves as the field name,
        // since field buttons are labelled with slice->fields.
        if (FieldArea* target = m_grid->fieldAreaAt(at))
            target->dropField(b->text(), target->mapFromGlobal(at));
        return true;
    }
    default:
        return false;
    }
}

void FieldArea::endDrag()
{
    if (m_dragging)
        QApplication::restoreOverrideCursor();
    m_dragging = false;
    m_pressed = nullptr;
}

// Returns the index of the first button whose centre lies right of pos, or -1 when pos is past
// every centre: with centres at x 50 and 120, x 80 gives 1 and x 200 gives -1.
int FieldArea::positionAt(const QPoint& pos) const
{
    int i = 0;
    for (QToolButton* b : m_buttons) {
        if (pos.x() < b->geometry().center().x())
            return i;
        ++i;
    }
    return -1;
}

void FieldArea::dropField(const QString& field, const QPoint& pos)
{
    PivotGrid* grid = m_grid;
    if (m_kind == MeasureArea) {
        // Numbers add up; any other field is counted.
        const Cube* cube = grid->cube();
        const int f = cube->fieldIndex(field);
        if (f < 0)
            return;
        const DataType t = cube->fieldType(f);
        // Only Integer and Float are summed; any other type, BCD included, gets Count.
        const Aggregate a = t == DataType::Integer || t == DataType::Float ? Aggregate::Sum : Aggregate::Count;
        // Deferred: the dragged button goes away when the regions are rebuilt.
        QMetaObject::invokeMethod(grid, [grid, field, a] { grid->addMeasure(field, a); }, Qt::QueuedConnection);
        return;
    }
    const Area area = areaOf(m_kind);
    // The position is computed now, while the buttons still stand, and passed on to the queued
    // call.
    const int pos2 = positionAt(pos);
    QMetaObject::invokeMethod(
        grid, [grid, field, area, pos2] { grid->dropField(field, area, pos2); }, Qt::QueuedConnection);
}

} // namespace platform::cube
