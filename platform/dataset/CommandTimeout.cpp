/*
 * Puts a time limit on a running command, with one method per database. For Qt's ODBC driver,
 * SQL_ATTR_QUERY_TIMEOUT is set on the prepared statement through SQLSetStmtAttr, looked up once
 * from the ODBC library. For PostgreSQL, a CommandWatch arms a single watchdog thread with the
 * connection's socket before the blocking call and disarms it afterwards. When the deadline plus a
 * grace period passes, the watchdog marks the watch expired and shuts down the socket. The caller
 * then uses expired() to tell a time-out from other failures, and forget() clears the flag.
 */
#include "platform/dataset/CommandTimeout.h"

#include "platform/core/Exception.h"
#include "platform/dataset/LibPq.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// The ODBC driver manager is Qt's ODBC driver's own library, already loaded when a statement
// of that driver exists; the program does not load it at every start.
using SetStmtAttr = SQLRETURN (*)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER);

SetStmtAttr setStmtAttr()
{
    // The function is looked up once. A failure is cached as nullptr, so later calls return false
    // without trying to load the library again.
    static const SetStmtAttr fn = []() -> SetStmtAttr {
        try {
            return reinterpret_cast<SetStmtAttr>(SharedLibrary("libodbc.so.2").function("SQLSetStmtAttr"));
        } catch (const Exception&) {
            return nullptr;
        }
    }();
    return fn;
}

} // namespace

bool setOdbcCommandTimeout(QSqlQuery& preparedQuery, int seconds)
{
    const QSqlResult* result = preparedQuery.result();
    const QSqlDriver* driver = preparedQuery.driver();
    // Works only for Qt's ODBC driver, identified by its class name. Any other driver returns
    // false.
    if (!result || !driver || qstrcmp(driver->metaObject()->className(), "QODBCDriver") != 0)
        return false;
    QVariant handle = result->handle();
    // Qt's ODBC driver hands its statement handle out as a plain pointer.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "void*") != 0 && qstrcmp(handle.typeName(), "SQLHANDLE") != 0))
        return false;
    // The variant holds the SQLHANDLE value itself, so its data is read as one.
    SQLHANDLE statement = *static_cast<SQLHANDLE*>(handle.data());
    if (!statement)
        return false;
    const SetStmtAttr set = setStmtAttr();
    if (!set)
        return false;
    // Negative values become 0, which ODBC treats as no time limit.
    const SQLULEN value = static_cast<SQLULEN>(seconds > 0 ? seconds : 0);
    const SQLRETURN rc =
        set(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER);
    return SQL_SUCCEEDED(rc);
}

// ---------------------------------------------------------------- PostgreSQL

namespace {

PGconn* postgresHandle(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    // Any driver other than QPSQL gives nullptr. Callers then get -1 or false.
    if (!driver || db.driverName() != QLatin1String("QPSQL"))
        return nullptr;
    const QVariant h = driver->handle();
    // PGconn is the client library's name for its struct pg_conn.
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

// One thread watches every armed connection and shuts down the socket of the one whose limit ran out.
class Watchdog {
public:
    static Watchdog& instance()
    {
        static Watchdog w;
        return w;
    }

    // Each connection is watched through a shared State, which stays alive while the thread holds
    // it.
    void arm(const std::shared_ptr<CommandWatch::State>& s, int socket, int seconds);
    void disarm(const std::shared_ptr<CommandWatch::State>& s);

private:
    // The watchdog thread is started lazily, so the destructor must stop it and wait for it before
    // the mutex and vector go away.
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<CommandWatch::State>> m_armed;
    std::thread m_thread;
    bool m_stop = false;
};

} // namespace

struct CommandWatch::State {
    int socket = -1;
    std::chrono::steady_clock::time_point deadline;
    // armed and deadline are protected by the watchdog's mutex. expired is atomic because the
    // command's thread reads it without taking that lock.
    bool armed = false;
    std::atomic<bool> expired{false};
};

namespace {

void Watchdog::arm(const std::shared_ptr<CommandWatch::State>& s, int socket, int seconds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        s->socket = socket;
        s->deadline = std::chrono::steady_clock::now() +
                      std::chrono::seconds(seconds + CommandWatch::graceSeconds(seconds));
        // Arming an armed state again only moves its deadline. It is never listed twice.
        if (!s->armed) {
            s->armed = true;
            s->expired = false;
            m_armed.push_back(s);
        }
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    // The thread is woken after the lock is released, so it recomputes its next wake-up from the
    // new deadline.
    m_wake.notify_all();
}

void Watchdog::disarm(const std::shared_ptr<CommandWatch::State>& s)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    s->armed = false;
    m_armed.erase(std::remove(m_armed.begin(), m_armed.end(), s), m_armed.end());
}

void Watchdog::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The lock is held while scanning and is released only inside the waits, so arm and disarm
    // never see a half-scanned list.
    while (!m_stop) {
        const auto now = std::chrono::steady_clock::now();
        auto next = std::chrono::steady_clock::time_point::max();
        for (auto it = m_armed.begin(); it != m_armed.end();) {
            CommandWatch::State& s = **it;
            if (now >= s.deadline) {
                // Marked first: the blocked call wakes at once and its failure is told as a time-out.
                s.expired = true;
                // The blocked call sees the link end and fails; the descriptor stays the driver's.
                ::shutdown(s.socket, SHUT_RDWR);
                s.armed = false;
                it = m_armed.erase(it);
                continue;
            }
            next = std::min(next, s.deadline);
            ++it;
        }
        // With nothing armed, the thread sleeps until it is notified. Otherwise it wakes at the
        // earliest deadline.
        if (next == std::chrono::steady_clock::time_point::max())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, next);
    }
}

} // namespace

CommandWatch::CommandWatch() : m_state(std::make_shared<State>()) {}

CommandWatch::~CommandWatch()
{
    disarm();
}

int CommandWatch::graceSeconds(int seconds)
{
    // The grace is a tenth of the limit, kept between 2 and 10 seconds. For example, 5 s gives 2,
    // 50 s gives 5 and 300 s gives 10.
    return std::clamp(seconds / 10, 2, 10);
}

void CommandWatch::arm(int socket, int seconds)
{
    // A negative socket or a limit of zero or less arms nothing.
    if (socket < 0 || seconds <= 0)
        return;
    Watchdog::instance().arm(m_state, socket, seconds);
}

void CommandWatch::disarm()
{
    // The armed flag is read here without the watchdog's lock.
    if (m_state->armed)
        Watchdog::instance().disarm(m_state);
}

bool CommandWatch::expired() const
{
    return m_state->expired;
}

void CommandWatch::forget()
{
    // Clears the time-out mark so that the next command on this watch starts fresh.
    m_state->expired = false;
}

int postgresSocket(const QSqlDatabase& db)
{
    PGconn* c = postgresHandle(db);
    return c ? libpq().PQsocket(c) : -1;
}

bool postgresLinkBroken(const QSqlDatabase& db)
{
    PGconn* c = postgresHandle(db);
    // True only for a PostgreSQL connection whose status is CONNECTION_BAD, as after the watchdog
    // has shut its socket down.
    return c && libpq().PQstatus(c) == CONNECTION_BAD;
}

} // namespace platform
