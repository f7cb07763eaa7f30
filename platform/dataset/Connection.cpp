/*
 * Opens a database link named by a connection string or a data-link file, maps it to a Qt SQL
 * driver, and keeps the link's state: whether it is connected, whether a transaction is open or
 * was lost with the link, and which generation of link the queries run on. Every round trip is
 * wrapped in a Busy mark, so that on PostgreSQL the CommandWatch can end a command whose server
 * stops answering. Driver errors are sorted into failure kinds, which give the Portuguese messages
 * and decide whether to reconnect. Callers must take failureText before reconnectAfter, because
 * dropLink resets the watch that tells a time-out from a lost link.
 */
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
// Shared by every Connection so each one registers a distinct QSqlDatabase name ("gr-conn-1",
// "gr-conn-2", ...). It is atomic so connections built on different threads never take the same
// number.
std::atomic<int> g_counter{0};

// Returns the file path of a "File Name=" string, or an empty string for any other text. For
// example, `File Name="C:\x.udl";` loses its prefix, then one trailing semicolon, then its
// surrounding quotes, and the path left is passed to resolveCaseInsensitive.
QString fileNameOf(const QString& connectionString)
{
    const QString s = connectionString.trimmed();
    static const QString prefix = QStringLiteral("File Name=");
    if (s.startsWith(prefix, Qt::CaseInsensitive)) {
        QString path = s.mid(prefix.size()).trimmed();
        if (path.endsWith(QLatin1Char(';')))
            path.chop(1);
        // The size test keeps a path made of a single quote from being read as an opening and
        // closing pair.
        if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
            path = path.mid(1, path.size() - 2);
        return resolveCaseInsensitive(path);
    }
    return QString();
}

// A driver's text as one block: blank lines and the lines' outer blanks dropped.
QString tidy(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        // A line holding only "()" counts as empty and is dropped with the blank lines.
        if (!t.isEmpty() && t != QLatin1String("()"))
            lines << t;
    }
    return lines.join(QLatin1Char('\n'));
}

// The database's text of an error, or the driver's when the database gave none.
QString errorOf(const QSqlError& e)
{
    const QString db = tidy(e.databaseText());
    return db.isEmpty() ? tidy(e.driverText()) : db;
}

// Matches case-insensitively, so "Database Is Locked" still finds "database is locked".
bool containsAny(const QString& text, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        if (text.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}
} // namespace

Connection::Connection(const QString& name)
    : m_name(name), m_sqlName(QStringLiteral("gr-conn-%1").arg(++g_counter))
{
}

// close can raise (for example, when its rollback fails), and a destructor must not let that
// escape. The attached queries are then unlinked so they never reach a destroyed connection.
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
    // A "File Name=" prefix with no path gives an empty file and is rejected here too. Inline
    // strings are stored without any check.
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
    // An open connection whose link has broken is forgotten and opened again. A healthy one is
    // left as it is.
    if (m_connected) {
        if (!linkBroken())
            return;
        dropLink();
    }
    // The callback runs before the string is read, so any change it makes to the connection string
    // takes effect on this opening.
    if (onBeforeConnect)
        onBeforeConnect(*this);
    if (m_connectionString.trimmed().isEmpty())
        throw Exception(QStringLiteral("A conexão com o banco de dados não foi configurada."));
    const QString file = fileNameOf(m_connectionString);
    DataLinkProperties props;
    QString base;
    // base is the folder of the .udl file and stays empty for an inline string. The mapping also
    // receives both time-outs.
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
    // The registered handle is reused only for the same driver. It is cleared before
    // removeDatabase, so no copy of it still holds the connection being removed.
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
    // A failure at login never had a link to lose, so a link-lost or unknown failure is reported
    // as refused. For example, "could not receive data" here gives the refusal message.
    if (!db.open()) {
        const QSqlError e = db.lastError();
        const QString detail = scrub(errorOf(e));
        Failure kind = classify(detail, e.nativeErrorCode());
        if (kind == Failure::LinkLost || kind == Failure::Other)
            kind = Failure::Refused; // no link was made
        db.close();
        throw Exception(QStringLiteral("Não foi possível conectar ao banco de dados (%1): %2")
                            .arg(m_target.describe(), describe(kind, detail)));
    }
    // Each opening is a new generation, so queries rebuild their statements, and the primary-key
    // cache starts empty. The session time-out is taken to equal the command time-out, so
    // useStatementTimeout issues SET only for a different value.
    m_connected = true;
    m_timeZoneSet = false;
    ++m_generation;
    m_inTransaction = false;
    m_sessionTimeout = m_commandTimeout;
    m_keys.clear();
    // If a session setting fails, the link is closed again, so no connection stays open with half
    // its settings applied.
    try {
        applySessionSettings();
    } catch (...) {
        close();
        throw;
    }
}

