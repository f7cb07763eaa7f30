#pragma once
#include <QList>
#include <QString>

namespace testsupport {

// A PostgreSQL server of the test's own (its own data folder under /tmp and its own port on
// loopback), for tests that stop, restart or freeze the server. The shared server is never touched.
// Runs initdb and pg_ctl as the user postgres when the test runs as root. Every wait has a time-out;
// the destructor stops the server (and wakes a frozen backend first) and removes the folder.
class OwnPgServer {
public:
    OwnPgServer() = default;
    ~OwnPgServer();
    OwnPgServer(const OwnPgServer&) = delete;
    OwnPgServer& operator=(const OwnPgServer&) = delete;

    // False (with the reason in error()) when PostgreSQL is not installed or did not start.
    bool start();
    // mode: "fast" or "immediate".
    bool stop(const QString& mode = QStringLiteral("fast"));
    // Stops the server with "immediate" after a delay, from another process: the test's own thread
    // may be blocked in a statement by then.
    void stopLater(int milliseconds);
    bool running() const;
    // Freezes a process of the server (a backend) with SIGSTOP; thaw() (and the destructor) wake it.
    bool freeze(qint64 pid);
    void thaw();

    int port() const { return m_port; }
    QString error() const { return m_error; }
    // An initstring of a data-link file for its database "postgres".
    QString initString() const;

private:
    bool run(const QString& program, const QStringList& args, int timeoutMs, QString* output = nullptr);
    QStringList asPostgres(const QString& program) const;
    QString m_bin;
    QString m_dir;
    int m_port = 0;
    bool m_started = false;
    QList<qint64> m_frozen;
    QString m_error;
};


} // namespace testsupport
