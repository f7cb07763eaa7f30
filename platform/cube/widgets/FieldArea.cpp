#include "platform/cube/widgets/FieldArea.h"

#include "platform/cube/widgets/PivotGrid.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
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
    setAcceptDrops(true);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(4, 2, 4, 2);
    m_layout->setSpacing(3);
    m_title = new QLabel(titleOf(kind), this);
    m_layout->addWidget(m_title);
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
        b->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(b);
        if (m_kind == MeasureArea) {
            menu->addAction(QStringLiteral("Remover medida"), this, [slice, i] { slice->removeMeasure(i); });
        } else {
            const QString field = names[i];
            connect(menu, &QMenu::aboutToShow, this, [this, menu, field] {
                menu->clear();
                fillMenu(menu, field);
            });
            b->installEventFilter(this);
        }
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
    for (const Target& t : targets)
        if (t.area != here)
            menu->addAction(QString::fromUtf8(t.text), this, [grid, field, t] { grid->dropField(field, t.area); });
    menu->addSeparator();
    const FieldSettings* fs = slice->settings().find(field);
    if (fs && (here == Area::Rows || here == Area::Columns)) {
        QAction* totals = menu->addAction(QStringLiteral("Subtotais"));
        totals->setCheckable(true);
        totals->setChecked(fs->totals);
        connect(totals, &QAction::toggled, this, [slice, field](bool on) { slice->setTotals(field, on); });
        menu->addAction(QStringLiteral("Ordenar crescente"), this,
                        [slice, field] { slice->setSort(field, SortBy::Label, 0, false); });
        menu->addAction(QStringLiteral("Ordenar decrescente"), this,
                        [slice, field] { slice->setSort(field, SortBy::Label, 0, true); });
        for (int m = 0; m < slice->measureCount(); ++m)
            menu->addAction(QStringLiteral("Ordenar por %1").arg(slice->measureCaption(m)), this,
                            [slice, field, m] { slice->setSort(field, SortBy::Measure, m, true); });
    }
    if (slice->autoFilter())
        menu->addAction(QStringLiteral("Filtrar valores..."), this, [grid, field] { grid->showValueFilter(field); });
    QMenu* add = menu->addMenu(QStringLiteral("Adicionar como medida"));
    static const Aggregate aggs[] = {Aggregate::Sum, Aggregate::Count, Aggregate::Average,
                                     Aggregate::Min, Aggregate::Max, Aggregate::DistinctCount};
    const Cube* cube = slice->cube();
    const int f = cube ? cube->fieldIndex(field) : -1;
    for (Aggregate a : aggs)
        if ((a != Aggregate::Sum && a != Aggregate::Average) || (f >= 0 && cube->isNumeric(f)))
            add->addAction(aggregateCaption(a), this, [grid, field, a] { grid->addMeasure(field, a); });
}

bool FieldArea::eventFilter(QObject* watched, QEvent* event)
{
    auto* b = qobject_cast<QToolButton*>(watched);
    if (!b)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressPos = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        auto* me = static_cast<QMouseEvent*>(event);
        if ((me->buttons() & Qt::LeftButton) &&
            (me->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            auto* drag = new QDrag(b);
            auto* mime = new QMimeData;
            mime->setData(mimeType(), b->text().toUtf8());
            drag->setMimeData(mime);
            drag->exec(Qt::MoveAction);
            return true;
        }
    }
    return false;
}

void FieldArea::dragEnterEvent(QDragEnterEvent* e)
{
    if (m_kind != MeasureArea && e->mimeData()->hasFormat(mimeType()))
        e->acceptProposedAction();
}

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

void FieldArea::dropEvent(QDropEvent* e)
{
    const QString field = QString::fromUtf8(e->mimeData()->data(mimeType()));
    e->acceptProposedAction();
    const Area area = areaOf(m_kind);
    const int pos = positionAt(e->position().toPoint());
    // Deferred: the drag's source button goes away when the regions are rebuilt.
    QMetaObject::invokeMethod(
        m_grid, [grid = m_grid, field, area, pos] { grid->dropField(field, area, pos); }, Qt::QueuedConnection);
}

} // namespace platform::cube
