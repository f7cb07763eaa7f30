#pragma once
#include <memory>

class QSqlQuery;

namespace platform {

// The command time-out of one prepared statement of Qt's ODBC driver (SQL Server through FreeTDS):
// the statement attribute SQL_ATTR_QUERY_TIMEOUT, set on the driver's own statement handle, which
// exists once the statement is prepared. Seconds; 0 means no limit. Returns false when the query
// has no ODBC statement handle or the driver refuses the attribute.
bool setOdbcCommandTimeout(QSqlQuery& preparedQuery, int seconds);

} // namespace platform

namespace platform {

// The client-side limit of the round trips of one PostgreSQL connection. The server's statement
// time-out ends a slow command, but a server that stops answering (a frozen backend, a host that
// is gone) enforces nothing: once the command time-out and a grace have passed with no answer, the
// connection's socket is shut down, the blocked call fails and the command ends.
class CommandWatch {
public:
    CommandWatch();
    ~CommandWatch();
    CommandWatch(const CommandWatch&) = delete;
    CommandWatch& operator=(const CommandWatch&) = delete;

    // Starts (or, when armed already, renews) the limit for a round trip on the socket.
    void arm(int socket, int seconds);
    void disarm();
    // The limit ran out since the last arming from disarmed: the socket was shut down.
    bool expired() const;
    void forget(); // a new link: no limit ran out on it
    // The grace added to a command time-out before the socket is shut down.
    static int graceSeconds(int seconds);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace platform

class QSqlDatabase;

namespace platform {

// The native link of a PostgreSQL connection (none for other drivers): its socket, -1 when there
// is none, and whether the client library has found the link to the server broken.
int postgresSocket(const QSqlDatabase& db);
bool postgresLinkBroken(const QSqlDatabase& db);

} // namespace platform
