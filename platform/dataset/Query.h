#pragma once
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct sqlite3;
struct pg_conn;

namespace platform {

class Connection;

// A SQL command on a connection: its text, a command time-out, and a result read forward-only.
// A provider reads its rows into a client dataset; the command query of the data module
// executes statements with execSQL.
class Query {
public:
    explicit Query(Connection* connection = nullptr, const QString& name = QString());
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    QString name() const { return m_name; }
    Connection* connection() const { return m_connection; }
    void setConnection(Connection* c);

    // The SQL text, kept as lines.
    QString sql() const { return m_lines.join(QLatin1Char('\n')); }
    void setSql(const QString& text);
    void clearSql() { close(); m_lines.clear(); }
    void addSql(const QString& line) { m_lines.append(line); }
    QStringList& lines() { return m_lines; }

    // Seconds; 30 by default. 0: no limit.
    int commandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }

    // Opens the connection when closed and prepares the text (errors raise platform::Exception).
    void prepare();
    // Executes a statement that returns no rows; returns the number of rows affected (-1 unknown).
    int execSQL();
    // Runs the SELECT and keeps the result for reading forward (first row not yet read).
    void open();
    void close();
    bool isActive() const { return m_active; }
    // For reading rows straight from SQLite: opens the connection like open() and answers its
    // native handle, or nullptr when the connection is not SQLite (nothing is run).
    sqlite3* sqliteHandle();
    // The same for PostgreSQL: the libpq connection, or nullptr when it is not PostgreSQL.
    pg_conn* postgresHandle();
    // Raises the error of a statement run on the native handle, as open() would.
    [[noreturn]] void raise(const QString& databaseText) const;
    // The rows were read through the native handle: the query counts as open until close().
    void markActive() { m_active = true; }
    QSqlQuery& result() { return *m_query; }

private:
    void* nativeHandle(const char* driver, const char* typeName);
    void ensure();
    bool usesOdbc() const;
    // Runs one round trip of the statement (see Connection::reconnectAfter); raises its failure.
    bool run(const std::function<bool()>& step);
    bool execText(const QString& text);
    QString m_name;
    Connection* m_connection;
    QStringList m_lines;
    int m_commandTimeout = 30;
    bool m_active = false;
    bool m_prepared = false;
    int m_generation = -1;
    QString m_preparedText;
    std::unique_ptr<QSqlQuery> m_query;
};

} // namespace platform