// Sets the PostgreSQL time zone once per opening and read committed isolation when that level is
// chosen. One query and one Busy mark cover all the round trips.
void Connection::applySessionSettings()
{
    if (!m_connected)
        return;
    QSqlQuery q(database());
    Busy busy(*this, m_commandTimeout);
    if (m_target.kind == DatabaseKind::PostgreSQL && !m_timeZoneSet) {
        // Date-times travel as UTC instants: the session must read them in this machine's zone.
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        // Quotes are stripped from the zone id so it cannot break the SQL literal.
        bool ok = !zone.isEmpty() && q.exec(QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromLatin1(zone).remove(QLatin1Char('\''))));
        if (!ok) {
            // The fallback is the current UTC offset in minutes. For example, -180 gives "SET TIME
            // ZONE INTERVAL '-03:00' HOUR TO MINUTE".
            const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
            ok = q.exec(QStringLiteral("SET TIME ZONE INTERVAL '%1%2:%3' HOUR TO MINUTE")
                            .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                            .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                            .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0')));
        }
        // If both attempts fail, no error is raised; the flag stays false, so the next call tries
        // again.
        m_timeZoneSet = ok;
    }
    if (m_isolation != IsolationLevel::ReadCommitted)
        return;
    QString sql;
    if (m_target.kind == DatabaseKind::PostgreSQL)
        sql = QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED");
    else if (m_target.kind == DatabaseKind::SqlServer)
        sql = QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    // SQLite has no statement here, because its transactions are always serializable.
    if (sql.isEmpty())
        return;
    if (!q.exec(sql))
        throw Exception(failureText(q.lastError()));
}

void Connection::setIsolationLevel(IsolationLevel level)
{
    // The level is stored first. When disconnected, or inside a transaction, it is applied at the
    // next open, which calls applySessionSettings.
    m_isolation = level;
    if (!m_connected || inTransaction())
        return;
    try {
        applySessionSettings();
    } catch (const Exception&) {
        // A link found broken here is opened again (which applies the level); any other error, and a
        // time-out, stays.
        if (!m_connected || !linkBroken() || m_watch.expired())
            throw;
        dropLink();
        open();
    }
}

void Connection::close()
{
    if (!m_connected)
        return;
    // The loop runs over a copy, so it holds even if closing a query changes m_queries.
    for (Query* q : QList<Query*>(m_queries))
        q->close();
    // No rollback is sent over a broken link; the server drops the transaction with the session.
    if (m_inTransaction && !linkBroken()) {
        Busy busy(*this, m_commandTimeout);
        database().rollback();
    }
    // Closing ends the transaction, whatever became of it.
    m_inTransaction = false;
    // With both flags cleared, dropLink computes lost as false, so a closed connection is never
    // left "in transaction".
    m_transactionLost = false;
    dropLink();
}

void Connection::dropLink()
{
    // This is read before the flags are reset: a transaction open when the link drops becomes
    // m_transactionLost, so inTransaction() stays true until rollbackTransaction.
    const bool lost = m_inTransaction || m_transactionLost;
    for (Query* q : QList<Query*>(m_queries))
        q->close();
    {
        QSqlDatabase db = QSqlDatabase::database(m_sqlName, false);
        db.close();
    }
    m_watch.disarm();
    // forget clears the expired state, so classify no longer reports a time-out after this point.
    m_watch.forget();
    m_connected = false;
    m_inTransaction = false;
    m_transactionLost = lost;
    m_keys.clear();
}

