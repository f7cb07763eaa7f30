/*
 * Keeps a table of rows in memory, loaded from a provider's query, with a cursor, a filter,
 * editing with a change log, bookmarks and cloned cursors. Rows live by slot in a shared RowStore,
 * whose order lists the live slots. The visible view is that order, or the subset a compiled
 * filter passes, rebuilt lazily. The cursor holds a view position (m_pos) and a slot (m_slot);
 * sync() reconciles them whenever the store's version moves, so clones sharing the store follow
 * each other's posts and deletes. Edits stay in m_buffer until post writes them and records row
 * status and original values. Attached DataSources are told of every change.
 */
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/ColumnTypes.h"
#include "platform/dataset/PostgresReader.h"
#include "platform/dataset/SqliteReader.h"

#include "platform/core/Exception.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Filter.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Query.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <algorithm>

namespace platform {

using detail::RowStatus;
using detail::RowStore;

ClientDataSet::ClientDataSet(const QString& name) : m_name(name) {}

ClientDataSet::~ClientDataSet()
{
    // Each attached source is told of the destruction before the dataset goes.
    for (DataSource* s : m_sources)
        s->dataSetDestroyed();
}

QString ClientDataSet::fieldNotFound(const QString& name) const
{
    return QStringLiteral("%1: Campo '%2' não encontrado.").arg(m_name, name);
}

void ClientDataSet::requireActive() const
{
    if (m_state == DataSetState::Inactive)
        throw Exception(QStringLiteral("%1: operação não permitida em um conjunto de dados fechado.").arg(m_name));
}

// ---------------------------------------------------------------- provider, open, close

QVariant ClientDataSet::dataRequest(const QVariant& input)
{
    if (!m_provider)
        throw Exception(QStringLiteral("%1: nenhum provedor definido.").arg(m_name));
    // The request is remembered so that refresh can send it again before reloading.
    m_lastRequest = input.toString();
    m_hasRequest = true;
    return m_provider->dataRequest(input);
}

void ClientDataSet::loadFromProvider(RowStore& store)
{
    if (!m_provider || !m_provider->dataSet())
        throw Exception(QStringLiteral("%1: nenhum provedor definido.").arg(m_name));
    Query& query = *m_provider->dataSet();
    // A link found broken by the native read, before any row came, is opened again once (see
    // Connection::reconnectAfter).
    for (int attempt = 0;; ++attempt) {
        try {
            if (sqlite3* db = query.sqliteHandle()) {
                detail::readSqliteRows(query, db, store);
                return;
            }
            if (pg_conn* pg = query.postgresHandle()) {
                // The rows arrive while they are read: the client-side time-out starts again with each.
                Connection::Busy busy(*query.connection(), query.commandTimeout());
                detail::readPostgresRows(query, pg, store, busy);
                return;
            }
            // Neither native handle is present, so the generic QSqlQuery read below is used.
            break;
        } catch (const Exception&) {
            // The failure is rethrown unless all of these hold: this is the first attempt, no row
            // has reached the store yet, and the connection reports that it reopened a broken
            // link. Only then is the read tried once more.
            if (attempt > 0 || !store.order.empty() || !query.connection() ||
                !query.connection()->reconnectIfBroken())
                throw;
        }
    }
    Connection& conn = *query.connection();
    Connection::Busy busy(conn, query.commandTimeout());
    query.open();
    // The ODBC driver is flagged so that qtColumnType can map its field types.
    const bool odbc = query.connection()->database().driverName() == QLatin1String("QODBC");
    QSqlQuery& q = query.result();
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    store.defs.clear();
    store.cols.clear();
    store.defs.reserve(n);
    store.cols.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QSqlField f = rec.field(i);
        const detail::ColumnType type = detail::qtColumnType(f, odbc);
        detail::ColumnDef d;
        d.name = f.name();
        d.type = type.type;
        // A column whose type is taken from its values (byValues) starts with its type unknown;
        // post later copies the column's settled type back into this definition.
        d.typeKnown = !type.byValues;
        d.size = f.length() > 0 ? f.length() : 0;
        store.defs.push_back(d);
        store.cols.push_back(detail::makeColumn(type));
    }
    // QSqlQuery::size is -1 when the driver cannot tell the row count, so reserving happens only
    // for a positive count.
    const int hint = q.size() > 0 ? q.size() : 0;
    if (hint > 0) {
        for (auto& c : store.cols)
            c.reserve(hint);
        store.status.reserve(hint);
        store.order.reserve(hint);
    }
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < n; ++c)
            detail::addVariant(store.cols[c], q.value(c));
        store.order.push_back(rows++);
        // Each row restarts the client-side time-out, so a long result that keeps arriving does
        // not time out.
        busy.arrived(query.commandTimeout());
    }
    // An error reported after the last row still fails the load, with the connection's own text
    // for it.
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
        throw Exception(conn.failureText(q.lastError()));
    q.finish();
    store.finishLoad(rows);
}

