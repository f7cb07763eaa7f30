/*
 * Runs a private PostgreSQL cluster for one test. start() finds the newest installed server
 * binaries, makes a folder under /tmp, runs initdb into its data subfolder once, picks a free
 * loopback port, and then starts the server through pg_ctl. Every external program goes through
 * run(), which wraps it in runuser when the process is root and keeps any failure text in m_error.
 * stop() ends the server at once, stopLater() ends it from a detached shell, and freeze()/thaw()
 * send SIGSTOP/SIGCONT to server processes listed in m_frozen. The destructor thaws them, stops a
 * server still holding postmaster.pid, and deletes the folder.
 */
#include "support/OwnPgServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Keeps the version folder under /usr/lib/postgresql whose bin holds pg_ctl and whose name
// converts to the highest integer. For example, 14 and 16 both with pg_ctl give .../16/bin. A name
// that does not parse converts to 0, so it wins only when nothing else qualifies (0 > -1). The
// result is empty when no folder has pg_ctl.
QString postgresBin()
{
    const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QString best;
    int bestVersion = -1;
    for (const QString& v : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
        if (QFileInfo::exists(bin + QStringLiteral("/pg_ctl")) && v.toInt() > bestVersion) {
            best = bin;
            bestVersion = v.toInt();
        }
    }
    return best;
}

// A port of the loopback that nothing listens on now.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // Binding to port 0 lets the kernel choose an unused port, and getsockname reads back which
    // one. Any failed step leaves 0, which start() reports as "no free port".
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Zero and negative pids are refused before kill(), because kill with 0 or -1 would signal a whole
// process group or every process it may reach.
bool signalProcess(qint64 pid, int signal)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), signal) == 0;
}

} // namespace


OwnPgServer::~OwnPgServer()
{
    thaw(); // a frozen backend would keep the stop waiting
    // The pid-file check also catches a server still running after stopLater cleared m_started or
    // after a failed stop. m_started is set again so that stop() does not return early.
    if (m_started || (!m_dir.isEmpty() && QFileInfo::exists(m_dir + QStringLiteral("/data/postmaster.pid")))) {
        m_started = true;
        stop(QStringLiteral("immediate"));
    }
    // The folder is removed even when the stop failed.
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
}

// PostgreSQL's tools refuse to run as root, so under euid 0 the program is prefixed with runuser
// to run as the postgres user. Otherwise the current user runs it as is.
QStringList OwnPgServer::asPostgres(const QString& program) const
{
    if (::geteuid() == 0)
        return {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program};
    return {program};
}

// Merges stdout and stderr, so the stored error holds whatever the program printed. On time-out
// the process is killed and given 5 s more to end. A crash or a non-zero exit also fails, with the
// output in m_error. When output is given, it receives the text even if the exit failed.
bool OwnPgServer::run(const QString& program, const QStringList& args, int timeoutMs, QString* output)
{
    QStringList cmd = asPostgres(program);
    cmd << args;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // takeFirst makes the first word (runuser or the program) the executable and passes the rest
    // as its arguments.
    p.start(cmd.takeFirst(), cmd);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        m_error = program + QStringLiteral(": no end within the time-out");
        return false;
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = program + QStringLiteral(": ") + out;
        return false;
    }
    return true;
}

// Only the first call creates the folder, the cluster and the port. A later call after stop() or
// stopLater() reuses them and only starts the server again, so port() and initString() stay the
// same.
bool OwnPgServer::start()
{
    if (m_bin.isEmpty())
        m_bin = postgresBin();
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("PostgreSQL is not installed");
        return false;
    }
    if (m_dir.isEmpty()) {
        // Under /tmp and open to the server's user (a test's temporary folder is private to root).
        QByteArray tmpl = QByteArrayLiteral("/tmp/gr-ownpg-XXXXXX");
        if (!::mkdtemp(tmpl.data())) {
            m_error = QStringLiteral("mkdtemp failed");
            return false;
        }
        m_dir = QString::fromLocal8Bit(tmpl);
        // Owner gets rwx, group r-x, and others rwx, so the postgres user reached through runuser
        // can create the data folder, log and socket inside a folder owned by root.
        QFile::setPermissions(m_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther | QFileDevice::WriteOther);
        // With trust authentication and superuser postgres, tests connect without a password.
        // --no-sync skips flushing to disk, and initdb is given up to two minutes.
        if (!run(m_bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("--no-sync")},
                 120000))
            return false;
        m_port = freePort();
        if (m_port == 0) {
            m_error = QStringLiteral("no free port");
            return false;
        }
    }
    // A stop asked for by stopLater may still be under way.
    for (int i = 0; i < 600 && QFileInfo::exists(m_dir + QStringLiteral("/data/postmaster.pid")); ++i)
        QThread::msleep(100);
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=20")
                                .arg(m_port)
                                .arg(m_dir);
    // -w -t 60 makes pg_ctl wait up to 60 s for the server to accept connections. run's 90 s limit
    // lies above that, so pg_ctl's own failure message is what gets reported.
    if (!run(m_bin + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-l"), m_dir + QStringLiteral("/log"),
              QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
              QStringLiteral("start")},
             90000))
        return false;
    m_started = true;
    return true;
}

// Returns true without doing anything when not started. If the stop fails, m_started stays true,
// so the destructor tries again in immediate mode.
bool OwnPgServer::stop(const QString& mode)
{
    if (!m_started)
        return true;
    const bool ok = run(m_bin + QStringLiteral("/pg_ctl"),
                        {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-m"), mode,
                         QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("stop")},
                        90000);
    if (ok)
        m_started = false;
    return ok;
}

// m_started is cleared at once, even though the server runs on until the delay passes. That is why
// start() waits for postmaster.pid to disappear before starting again.
void OwnPgServer::stopLater(int milliseconds)
{
    QStringList cmd = asPostgres(m_bin + QStringLiteral("/pg_ctl"));
    cmd << QStringLiteral("-D") << m_dir + QStringLiteral("/data") << QStringLiteral("-m") << QStringLiteral("immediate")
        << QStringLiteral("-w") << QStringLiteral("-t") << QStringLiteral("60") << QStringLiteral("stop");
    QStringList quoted;
    for (const QString& c : cmd)
        quoted << QLatin1Char('\'') + QString(c).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
    // sleep takes seconds as a fraction, so 1500 ms gives "sleep 1.5". exec replaces bash with
    // pg_ctl, and its output is discarded.
    QProcess::startDetached(QStringLiteral("bash"),
                            {QStringLiteral("-c"), QStringLiteral("sleep %1; exec %2 >/dev/null 2>&1")
                                                       .arg(milliseconds / 1000.0)
                                                       .arg(quoted.join(QLatin1Char(' ')))});
    m_started = false; // restarted with start()
}

bool OwnPgServer::running() const
{
    return m_started;
}

// A pid is recorded only when SIGSTOP was accepted, so thaw() signals only processes that were
// actually stopped.
bool OwnPgServer::freeze(qint64 pid)
{
    if (!signalProcess(pid, SIGSTOP))
        return false;
    m_frozen << pid;
    return true;
}

// Sends SIGCONT to each recorded pid, ignoring failures, then empties the list, so a second call
// does nothing.
void OwnPgServer::thaw()
{
    for (qint64 pid : m_frozen)
        signalProcess(pid, SIGCONT);
    m_frozen.clear();
}

QString OwnPgServer::initString() const
{
    return QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1,%1;Initial Catalog=postgres;User ID=postgres").arg(m_port);
}

} // namespace testsupport
