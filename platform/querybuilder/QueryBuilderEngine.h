#pragma once
#include "platform/dataset/DataLink.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform {
class Connection;
}

namespace platform::querybuilder {

struct CatalogueColumn {
    QString name;
    QString type; // the database's own type name
};

struct CatalogueTable {
    QString schema; // "" for the default schema (SQLite; "public" on PostgreSQL, "dbo" on SQL Server)
    QString name;
    bool view = false;
    QList<CatalogueColumn> columns; // in the table's order
    // "schema.name", or the name alone in the default schema.
    QString displayName() const { return schema.isEmpty() ? name : schema + QLatin1Char('.') + name; }
    const CatalogueColumn* column(const QString& name) const;
};

// The first rows of a query, for the builder's result page.
struct QueryPreview {
    QStringList columns;
    QList<QVariantList> rows;
    bool more = false; // the query has rows past the ones read
};

// The query builder's view of a database: its tables and views with their columns and types,
// read from the database's own catalogue, and a preview run of a query. Works on the connection
// it is given (opened on demand); it never owns it.
class QueryBuilderEngine {
public:
    explicit QueryBuilderEngine(Connection* connection = nullptr);

    Connection* connection() const { return m_connection; }
    void setConnection(Connection* connection);
    DatabaseKind kind() const;

    // The catalogue, read once (on first use) and kept until refresh(). Opens the connection;
    // throws platform::Exception with the database's message.
    const QList<CatalogueTable>& tables();
    const CatalogueTable* findTable(const QString& schema, const QString& name);
    void refresh();

    // The one text that reads the catalogue of a database: one row per column, ordered by table
    // and column position, with the columns schema, table, kind ("T" table, "V" view), column, type.
    static QString catalogueSql(DatabaseKind kind);
    // The schema that is left out of display names and of generated SQL.
    static QString defaultSchema(DatabaseKind kind);

    // Runs a SELECT and reads at most maxRows rows. Throws platform::Exception.
    QueryPreview preview(const QString& sql, int maxRows);

private:
    Connection* m_connection;
    bool m_loaded = false;
    QList<CatalogueTable> m_tables;
};

} // namespace platform::querybuilder