void ClientDataSet::buildFields()
{
    // Field objects are only ever added here, one per column index. Field pointers already handed
    // out stay valid across refresh and close, and fields beyond the current column count simply
    // lie past fieldCount.
    const int n = m_store ? m_store->columnCount() : 0;
    while (static_cast<int>(m_fields.size()) < n)
        m_fields.push_back(std::make_unique<Field>(this, static_cast<int>(m_fields.size())));
}

void ClientDataSet::open()
{
    if (active())
        return;
    // Rows load into a new store before any member changes, so a failed load leaves the dataset
    // closed.
    auto store = std::make_shared<RowStore>();
    loadFromProvider(*store);
    // The store is set before the filter compiles because the expression is compiled against its
    // columns.
    m_store = store;
    buildFields();
    m_state = DataSetState::Browse;
    m_modified = false;
    m_buffer.clear();
    m_filterExpr.reset();
    if (m_filtered && !m_filterText.trimmed().isEmpty()) {
        try {
            m_filterExpr = detail::FilterExpr::compile(m_filterText, *m_store);
        } catch (...) {
            m_store.reset();
            m_state = DataSetState::Inactive;
            throw;
        }
    }
    showFirstRow();
    if (onAfterOpen)
        onAfterOpen(*this);
    if (onAfterScroll)
        onAfterScroll(*this);
}

void ClientDataSet::close()
{
    if (!active())
        return;
    m_state = DataSetState::Inactive;
    m_buffer.clear();
    m_modified = false;
    m_store.reset();
    m_view.clear();
    m_filterExpr.reset();
    // -1 for both marks that there is no current row; eof and bof are both true, as for an empty
    // view.
    m_pos = m_slot = -1;
    m_eof = m_bof = true;
    notifyActive();
    if (onAfterClose)
        onAfterClose(*this);
}

void ClientDataSet::refresh()
{
    requireActive();
    checkBrowseMode();
    // Refresh refuses while the change log holds entries, since reloading would replace the logged
    // rows.
    if (changeCount() > 0)
        throw Exception(QStringLiteral("%1: é preciso gravar as alterações pendentes antes de atualizar os dados.").arg(m_name));
    if (!m_provider)
        throw Exception(QStringLiteral("%1: nenhum provedor definido.").arg(m_name));
    if (m_hasRequest)
        m_provider->dataRequest(m_lastRequest);
    RowStore fresh;
    loadFromProvider(fresh);
    // Keep the field settings (flags, read-only) of columns that are still there.
    for (auto& d : fresh.defs) {
        const int old = m_store->findColumn(d.name);
        if (old >= 0) {
            d.flags = m_store->defs[old].flags;
            d.readOnly = m_store->defs[old].readOnly;
        }
    }
    const int oldPos = m_pos;
    // The version carries on from the old store's, so sync in this dataset and in every clone sees
    // the bump.
    const quint64 v = m_store->version;
    *m_store = std::move(fresh); // clones see the new rows too
    m_store->version = v + 1;
    buildFields();
    if (m_filterExpr)
        m_filterExpr = detail::FilterExpr::compile(m_filterText, *m_store);
    m_viewVersion = 0;
    // m_viewVersion 0 forces a rebuild of the filtered view; m_slot -1 makes sync pick the row by
    // position rather than by an old slot.
    m_slot = -1;
    sync();
    const int n = static_cast<int>(view().size());
    // The cursor keeps its old position, clamped: with 5 rows an old position of 7 lands on 4, and
    // -1 lands on 0.
    setPos(n == 0 ? -1 : std::min(std::max(oldPos, 0), n - 1), false);
    m_bof = m_pos <= 0;
    m_eof = n == 0;
    notifyChanged();
    if (onAfterScroll)
        onAfterScroll(*this);
}

