#include "platform/querybuilder/QueryBuilderEngine.h"

#include "platform/core/Exception.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/Query.h"

#include <QSqlRecord>

namespace platform::querybuilder {

// Exact, case-sensitive linear search. The pointer points into columns and stays valid only while
// that list is unchanged.
const CatalogueColumn* CatalogueTable::column(const QString& n) const
{
    for (const CatalogueColumn& c : columns)
        if (c.name == n)
            return &c;
    return nullptr;
}

QueryBuilderEngine::QueryBuilderEngine(Connection* connection) : m_connection(connection) {}

void QueryBuilderEngine::setConnection(Connection* connection)
{
    m_connection = connection;
    // A new connection drops the cache, so the next tables() call reads the new database.
    refresh();
}

DatabaseKind QueryBuilderEngine::kind() const
{
    // With no connection the kind falls back to SQLite, whose default schema is empty.
    return m_connection ? m_connection->kind() : DatabaseKind::SQLite;
}

// A schema equal to this value is stored as "" by tables(), so displayName() and lookups by schema
// leave it out. SQLite has no schemas, so its default is empty.
QString QueryBuilderEngine::defaultSchema(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::PostgreSQL: return QStringLiteral("public");
    case DatabaseKind::SqlServer: return QStringLiteral("dbo");
    case DatabaseKind::SQLite: break;
    }
    return QString();
}

// Every variant yields five columns in the order tables() reads them: schema, table, "T" or "V",
// column, type. Ordering by schema, table and then column position is what lets tables() group
// consecutive rows.
QString QueryBuilderEngine::catalogueSql(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::PostgreSQL:
        // data_type only says 'USER-DEFINED' or 'ARRAY' for those types, so udt_name is reported
        // instead. System schemas are skipped; the underscore in 'pg\_%' is escaped because it is
        // a LIKE wildcard.
        return QStringLiteral(
            "SELECT c.table_schema, c.table_name, CASE t.table_type WHEN 'VIEW' THEN 'V' ELSE 'T' END,\n"
            "  c.column_name,\n"
            "  CASE WHEN c.data_type IN ('USER-DEFINED', 'ARRAY') THEN c.udt_name ELSE c.data_type END\n"
            "FROM information_schema.columns c\n"
            "  JOIN information_schema.tables t\n"
            "    ON t.table_schema = c.table_schema AND t.table_name = c.table_name\n"
            "WHERE c.table_schema NOT IN ('pg_catalog', 'information_schema')\n"
            "  AND c.table_schema NOT LIKE 'pg\\_%'\n"
            "ORDER BY c.table_schema, c.table_name, c.ordinal_position");
    case DatabaseKind::SqlServer:
        return QStringLiteral(
            "SELECT c.TABLE_SCHEMA, c.TABLE_NAME, CASE t.TABLE_TYPE WHEN 'VIEW' THEN 'V' ELSE 'T' END,\n"
            "  c.COLUMN_NAME, c.DATA_TYPE\n"
            "FROM INFORMATION_SCHEMA.COLUMNS c\n"
            "  JOIN INFORMATION_SCHEMA.TABLES t\n"
            "    ON t.TABLE_CATALOG = c.TABLE_CATALOG AND t.TABLE_SCHEMA = c.TABLE_SCHEMA\n"
            "   AND t.TABLE_NAME = c.TABLE_NAME\n"
            "ORDER BY c.TABLE_SCHEMA, c.TABLE_NAME, c.ORDINAL_POSITION");
    case DatabaseKind::SQLite: break;
    }
    return QStringLiteral(
        "SELECT '', m.name, CASE m.type WHEN 'view' THEN 'V' ELSE 'T' END, p.name, p.type\n"
        "FROM sqlite_master m\n"
        "  JOIN pragma_table_info(m.name) p\n"
        "WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'\n"
        "ORDER BY m.name, p.cid");
}

void QueryBuilderEngine::refresh()
{
    // Only drops the cache; nothing is read until the next tables() call.
    m_loaded = false;
    m_tables.clear();
}

