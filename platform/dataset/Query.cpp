#include "platform/dataset/Query.h"

#include "platform/core/Exception.h"
#include "platform/dataset/CommandTimeout.h"
#include "platform/dataset/Connection.h"

#include <QSqlDriver>
#include <QSqlError>

namespace platform {

namespace {
QString sqlErrorText(const QSqlError& e)
{
    QString db = e.databaseText().trimmed();
    QString drv = e.driverText().trimmed();
    if (db.isEmpty())
        return drv.isEmpty() ? QStringLiteral("Erro desconhecido do banco de dados.") : drv;
    return db;
}
} // namespace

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
    m_lines = text.split(QLatin1Char('\n'));
    if (text.isEmpty())
        m_lines.clear();
}

void Query::ensure()
{
    if (!m_connection)
        throw Exception(QStringLiteral("%1: nenhuma conexão definida.").arg(m_name));
    m_connection->open();
    m_connection->useStatementTimeout(m_commandTimeout);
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

void Query::prepareWithTimeout(const QString& text)
{
    if (!m_query->prepare(text))
        fail(*m_query);
    // Qt's ODBC driver sets no command time-out: the statement gets it before it runs.
    if (usesOdbc())
        setOdbcCommandTimeout(*m_query, m_commandTimeout);
}

void Query::fail(const QSqlQuery& q) const
{
    throw Exception(m_connection->scrub(sqlErrorText(q.lastError())));
}

void Query::prepare()
{
    close();
    ensure();
    const QString text = sql();
    prepareWithTimeout(text);
    m_prepared = true;
    m_preparedText = text;
}

int Query::execSQL()
{
    const QString text = sql();
    if (text.trimmed().isEmpty())
        throw Exception(QStringLiteral("%1: nenhum comando SQL definido.").arg(m_name));
    ensure();
    if (m_prepared && m_preparedText == text) {
        if (!m_query->exec())
            fail(*m_query);
    } else if (usesOdbc()) {
        m_query->setForwardOnly(true);
        prepareWithTimeout(text);
        if (!m_query->exec())
            fail(*m_query);
    } else {
        m_query->setForwardOnly(true);
        if (!m_query->exec(text))
            fail(*m_query);
    }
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
    ensure();
    m_query->setForwardOnly(true);
    if (usesOdbc()) {
        // Decimals arrive as their texts, to be read exactly.
        m_query->setNumericalPrecisionPolicy(QSql::HighPrecision);
        prepareWithTimeout(text);
        if (!m_query->exec())
            fail(*m_query);
    } else if (!m_query->exec(text)) {
        fail(*m_query);
    }
    m_active = true;
}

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
    const QString t = databaseText.trimmed();
    throw Exception(m_connection->scrub(t.isEmpty() ? QStringLiteral("Erro desconhecido do banco de dados.") : t));
}

void Query::close()
{
    if (m_query)
        m_query.reset();
    m_active = false;
    m_prepared = false;
}

} // namespace platform