// ---------------------------------------------------------------- view and cursor

bool ClientDataSet::passes(int slot) const
{
    return !m_filterExpr || m_filterExpr->eval(*m_store, slot);
}

void ClientDataSet::rebuildView() const
{
    // m_view is filled only for a filtered dataset; unfiltered, view() hands out store->order
    // itself.
    m_view.clear();
    if (!m_filterExpr)
        return;
    for (int s : m_store->order)
        if (m_filterExpr->eval(*m_store, s))
            m_view.push_back(s);
}

const std::vector<int>& ClientDataSet::view() const
{
    static const std::vector<int> empty;
    if (!m_store)
        return empty;
    return m_filterExpr ? m_view : m_store->order;
}

void ClientDataSet::sync() const
{
    // Nothing is done until the store's version differs from the last one seen.
    if (!m_store || m_seenVersion == m_store->version)
        return;
    if (m_filterExpr && m_viewVersion != m_store->version)
        rebuildView();
    m_viewVersion = m_store->version;
    m_seenVersion = m_store->version;
    const std::vector<int>& v = view();
    // The current slot wins when it is still visible. With view [4,7,9], slot 7 and m_pos 0, the
    // cursor moves to position 1. When the slot is gone, the position is clamped instead: m_pos 5
    // becomes 2, on slot 9.
    if (m_slot >= 0) {
        if (m_pos >= 0 && m_pos < static_cast<int>(v.size()) && v[m_pos] == m_slot)
            return;
        auto it = std::find(v.begin(), v.end(), m_slot);
        if (it != v.end()) {
            m_pos = static_cast<int>(it - v.begin());
            return;
        }
    }
    if (v.empty()) {
        m_pos = -1;
        m_slot = -1;
    } else {
        m_pos = std::clamp(m_pos, 0, static_cast<int>(v.size()) - 1);
        m_slot = v[m_pos];
    }
}

void ClientDataSet::setPos(int pos, bool scroll)
{
    const std::vector<int>& v = view();
    if (v.empty() || pos < 0) {
        m_pos = -1;
        m_slot = -1;
    } else {
        // A position past the end lands on the last row: 10 on a 3-row view gives 2. Only
        // scroll=true notifies the sources and raises onAfterScroll.
        m_pos = std::min(pos, static_cast<int>(v.size()) - 1);
        m_slot = v[m_pos];
    }
    if (scroll) {
        notifyScrolled();
        if (onAfterScroll)
            onAfterScroll(*this);
    }
}

int ClientDataSet::currentSlot() const
{
    sync();
    return m_slot;
}

void ClientDataSet::showFirstRow()
{
    // Zeroing both versions forces sync to rebuild the view and place the cursor from scratch, as
    // after open or clone.
    m_viewVersion = 0;
    m_seenVersion = 0;
    m_slot = -1;
    m_pos = -1;
    sync();
    setPos(view().empty() ? -1 : 0, false);
    m_bof = true;
    m_eof = view().empty();
    notifyActive();
}

void ClientDataSet::readyToMove()
{
    // Any pending edit is posted, or cancelled if unmodified, before the cursor moves.
    requireActive();
    checkBrowseMode();
    sync();
}

void ClientDataSet::first()
{
    readyToMove();
    setPos(view().empty() ? -1 : 0, true);
    m_bof = true;
    m_eof = view().empty();
}

