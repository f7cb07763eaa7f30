#pragma once
#include "platform/dataset/DataLink.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace platform {

enum class IsolationLevel { Unspecified, ReadCommitted };

// A database connection named by a connection string: "File Name=<path of a .udl file>",
// or the initstring of a data-link file written inline ("Provider=...;Data Source=...").
//
// Time-outs and isolation, as far as each driver lets them be set:
// - SQL Server (ODBC/FreeTDS): login and connection time-outs; read committed after connecting;
//   the command time-out on each statement (ODBC statement attribute, see CommandTimeout.h).
// - PostgreSQL: connect_timeout and statement_timeout (per query too); read committed.
// - SQLite: the connection time-out is the lock wait (busy time-out); no command time-out;
//   SQLite transactions are always serializable.
class Query;

class Connection {
public:
    explicit Connection(const QString& name = QString());
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QString name() const { return m_name; }

    QString connectionString() const { return m_connectionString; }
    // A "File Name=" string whose file does not exist raises platform::Exception.
    void setConnectionString(const QString& text);

    int connectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }
    int commandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    IsolationLevel isolationLevel() const { return m_isolation; }
    void setIsolationLevel(IsolationLevel level); // applied at once when connected
    bool keepConnection() const { return m_keepConnection; }
    void setKeepConnection(bool keep) { m_keepConnection = keep; }
    bool loginPrompt() const { return false; }

    // Runs before every opening (it may change the connection string).
    std::function<void(Connection& sender)> onBeforeConnect;

    // Opens the connection (nothing when connected). Raises platform::Exception with the cause:
    // the data-link file, the provider, the server or the login. No text carries the password.
    void open();
    void close(); // rolls back an open transaction
    bool connected() const { return m_connected; }
    void setConnected(bool on) { on ? open() : close(); }

    // At most one transaction at a time.
    bool inTransaction() const { return m_inTransaction; }
    void beginTransaction(); // raises when one is open already
    void commitTransaction();
    void rollbackTransaction();

    // Valid only while connected.
    QSqlDatabase database() const;
    DatabaseKind kind() const { return m_target.kind; }
    const DataLinkTarget& target() const { return m_target; }

    // Internal: the statement time-out of the session (PostgreSQL), set by queries with their own.
    void useStatementTimeout(int seconds);
    // Text of a database error for messages, with the password removed.
    QString scrub(const QString& text) const;
    // Primary-key columns of a table (cached while connected).
    QStringList primaryKey(const QString& table);
    // Bumped at every opening; queries rebuild their statements when it changes.
    int generation() const { return m_generation; }
    // Queries on this connection; closing the connection closes them.
    void attachQuery(Query* q);
    void detachQuery(Query* q);

private:
    void applySessionSettings();
    QString m_name;
    QString m_sqlName; // QSqlDatabase connection name
    QString m_connectionString;
    int m_connectionTimeout = 100;
    int m_commandTimeout = 100;
    IsolationLevel m_isolation = IsolationLevel::ReadCommitted;
    bool m_keepConnection = false;
    bool m_connected = false;
    bool m_inTransaction = false;
    int m_sessionTimeout = -1;
    int m_generation = 0;
    bool m_timeZoneSet = false;
    DataLinkTarget m_target;
    QMap<QString, QStringList> m_keys;
    QList<Query*> m_queries;
};

} // namespace platform
