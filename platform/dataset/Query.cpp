/*
 * Wraps a QSqlQuery over a Connection and rebuilds it when the connection's generation changes, so
 * a QSqlQuery made on an older link is not reused. Every statement goes through run. run calls
 * ensure to open the link, apply the time-out and refresh the QSqlQuery, holds a Connection::Busy
 * around the step, and on failure lets the connection reconnect once before raising its failure
 * text. prepare, execSQL and open differ only in the step they hand to run. close drops the
 * QSqlQuery and clears the active and prepared flags.
 */
#include "platform/dataset/Query.h"

#include "platform/core/Exception.h"
#include "platform/dataset/CommandTimeout.h"
#include "platform/dataset/Connection.h"

#include <QSqlDriver>
#include <QSqlError>

namespace platform {

// m_connection starts null so that setConnection sees a change and attaches this query to the
// connection.
Query::Query(Connection* connection, const QString& name) : m_name(name), m_connection(nullptr)
{
    setConnection(connection);
}

Query::~Query()
{
    close();
    if (m_connection)
        m_connection->detachQuery(this);
}

// The query is closed first so that no open result outlives the link it came from. It is detached
// from the old connection before it is attached to the new one.
void Query::setConnection(Connection* c)
{
    if (c == m_connection)
        return;
    close();
    if (m_connection)
        m_connection->detachQuery(this);
    m_connection = c;
    if (m_connection)
        m_connection->attachQuery(this);
}

void Query::setSql(const QString& text)
{
    close();
    // An empty text would split into one empty line; the clear keeps lines() empty instead.
    m_lines = text.split(QLatin1Char('\n'));
    if (text.isEmpty())
        m_lines.clear();
}

void Query::ensure()
{
    if (!m_connection)
        throw Exception(QStringLiteral("%1: nenhuma conexão definida.").arg(m_name));
    m_connection->openForStatement();
    m_connection->useStatementTimeout(m_commandTimeout);
    // A changed generation means the connection was opened again. The old QSqlQuery and any
    // preparation belong to the earlier link, so both are dropped.
    if (m_query && m_generation != m_connection->generation()) {
        m_query.reset();
        m_prepared = false;
    }
    m_generation = m_connection->generation();
    if (!m_query)
        m_query = std::make_unique<QSqlQuery>(m_connection->database());
}

bool Query::usesOdbc() const
{
    return m_connection && m_connection->database().driverName() == QLatin1String("QODBC");
}

bool Query::execText(const QString& text)
{
    m_query->setForwardOnly(true);
    // Qt's ODBC driver sets no command time-out: the statement gets it before it runs.
    if (usesOdbc()) {
        if (!m_query->prepare(text))
            return false;
        setOdbcCommandTimeout(*m_query, m_commandTimeout);
        return m_query->exec();
    }
    return m_query->exec(text);
}

bool Query::run(const std::function<bool()>& step)
{
    // A link found broken outside a transaction is opened again and the statement runs once more.
    for (int attempt = 0;; ++attempt) {
        ensure();
        bool ok;
        {
            // The Busy scope covers only the step, so reading the error and reconnecting happen
            // outside it.
            Connection::Busy busy(*m_connection, m_commandTimeout);
            ok = step();
        }
        if (ok)
            return true;
        const QSqlError e = m_query->lastError();
        const QString cause = m_connection->failureText(e);
        // Only the first failure may retry. A second failure, or one the connection will not
        // reconnect after, raises the failure text, which was taken before any reconnect.
        if (attempt == 0 && m_connection->reconnectAfter(e))
            continue;
        throw Exception(cause);
    }
}

void Query::prepare()
{
    close();
    const QString text = sql();
    run([&] {
        if (!m_query->prepare(text))
            return false;
        if (usesOdbc())
            setOdbcCommandTimeout(*m_query, m_commandTimeout);
        return true;
    });
    m_prepared = true;
    m_preparedText = text;
}

int Query::execSQL()
{
    const QString text = sql();
    if (text.trimmed().isEmpty())
        throw Exception(QStringLiteral("%1: nenhum comando SQL definido.").arg(m_name));
    run([&] {
        // A statement prepared on a link that broke is prepared again on the new one.
        if (m_prepared && m_preparedText == text)
            return m_query->exec();
        return execText(text);
    });
    // The count is read before finish() releases the result.
    const int n = m_query->numRowsAffected();
    m_query->finish();
    return n;
}

void Query::open()
{
    const QString text = sql();
    if (text.trimmed().isEmpty())
        throw Exception(QStringLiteral("%1: nenhum comando SQL definido.").arg(m_name));
    close();
    run([&] {
        // Decimals arrive as their texts, to be read exactly.
        if (usesOdbc())
            m_query->setNumericalPrecisionPolicy(QSql::HighPrecision);
        return execText(text);
    });
    m_active = true;
}

// Closes any result and opens the link through ensure. It answers the driver's native handle only
// when the driver name matches and the handle's type name is one of the '|'-separated names. The
// handle QVariant holds the pointer value itself, which the last line reads out.
void* Query::nativeHandle(const char* driver, const char* typeName)
{
    if (sql().trimmed().isEmpty())
        throw Exception(QStringLiteral("%1: nenhum comando SQL definido.").arg(m_name));
    close();
    ensure();
    const QSqlDatabase db = m_connection->database();
    if (db.driverName() != QLatin1String(driver) || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || !QByteArrayList(QByteArray(typeName).split('|')).contains(QByteArray(h.typeName())))
        return nullptr;
    return *static_cast<void* const*>(h.constData());
}

sqlite3* Query::sqliteHandle() { return static_cast<sqlite3*>(nativeHandle("QSQLITE", "sqlite3*")); }

pg_conn* Query::postgresHandle() { return static_cast<pg_conn*>(nativeHandle("QPSQL", "PGconn*|pg_conn*")); }

void Query::raise(const QString& databaseText) const
{
    throw Exception(m_connection->failureText(databaseText));
}

void Query::close()
{
    if (m_query)
        m_query.reset();
    m_active = false;
    m_prepared = false;
}

} // namespace platform