void ClientDataSet::last()
{
    readyToMove();
    setPos(static_cast<int>(view().size()) - 1, true);
    m_eof = true;
    m_bof = view().empty();
}

void ClientDataSet::next()
{
    readyToMove();
    if (m_pos + 1 < static_cast<int>(view().size())) {
        m_bof = m_eof = false;
        setPos(m_pos + 1, true);
    } else {
        // On the last row next only sets eof and leaves the cursor where it is.
        m_eof = true;
    }
}

void ClientDataSet::prior()
{
    readyToMove();
    if (m_pos > 0) {
        m_bof = m_eof = false;
        setPos(m_pos - 1, true);
    } else {
        m_bof = true;
    }
}

int ClientDataSet::moveBy(int distance)
{
    int moved = 0;
    // Moves one row at a time and counts the moves. With 3 rows, position 1 and distance 5, one
    // move is made, 4 remain, eof is set, and 1 is returned.
    while (distance > 0 && !(m_pos + 1 >= recordCount())) {
        next();
        --distance;
        ++moved;
    }
    while (distance < 0 && m_pos > 0) {
        prior();
        ++distance;
        --moved;
    }
    if (distance > 0)
        m_eof = true;
    if (distance < 0)
        m_bof = true;
    return moved;
}

bool ClientDataSet::eof() const
{
    sync();
    return !active() || m_eof || view().empty();
}

bool ClientDataSet::bof() const
{
    sync();
    return !active() || m_bof || view().empty();
}

bool ClientDataSet::isEmpty() const
{
    // A row being inserted into an empty dataset makes it count as not empty.
    return recordCount() == 0 && m_state != DataSetState::Insert;
}

int ClientDataSet::recordCount() const
{
    if (!active())
        return 0;
    sync();
    return static_cast<int>(view().size());
}

int ClientDataSet::recNo() const
{
    // Numbers are 1-based. The answer is 0 while inserting, when inactive, or with no current row
    // (m_pos -1).
    if (!active() || m_state == DataSetState::Insert)
        return 0;
    sync();
    return m_pos + 1;
}

void ClientDataSet::setRecNo(int recNo)
{
    readyToMove();
    const int n = static_cast<int>(view().size());
    if (n == 0)
        return;
    setPos(std::clamp(recNo - 1, 0, n - 1), true);
    // bof is set only when row 1 or lower was asked for; a clamped request past the end does not
    // set eof.
    m_bof = m_pos == 0 && recNo <= 1;
    m_eof = false;
}

// ---------------------------------------------------------------- fields

int ClientDataSet::fieldCount() const
{
    return m_store ? m_store->columnCount() : 0;
}

Field* ClientDataSet::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw Exception(QStringLiteral("%1: índice de campo %2 fora dos limites.").arg(m_name).arg(index));
    return m_fields[index].get();
}

Field* ClientDataSet::findField(const QString& name) const
{
    if (!m_store)
        return nullptr;
    // Names are matched after trimming surrounding blanks.
    const int i = m_store->findColumn(name.trimmed());
    return i < 0 ? nullptr : m_fields[i].get();
}

Field* ClientDataSet::fieldByName(const QString& name) const
{
    Field* f = findField(name);
    if (!f)
        throw Exception(fieldNotFound(name));
    return f;
}

QStringList ClientDataSet::fieldNames() const
{
    QStringList out;
    for (int i = 0; i < fieldCount(); ++i)
        out << m_store->defs[i].name;
    return out;
}

const detail::ColumnDef& ClientDataSet::columnDef(int col) const
{
    requireActive(); // a field kept from before a close
    return m_store->defs[col];
}

detail::ColumnDef& ClientDataSet::columnDef(int col)
{
    requireActive();
    return m_store->defs[col];
}

QVariant ClientDataSet::fieldValue(int col) const
{
    requireActive();
    // During edit or insert the buffer's value is read, not the store's.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_buffer[col];
    const int slot = currentSlot();
    if (slot < 0)
        return detail::nullOf(m_store ? m_store->defs[col].type : DataType::String);
    return m_store->cols[col].get(slot);
}

