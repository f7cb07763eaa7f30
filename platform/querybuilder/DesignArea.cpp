/*
 * Draws a query design in a QGraphicsView: one movable box per table, listing its columns with
 * tick boxes, and one line per join link between two column rows. showDesign rebuilds every item
 * from a QueryDesign. The items keep copies of their data and never edit the design: ticking a
 * column, moving or removing a table, dragging a link or choosing a join kind each emits a
 * DesignArea signal with the table or link index. A link drag runs startLink, dragLink and
 * dropLink in that order, drawing a dashed temporary line. Moving a box makes refreshLinks
 * recompute the geometry of every link.
 */
#include "platform/querybuilder/DesignArea.h"

#include "platform/ui/PlainText.h"

#include <QGraphicsItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace platform::querybuilder {

namespace {
const int kBox = 12;    // tick box size
// Gap between the box border, the tick box and the texts.
const int kPad = 4;
// Narrowest a table box may be, however short its texts are.
const int kMinWidth = 150;
} // namespace

// Box for one table: a title row, then one row per column, each m_row pixels high, so column row r
// spans y = m_row × (r + 1) up to the next row.
class DesignTableItem : public QGraphicsItem {
public:
    DesignTableItem(DesignArea* area, int index, const DesignTable& table, const QList<CatalogueColumn>& columns,
                    const QList<bool>& checked)
        : m_area(area), m_index(index), m_columns(columns), m_checked(checked)
    {
        // ItemSendsGeometryChanges is what lets itemChange receive ItemPositionHasChanged, which
        // keeps the links attached while the box is dragged.
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
        // With an alias equal to the name the title is schema.name, or the name alone when there
        // is no schema; otherwise it is "name (alias)", e.g. "orders (o)", with no schema.
        m_title = table.alias == table.name ? (table.schema.isEmpty() ? table.name : table.schema + QLatin1Char('.') + table.name)
                                            : table.name + QStringLiteral(" (") + table.alias + QLatin1Char(')');
        const QFontMetrics fm(area->font());
        m_row = fm.height() + 4;
        // Width is the widest of the title and each "name  type" text plus the tick box and
        // padding, and never below kMinWidth.
        int w = fm.horizontalAdvance(m_title) + 2 * kPad;
        for (const CatalogueColumn& c : columns)
            w = qMax(w, fm.horizontalAdvance(c.name + QStringLiteral("  ") + c.type) + kBox + 4 * kPad);
        m_width = qMax(kMinWidth, w);
        setPos(table.position);
        setToolTip(ui::plainToolTip(table.schema.isEmpty() ? table.name : table.schema + QLatin1Char('.') + table.name));
    }

    int index() const { return m_index; }
    // Height is the title row plus one row per column, plus 2 pixels for the border.
    QRectF boundingRect() const override { return QRectF(0, 0, m_width, m_row * (m_columns.size() + 1) + 2); }
    int rowOf(const QPointF& local) const
    {
        // Integer division picks the row band and subtracting 1 skips the title: with m_row 18, y
        // = 40 gives 40 / 18 − 1 = 1, while y = 10 gives −1.
        const int r = int(local.y()) / m_row - 1;
        return r >= 0 && r < m_columns.size() ? r : -1;
    }
    int rowOfColumn(const QString& column) const
    {
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].name == column)
                return i;
        return -1;
    }
    QString columnAt(int row) const { return row >= 0 && row < m_columns.size() ? m_columns[row].name : QString(); }
    QPointF rowCentre(int row) const { return QPointF(m_width / 2.0, m_row * (row + 1) + m_row / 2.0); }
    QPointF checkCentre(int row) const { return QPointF(kPad + kBox / 2.0, m_row * (row + 1) + m_row / 2.0); }
    // Where a link meets the box: its left or right side, whichever faces `other`.
    QPointF anchor(int row, const QPointF& other) const
    {
        const qreal y = m_row * (row + 1) + m_row / 2.0;
        const QPointF left = mapToScene(QPointF(0, y));
        const QPointF right = mapToScene(QPointF(m_width, y));
        // Only horizontal distance is compared, so the end attaches to whichever side is nearer to
        // the other point in x.
        return qAbs(other.x() - left.x()) < qAbs(other.x() - right.x()) ? left : right;
    }

    // The border takes the highlight colour while selected. Each column row draws its tick box, a
    // two-stroke tick when marked, and the name left-aligned with the type right-aligned in the
    // same rectangle.
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QPalette pal = m_area->palette();
        p->setPen(QPen(isSelected() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid), 1));
        p->setBrush(pal.color(QPalette::Base));
        p->drawRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5));
        p->fillRect(QRectF(1, 1, m_width - 2, m_row - 1), pal.color(QPalette::Button));
        QFont bold = m_area->font();
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(pal.color(QPalette::ButtonText));
        p->drawText(QRectF(kPad, 0, m_width - 2 * kPad, m_row), Qt::AlignVCenter | Qt::AlignLeft, m_title);
        p->setFont(m_area->font());
        for (int i = 0; i < m_columns.size(); ++i) {
            const qreal top = m_row * (i + 1);
            const QRectF box(kPad, top + (m_row - kBox) / 2.0, kBox, kBox);
            p->setPen(pal.color(QPalette::Text));
            p->setBrush(Qt::NoBrush);
            p->drawRect(box);
            if (m_checked.value(i)) {
                p->drawLine(box.topLeft() + QPointF(2, kBox / 2.0), box.bottomLeft() + QPointF(kBox / 2.5, -2));
                p->drawLine(box.bottomLeft() + QPointF(kBox / 2.5, -2), box.topRight() + QPointF(-2, 2));
            }
            const QRectF text(kBox + 2 * kPad, top, m_width - kBox - 3 * kPad, m_row);
            p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, m_columns[i].name);
            p->setPen(pal.color(QPalette::PlaceholderText));
            p->drawText(text, Qt::AlignVCenter | Qt::AlignRight, m_columns[i].type);
        }
    }

