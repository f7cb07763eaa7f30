#include "platform/dataset/Connection.h"

#include "platform/core/Exception.h"
#include "platform/core/Paths.h"
#include "platform/dataset/Query.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>

#include <atomic>

namespace platform {

namespace {
std::atomic<int> g_counter{0};

QString fileNameOf(const QString& connectionString)
{
    const QString s = connectionString.trimmed();
    static const QString prefix = QStringLiteral("File Name=");
    if (s.startsWith(prefix, Qt::CaseInsensitive)) {
        QString path = s.mid(prefix.size()).trimmed();
        if (path.endsWith(QLatin1Char(';')))
            path.chop(1);
        if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
            path = path.mid(1, path.size() - 2);
        return resolveCaseInsensitive(path);
    }
    return QString();
}

QString errorOf(const QSqlError& e)
{
    QString db = e.databaseText().trimmed();
    QString drv = e.driverText().trimmed();
    if (db.isEmpty())
        return drv;
    if (drv.isEmpty() || db.contains(drv))
        return db;
    return db + QStringLiteral(" (") + drv + QLatin1Char(')');
}
} // namespace

Connection::Connection(const QString& name)
    : m_name(name), m_sqlName(QStringLiteral("gr-conn-%1").arg(++g_counter))
{
}

Connection::~Connection()
{
    try {
        close();
    } catch (...) {
    }
    for (Query* q : m_queries)
        q->setConnection(nullptr);
    if (QSqlDatabase::contains(m_sqlName))
        QSqlDatabase::removeDatabase(m_sqlName);
}

void Connection::setConnectionString(const QString& text)
{
    const QString file = fileNameOf(text);
    if (!file.isEmpty() || text.trimmed().startsWith(QLatin1String("File Name="), Qt::CaseInsensitive)) {
        QFileInfo fi(file);
        if (file.isEmpty() || !fi.exists() || !fi.isFile())
            throw Exception(QStringLiteral("O arquivo de conexão \"%1\" não existe.").arg(file));
    }
    m_connectionString = text;
}

void Connection::open()
{
    if (m_connected)
        return;
    if (onBeforeConnect)
        onBeforeConnect(*this);
    if (m_connectionString.trimmed().isEmpty())
        throw Exception(QStringLiteral("A conexão com o banco de dados não foi configurada."));
    const QString file = fileNameOf(m_connectionString);
    DataLinkProperties props;
    QString base;
    if (!file.isEmpty()) {
        props = readDataLinkFile(file);
        base = QFileInfo(file).absolutePath();
    } else {
        props = DataLinkProperties::parse(m_connectionString);
    }
    m_target = mapDataLink(props, base, m_connectionTimeout, m_commandTimeout);

    if (!QSqlDatabase::isDriverAvailable(m_target.driver))
        throw Exception(QStringLiteral("O driver de banco de dados %1 não está instalado.").arg(m_target.driver));
    if (m_target.kind == DatabaseKind::SQLite && !QFileInfo(m_target.database).isFile())
        throw Exception(QStringLiteral("O banco de dados SQLite \"%1\" não existe.").arg(m_target.database));

    QSqlDatabase db;
    if (QSqlDatabase::contains(m_sqlName)) {
        db = QSqlDatabase::database(m_sqlName, false);
        if (db.driverName() != m_target.driver) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_sqlName);
        }
    }
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(m_target.driver, m_sqlName);
    switch (m_target.kind) {
    case DatabaseKind::SQLite:
        db.setDatabaseName(m_target.database);
        break;
    case DatabaseKind::PostgreSQL:
        db.setHostName(m_target.host);
        db.setPort(m_target.port);
        db.setDatabaseName(m_target.database);
        db.setUserName(m_target.user);
        db.setPassword(m_target.password);
        break;
    case DatabaseKind::SqlServer:
        db.setDatabaseName(freeTdsConnectionString(m_target.host, m_target.port, m_target.database, m_target.user,
                                                   m_target.password));
        break;
    }
    db.setConnectOptions(m_target.connectOptions);
    if (!db.open()) {
        const QString cause = scrub(errorOf(db.lastError()));
        throw Exception(QStringLiteral("Não foi possível conectar ao banco de dados (%1): %2")
                            .arg(m_target.describe(), cause.isEmpty() ? QStringLiteral("erro desconhecido") : cause));
    }
    m_connected = true;
    m_timeZoneSet = false;
    ++m_generation;
    m_inTransaction = false;
    m_sessionTimeout = m_commandTimeout;
    m_keys.clear();
    try {
        applySessionSettings();
    } catch (...) {
        close();
        throw;
    }
}