QVariant ClientDataSet::fieldOldValue(int col) const
{
    requireActive();
    if (m_state == DataSetState::Insert)
        return detail::nullOf(m_store->defs[col].type);
    const int slot = currentSlot();
    if (slot < 0)
        return detail::nullOf(m_store->defs[col].type);
    // An inserted row has no old values. A modified or deleted row answers its saved originals,
    // and an unmodified row answers its current values.
    if (m_store->status[slot] == RowStatus::Inserted)
        return detail::nullOf(m_store->defs[col].type);
    auto it = m_store->originals.find(slot);
    return it != m_store->originals.end() ? it->second[col] : m_store->cols[col].get(slot);
}

void ClientDataSet::setFieldValue(int col, const QVariant& v)
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw Exception(QStringLiteral("%1: o conjunto de dados não está em modo de edição ou inclusão.").arg(m_name));
    const detail::ColumnDef& d = m_store->defs[col];
    if (d.readOnly)
        throw Exception(QStringLiteral("%1: o campo '%2' não pode ser alterado.").arg(m_name, d.name));
    QVariant value = v;
    // When the column definition has a known type, the value is converted to it. A valid non-null
    // value is stored as given while the column itself has not yet settled its type.
    if (d.typeKnown && !(v.isValid() && !v.isNull() && !m_store->cols[col].typeKnown())) {
        bool ok = true;
        value = detail::convertTo(d.type, v, &ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' não é um valor válido para o campo '%2'.").arg(v.toString(), d.name));
    }
    // Only the buffer changes; the store sees the value at post.
    m_buffer[col] = value;
    m_modified = true;
    notifyField(col);
}

namespace {
bool decimalOf(const detail::Column& col, int slot, qint64* units, int* scale)
{
    if (slot < 0 || col.type() != DataType::BCD || col.isNull(slot))
        return false;
    *units = col.intAt(slot);
    *scale = col.scale();
    return true;
}
} // namespace

bool ClientDataSet::decimalAt(int row, int column, qint64* units, int* scale) const
{
    sync();
    // The row under edit answers false here, so a caller falls back to valueAt, which answers from
    // the buffer.
    if (row == m_pos && m_state == DataSetState::Edit)
        return false;
    const std::vector<int>& v = view();
    if (row < 0 || row >= static_cast<int>(v.size()) || column < 0 || column >= fieldCount())
        return false;
    return decimalOf(m_store->cols[column], v[row], units, scale);
}

bool ClientDataSet::fieldDecimal(int col, qint64* units, int* scale) const
{
    requireActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return false;
    return decimalOf(m_store->cols[col], currentSlot(), units, scale);
}

QVariant ClientDataSet::valueAt(int row, int column) const
{
    sync();
    if (row == m_pos && m_state == DataSetState::Edit)
        return m_buffer[column];
    const std::vector<int>& v = view();
    if (row < 0 || row >= static_cast<int>(v.size()) || column < 0 || column >= fieldCount())
        return QVariant();
    return m_store->cols[column].get(v[row]);
}

// ---------------------------------------------------------------- editing

void ClientDataSet::checkBrowseMode()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        // A modified buffer is posted and an unmodified one is cancelled, so moving never drops an
        // edit silently.
        if (m_modified)
            post();
        else
            cancel();
    }
}

void ClientDataSet::edit()
{
    requireActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    // Editing an empty dataset starts an insert instead.
    if (recordCount() == 0) {
        insert();
        return;
    }
    const int slot = currentSlot();
    m_buffer = m_store->rowValues(slot);
    m_modified = false;
    m_state = DataSetState::Edit;
    notifyState();
    if (onAfterEdit)
        onAfterEdit(*this);
}