protected:
    // A left press on a column row toggles its tick when it lands within kBox + 2 × kPad of the
    // left edge, and otherwise starts a link drag. Presses on the title or with other buttons go
    // to QGraphicsItem, which selects and moves the box.
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        const int row = rowOf(e->pos());
        // Cleared on every press, so a press that starts no link lets the following move and
        // release act on the box itself.
        m_linking = false;
        if (row < 0 || e->button() != Qt::LeftButton) {
            QGraphicsItem::mousePressEvent(e);
            return;
        }
        if (e->pos().x() < kBox + 2 * kPad) {
            // Only the opposite of the current mark is emitted; m_checked stays as it is until
            // showDesign rebuilds the items.
            emit m_area->columnToggled(m_index, m_columns[row].name, !m_checked.value(row));
            e->accept();
            return;
        }
        m_linking = true;
        m_area->startLink(m_index, m_columns[row].name, e->scenePos());
        e->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (m_linking)
            m_area->dragLink(e->scenePos());
        else
            QGraphicsItem::mouseMoveEvent(e);
    }
    // Ends a link drag with dropLink. Otherwise tableMoved is emitted only when the whole-pixel
    // position differs from the last reported one, so a click without dragging emits nothing.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (m_linking) {
            m_linking = false;
            m_area->dropLink(e->scenePos());
            return;
        }
        QGraphicsItem::mouseReleaseEvent(e);
        if (pos().toPoint() != m_lastPos) {
            m_lastPos = pos().toPoint();
            emit m_area->tableMoved(m_index, m_lastPos);
        }
    }
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* e) override
    {
        QMenu menu;
        QAction* remove = menu.addAction(QStringLiteral("Remover tabela"));
        if (menu.exec(e->screenPos()) == remove)
            emit m_area->tableRemoved(m_index);
    }
    // Every position change updates the links. Joining a scene sets the position that later
    // releases compare against.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        if (change == ItemPositionHasChanged)
            m_area->refreshLinks();
        if (change == ItemSceneHasChanged)
            m_lastPos = pos().toPoint();
        return QGraphicsItem::itemChange(change, value);
    }

private:
    DesignArea* m_area;
    int m_index;
    QList<CatalogueColumn> m_columns;
    QList<bool> m_checked;
    QString m_title;
    int m_row = 18;
    int m_width = kMinWidth;
    bool m_linking = false;
    QPoint m_lastPos;
};