void Connection::applySessionSettings()
{
    if (!m_connected)
        return;
    QSqlQuery q(database());
    if (m_target.kind == DatabaseKind::PostgreSQL && !m_timeZoneSet) {
        // Date-times travel as UTC instants: the session must read them in this machine's zone.
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        bool ok = !zone.isEmpty() && q.exec(QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromLatin1(zone).remove(QLatin1Char('\''))));
        if (!ok) {
            const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
            ok = q.exec(QStringLiteral("SET TIME ZONE INTERVAL '%1%2:%3' HOUR TO MINUTE")
                            .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                            .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                            .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0')));
        }
        m_timeZoneSet = ok;
    }
    if (m_isolation != IsolationLevel::ReadCommitted)
        return;
    QString sql;
    if (m_target.kind == DatabaseKind::PostgreSQL)
        sql = QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED");
    else if (m_target.kind == DatabaseKind::SqlServer)
        sql = QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    if (sql.isEmpty())
        return;
    if (!q.exec(sql))
        throw Exception(scrub(errorOf(q.lastError())));
}

void Connection::setIsolationLevel(IsolationLevel level)
{
    m_isolation = level;
    if (m_connected && !m_inTransaction)
        applySessionSettings();
}

void Connection::close()
{
    if (!m_connected)
        return;
    for (Query* q : QList<Query*>(m_queries))
        q->close();
    {
        QSqlDatabase db = QSqlDatabase::database(m_sqlName, false);
        if (m_inTransaction)
            db.rollback();
        db.close();
    }
    m_connected = false;
    m_inTransaction = false;
    m_keys.clear();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_sqlName, false);
}

void Connection::beginTransaction()
{
    open();
    if (m_inTransaction)
        throw Exception(QStringLiteral("Já existe uma transação aberta nesta conexão."));
    QSqlDatabase db = database();
    if (!db.transaction())
        throw Exception(scrub(errorOf(db.lastError())));
    m_inTransaction = true;
}

void Connection::commitTransaction()
{
    if (!m_inTransaction)
        return;
    QSqlDatabase db = database();
    m_inTransaction = false;
    if (!db.commit()) {
        const QString cause = scrub(errorOf(db.lastError()));
        db.rollback();
        throw Exception(cause);
    }
}

void Connection::rollbackTransaction()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    QSqlDatabase db = database();
    if (!db.rollback())
        throw Exception(scrub(errorOf(db.lastError())));
}

void Connection::useStatementTimeout(int seconds)
{
    if (!m_connected || m_target.kind != DatabaseKind::PostgreSQL || seconds == m_sessionTimeout)
        return;
    QSqlQuery q(database());
    if (q.exec(QStringLiteral("SET statement_timeout = %1").arg(qMax(0, seconds) * 1000)))
        m_sessionTimeout = seconds;
}

QString Connection::scrub(const QString& text) const
{
    // Whatever its length: a password of one character masks every occurrence of that character.
    QString out = text;
    // A connection text echoed by a driver: the value after PWD= or Password= goes whole.
    static const QRegularExpression pair(QStringLiteral("\\b(PWD|PASSWORD)(\\s*=\\s*)(\\{[^}]*\\}|\"[^\"]*\"|'[^']*'|[^;\\s]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    out.replace(pair, QStringLiteral("\\1\\2****"));
    if (!m_target.password.isEmpty())
        out.replace(m_target.password, QStringLiteral("****"));
    return out;
}

QStringList Connection::primaryKey(const QString& table)
{
    const QString k = table.toUpper();
    auto it = m_keys.find(k);
    if (it != m_keys.end())
        return *it;
    QStringList cols;
    if (m_connected) {
        QSqlDatabase db = database();
        QSqlIndex idx = db.primaryIndex(table);
        if (idx.isEmpty() && m_target.kind == DatabaseKind::PostgreSQL)
            idx = db.primaryIndex(table.toLower());
        for (int i = 0; i < idx.count(); ++i)
            cols << idx.fieldName(i);
    }
    m_keys.insert(k, cols);
    return cols;
}

} // namespace platform

namespace platform {

void Connection::attachQuery(Query* q)
{
    if (!m_queries.contains(q))
        m_queries.append(q);
}

void Connection::detachQuery(Query* q)
{
    m_queries.removeAll(q);
}

} // namespace platform