void ClientDataSet::startInsert(bool append)
{
    readyToMove();
    m_buffer.clear();
    for (const auto& d : m_store->defs)
        m_buffer.push_back(detail::nullOf(d.type));
    // -1 means the row goes to the end of the order: for append, or when there is no current row.
    m_insertPos = append || m_pos < 0 ? -1 : m_pos;
    m_modified = false;
    m_state = DataSetState::Insert;
    notifyState();
    notifyChanged();
    if (onAfterInsert)
        onAfterInsert(*this);
}

void ClientDataSet::insert() { startInsert(false); }
void ClientDataSet::append() { startInsert(true); }

void ClientDataSet::post()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    if (onBeforePost)
        onBeforePost(*this);
    RowStore& st = *m_store;
    int slot;
    if (m_state == DataSetState::Insert) {
        slot = st.addSlot();
        for (int c = 0; c < st.columnCount(); ++c)
            st.cols[c].set(slot, m_buffer[c]);
        st.status[slot] = RowStatus::Inserted;
        st.logChange(slot);
        const std::vector<int>& v = view();
        // The new slot is placed in the store order just before the slot at m_insertPos in the
        // view. With view [3,5] and m_insertPos 1, it goes right before slot 5.
        if (m_insertPos >= 0 && m_insertPos < static_cast<int>(v.size())) {
            auto it = std::find(st.order.begin(), st.order.end(), v[m_insertPos]);
            st.order.insert(it, slot);
        } else {
            st.order.push_back(slot);
        }
    } else {
        slot = currentSlot();
        bool changed = false;
        // The loop stops at the first column that differs.
        for (int c = 0; c < st.columnCount() && !changed; ++c)
            changed = !detail::sameValue(st.cols[c].get(slot), m_buffer[c]);
        if (changed) {
            // Originals are saved only when an unmodified row first changes, so later edits keep
            // the values it was loaded with.
            if (st.status[slot] == RowStatus::Unmodified) {
                st.originals[slot] = st.rowValues(slot);
                st.status[slot] = RowStatus::Modified;
                st.logChange(slot);
            }
            for (int c = 0; c < st.columnCount(); ++c)
                st.cols[c].set(slot, m_buffer[c]);
        }
    }
    // Definitions take the column types back, since a column may settle its type from the values
    // written.
    for (int c = 0; c < st.columnCount(); ++c)
        st.defs[c].type = st.cols[c].type();
    // The version bump makes sync in this dataset and its clones reposition on their next read.
    ++st.version;
    m_state = DataSetState::Browse;
    m_buffer.clear();
    m_modified = false;
    m_slot = slot;
    sync();
    if (m_slot != slot) // filtered out: stay near
        sync();
    m_eof = m_bof = false;
    notifyState();
    notifyChanged();
    if (onAfterPost)
        onAfterPost(*this);
}

void ClientDataSet::cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    m_state = DataSetState::Browse;
    m_buffer.clear();
    m_modified = false;
    notifyState();
    notifyChanged();
    if (onAfterCancel)
        onAfterCancel(*this);
}

void ClientDataSet::remove()
{
    requireActive();
    // Deleting a row that is being inserted only cancels the insert.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        cancel();
    const int slot = currentSlot();
    if (slot < 0)
        throw Exception(QStringLiteral("%1: não é possível executar esta operação em um conjunto de dados vazio.").arg(m_name));
    RowStore& st = *m_store;
    // A row inserted since the load is discarded and taken off the change log. Any other row is
    // marked deleted and logged, with its originals saved first if it had none.
    if (st.status[slot] == RowStatus::Inserted) {
        st.status[slot] = RowStatus::Discarded;
        st.unlogChange(slot);
    } else {
        if (st.status[slot] == RowStatus::Unmodified)
            st.originals[slot] = st.rowValues(slot);
        st.status[slot] = RowStatus::Deleted;
        st.logChange(slot);
    }
    // The slot stays in the store with its status but leaves the order, so no view shows it again.
    st.order.erase(std::find(st.order.begin(), st.order.end(), slot));
    ++st.version;
    // With the slot cleared, sync keeps the position: the next row takes the removed row's place,
    // or the previous one when the last row went.
    m_slot = -1;
    sync();
    const int n = static_cast<int>(view().size());
    if (n > 0)
        setPos(std::min(m_pos < 0 ? 0 : m_pos, n - 1), false);
    m_eof = n == 0;
    m_bof = n == 0;
    notifyChanged();
    if (onAfterDelete)
        onAfterDelete(*this);
    notifyScrolled();
    if (onAfterScroll)
        onAfterScroll(*this);
}

