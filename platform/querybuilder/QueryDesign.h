#pragma once
#include "platform/dataset/DataLink.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

// The visual design of a SELECT: tables placed on the design area, links between their
// columns, and the output fields with their settings. Turned into SQL text for one database.
namespace platform::querybuilder {

enum class JoinKind { Inner, Left, Right };           // Left keeps every row of the link's first table
enum class Aggregate { None, Sum, Count, Avg, Min, Max };
enum class SortOrder { None, Ascending, Descending };

// A table (or view) placed on the design area. The same table may be placed more than once;
// each placement has its own alias, unique in the design.
struct DesignTable {
    QString schema; // "" for the database's default schema
    QString name;
    QString alias;  // the name used for it in the SQL text
    QPoint position;
    bool operator==(const DesignTable& o) const
    {
        return schema == o.schema && name == o.name && alias == o.alias && position == o.position;
    }
};

// A link between a column of one placed table and a column of another (or the same) one.
struct DesignLink {
    int fromTable = 0;
    QString fromColumn;
    int toTable = 0;
    QString toColumn;
    JoinKind kind = JoinKind::Inner;
    bool operator==(const DesignLink& o) const
    {
        return fromTable == o.fromTable && fromColumn == o.fromColumn && toTable == o.toTable &&
               toColumn == o.toColumn && kind == o.kind;
    }
};

// One line of the fields grid: a column of a placed table, in output order.
struct DesignField {
    int table = 0;
    QString column;
    bool visible = true;   // in the select list; a hidden field may still filter or sort
    QString alias;         // output name, "" for none
    Aggregate aggregate = Aggregate::None;
    QString criterion;     // SQL fragment the administrator types: "> 100", "LIKE 'A%'", "'SP'"
    SortOrder sort = SortOrder::None;
    bool operator==(const DesignField& o) const
    {
        return table == o.table && column == o.column && visible == o.visible && alias == o.alias &&
               aggregate == o.aggregate && criterion == o.criterion && sort == o.sort;
    }
};

struct QueryDesign {
    QList<DesignTable> tables;
    QList<DesignLink> links;
    QList<DesignField> fields;
    bool distinct = false;

    bool isEmpty() const { return tables.isEmpty(); }
    bool operator==(const QueryDesign& o) const
    {
        return tables == o.tables && links == o.links && fields == o.fields && distinct == o.distinct;
    }
    bool operator!=(const QueryDesign& o) const { return !(*this == o); }

    // Places a table and returns its index; its alias is the table's name, or the name
    // followed by "_2", "_3"... when that alias is taken.
    int addTable(const QString& schema, const QString& name, const QPoint& position = QPoint());
    // Removes a placed table with its links and fields; later indexes move down by one.
    void removeTable(int index);
    int fieldIndex(int table, const QString& column) const; // -1 when absent
    // Ticks (adds a visible field at the end) or unticks (removes its fields) a column.
    void setColumnChecked(int table, const QString& column, bool checked);
    // Adds a link and returns its index; an identical link is not added twice (its index is returned).
    int addLink(int fromTable, const QString& fromColumn, int toTable, const QString& toColumn,
                JoinKind kind = JoinKind::Inner);
};

// Identifier quoting and generation for one database.
class SqlDialect {
public:
    explicit SqlDialect(DatabaseKind kind) : m_kind(kind) {}
    DatabaseKind kind() const { return m_kind; }
    // The name as the database needs it: plain when it is a plain identifier that the database
    // reads back unchanged and no reserved word; otherwise quoted ("..." or [...]).
    QString quote(const QString& identifier) const;
    bool needsQuotes(const QString& identifier) const;
    // A table with its schema, each part quoted as needed.
    QString tableName(const QString& schema, const QString& name) const;

private:
    DatabaseKind m_kind;
};

QString aggregateName(Aggregate a); // "SUM", ... ; "" for None
QString joinKeyword(JoinKind k);    // "INNER JOIN", "LEFT JOIN", "RIGHT JOIN"

// The SELECT text of a design, lines ended by "\n" except the last. An empty design gives "".
// Output fields come in the grid's order; tables reached by links are joined with their links'
// kind (a link whose tables were already joined adds its condition to the ON of the later one);
// tables without a link are cross joined. When a visible field has an aggregate, GROUP BY lists
// the other visible and sorted fields. A criterion is written after the field's expression
// (an "=" is put in front when it starts with no operator); on an aggregated field it goes
// to HAVING. Criteria are ANDed.
QString generateSql(const QueryDesign& design, DatabaseKind kind);

} // namespace platform::querybuilder