// Line between two column rows of two table boxes. Its ends are recomputed from both boxes'
// current positions whenever it is measured or painted.
class DesignLinkItem : public QGraphicsItem {
public:
    DesignLinkItem(DesignArea* area, int index, const DesignLink& link, DesignTableItem* from, int fromRow,
                   DesignTableItem* to, int toRow)
        : m_area(area), m_index(index), m_link(link), m_from(from), m_fromRow(fromRow), m_to(to), m_toRow(toRow)
    {
        // Negative Z draws links behind the table boxes.
        setZValue(-1);
        setToolTip(ui::plainToolTip(label()));
    }
    QString label() const
    {
        switch (m_link.kind) {
        case JoinKind::Left: return QStringLiteral("LEFT");
        case JoinKind::Right: return QStringLiteral("RIGHT");
        case JoinKind::Inner: break;
        }
        return QStringLiteral("INNER");
    }
    QLineF line() const
    {
        const QPointF a0 = m_from->mapToScene(m_from->rowCentre(m_fromRow));
        const QPointF b0 = m_to->mapToScene(m_to->rowCentre(m_toRow));
        // Each end anchors on the side of its box that faces the centre of the other end's row.
        return QLineF(m_from->anchor(m_fromRow, b0), m_to->anchor(m_toRow, a0));
    }
    QRectF boundingRect() const override
    {
        const QLineF l = line();
        // The margins leave room for the 60 × 14 label drawn centred just above the middle of the
        // line.
        return QRectF(l.p1(), l.p2()).normalized().adjusted(-40, -20, 40, 20);
    }
    QPainterPath shape() const override
    {
        QPainterPath path;
        const QLineF l = line();
        // n is the line's unit normal, so the clickable shape is a band 8 pixels wide along the
        // line.
        const QPointF n = l.normalVector().unitVector().p2() - l.p1();
        QPolygonF poly;
        poly << l.p1() + n * 4 << l.p2() + n * 4 << l.p2() - n * 4 << l.p1() - n * 4;
        path.addPolygon(poly);
        return path;
    }
    // Announces the geometry change before the bounding rectangle moves with a box; refreshLinks
    // calls it for each link.
    void moved() { prepareGeometryChange(); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QLineF l = line();
        p->setPen(QPen(m_area->palette().color(QPalette::Text), 1.5));
        p->drawLine(l);
        p->drawText(QRectF(l.center() - QPointF(30, 16), QSizeF(60, 14)), Qt::AlignCenter, label());
    }

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override
    {
        // Double-click cycles INNER, LEFT, RIGHT, then back to INNER, emitting the next kind
        // without changing the stored link.
        const JoinKind next = m_link.kind == JoinKind::Inner  ? JoinKind::Left
                              : m_link.kind == JoinKind::Left ? JoinKind::Right
                                                              : JoinKind::Inner;
        emit m_area->linkKindChosen(m_index, next);
        e->accept();
    }
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* e) override
    {
        QMenu menu;
        QAction* inner = menu.addAction(QStringLiteral("Só as linhas ligadas (INNER JOIN)"));
        // LEFT keeps every row of the from table and RIGHT every row of the to table; each box's
        // tooltip names its table.
        QAction* left = menu.addAction(QStringLiteral("Todas as linhas de %1 (LEFT JOIN)").arg(m_from->toolTip()));
        QAction* right = menu.addAction(QStringLiteral("Todas as linhas de %1 (RIGHT JOIN)").arg(m_to->toolTip()));
        menu.addSeparator();
        QAction* remove = menu.addAction(QStringLiteral("Remover ligação"));
        for (QAction* a : {inner, left, right})
            a->setCheckable(true);
        (m_link.kind == JoinKind::Inner ? inner : m_link.kind == JoinKind::Left ? left : right)->setChecked(true);
        QAction* chosen = menu.exec(e->screenPos());
        if (chosen == remove)
            emit m_area->linkRemoved(m_index);
        else if (chosen == inner)
            emit m_area->linkKindChosen(m_index, JoinKind::Inner);
        else if (chosen == left)
            emit m_area->linkKindChosen(m_index, JoinKind::Left);
        else if (chosen == right)
            emit m_area->linkKindChosen(m_index, JoinKind::Right);
    }

private:
    DesignArea* m_area;
    int m_index;
    DesignLink m_link;
    DesignTableItem* m_from;
    int m_fromRow;
    DesignTableItem* m_to;
    int m_toRow;
};

void DesignArea::refreshLinks()
{
    for (DesignLinkItem* l : m_links)
        l->moved();
}