// Returns false whenever the connection counts as closed, so callers test it only on a live
// connection.
bool Connection::linkBroken() const
{
    if (!m_connected)
        return false;
    // A driver that closed itself on a failure counts as a broken link too.
    const QSqlDatabase db = database();
    return !db.isOpen() || postgresLinkBroken(db);
}

void Connection::beginBusy(int seconds)
{
    // Only the outermost mark arms the watch unconditionally. For example, Busy(100) arms 100 s,
    // and a nested Busy(0) adds to the count but keeps that limit.
    if (m_busy++ == 0 || seconds > 0)
        renewBusy(seconds);
}

void Connection::renewBusy(int seconds)
{
    // The watch is used only on PostgreSQL, with a positive limit, on a live link, and inside a
    // mark. m_watchSeconds keeps the limit that the time-out message quotes.
    if (m_busy > 0 && m_connected && seconds > 0 && m_target.kind == DatabaseKind::PostgreSQL) {
        m_watch.arm(postgresSocket(database()), seconds);
        m_watchSeconds = seconds;
    }
}

void Connection::endBusy()
{
    // The guard keeps an extra endBusy from driving the count below zero. The watch is disarmed
    // only when the last mark closes.
    if (m_busy > 0 && --m_busy == 0)
        m_watch.disarm();
}

void Connection::openForStatement()
{
    open();
    // A transaction lost with its link fails every statement until it is rolled back, even though
    // open() has made a new link.
    if (m_transactionLost)
        throw Exception(describe(Failure::LinkLost, QString()));
}

Connection::Failure Connection::classify(const QString& text, const QString& code) const
{
    // An expired watch comes first: the socket it shut down produces link-lost texts, but the
    // cause was the time-out.
    if (m_watch.expired())
        return Failure::TimeOut;
    switch (m_target.kind) {
    case DatabaseKind::SQLite:
        if (code == QLatin1String("5") || code == QLatin1String("6") ||
            containsAny(text, {"database is locked", "database table is locked"}))
            return Failure::Locked;
        if (code == QLatin1String("11") || code == QLatin1String("26") ||
            containsAny(text, {"disk image is malformed", "file is not a database"}))
            return Failure::Damaged;
        return Failure::Other;
    // The order matters: time-out and refusal are tested before link-lost. Any error on a link
    // that linkBroken reports as broken counts as lost.
    case DatabaseKind::PostgreSQL:
        if (code == QLatin1String("57014") || containsAny(text, {"statement timeout", "timeout expired"}))
            return Failure::TimeOut;
        if (code == QLatin1String("53300") ||
            containsAny(text, {"too many clients", "too many connections", "connection slots are reserved"}))
            return Failure::TooMany;
        if (code == QLatin1String("57P03") ||
            containsAny(text, {"connection refused", "system is starting up", "system is shutting down",
                               "system is in recovery mode", "could not connect", "no route to host"}))
            return Failure::Refused;
        if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02") ||
            linkBroken() ||
            containsAny(text, {"server closed the connection", "no connection to the server", "connection to server was lost",
                               "terminating connection", "could not receive data", "could not send data",
                               "server conn crashed", "ssl syscall error", "eof detected"}))
            return Failure::LinkLost;
        return Failure::Other;
    case DatabaseKind::SqlServer:
        if (code.contains(QLatin1String("HYT0")) || containsAny(text, {"timeout expired", "query timeout"}))
            return Failure::TimeOut;
        if (containsAny(text, {"connection refused", "unable to connect", "server is unavailable"}))
            return Failure::Refused;
        // ";08" catches a matching state that is not first in a code list joined by semicolons.
        if (code.startsWith(QLatin1String("08")) || code.contains(QLatin1String(";08")) ||
            containsAny(text, {"communication link failure", "write to the server failed", "read from the server failed"}))
            return Failure::LinkLost;
        return Failure::Other;
    }
    return Failure::Other;
}

