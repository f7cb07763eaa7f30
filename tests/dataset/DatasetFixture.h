/*
 * Builds the ITENS test table with three rows on SQLite or on a PostgreSQL server reached through
 * testsupport, and wraps it in a Connection, Query, Provider and ClientDataSet chain. A test calls
 * setUp first, which creates the database, table and rows and then attaches the provider. After
 * that, load replaces the request and reopens the dataset, and dbValue reads back through a
 * separate QSqlQuery to see what was really written. BACKENDS_DATA and SETUP_ITEMS make a
 * data-driven test run once per backend and skip when PostgreSQL is not available.
 */
#pragma once
// Shared by the dataset tests: the same test table on SQLite and on PostgreSQL.
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Query.h"
#include "support/TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <memory>

namespace fixture {

inline QString sqliteString(const QString& file) { return QStringLiteral("Provider=SQLite;Data Source=") + file; }

// A connection string for a fresh database of the backend ("" when PostgreSQL is not configured).
inline QString newDatabase(const QString& backend)
{
    // Only the exact text "sqlite" takes this branch; every other value, including the "pg" of
    // BACKENDS_DATA, goes to PostgreSQL.
    if (backend == QLatin1String("sqlite")) {
        const QString file = testsupport::tempFolder() + QStringLiteral("test.db");
        {
            // The named connection is opened and closed only to create the file. The inner scope
            // destroys this QSqlDatabase handle before removeDatabase, as Qt requires for a
            // connection that is being removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture-create"));
            db.setDatabaseName(file);
            db.open();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture-create"));
        return sqliteString(file);
    }
    // Both failures return an empty string, which setUp turns into false and SETUP_ITEMS turns
    // into a skip.
    testsupport::PgServer pg;
    if (!testsupport::pgServer(&pg))
        return QString();
    const QString name = testsupport::createPgDatabase(QStringLiteral("grds"));
    if (name.isEmpty())
        return QString();
    // The arguments are host, then port, then catalogue name and user together, filling %1 to %4
    // in that order.
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1,%2;Initial Catalog=%3;User ID=%4")
        .arg(pg.host)
        .arg(pg.port)
        .arg(name, pg.user);
}

// The message of the failure of f ("" when it does not fail).
inline QString failureOf(const std::function<void()>& f)
{
    // Only exceptions derived from std::exception are turned into a message; any other exception
    // passes through to the caller.
    try {
        f();
    } catch (const std::exception& e) {
        return platform::errorText(e);
    }
    return QString();
}

inline void exec(platform::Connection& c, const QString& sql)
{
    // Opens first, so a Connection that was only given its string, like the tests' second
    // connection, can be used directly.
    c.open();
    QSqlQuery q(c.database());
    // QFAIL records the failure and returns from this helper only; the calling test goes on after
    // it.
    if (!q.exec(sql))
        QFAIL(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()));
}

inline QString itemsDdl(platform::DatabaseKind k)
{
    // The two dialects differ in how the key is generated (SERIAL against AUTOINCREMENT) and in
    // the binary type (BYTEA against BLOB).
    if (k == platform::DatabaseKind::PostgreSQL)
        return QStringLiteral("CREATE TABLE ITENS (ID SERIAL PRIMARY KEY, NOME VARCHAR(60), QTD INTEGER, "
                              "PRECO DOUBLE PRECISION, DATA TIMESTAMP, DADOS BYTEA, OBS TEXT)");
    return QStringLiteral("CREATE TABLE ITENS (ID INTEGER PRIMARY KEY AUTOINCREMENT, NOME VARCHAR(60), QTD INTEGER, "
                          "PRECO REAL, DATA TIMESTAMP, DADOS BLOB, OBS TEXT)");
}

// A connection, query, provider and client dataset over the table ITENS with three rows.
struct Items {
    // Members are built in declaration order, and query takes &conn while provider takes &query,
    // so conn must stay declared before query, and query before provider.
    platform::Connection conn;
    platform::Query query{&conn, QStringLiteral("QryItens")};
    platform::Provider provider{&query, QStringLiteral("PItens")};
    platform::ClientDataSet cds{QStringLiteral("CDItens")};
    QString connectionString;

    bool setUp(const QString& backend)
    {
        connectionString = newDatabase(backend);
        if (connectionString.isEmpty())
            return false;
        conn.setConnectionString(connectionString);
        conn.open();
        // The DDL is chosen from conn.kind(), which is only read after open.
        exec(conn, itemsDdl(conn.kind()));
        exec(conn, QStringLiteral("INSERT INTO ITENS (NOME, QTD, PRECO, DATA) VALUES ('Caneta', 10, 2.5, '2024-01-15 10:30:00')"));
        exec(conn, QStringLiteral("INSERT INTO ITENS (NOME, QTD, PRECO, DATA) VALUES ('Lápis', 20, 1.25, '2024-02-01 08:00:00')"));
        // The third row leaves QTD NULL and DATA unset, and the tests depend on both being null.
        exec(conn, QStringLiteral("INSERT INTO ITENS (NOME, QTD, PRECO) VALUES ('Borracha', NULL, 0.75)"));
        cds.setProvider(&provider);
        return true;
    }

    // The default ordering by ID gives the rows in insertion order: Caneta, Lápis, Borracha.
    void load(const QString& sql = QStringLiteral("SELECT * FROM ITENS ORDER BY ID"))
    {
        cds.close();
        cds.dataRequest(sql);
        cds.open();
    }

    // A value straight from the database, through another statement.
    QVariant dbValue(const QString& sql)
    {
        QSqlQuery q(conn.database());
        // An invalid QVariant comes back both when the statement fails and when it returns no row.
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }
};

} // namespace fixture

// Adds one data row per backend; the "pg" value takes the non-SQLite branch of newDatabase.
#define BACKENDS_DATA()                                   \
    QTest::addColumn<QString>("backend");                 \
    QTest::newRow("sqlite") << QStringLiteral("sqlite");  \
    QTest::newRow("postgresql") << QStringLiteral("pg")

// setUp returns false only when newDatabase gives an empty string, which can only happen on the
// PostgreSQL path, so only that run is skipped.
#define SETUP_ITEMS(items)                                                               \
    QFETCH(QString, backend);                                                            \
    fixture::Items items;                                                                \
    if (!items.setUp(backend))                                                           \
        QSKIP("PostgreSQL not configured (GR_TEST_PG_HOST)");