// ---------------------------------------------------------------- bookmarks

Bookmark ClientDataSet::bookmark() const
{
    Bookmark b;
    const int slot = active() ? currentSlot() : -1;
    if (slot < 0)
        return b;
    // The bookmark holds a non-owning link to the store, checked by bookmarkValid.
    b.m_store = m_store;
    b.m_slot = slot;
    return b;
}

bool ClientDataSet::bookmarkValid(const Bookmark& b) const
{
    // A bookmark is valid only for the store object it came from. open makes a new store, so
    // bookmarks from before a close no longer match.
    if (b.isEmpty() || !active() || b.m_store.lock() != m_store)
        return false;
    if (b.m_slot >= m_store->slotCount())
        return false;
    const RowStatus s = m_store->status[b.m_slot];
    if (s == RowStatus::Deleted || s == RowStatus::Discarded)
        return false;
    sync();
    const std::vector<int>& v = view();
    return std::find(v.begin(), v.end(), b.m_slot) != v.end();
}

void ClientDataSet::gotoBookmark(const Bookmark& b)
{
    requireActive();
    checkBrowseMode();
    if (!bookmarkValid(b))
        throw Exception(QStringLiteral("%1: registro não encontrado.").arg(m_name));
    const std::vector<int>& v = view();
    const int pos = static_cast<int>(std::find(v.begin(), v.end(), b.m_slot) - v.begin());
    m_bof = m_eof = false;
    setPos(pos, true);
}

// ---------------------------------------------------------------- filter, locate, clone

void ClientDataSet::setFilter(const QString& text)
{
    if (text == m_filterText)
        return;
    // Only an open, filtered dataset recompiles at once; otherwise the text waits until filtering
    // is switched on or the dataset opens.
    if (active() && m_filtered) {
        applyFilter(text, true);
        return;
    }
    m_filterText = text;
}

// Sets the filter text and switch on an open dataset: the visible rows are rebuilt and the
// cursor goes to the first of them.
void ClientDataSet::applyFilter(const QString& text, bool on)
{
    checkBrowseMode();
    // The expression is compiled before any member changes, so text that fails to compile leaves
    // the previous filter in place.
    std::shared_ptr<detail::FilterExpr> e;
    // Blank text with the switch on compiles to nothing, and every row is visible.
    if (on && !text.trimmed().isEmpty())
        e = detail::FilterExpr::compile(text, *m_store);
    m_filterText = text;
    m_filtered = on;
    m_filterExpr = e;
    m_viewVersion = m_seenVersion = 0;
    sync();
    setPos(view().empty() ? -1 : 0, false);
    m_bof = true;
    m_eof = view().empty();
    notifyChanged();
    notifyScrolled();
    if (onAfterScroll)
        onAfterScroll(*this);
}

void ClientDataSet::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (active()) {
        applyFilter(m_filterText, on);
        return;
    }
    m_filtered = on;
}