QString Connection::describe(Failure kind, const QString& detail) const
{
    QString head;
    switch (kind) {
    case Failure::LinkLost:
        head = (m_inTransaction || m_transactionLost)
                   ? QStringLiteral("A conexão com o banco de dados foi perdida; a transação em andamento foi desfeita.")
                   : QStringLiteral("A conexão com o banco de dados foi perdida.");
        break;
    case Failure::Refused: head = QStringLiteral("O servidor de banco de dados recusou a conexão."); break;
    case Failure::TooMany:
        head = QStringLiteral("O servidor de banco de dados recusou a conexão: há conexões demais abertas.");
        break;
    case Failure::TimeOut:
        // A query's own limit, when one was set on the link, wins over the connection's command
        // time-out.
        head = QStringLiteral("O banco de dados não respondeu dentro do tempo limite de %1 s.").arg(m_watchSeconds > 0 ? m_watchSeconds : m_commandTimeout);
        break;
    case Failure::Locked:
        // For SQLite the lock wait is the connection time-out, so that value is quoted. For
        // example, "a espera de 100 s terminou".
        head = QStringLiteral("O banco de dados está bloqueado por outro programa; a espera de %1 s terminou.")
                   .arg(m_connectionTimeout);
        break;
    case Failure::Damaged:
        head = QStringLiteral("O arquivo do banco de dados está danificado ou não é um banco de dados.");
        break;
    case Failure::Other:
        // An unclassified error shows the driver's text alone, with no Portuguese heading.
        return detail.isEmpty() ? QStringLiteral("Erro desconhecido do banco de dados.") : detail;
    }
    return detail.isEmpty() ? head : head + QLatin1Char('\n') + detail;
}

QString Connection::failureText(const QSqlError& error) const
{
    // The text is scrubbed before it is classified and shown, so no password reaches the message.
    const QString detail = scrub(errorOf(error));
    return describe(classify(detail, error.nativeErrorCode()), detail);
}

QString Connection::failureText(const QString& databaseText) const
{
    const QString detail = scrub(tidy(databaseText));
    // The native interface gives no code, so only the text decides the kind.
    return describe(classify(detail, QString()), detail);
}

bool Connection::isLinkFailure(const QSqlError& error) const
{
    // Any kind but Other counts, so lock, damage, refusal and too-many failures also end the
    // command.
    return classify(errorOf(error), error.nativeErrorCode()) != Failure::Other;
}

bool Connection::reconnectAfter(const QSqlError& error)
{
    return reconnectAfter(classify(errorOf(error), error.nativeErrorCode()));
}

bool Connection::reconnectIfBroken()
{
    // With no error to read, the watch and the link state decide: expired means time-out, broken
    // means lost, and anything else does nothing.
    return reconnectAfter(m_watch.expired() ? Failure::TimeOut : (linkBroken() ? Failure::LinkLost : Failure::Other));
}

bool Connection::reconnectAfter(Failure kind)
{
    if (kind != Failure::LinkLost && kind != Failure::TimeOut)
        return false;
    // This is read before dropLink, which turns an open transaction into a lost one that would
    // still report true.
    const bool inTransaction = this->inTransaction();
    // After a time-out, the link is dropped even though it is not reopened, because its socket was
    // shut down.
    dropLink();
    // A command that ran out of time is not run again; a transaction is never resumed.
    if (kind == Failure::TimeOut || inTransaction)
        return false;
    open();
    return true;
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_sqlName, false);
}

void Connection::beginTransaction()
{
    open();
    if (inTransaction())
        throw Exception(QStringLiteral("Já existe uma transação aberta nesta conexão."));
    // Only the first failure may reconnect and retry. A second failure, or one that is not a link
    // failure, raises the cause taken before reconnecting.
    for (int attempt = 0;; ++attempt) {
        QSqlDatabase db = database();
        bool ok;
        {
            Busy busy(*this, m_commandTimeout);
            ok = db.transaction();
        }
        if (ok)
            break;
        const QSqlError e = db.lastError();
        const QString cause = failureText(e);
        if (attempt == 0 && reconnectAfter(e))
            continue; // nothing ran yet: the transaction begins on the new link
        throw Exception(cause);
    }
    // The flag is set only after the server accepted the begin, so a failed begin leaves no
    // transaction.
    m_inTransaction = true;
}

