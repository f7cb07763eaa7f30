// Applying a client dataset's pending changes and reconciling the ones that fail.
#include "platform/dataset/ClientDataSet.h"

#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"
#include "platform/dataset/CommandTimeout.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Query.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace platform {

using detail::RowStatus;
using detail::RowStore;

namespace {

const QString kNotFound = QStringLiteral("Registro não encontrado ou alterado por outro usuário.");

struct ApplyFailure {
    ReconcileError error;
};

// Names that start with a letter or underscore and go on with letters, digits, underscore, $ or #
// are returned as they are. Any other name is quoted: in brackets on SQL Server, with ']' doubled,
// and in double quotes elsewhere, with '"' doubled. Example: order date becomes [order date] on
// SQL Server and "order date" on the other databases.
QString quoteIdent(const QString& name, DatabaseKind kind)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    if (plain.match(name).hasMatch())
        return name;
    if (kind == DatabaseKind::SqlServer)
        return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The message comes from the database text and the context from the driver text, both passed
// through the connection's scrub. When the database text is empty, the driver text becomes the
// message. A context equal to the message is cleared so the same text is not shown twice.
ReconcileError errorOf(const QSqlError& e, const Connection& c)
{
    ReconcileError r;
    r.message = c.scrub(e.databaseText().trimmed());
    r.context = c.scrub(e.driverText().trimmed());
    if (r.message.isEmpty()) {
        r.message = r.context;
        r.context.clear();
    }
    if (r.message == r.context)
        r.context.clear();
    return r;
}

// A value as it is bound to a statement: exact decimals as their text (a double could print
// with a trailing ...0001 and miss the row); SQLite dates as the ISO texts SQLite keeps them as.
QVariant bindable(const QVariant& v, DataType t, DatabaseKind kind)
{
    // A null goes through unchanged, so the statement binds a SQL NULL for it.
    if (v.isNull())
        return v;
    // A BCD value held as a double is split into units and scale and bound as decimal text. When
    // fromDouble cannot split it, the double itself is bound.
    if (t == DataType::BCD && v.metaType().id() == QMetaType::Double) {
        qint64 units = 0;
        int scale = 0;
        if (decimal::fromDouble(v.toDouble(), &units, &scale))
            return QVariant(decimal::toText(units, scale));
        return v;
    }
    // Only SQLite gets the date and time texts below; every other database kind binds the QVariant
    // as it is.
    if (kind != DatabaseKind::SQLite)
        return v;
    switch (t) {
    case DataType::Date: return QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case DataType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // Milliseconds are written only when nonzero. Example: 10:05:00.250 gives "...
        // 10:05:00.250", while 10:05:00.000 gives "... 10:05:00".
        return QVariant(dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                     : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    case DataType::Time: {
        const QTime tm = v.toTime();
        return QVariant(tm.toString(tm.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss")));
    }
    default: return v;
    }
}

// Blob and Memo columns are left out of the WhereAll and WhereChanged comparisons in where();
// KeyOnly takes keyColumns() without this check.
bool comparable(DataType t)
{
    return t != DataType::Blob && t != DataType::Memo;
}

// Writes one change as SQL on the update table.
class SqlWriter {
public:
    // m_pk holds the store columns of the table's primary key, in the order the connection returns
    // them. Key names that have no column in the store are skipped, so m_pk can be shorter than
    // the real key, or empty.
    SqlWriter(Connection& c, const QString& table, const RowStore& st, UpdateMode mode, int timeout)
        : m_conn(c), m_table(table), m_st(st), m_mode(mode), m_kind(c.kind()), m_timeout(timeout)
    {
        const QStringList pk = c.primaryKey(table);
        for (const QString& k : pk) {
            const int col = st.findColumn(k);
            if (col >= 0)
                m_pk.push_back(col);
        }
    }

    const std::vector<int>& primaryKey() const { return m_pk; }

    // Columns flagged InKey take precedence. Only when no column has that flag is the table's
    // primary key used. The result is empty when neither exists.
    std::vector<int> keyColumns() const
    {
        std::vector<int> cols;
        for (int c = 0; c < m_st.columnCount(); ++c)
            if (m_st.defs[c].flags & InKey)
                cols.push_back(c);
        return cols.empty() ? m_pk : cols;
    }

    // Returns the values read back for db-assigned key columns of an insert (col -> value).
    std::vector<std::pair<int, QVariant>> apply(int slot, UpdateKind kind)
    {
        switch (kind) {
        case UpdateKind::Insert: return insert(slot);
        case UpdateKind::Modify: update(slot); break;
        case UpdateKind::Delete: remove(slot); break;
        }
        return {};
    }

    // The row's current database values by its key (empty when gone or no key).
    std::vector<QVariant> currentRow(const std::vector<QVariant>& keySource)
    {
        // The row is found by keyColumns(). A null in any key value gives an empty result rather
        // than an IS NULL lookup.
        const std::vector<int> keys = keyColumns();
        if (keys.empty())
            return {};
        QString sql = QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" WHERE ");
        QVariantList binds;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const QVariant& v = keySource[keys[i]];
            if (v.isNull())
                return {};
            if (i)
                sql += QStringLiteral(" AND ");
            sql += quoteIdent(m_st.defs[keys[i]].name, m_kind) + QStringLiteral(" = ?");
            binds << bindable(v, m_st.defs[keys[i]].type, m_kind);
        }
        QSqlQuery q(m_conn.database());
        q.setForwardOnly(true);
        Connection::Busy busy(m_conn, m_timeout);
        if (!q.prepare(sql))
            return {};
        for (const QVariant& b : binds)
            q.addBindValue(b);
        // A failed prepare, a failed exec and no matching row all give the same empty result,
        // which callers read as the row being gone.
        if (!q.exec() || !q.next())
            return {};
        const QSqlRecord rec = q.record();
        std::vector<QVariant> row(m_st.columnCount());
        // Columns are matched by name in the result record. A column the result lacks gets an
        // empty QVariant passed through convertTo.
        for (int c = 0; c < m_st.columnCount(); ++c) {
            const int i = rec.indexOf(m_st.defs[c].name);
            const QVariant v = i >= 0 ? q.value(i) : QVariant();
            row[c] = detail::convertTo(m_st.defs[c].type, v);
        }
        return row;
    }

private:
    // The WHERE compares the old values, the row as it was read. A row changed in the database
    // since then is not matched, and checkCount reports kNotFound. Example with WhereChanged,
    // where id is InKey and only name was edited: "WHERE id = ? AND name = ?" is bound to the old
    // id and the old name.
    void where(const std::vector<QVariant>& old, const std::vector<QVariant>* now, QString* sql, QVariantList* binds)
    {
        std::vector<int> cols;
        // KeyOnly uses keyColumns() without the comparable() filter. WhereAll takes the InWhere
        // columns. WhereChanged takes the InKey columns plus those whose value differs; for a
        // delete, now is null, so only the InKey columns count.
        if (m_mode == UpdateMode::KeyOnly) {
            cols = keyColumns();
        } else {
            for (int c = 0; c < m_st.columnCount(); ++c) {
                const auto& d = m_st.defs[c];
                if (!comparable(d.type))
                    continue;
                if (m_mode == UpdateMode::WhereAll && (d.flags & InWhere))
                    cols.push_back(c);
                else if (m_mode == UpdateMode::WhereChanged &&
                         ((d.flags & InKey) || (now && !detail::sameValue(old[c], (*now)[c]))))
                    cols.push_back(c);
            }
            // When no column is InKey and nothing compared as changed, the table's primary key
            // from keyColumns() is used.
            if (m_mode == UpdateMode::WhereChanged && cols.empty())
                cols = keyColumns();
        }
        // This is a plain Exception, not an ApplyFailure. It passes through applyUpdates' outer
        // catch, which rolls back its own transaction and ends the whole apply.
        if (cols.empty())
            throw Exception(QStringLiteral("Não há campos para localizar o registro na tabela %1 (nenhum campo na "
                                           "cláusula WHERE).").arg(m_table));
        *sql += QStringLiteral(" WHERE ");
        for (std::size_t i = 0; i < cols.size(); ++i) {
            if (i)
                *sql += QStringLiteral(" AND ");
            const QString name = quoteIdent(m_st.defs[cols[i]].name, m_kind);
            const DataType t = m_st.defs[cols[i]].type;
            // A null old value becomes IS NULL and adds no bind, so the binds stay aligned with
            // the '?' marks.
            if (old[cols[i]].isNull()) {
                *sql += name + QStringLiteral(" IS NULL");
            } else if (m_kind == DatabaseKind::SQLite &&
                       (t == DataType::Date || t == DataType::DateTime || t == DataType::Time)) {
                // The same instant whatever way the text was written ("T" or blank, seconds or not).
                *sql += QStringLiteral("julianday(") + name + QStringLiteral(") = julianday(?)");
                *binds << bindable(old[cols[i]], t, m_kind);
            } else {
                *sql += name + QStringLiteral(" = ?");
                *binds << bindable(old[cols[i]], t, m_kind);
            }
        }
    }

    // Statements are prepared once per apply and kept until its end (also after a failure,
    // so that nothing is released inside a failed transaction).
    // A failure that is not the row's (a broken link, a time-out, a locked or damaged database) ends
    // the apply with its message; the row's own failures go to the reconcile dialog.
    [[noreturn]] void fail(const QSqlError& e)
    {
        // A link failure is raised as a plain Exception, which ends the apply. Every other error
        // becomes an ApplyFailure for this row, with failureText as its message when the scrubbed
        // texts are empty.
        if (m_conn.isLinkFailure(e)) {
            const QString cause = m_conn.failureText(e);
            m_conn.reconnectAfter(e); // inside the transaction: only forgets a broken link
            throw Exception(cause);
        }
        ReconcileError r = errorOf(e, m_conn);
        if (r.message.isEmpty())
            r.message = m_conn.failureText(e);
        throw ApplyFailure{r};
    }

    // Statements are cached by their SQL text. A second row producing the same text reuses the
    // prepared query and only rebinds its values. A statement that fails to prepare is still
    // stored before fail() throws.
    QSqlQuery& run(const QString& sql, const QVariantList& binds)
    {
        Connection::Busy busy(m_conn, m_timeout);
        auto it = m_statements.find(sql);
        if (it == m_statements.end()) {
            auto q = std::make_unique<QSqlQuery>(m_conn.database());
            q->setForwardOnly(true);
            const bool ok = q->prepare(sql);
            // The command time-out is set on the statement only for SQL Server.
            if (ok && m_kind == DatabaseKind::SqlServer)
                setOdbcCommandTimeout(*q, m_timeout);
            it = m_statements.emplace(sql, std::move(q)).first;
            if (!ok)
                fail(it->second->lastError());
        }
        QSqlQuery& q = *it->second;
        // Values are bound by position 0..n-1, matching the order in which the '?' marks were
        // appended to the text.
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        if (!q.exec())
            fail(q.lastError());
        return q;
    }

    // Exactly one affected row is accepted. Zero means the row was not found with the compared
    // values. More than one raises an error that gives the count and the table.
    void checkCount(const QSqlQuery& q)
    {
        const int n = q.numRowsAffected();
        if (n == 0)
            throw ApplyFailure{ReconcileError{kNotFound, QString()}};
        if (n > 1)
            throw ApplyFailure{ReconcileError{
                QStringLiteral("A alteração atingiria %1 registros da tabela %2; nada foi gravado.").arg(n).arg(m_table),
                QString()}};
    }

    // Only InUpdate columns with a non-null value are listed. Nulls are left out of the statement,
    // so the database's own defaults apply to them.
    std::vector<std::pair<int, QVariant>> insert(int slot)
    {
        const std::vector<QVariant> row = m_st.rowValues(slot);
        QStringList names, marks;
        QVariantList binds;
        for (int c = 0; c < m_st.columnCount(); ++c) {
            if (!(m_st.defs[c].flags & InUpdate) || row[c].isNull())
                continue;
            names << quoteIdent(m_st.defs[c].name, m_kind);
            marks << QStringLiteral("?");
            binds << bindable(row[c], m_st.defs[c].type, m_kind);
        }
        // A key left empty is assigned by the database and read back.
        int idCol = -1;
        // A value is read back only for a single-column primary key that is null in the row. With
        // a two-column key, or a key already filled in, nothing is read back.
        if (m_pk.size() == 1 && row[m_pk[0]].isNull())
            idCol = m_pk[0];
        const QString idName = idCol >= 0 ? quoteIdent(m_st.defs[idCol].name, m_kind) : QString();
        QString sql = QStringLiteral("INSERT INTO ") + m_table;
        // With no values to insert, DEFAULT VALUES is used. On SQL Server the OUTPUT clause must
        // come before DEFAULT VALUES or before VALUES, so it is added in both branches.
        if (names.isEmpty()) {
            if (idCol >= 0 && m_kind == DatabaseKind::SqlServer)
                sql += QStringLiteral(" OUTPUT INSERTED.") + idName;
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
            if (idCol >= 0 && m_kind == DatabaseKind::SqlServer)
                sql += QStringLiteral(" OUTPUT INSERTED.") + idName;
            sql += QStringLiteral(" VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // PostgreSQL returns the new key through RETURNING at the end of the statement.
        if (idCol >= 0 && m_kind == DatabaseKind::PostgreSQL)
            sql += QStringLiteral(" RETURNING ") + idName;
        QSqlQuery& q = run(sql, binds);
        std::vector<std::pair<int, QVariant>> out;
        if (idCol >= 0) {
            QVariant id;
            // SQLite gives the key through lastInsertId. The other kinds read the first column of
            // the statement's result row when there is one.
            if (m_kind == DatabaseKind::SQLite)
                id = q.lastInsertId();
            else if (q.next())
                id = q.value(0);
            // An invalid or null key is not returned, so the key column stays null in the store.
            if (id.isValid() && !id.isNull())
                out.emplace_back(idCol, detail::convertTo(m_st.defs[idCol].type, id));
        }
        return out;
    }

    // SET lists only InUpdate columns whose value differs from the original. Example: only price
    // was changed, so the statement is "UPDATE t SET price = ?" followed by the WHERE.
    void update(int slot)
    {
        const std::vector<QVariant> now = m_st.rowValues(slot);
        const std::vector<QVariant> old = m_st.originalValues(slot);
        QStringList sets;
        QVariantList binds;
        for (int c = 0; c < m_st.columnCount(); ++c) {
            if (!(m_st.defs[c].flags & InUpdate) || detail::sameValue(old[c], now[c]))
                continue;
            sets << quoteIdent(m_st.defs[c].name, m_kind) + QStringLiteral(" = ?");
            binds << bindable(now[c], m_st.defs[c].type, m_kind);
        }
        // With no differing column nothing runs. The change still counts as done and leaves the
        // change log.
        if (sets.isEmpty())
            return; // nothing to write
        QString sql = QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
        where(old, &now, &sql, &binds);
        checkCount(run(sql, binds));
    }

    void remove(int slot)
    {
        // A delete locates the row by its original values only; no new values exist to compare.
        const std::vector<QVariant> old = m_st.originalValues(slot);
        QString sql = QStringLiteral("DELETE FROM ") + m_table;
        QVariantList binds;
        where(old, nullptr, &sql, &binds);
        checkCount(run(sql, binds));
    }

    Connection& m_conn;
    QString m_table;
    const RowStore& m_st;
    UpdateMode m_mode;
    DatabaseKind m_kind;
    int m_timeout; // command time-out of each statement, seconds
    std::vector<int> m_pk;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_statements;
};

// Any status other than Inserted or Deleted is treated as a modification.
UpdateKind kindOf(RowStatus s)
{
    return s == RowStatus::Inserted ? UpdateKind::Insert : (s == RowStatus::Deleted ? UpdateKind::Delete : UpdateKind::Modify);
}

} // namespace

int ClientDataSet::changeCount() const
{
    return m_store ? static_cast<int>(m_store->changeLog.size()) : 0;
}

// Inserted rows keep their slot but become Discarded and leave the order. Modified and Deleted
// rows get their original values back when any are kept.
void ClientDataSet::undoChange(int slot)
{
    RowStore& st = *m_store;
    switch (st.status[slot]) {
    case RowStatus::Modified: {
        auto it = st.originals.find(slot);
        if (it != st.originals.end()) {
            st.setRow(slot, it->second);
            st.originals.erase(it);
        }
        st.status[slot] = RowStatus::Unmodified;
        break;
    }
    case RowStatus::Inserted:
        st.status[slot] = RowStatus::Discarded;
        st.order.erase(std::remove(st.order.begin(), st.order.end(), slot), st.order.end());
        break;
    case RowStatus::Deleted: {
        auto it = st.originals.find(slot);
        if (it != st.originals.end()) {
            st.setRow(slot, it->second);
            st.originals.erase(it);
        }
        st.status[slot] = RowStatus::Unmodified;
        // Back near its old place: before the first live row that came after it.
        auto pos = std::find_if(st.order.begin(), st.order.end(), [slot](int s) { return s > slot; });
        st.order.insert(pos, slot);
        break;
    }
    default:
        break;
    }
    // The slot leaves the change log, and the version bump marks the store as changed.
    st.unlogChange(slot);
    ++st.version;
}

void ClientDataSet::cancelUpdates()
{
    if (!active())
        return;
    // A pending edit is dropped first, so the edit buffer does not outlive the rows it was based
    // on.
    cancel();
    // The log is copied because undoChange removes entries from it. Walking backwards undoes later
    // changes before earlier ones.
    const std::vector<int> log = m_store->changeLog;
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        undoChange(*it);
    sync();
    notifyChanged();
}

// Deleted rows become Discarded, and every other logged row becomes Unmodified, including inserted
// ones, which keep their place in the order. No statement is run.
void ClientDataSet::mergeChangeLog()
{
    if (!active())
        return;
    RowStore& st = *m_store;
    for (int slot : st.changeLog) {
        if (st.status[slot] == RowStatus::Deleted)
            st.status[slot] = RowStatus::Discarded;
        else
            st.status[slot] = RowStatus::Unmodified;
        st.originals.erase(slot);
    }
    st.changeLog.clear();
    ++st.version;
}

int ClientDataSet::applyUpdates(int maxErrors)
{
    requireActive();
    // A pending edit is posted first, so it is part of what gets applied.
    checkBrowseMode();
    RowStore& st = *m_store;
    if (st.changeLog.empty())
        return 0;
    if (!m_provider || !m_provider->dataSet() || !m_provider->dataSet()->connection())
        throw Exception(QStringLiteral("%1: nenhum provedor definido para gravar as alterações.").arg(m_name));
    // m_inApply blocks a second apply on this dataset, for example one started from
    // onReconcileError. The Guard below clears it on every way out, exceptions included.
    if (m_inApply)
        throw Exception(QStringLiteral("%1: as alterações já estão sendo gravadas.").arg(m_name));
    Connection& conn = *m_provider->dataSet()->connection();
    conn.openForStatement();
    conn.useStatementTimeout(m_provider->dataSet()->commandTimeout());
    const QString table = m_provider->resolveTableName();
    if (table.trimmed().isEmpty())
        throw Exception(QStringLiteral("%1: não foi possível determinar a tabela em que as alterações são gravadas.").arg(m_name));

    struct Failure {
        int slot;
        UpdateKind kind;
        ReconcileError error;
    };
    struct Done {
        int slot;
        std::vector<std::pair<int, QVariant>> ids;
    };
    std::vector<Done> done;
    std::vector<Failure> failures;
    const int timeout = m_provider->dataSet()->commandTimeout();
    // A transaction is begun, committed and rolled back here only when none was open. Inside a
    // caller's transaction, ending it is left to the caller.
    const bool own = !conn.inTransaction();
    // In PostgreSQL a failed statement leaves the whole transaction unusable. When failures are
    // tolerated, each change therefore runs inside a savepoint that is rolled back on failure, so
    // later changes can still run.
    const bool savepoints = maxErrors != 0 && conn.kind() == DatabaseKind::PostgreSQL;
    m_inApply = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_inApply};

    // The transaction first: a link found broken when it begins is opened again before anything runs.
    if (own)
        conn.beginTransaction();
    SqlWriter writer(conn, table, st, m_provider->updateMode(), timeout);
    // A failed rollback never replaces the error that caused it.
    auto rollback = [&] {
        try {
            conn.rollbackTransaction();
        } catch (...) {
        }
    };
    try {
        Connection::Busy busy(conn, timeout); // the savepoints too
        // The log is copied before the loop runs.
        const std::vector<int> log = st.changeLog;
        for (int slot : log) {
            const UpdateKind kind = kindOf(st.status[slot]);
            QSqlQuery sp(conn.database());
            if (savepoints)
                sp.exec(QStringLiteral("SAVEPOINT gr_apply"));
            try {
                done.push_back(Done{slot, writer.apply(slot, kind)});
                if (savepoints)
                    sp.exec(QStringLiteral("RELEASE SAVEPOINT gr_apply"));
            } catch (const ApplyFailure& f) {
                if (savepoints)
                    sp.exec(QStringLiteral("ROLLBACK TO SAVEPOINT gr_apply"));
                failures.push_back(Failure{slot, kind, f.error});
                // With maxErrors 2, the third failure stops the loop, and tooMany below is then
                // true. With -1, every change is tried.
                if (maxErrors >= 0 && static_cast<int>(failures.size()) > maxErrors)
                    break;
            }
        }
    } catch (...) {
        // Any exception that is not an ApplyFailure ends the apply. The changes applied so far are
        // not taken out of the log.
        if (own)
            rollback();
        throw;
    }
    const bool tooMany = maxErrors >= 0 && static_cast<int>(failures.size()) > maxErrors;
    if (own) {
        if (tooMany)
            rollback();
        else
            conn.commitTransaction(); // a failed commit rolls back and raises: every change stays pending
    }

    // Changes that reached the database leave the change log (unless everything was rolled back).
    if (!tooMany) {
        for (const Done& d : done) {
            const int slot = d.slot;
            // A key read back from an insert is written into its column of the stored row.
            for (const auto& [col, v] : d.ids)
                st.cols[col].set(slot, v);
            // An applied delete becomes Discarded; inserts and modifications become Unmodified,
            // and their originals are dropped.
            st.status[slot] = st.status[slot] == RowStatus::Deleted ? RowStatus::Discarded : RowStatus::Unmodified;
            st.originals.erase(slot);
            st.unlogChange(slot);
        }
    }
    ++st.version;

    // Failures are reconciled in the order they happened. An Abort chosen for one leaves the rest
    // unreconciled but still pending.
    bool abortAll = false;
    for (const Failure& f : failures) {
        if (abortAll)
            break;
        ReconcileRow row;
        row.m_dataSet = this;
        const int n = st.columnCount();
        const std::vector<QVariant> now = st.rowValues(f.slot);
        const std::vector<QVariant> old = st.originalValues(f.slot);
        // m_old stays empty for an insert. m_new holds every value for an insert, only the changed
        // values for a modification, and nothing for a delete.
        row.m_old.assign(n, QVariant());
        row.m_new.assign(n, QVariant());
        row.m_cur.assign(n, QVariant());
        row.m_correction.assign(n, QVariant());
        row.m_corrected.assign(n, false);
        for (int c = 0; c < n; ++c) {
            if (f.kind != UpdateKind::Insert)
                row.m_old[c] = old[c];
            if (f.kind == UpdateKind::Insert || (f.kind == UpdateKind::Modify && !detail::sameValue(old[c], now[c])))
                row.m_new[c] = now[c];
        }
        try {
            // An insert is looked up by its new values, the key it would have; the other kinds by
            // their old values. A failing lookup counts as no row.
            row.m_dbRow = writer.currentRow(f.kind == UpdateKind::Insert ? now : old);
        } catch (...) {
            row.m_dbRow.clear();
        }
        row.m_dbRowRead = true;
        // m_cur is filled only where the database value differs from the one this change was based
        // on.
        if (!row.m_dbRow.empty())
            for (int c = 0; c < n; ++c) {
                const QVariant& base = f.kind == UpdateKind::Insert ? now[c] : old[c];
                if (!detail::sameValue(row.m_dbRow[c], base))
                    row.m_cur[c] = row.m_dbRow[c];
            }
        // Without a handler, the first failure is raised, with its context on a second line, after
        // the cursor is synced. Later failures are not reconciled, and anything committed above
        // stays committed.
        if (!onReconcileError) {
            sync();
            notifyChanged();
            throw Exception(f.error.context.isEmpty() ? f.error.message : f.error.message + QLatin1Char('\n') + f.error.context);
        }
        doReconcile(f.slot, f.kind, f.error, row, &abortAll);
    }
    sync();
    notifyChanged();
    // The count includes every failure, however it was reconciled.
    return static_cast<int>(failures.size());
}

void ClientDataSet::doReconcile(int slot, UpdateKind kind, const ReconcileError& e, ReconcileRow& row, bool* abortAll)
{
    // Skip is used when the handler leaves the action unchanged; the change then stays pending for
    // the next apply.
    ReconcileAction action = ReconcileAction::Skip;
    onReconcileError(row, e, kind, action);
    RowStore& st = *m_store;
    const int n = st.columnCount();
    switch (action) {
    case ReconcileAction::Skip:
        break;
    case ReconcileAction::Abort:
        *abortAll = true;
        break;
    case ReconcileAction::Cancel:
        undoChange(slot);
        break;
    // Corrected values go into the row and the change stays pending. For a delete the corrections
    // are ignored.
    case ReconcileAction::Correct:
        if (kind != UpdateKind::Delete)
            for (int c = 0; c < n; ++c)
                if (row.m_corrected[c])
                    st.cols[c].set(slot, row.m_correction[c]);
        ++st.version;
        break;
    case ReconcileAction::Refresh:
        // For an insert, or a row no longer in the database, the change is undone. A row that
        // existed before is then also dropped here.
        if (kind == UpdateKind::Insert || row.m_dbRow.empty()) {
            undoChange(slot);
            if (kind != UpdateKind::Insert) { // the row is gone from the database: drop it here too
                st.status[slot] = RowStatus::Discarded;
                st.order.erase(std::remove(st.order.begin(), st.order.end(), slot), st.order.end());
                ++st.version;
            }
        } else {
            // Otherwise the change is undone and the row takes the database's current values.
            undoChange(slot);
            st.setRow(slot, row.m_dbRow);
            ++st.version;
        }
        break;
    case ReconcileAction::Merge:
        if (kind != UpdateKind::Insert && !row.m_dbRow.empty()) {
            // operator[] creates an empty originals entry when none exists. No column then counts
            // as changed here, and a modification takes every database value.
            std::vector<QVariant>& orig = st.originals[slot];
            const std::vector<QVariant> now = st.rowValues(slot);
            for (int c = 0; c < n; ++c) {
                const bool changedHere = orig.size() == static_cast<std::size_t>(n) && !detail::sameValue(orig[c], now[c]);
                if (kind == UpdateKind::Modify && !changedHere)
                    st.cols[c].set(slot, row.m_dbRow[c]);
            }
            // The database row becomes the new original. The next apply then compares against it,
            // and a delete is retried with those values.
            orig = row.m_dbRow;
            ++st.version;
        }
        break;
    }
}

} // namespace platform