const QList<CatalogueTable>& QueryBuilderEngine::tables()
{
    if (m_loaded)
        return m_tables;
    if (!m_connection)
        throw Exception(QStringLiteral("O construtor de consultas não tem conexão com o banco de dados."));
    // Rows are collected into a local list and stored in m_tables only at the end. A throw
    // therefore leaves m_loaded false, and the next call tries the read again.
    QList<CatalogueTable> tables;
    const DatabaseKind k = m_connection->kind();
    const QString fallback = defaultSchema(k);
    // A new CatalogueTable starts whenever the row's schema or name differs from the last table's,
    // which relies on the ORDER BY. On PostgreSQL, rows (public,a,x), (public,a,y), (public,b,z)
    // give table a with x and y and table b with z, both with schema "".
    auto read = [&](const QString& sql) {
        Query q(m_connection, QStringLiteral("QueryBuilderCatalogue"));
        q.setSql(sql);
        q.open();
        QSqlQuery& r = q.result();
        while (r.next()) {
            QString schema = r.value(0).toString();
            if (schema == fallback)
                schema.clear();
            const QString name = r.value(1).toString();
            if (tables.isEmpty() || tables.last().schema != schema || tables.last().name != name) {
                CatalogueTable t;
                t.schema = schema;
                t.name = name;
                // The view flag is taken from the first row of each table.
                t.view = r.value(2).toString() == QLatin1String("V");
                tables.append(t);
            }
            tables.last().columns.append(CatalogueColumn{r.value(3).toString(), r.value(4).toString()});
        }
    };
    if (k == DatabaseKind::SQLite) {
        try {
            read(catalogueSql(k));
        } catch (const Exception&) {
            // A view over a dropped table makes the one-pass read fail: read table by table, skipping it.
            tables.clear();
            Query list(m_connection, QStringLiteral("QueryBuilderCatalogue"));
            list.setSql(QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') "
                                       "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
            list.open();
            QList<QPair<QString, bool>> names;
            // All names are collected and the listing is closed before any per-object query opens.
            while (list.result().next())
                names.append({list.result().value(0).toString(), list.result().value(1).toString() == QLatin1String("view")});
            list.close();
            for (const auto& n : names) {
                Query cols(m_connection, QStringLiteral("QueryBuilderCatalogue"));
                QString quoted = n.first;
                // Embedded double quotes are doubled so the name stays one quoted identifier: a"b
                // becomes "a""b".
                quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
                cols.setSql(QStringLiteral("PRAGMA table_info(\"") + quoted + QStringLiteral("\")"));
                CatalogueTable t;
                t.name = n.first;
                t.view = n.second;
                try {
                    cols.open();
                    while (cols.result().next())
                        t.columns.append(CatalogueColumn{cols.result().value(1).toString(), cols.result().value(2).toString()});
                } catch (const Exception&) {
                    // An object whose columns cannot be read is left out of the catalogue
                    // altogether.
                    continue;
                }
                tables.append(t);
            }
        }
    } else {
        read(catalogueSql(k));
    }
    m_tables = tables;
    m_loaded = true;
    return m_tables;
}

const CatalogueTable* QueryBuilderEngine::findTable(const QString& schema, const QString& name)
{
    // Loads the catalogue on first use, so this can throw. The schema must be "" for the default
    // schema. The pointer points into m_tables and is valid until the next refresh or new
    // connection.
    for (const CatalogueTable& t : tables())
        if (t.schema == schema && t.name == name)
            return &t;
    return nullptr;
}

QueryPreview QueryBuilderEngine::preview(const QString& sql, int maxRows)
{
    if (!m_connection)
        throw Exception(QStringLiteral("O construtor de consultas não tem conexão com o banco de dados."));
    Query q(m_connection, QStringLiteral("QueryBuilderPreview"));
    q.setCommandTimeout(m_connection->commandTimeout());
    q.setSql(sql);
    q.open();
    QueryPreview p;
    QSqlQuery& r = q.result();
    // Column names come from the record before any row is read, so a query without rows still has
    // its headers.
    const QSqlRecord rec = r.record();
    for (int i = 0; i < rec.count(); ++i)
        p.columns.append(rec.fieldName(i));
    while (r.next()) {
        // The check runs after next() has found a row, so more is set only when a row past maxRows
        // really exists. With maxRows 100 and exactly 100 rows, the loop ends on next() returning
        // false and more stays false. A 101st row sets it.
        if (p.rows.size() >= maxRows) {
            p.more = true;
            break;
        }
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row.append(r.value(i));
        p.rows.append(row);
    }
    return p;
}

} // namespace platform::querybuilder
