#pragma once
#include "platform/dataset/CommandTimeout.h"
#include "platform/dataset/DataLink.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <chrono>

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
//
// A broken link (the server restarted, a dropped network) is found when a round trip fails: the
// connection then counts as closed and the next use opens it again with the same settings. A
// command that finds the link broken outside a transaction reconnects once and runs again; a
// transaction whose link broke is never resumed: its statements and its commit fail until the
// caller rolls it back.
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

    // At most one transaction at a time. A transaction whose link broke stays "in transaction"
    // (and fails every statement and the commit) until it is rolled back.
    bool inTransaction() const { return m_inTransaction || m_transactionLost; }
    void beginTransaction(); // raises when one is open already
    void commitTransaction();
    void rollbackTransaction(); // never raises for a link that broke: the server drops the transaction

    // Opens the connection and raises when its transaction was lost with the link: what every
    // statement calls before it runs.
    void openForStatement();
    // After a failed round trip: when the link broke outside a transaction (and the command did not
    // run out of time), the connection is opened again and true is returned, for the command to run
    // once more. Otherwise false; a broken link leaves the connection closed.
    bool reconnectAfter(const QSqlError& error);
    // The same after a failure of the native interface, judged by the state of the link.
    bool reconnectIfBroken();
    // The text of a failed round trip: what failed, in Portuguese, then the driver's text. Call it
    // before reconnectAfter, which forgets the state of the broken link.
    QString failureText(const QSqlError& error) const;
    // The same for an error of the native SQLite interface (its text alone).
    QString failureText(const QString& databaseText) const;
    // A failure that is no fault of the statement (link lost, time-out, lock, damaged file):
    // it ends the command instead of going to the reconcile dialog.
    bool isLinkFailure(const QSqlError& error) const;

    // Marks a round trip (or a run of them): while one is open on PostgreSQL, the client side ends a
    // command whose server stops answering (see CommandWatch). Nested marks renew the limit.
    class Busy {
    public:
        Busy(Connection& c, int seconds) : m_c(c) { m_c.beginBusy(seconds); }
        ~Busy() { m_c.endBusy(); }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        // Renews the limit (a long read, one more statement).
        void renew(int seconds)
        {
            m_c.renewBusy(seconds);
            m_renewed = std::chrono::steady_clock::now();
        }
        // Something arrived from the server (a row): the limit starts again, checked at most once
        // a second. A read whose rows keep coming is never cut; the limit is for waiting.
        void arrived(int seconds)
        {
            const auto now = std::chrono::steady_clock::now();
            if (now - m_renewed >= std::chrono::seconds(1)) {
                m_c.renewBusy(seconds);
                m_renewed = now;
            }
        }

    private:
        Connection& m_c;
        std::chrono::steady_clock::time_point m_renewed = std::chrono::steady_clock::now();
    };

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
    enum class Failure { Other, LinkLost, Refused, TooMany, TimeOut, Locked, Damaged };
    Failure classify(const QString& text, const QString& code) const;
    bool reconnectAfter(Failure kind);
    QString describe(Failure kind, const QString& detail) const;
    bool linkBroken() const;
    // Forgets a broken link: queries closed, the connection closed, an open transaction lost.
    void dropLink();
    void beginBusy(int seconds);
    void renewBusy(int seconds);
    void endBusy();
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
    bool m_transactionLost = false;
    int m_busy = 0;
    int m_watchSeconds = 0; // the limit last set on the link (a query's own time-out, say)
    CommandWatch m_watch;
    int m_sessionTimeout = -1;
    int m_generation = 0;
    bool m_timeZoneSet = false;
    DataLinkTarget m_target;
    QMap<QString, QStringList> m_keys;
    QList<Query*> m_queries;
};

} // namespace platform