bool ClientDataSet::locate(const QString& fieldName, const QVariant& value, LocateOptions options)
{
    requireActive();
    checkBrowseMode();
    Field* f = fieldByName(fieldName);
    const int col = f->index();
    const detail::Column& column = m_store->cols[col];
    // Text comparison is used for string and memo columns, and for any column when the options ask
    // for case-insensitive or partial matching.
    const bool text = column.type() == DataType::String || column.type() == DataType::Memo ||
                      (options & (CaseInsensitive | PartialKey));
    const Qt::CaseSensitivity cs = (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    bool ok = true;
    const QVariant key = text ? QVariant(value.toString()) : detail::convertTo(column.type(), value, &ok);
    // A null or invalid value matches only null cells, and a null cell matches nothing else.
    const bool wantNull = !value.isValid() || value.isNull();
    // A value that does not convert to the column type finds nothing and leaves the cursor as it
    // was.
    if (!ok)
        return false;
    sync();
    const std::vector<int>& v = view();
    for (int i = 0; i < static_cast<int>(v.size()); ++i) {
        const int slot = v[i];
        bool match;
        if (column.isNull(slot)) {
            match = wantNull;
        } else if (wantNull) {
            match = false;
        } else if (text) {
            const QString s = column.get(slot).toString();
            const QString k = key.toString();
            // A partial key matches at the start: "Ab" finds "Abc" but not "cAb".
            match = (options & PartialKey) ? s.startsWith(k, cs) : s.compare(k, cs) == 0;
        } else {
            match = detail::sameValue(column.get(slot), key);
        }
        if (match) {
            m_bof = m_eof = false;
            setPos(i, true);
            return true;
        }
    }
    return false;
}

QVariant ClientDataSet::lookup(const QString& keyField, const QVariant& keyValue, const QString& resultField)
{
    // The search runs on a clone, so this dataset's own cursor does not move; an invalid QVariant
    // means the key was not found.
    auto clone = cloneCursor();
    if (!clone->locate(keyField, keyValue))
        return QVariant();
    return clone->fieldByName(resultField)->value();
}

std::unique_ptr<ClientDataSet> ClientDataSet::cloneCursor(bool keepSettings) const
{
    auto c = std::make_unique<ClientDataSet>(m_name);
    c->cloneCursor(*this, keepSettings);
    return c;
}

void ClientDataSet::cloneCursor(const ClientDataSet& source, bool keepSettings)
{
    source.requireActive();
    if (active())
        close();
    // The clone shares the source's store, so posts and deletes in either one reach the other
    // through the store version.
    m_store = source.m_store;
    m_provider = source.m_provider;
    m_lastRequest = source.m_lastRequest;
    m_hasRequest = source.m_hasRequest;
    // With keepSettings the clone keeps its own filter text and switch; otherwise it takes the
    // source's.
    if (!keepSettings) {
        m_filterText = source.m_filterText;
        m_filtered = source.m_filtered;
    }
    buildFields();
    m_filterExpr.reset();
    if (m_filtered && !m_filterText.trimmed().isEmpty())
        m_filterExpr = detail::FilterExpr::compile(m_filterText, *m_store);
    m_state = DataSetState::Browse;
    showFirstRow();
}

// ---------------------------------------------------------------- notifications

void ClientDataSet::attach(DataSource* s)
{
    if (std::find(m_sources.begin(), m_sources.end(), s) == m_sources.end())
        m_sources.push_back(s);
}

void ClientDataSet::detach(DataSource* s)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), s), m_sources.end());
}

void ClientDataSet::notifyChanged()
{
    // Iterating over a copy lets a handler attach or detach sources without breaking the loop.
    for (DataSource* s : std::vector<DataSource*>(m_sources))
        s->notifyDataSetChanged();
}

void ClientDataSet::notifyScrolled()
{
    for (DataSource* s : std::vector<DataSource*>(m_sources))
        s->notifyScrolled();
}

void ClientDataSet::notifyState()
{
    for (DataSource* s : std::vector<DataSource*>(m_sources))
        s->notifyState(m_state);
}

void ClientDataSet::notifyField(int col)
{
    for (DataSource* s : std::vector<DataSource*>(m_sources))
        s->notifyField(col);
}

void ClientDataSet::notifyActive()
{
    const bool on = active();
    // Each source receives the active flag, the state and a content change, in that order.
    for (DataSource* s : std::vector<DataSource*>(m_sources)) {
        s->notifyActive(on);
        s->notifyState(m_state);
        s->notifyDataSetChanged();
    }
}

std::size_t ClientDataSet::memoryUsed() const
{
    return m_store ? m_store->memoryUsed() : 0;
}

} // namespace platform