void Connection::commitTransaction()
{
    // A lost transaction raises once and is then forgotten, so after this failure inTransaction()
    // is false.
    if (m_transactionLost) {
        const QString cause = describe(Failure::LinkLost, QString());
        m_transactionLost = false;
        throw Exception(cause);
    }
    if (!m_inTransaction)
        return;
    QSqlDatabase db = database();
    Busy busy(*this, m_commandTimeout);
    if (!db.commit()) {
        const QSqlError e = db.lastError();
        const QString cause = failureText(e);
        // A link failure drops the link, which would mark the transaction lost; both flags are
        // cleared next, so a failed commit ends the transaction either way.
        if (isLinkFailure(e))
            dropLink();
        else
            db.rollback();
        m_inTransaction = false;
        m_transactionLost = false;
        throw Exception(cause);
    }
    m_inTransaction = false;
}

void Connection::rollbackTransaction()
{
    // A lost transaction is ended here with no round trip.
    m_transactionLost = false;
    if (!m_inTransaction)
        return;
    QSqlDatabase db = database();
    if (linkBroken()) {
        // The server ends the session's transaction with the session.
        dropLink();
        // dropLink marked the open transaction lost; it is cleared because the server has already
        // ended it.
        m_transactionLost = false;
        return;
    }
    Busy busy(*this, m_commandTimeout);
    // The flag is cleared before the rollback is sent, so even a failed rollback leaves no
    // transaction. Only a failure that is not a link failure raises.
    m_inTransaction = false;
    if (!db.rollback()) {
        const QSqlError e = db.lastError();
        const QString cause = failureText(e);
        if (isLinkFailure(e)) {
            dropLink();
            m_transactionLost = false;
            return;
        }
        throw Exception(cause);
    }
}

void Connection::useStatementTimeout(int seconds)
{
    // Nothing is sent when the session already has this limit, or on drivers other than
    // PostgreSQL.
    if (!m_connected || m_target.kind != DatabaseKind::PostgreSQL || seconds == m_sessionTimeout)
        return;
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(database());
        bool ok;
        {
            Busy busy(*this, m_commandTimeout);
            // The value is in milliseconds, and a negative value becomes 0. For example, 30 gives
            // "SET statement_timeout = 30000".
            ok = q.exec(QStringLiteral("SET statement_timeout = %1").arg(qMax(0, seconds) * 1000));
        }
        if (ok) {
            m_sessionTimeout = seconds;
            return;
        }
        // Only a broken link or a time-out matters here: the command must not run on without it.
        const QSqlError e = q.lastError();
        // Other errors are ignored and m_sessionTimeout is left unchanged, so the next call tries
        // again.
        if (!isLinkFailure(e))
            return;
        const QString cause = failureText(e);
        if (attempt > 0 || !reconnectAfter(e))
            throw Exception(cause);
        // Reopening resets the session time-out to the command time-out; if that equals the
        // requested value, the SET is not needed.
        if (m_sessionTimeout == seconds)
            return;
    }
}

QString Connection::scrub(const QString& text) const
{
    // Whatever its length: a password of one character masks every occurrence of that character.
    QString out = text;
    // A connection text echoed by a driver: the value after PWD= or Password= goes whole.
    static const QRegularExpression pair(QStringLiteral("\\b(PWD|PASSWORD)(\\s*=\\s*)(\\{[^}]*\\}|\"[^\"]*\"|'[^']*'|[^;\\s]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // For example, "PWD={a;b};" becomes "PWD=****;"; the braced, quoted or plain value goes whole.
    out.replace(pair, QStringLiteral("\\1\\2****"));
    if (!m_target.password.isEmpty())
        out.replace(m_target.password, QStringLiteral("****"));
    return out;
}

QStringList Connection::primaryKey(const QString& table)
{
    // The key is upper-cased, so "Orders" and "ORDERS" share one entry. open and dropLink clear
    // the cache.
    const QString k = table.toUpper();
    auto it = m_keys.find(k);
    if (it != m_keys.end())
        return *it;
    QStringList cols;
    // While disconnected, an empty list is cached and returned until the next opening clears the
    // cache.
    if (m_connected) {
        QSqlDatabase db = database();
        Busy busy(*this, m_commandTimeout);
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
    // No duplicates are added, so each query is closed once.
    if (!m_queries.contains(q))
        m_queries.append(q);
}

void Connection::detachQuery(Query* q)
{
    // Removes every occurrence; it does nothing for a query that was never attached.
    m_queries.removeAll(q);
}

} // namespace platform
