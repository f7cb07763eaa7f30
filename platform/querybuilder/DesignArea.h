#pragma once
#include "platform/querybuilder/QueryBuilderEngine.h"
#include "platform/querybuilder/QueryDesign.h"

#include <QGraphicsView>
#include <QList>

class QGraphicsLineItem;

namespace platform::querybuilder {

class DesignTableItem;
class DesignLinkItem;

// The design area: each placed table as a box with its columns to tick, moved by its title;
// a column dragged onto a column of another box links them; a link's menu (or a double click,
// which steps through the kinds) chooses inner, left or right join or removes it.
// The area only shows a design and reports what the user does; the window changes the design.
class DesignArea : public QGraphicsView {
    Q_OBJECT
public:
    explicit DesignArea(QWidget* parent = nullptr);

    // Shows the design; columns[i] are the columns of placed table i.
    void showDesign(const QueryDesign& design, const QList<QList<CatalogueColumn>>& columns);

    int tableCount() const { return m_tables.size(); }
    int linkCount() const { return m_links.size(); }
    // Scene point of the middle of a column's line in a table's box (invalid when absent).
    QPointF columnPoint(int table, const QString& column) const;
    // Scene point of a column's tick box.
    QPointF checkPoint(int table, const QString& column) const;
    QPointF titlePoint(int table) const;
    QString linkLabel(int link) const;

signals:
    void columnToggled(int table, const QString& column, bool checked);
    void linkDropped(int fromTable, const QString& fromColumn, int toTable, const QString& toColumn);
    void linkKindChosen(int link, platform::querybuilder::JoinKind kind);
    void linkRemoved(int link);
    void tableRemoved(int table);
    void tableMoved(int table, const QPoint& position);

private:
    friend class DesignTableItem;
    friend class DesignLinkItem;
    void startLink(int table, const QString& column, const QPointF& at);
    void dragLink(const QPointF& at);
    void dropLink(const QPointF& at);
    DesignTableItem* tableAt(const QPointF& at) const;
    void refreshLinks();

    QGraphicsScene* m_scene;
    QList<DesignTableItem*> m_tables;
    QList<DesignLinkItem*> m_links;
    QGraphicsLineItem* m_dragLine = nullptr;
    int m_dragTable = -1;
    QString m_dragColumn;
};

} // namespace platform::querybuilder