DesignArea::DesignArea(QWidget* parent) : QGraphicsView(parent), m_scene(new QGraphicsScene(this))
{
    setObjectName(QStringLiteral("DesignArea"));
    setScene(m_scene);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHint(QPainter::Antialiasing);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

void DesignArea::showDesign(const QueryDesign& design, const QList<QList<CatalogueColumn>>& columns)
{
    // Cleared before m_scene->clear(), which deletes every item in the scene, the dashed drag line
    // included.
    m_dragLine = nullptr;
    m_dragTable = -1;
    m_scene->clear();
    m_tables.clear();
    m_links.clear();
    for (int i = 0; i < design.tables.size(); ++i) {
        // value() yields an empty column list when fewer lists than tables are given.
        const QList<CatalogueColumn> cols = columns.value(i);
        QList<bool> checked;
        for (const CatalogueColumn& c : cols)
            checked.append(design.fieldIndex(i, c.name) >= 0);
        auto* item = new DesignTableItem(this, i, design.tables[i], cols, checked);
        m_scene->addItem(item);
        m_tables.append(item);
    }
    for (int i = 0; i < design.links.size(); ++i) {
        const DesignLink& l = design.links[i];
        // Links that name a missing table or column get no item. Those that do keep their design
        // index i for signals, so an item's position in m_links can differ from i once any link is
        // skipped.
        if (l.fromTable < 0 || l.fromTable >= m_tables.size() || l.toTable < 0 || l.toTable >= m_tables.size())
            continue;
        DesignTableItem* from = m_tables[l.fromTable];
        DesignTableItem* to = m_tables[l.toTable];
        const int fr = from->rowOfColumn(l.fromColumn);
        const int tr = to->rowOfColumn(l.toColumn);
        if (fr < 0 || tr < 0)
            continue;
        auto* item = new DesignLinkItem(this, i, l, from, fr, to, tr);
        m_scene->addItem(item);
        m_links.append(item);
    }
    // The scene covers every item plus 200 pixels right and below, and always includes the origin:
    // items spanning x 50 to 400 give a scene from 0 to 600.
    QRectF r = m_scene->itemsBoundingRect().adjusted(0, 0, 200, 200);
    r.setTopLeft(QPointF(qMin<qreal>(0, r.left()), qMin<qreal>(0, r.top())));
    m_scene->setSceneRect(r);
}

void DesignArea::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        QList<int> selected;
        for (DesignTableItem* t : m_tables)
            if (t->isSelected())
                selected.prepend(t->index()); // last first: indexes stay valid
        for (int index : selected)
            emit tableRemoved(index);
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

QPointF DesignArea::columnPoint(int table, const QString& column) const
{
    if (table < 0 || table >= m_tables.size())
        return QPointF();
    const int row = m_tables[table]->rowOfColumn(column);
    // A null point comes back for an unknown table or column.
    return row < 0 ? QPointF() : m_tables[table]->mapToScene(m_tables[table]->rowCentre(row));
}

QPointF DesignArea::checkPoint(int table, const QString& column) const
{
    if (table < 0 || table >= m_tables.size())
        return QPointF();
    const int row = m_tables[table]->rowOfColumn(column);
    return row < 0 ? QPointF() : m_tables[table]->mapToScene(m_tables[table]->checkCentre(row));
}

QPointF DesignArea::titlePoint(int table) const
{
    if (table < 0 || table >= m_tables.size())
        return QPointF();
    // A fixed point inside the title row, 20 pixels right and 6 down from the box's corner.
    return m_tables[table]->mapToScene(QPointF(20, 6));
}

QString DesignArea::linkLabel(int link) const
{
    return link >= 0 && link < m_links.size() ? m_links[link]->label() : QString();
}

void DesignArea::startLink(int table, const QString& column, const QPointF& at)
{
    m_dragTable = table;
    m_dragColumn = column;
    // The dashed line starts with zero length at the press point; dragLink moves only its far end.
    m_dragLine = m_scene->addLine(QLineF(at, at), QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
}

void DesignArea::dragLink(const QPointF& at)
{
    if (m_dragLine)
        m_dragLine->setLine(QLineF(m_dragLine->line().p1(), at));
}

DesignTableItem* DesignArea::tableAt(const QPointF& at) const
{
    // The first box in m_tables order whose scene rectangle holds the point wins, not the topmost
    // one drawn.
    for (DesignTableItem* t : m_tables)
        if (t->sceneBoundingRect().contains(at))
            return t;
    return nullptr;
}

void DesignArea::dropLink(const QPointF& at)
{
    if (m_dragLine) {
        m_scene->removeItem(m_dragLine);
        delete m_dragLine;
        m_dragLine = nullptr;
    }
    DesignTableItem* target = tableAt(at);
    const int from = m_dragTable;
    // Reset before any early return, so a drop without a prior startLink emits nothing.
    m_dragTable = -1;
    if (!target || from < 0)
        return;
    const QString column = target->columnAt(target->rowOf(target->mapFromScene(at)));
    // Dropping on a title row or off any column row gives an empty column and is ignored, as is
    // dropping back on the starting column; another column of the same table is accepted.
    if (column.isEmpty() || (target->index() == from && column == m_dragColumn))
        return;
    emit linkDropped(from, m_dragColumn, target->index(), column);
}

} // namespace platform::querybuilder
