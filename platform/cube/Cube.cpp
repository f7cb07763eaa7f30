/*
 * Holds a table of rows taken from a dataset or from column lists, and serves it to the pivot code
 * by field and row. open reads the dataset's row store and closes the dataset; setRows builds a
 * store from columns. Both end in adopt, which decides whether the cube holds the rows alone and
 * whether a row-to-slot list is needed. Every cell read goes through slotOf. dimension builds each
 * field's sorted distinct values and per-row codes on first use and keeps them in m_dims until
 * close or the next adopt clears them.
 */
#include "platform/cube/Cube.h"

#include "platform/core/Decimal.h"
#include "platform/core/Exception.h"
#include "platform/cube/CubeFile.h"
#include "platform/cube/ValueFormat.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/ColumnTypes.h"
#include "platform/dataset/RowStore.h"
#include "platform/ui/UserInteraction.h"

#include <QCollator>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace platform::cube {

QString aggregateName(Aggregate a)
{
    // A value outside the six cases falls through to an empty name.
    switch (a) {
    case Aggregate::Sum: return QStringLiteral("sum");
    case Aggregate::Count: return QStringLiteral("count");
    case Aggregate::Average: return QStringLiteral("avg");
    case Aggregate::Min: return QStringLiteral("min");
    case Aggregate::Max: return QStringLiteral("max");
    case Aggregate::DistinctCount: return QStringLiteral("distinct");
    }
    return QString();
}

bool aggregateFromName(const QString& name, Aggregate* out)
{
    static const Aggregate all[] = {Aggregate::Sum, Aggregate::Count, Aggregate::Average,
                                    Aggregate::Min, Aggregate::Max, Aggregate::DistinctCount};
    // Compares each aggregate's file name without regard to case; *out is written only on a match
    // and left alone when false is returned.
    for (Aggregate a : all)
        if (aggregateName(a).compare(name, Qt::CaseInsensitive) == 0) {
            *out = a;
            return true;
        }
    return false;
}

QString aggregateCaption(Aggregate a)
{
    switch (a) {
    case Aggregate::Sum: return QStringLiteral("Soma");
    case Aggregate::Count: return QStringLiteral("Contagem");
    case Aggregate::Average: return QStringLiteral("Média");
    case Aggregate::Min: return QStringLiteral("Mínimo");
    case Aggregate::Max: return QStringLiteral("Máximo");
    case Aggregate::DistinctCount: return QStringLiteral("Contagem distinta");
    }
    return QString();
}

Cube::Cube(QObject* parent) : QObject(parent) {}
Cube::~Cube() = default;

void Cube::setCaption(const QString& caption)
{
    // An equal caption emits nothing.
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged();
}

bool Cube::open()
{
    if (m_active)
        return true;
    m_lastError.clear();
    // Any std::exception from the dataset ends here. Its text goes to lastError and the error box,
    // and the dataset is closed again, so a failure leaves neither the cube nor the dataset open.
    try {
        if (!m_dataSet)
            throw Exception(QStringLiteral("O cubo não tem um conjunto de dados."));
        if (!m_dataSet->active())
            m_dataSet->open();
        m_dataSet->checkBrowseMode();
        // The store is taken before the dataset is closed and then moved on, so adopt's use_count
        // test counts only the holders left after the close.
        std::shared_ptr<detail::RowStore> store = m_dataSet->rowStore();
        m_dataSet->close();
        adopt(std::move(store));
    } catch (const std::exception& e) {
        m_lastError = errorText(e);
        if (m_dataSet && m_dataSet->active())
            m_dataSet->close();
        ui::current().errorBox(m_lastError);
        return false;
    }
    return true;
}

void Cube::adopt(std::shared_ptr<detail::RowStore> store)
{
    m_store = std::move(store);
    m_dims.clear();
    m_rows.clear();
    m_rowCount = 0;
    m_exclusive = false;
    // Exclusive path: only when this cube is the single holder and the store has no logged
    // changes. The store's order is swapped out, not copied, which leaves the store's own list
    // empty. m_rows keeps the list only when some row n is not slot n: order 0,1,2 leaves m_rows
    // empty, while 2,0,1 is kept.
    if (m_store && m_store.use_count() == 1 && m_store->changeLog.empty()) {
        // Rows as read, nobody else holding them: their order becomes the cube's rows (none
        // kept when it is the order of the slots).
        std::vector<int> order;
        order.swap(m_store->order);
        m_rowCount = static_cast<int>(order.size());
        for (int i = 0; i < m_rowCount; ++i)
            if (order[static_cast<std::size_t>(i)] != i) {
                m_rows.swap(order);
                break;
            }
        m_exclusive = true;
        m_dims.resize(m_store->cols.size());
    } else if (m_store) {
        m_rows.reserve(m_store->order.size());
        for (int slot : m_store->order)
            if (m_store->status[slot] != detail::RowStatus::Deleted &&
                m_store->status[slot] != detail::RowStatus::Discarded)
                m_rows.push_back(slot);
        m_rowCount = static_cast<int>(m_rows.size());
        // Row n is slot n: no list needed.
        bool identity = true;
        // Slots 0,1,3 after a deletion keep the list; slots 0,1,2 free it, and slotOf then maps
        // row n to slot n.
        for (int i = 0; identity && i < m_rowCount; ++i)
            identity = m_rows[static_cast<std::size_t>(i)] == i;
        if (identity)
            std::vector<int>().swap(m_rows);
        m_dims.resize(m_store->cols.size());
    }
    m_active = true;
    emit opened();
}

void Cube::close()
{
    if (!m_active)
        return;
    m_active = false;
    m_store.reset();
    // Swapping with an empty vector frees the capacity, which clear would keep; memoryUsed counts
    // capacity.
    std::vector<int>().swap(m_rows);
    m_rowCount = 0;
    m_exclusive = false;
    m_dims.clear();
    emit closed();
}

void Cube::setRows(const std::vector<ColumnData>& columns)
{
    auto store = std::make_shared<detail::RowStore>();
    // n is the length of the longest column, and shorter columns are padded with nulls: columns of
    // 3 and 5 values give 5 rows.
    std::size_t n = 0;
    for (const ColumnData& c : columns)
        n = std::max(n, c.values.size());
    for (const ColumnData& c : columns) {
        detail::ColumnDef d;
        d.name = c.name;
        d.type = c.type;
        store->defs.push_back(d);
        store->cols.emplace_back(c.type, true);
        detail::Column& col = store->cols.back();
        col.reserve(static_cast<int>(n));
        for (std::size_t r = 0; r < n; ++r) {
            if (c.type == DataType::BCD) // texts of exact decimals stay exact
                detail::addVariant(col, r < c.values.size() ? c.values[r] : QVariant());
            else
                col.append(r < c.values.size() ? detail::convertTo(c.type, c.values[r]) : detail::nullOf(c.type));
        }
        // The definition takes the type the filled column reports, not the requested one.
        store->defs.back().type = col.type();
    }
    store->status.assign(n, detail::RowStatus::Unmodified);
    store->order.resize(n);
    std::iota(store->order.begin(), store->order.end(), 0);
    // An active cube drops its store and emits closed without the rest of close, since adopt
    // clears rows and dimensions itself and reopens. A closed cube is opened by this call too.
    const bool was = m_active;
    if (was) {
        m_active = false;
        m_store.reset();
        emit closed();
    }
    adopt(std::move(store));
}

int Cube::fieldCount() const { return m_store ? m_store->columnCount() : 0; }
QString Cube::fieldName(int field) const { return m_store ? m_store->defs[field].name : QString(); }
DataType Cube::fieldType(int field) const { return m_store ? m_store->defs[field].type : DataType::String; }
int Cube::fieldIndex(const QString& name) const { return m_store ? m_store->findColumn(name) : -1; }

QStringList Cube::fieldNames() const
{
    QStringList out;
    for (int i = 0; i < fieldCount(); ++i)
        out << fieldName(i);
    return out;
}

// row is a cube row, turned into a store slot by slotOf; there is no check for an open cube, so
// m_store must be set.
QVariant Cube::value(int row, int field) const { return m_store->cols[field].get(slotOf(row)); }
bool Cube::isNull(int row, int field) const { return m_store->cols[field].isNull(slotOf(row)); }

const detail::Column& Cube::column(int field) const { return m_store->cols[field]; }

bool Cube::isNumeric(int field) const
{
    switch (fieldType(field)) {
    case DataType::Integer: case DataType::Float: case DataType::BCD: return true;
    default: return false;
    }
}

bool Cube::isIntegral(int field) const
{
    const DataType t = fieldType(field);
    // BCD counts as integral only at scale 0, so a value with scale 2 is shown with the float
    // format by measureText.
    return t == DataType::Integer || t == DataType::Boolean || (t == DataType::BCD && column(field).scale() == 0);
}

QVariant Cube::dateOfNumber(double number, DataType type)
{
    // base is the Julian day of the origin that number() subtracts. A Time keeps only the fraction
    // of a day: 0.5 gives 43200000 ms (12:00), and the modulo drops whole days, so 1.25 gives
    // 06:00.
    const double base = static_cast<double>(QDate(1899, 12, 30).toJulianDay());
    switch (type) {
    case DataType::Date: return QVariant(QDate::fromJulianDay(static_cast<qint64>(std::floor(number + base))));
    case DataType::Time:
        return QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::llround(number * 86400000.0)) % 86400000));
    default: {
        // Day number plus base, in milliseconds, matches the milliseconds that number() divides
        // into days for DateTime columns.
        const qint64 ms = std::llround((number + base) * 86400000.0);
        return QVariant(detail::unpackDateTime(ms));
    }
    }
}

double Cube::number(int row, int field) const
{
    // A Date is stored as a Julian day and a DateTime as milliseconds; both come back as days from
    // the origin that dateOfNumber adds back. A Time comes back as a fraction of a day, so 6 hours
    // give 0.25.
    const detail::Column& c = m_store->cols[field];
    const int slot = slotOf(row);
    if (c.isNull(slot))
        return 0;
    switch (c.type()) {
    case DataType::Integer: case DataType::Boolean: return static_cast<double>(c.intAt(slot));
    case DataType::Float: return c.floatAt(slot);
    case DataType::BCD: return decimal::toDouble(c.intAt(slot), c.scale());
    case DataType::Date: return static_cast<double>(c.intAt(slot) - QDate(1899, 12, 30).toJulianDay());
    case DataType::Time: return c.intAt(slot) / 86400000.0;
    case DataType::DateTime: return c.intAt(slot) / 86400000.0 - QDate(1899, 12, 30).toJulianDay();
    case DataType::String: case DataType::Memo: {
        bool ok = false;
        // Text that does not parse as a number counts as 0, as a null does.
        const double d = c.stringAt(slot).toDouble(&ok);
        return ok ? d : 0;
    }
    case DataType::Blob: return 0;
    }
    return 0;
}

std::uint32_t Dimension::code(int row) const
{
    // Without a column, the codes were copied per row. With one, the row's slot indexes the
    // column's text code, and m_rank turns it into the position among values. A null gives 0,
    // which is nullIndex whenever any null exists.
    if (!m_column)
        return static_cast<std::uint32_t>(m_codes[static_cast<std::size_t>(row)]);
    const int slot = m_slots ? m_slots[row] : row;
    return m_column->isNull(slot) ? 0 : m_rank[m_column->codeAt(slot)];
}

void Dimension::addCodes(int first, int count, std::uint64_t factor, std::uint64_t* keys) const
{
    if (!m_column) {
        // visit hands the lambda a pointer of the packed width in use, so one loop body serves
        // each width.
        m_codes.visit([&](const auto* codes) {
            codes += first;
            for (int i = 0; i < count; ++i)
                keys[i] = keys[i] * factor + codes[i];
        });
        return;
    }
    const std::uint8_t* nulls = m_column->nullData();
    const std::uint32_t* rank = m_rank.data();
    m_column->codes().visit([&](const auto* codes) {
        // Fast path with no slot list and no null flags: codes of consecutive rows lie side by
        // side. A key of 2 with factor 4 and code 3 becomes 11, so several dimensions fold into
        // one key.
        if (!m_slots && !nulls) {
            codes += first;
            for (int i = 0; i < count; ++i)
                keys[i] = keys[i] * factor + rank[codes[i]];
            return;
        }
        for (int i = 0; i < count; ++i) {
            const int slot = m_slots ? m_slots[first + i] : first + i;
            keys[i] = keys[i] * factor + (nulls && nulls[slot] ? 0 : rank[codes[slot]]);
        }
    });
}

std::size_t Dimension::memoryUsed() const
{
    return m_codes.bytes() + m_rank.capacity() * sizeof(std::uint32_t) + values.capacity() * sizeof(QVariant);
}

namespace {

// Per row: 0 for null, else 1 + the key's number in order of arrival; then the keys sorted and
// the codes remapped to sorted positions.
template <typename Key, typename Less>
void buildCodes(const Cube& cube, const detail::Column& col, detail::PackedInts<false>& codes,
                Dimension& dim, const std::function<Key(int)>& keyOf, Less less)
{
    std::unordered_map<Key, std::uint32_t> index;
    std::vector<int> firstSlot;
    std::vector<Key> keys;
    bool anyNull = false;
    const int rows = cube.rowCount();
    codes.clear();
    codes.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const int slot = cube.slotOf(r);
        if (col.isNull(slot)) {
            anyNull = true;
            codes.push_back(0);
            continue;
        }
        const Key k = keyOf(slot);
        auto it = index.find(k);
        if (it == index.end()) {
            it = index.emplace(k, static_cast<std::uint32_t>(keys.size())).first;
            keys.push_back(k);
            firstSlot.push_back(slot);
        }
        codes.push_back(it->second + 1);
    }
    // Example: values b, null, a, b arrive as codes 1, 0, 2, 1. Sorting gives the values null, a,
    // b; rank maps code 1 to 2 and code 2 to 1; the final codes are 2, 0, 1, 2.
    std::vector<std::uint32_t> perm(keys.size());
    std::iota(perm.begin(), perm.end(), 0);
    std::sort(perm.begin(), perm.end(), [&](std::uint32_t a, std::uint32_t b) { return less(keys[a], keys[b]); });
    const std::uint32_t offset = anyNull ? 1 : 0;
    // rank is indexed by arrival code and rank[0] stays 0, so nulls keep position 0, the null
    // value's index.
    std::vector<std::uint32_t> rank(keys.size() + 1, 0);
    dim.values.clear();
    dim.values.reserve(keys.size() + offset);
    if (anyNull) {
        dim.values.push_back(detail::nullOf(col.type()));
        dim.nullIndex = 0;
    }
    for (std::size_t i = 0; i < perm.size(); ++i) {
        rank[perm[i] + 1] = static_cast<std::uint32_t>(i + offset);
        // firstSlot records a row holding each key, so the value is read back from the column
        // rather than rebuilt from the key.
        dim.values.push_back(col.get(firstSlot[perm[i]]));
    }
    // Widening before the remap lets codes hold every position up to values.size().
    codes.widenTo(detail::PackedInts<false>::widthOf(dim.values.size()));
    for (std::size_t r = 0; r < codes.size(); ++r)
        codes.set(r, rank[codes[r]]);
}

// Texts whose equal values share one dictionary code: only the dictionary is sorted. `rank`
// gets the position of every dictionary code.
void buildTextValues(const Cube& cube, const detail::Column& col, Dimension& dim, std::vector<std::uint32_t>& rank,
                     const QCollator& coll)
{
    const std::vector<QString>& dict = col.dictionary();
    // Only dictionary codes that some cube row uses are sorted, so entries used by no cube row
    // produce no value.
    std::vector<char> used(dict.size(), 0);
    bool anyNull = false;
    for (int r = 0; r < cube.rowCount(); ++r) {
        const int slot = cube.slotOf(r);
        if (col.isNull(slot))
            anyNull = true;
        else
            used[col.codeAt(slot)] = 1;
    }
    std::vector<std::uint32_t> present;
    for (std::uint32_t c = 0; c < dict.size(); ++c)
        if (used[c])
            present.push_back(c);
    std::sort(present.begin(), present.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int r = coll.compare(dict[a], dict[b]);
        // Texts the collator calls equal are ordered by code-unit comparison, so they stay
        // distinct and their order does not depend on the dictionary.
        return r != 0 ? r < 0 : dict[a] < dict[b];
    });
    const std::uint32_t offset = anyNull ? 1 : 0;
    // Unused dictionary codes keep rank 0; no cube row reads them.
    rank.assign(dict.size(), 0);
    dim.values.clear();
    dim.values.reserve(present.size() + offset);
    if (anyNull) {
        dim.values.push_back(detail::nullOf(col.type()));
        dim.nullIndex = 0;
    }
    for (std::size_t i = 0; i < present.size(); ++i) {
        rank[present[i]] = static_cast<std::uint32_t>(i + offset);
        dim.values.push_back(QVariant(dict[present[i]]));
    }
}

} // namespace

const Dimension& Cube::dimension(int field) const
{
    // Built lazily from a const method, hence the mutable m_dims. adopt sized it to the column
    // count, and close or adopt discards built entries, so a Dimension lives only as long as its
    // rows.
    if (!m_dims[field]) {
        auto dim = std::make_unique<Dimension>();
        const detail::Column& col = m_store->cols[field];
        switch (col.type()) {
        case DataType::Float:
            buildCodes<double>(*this, col, dim->m_codes, *dim,
                               [&](int s) { return col.floatAt(s) == 0 ? 0.0 : col.floatAt(s); }, std::less<double>());
            break;
        case DataType::String: case DataType::Memo: {
            QCollator coll(m_locale);
            // Texts with one dictionary code per value sort only the dictionary; other texts go
            // through buildCodes with the same collator order.
            if (col.codesUnique()) {
                buildTextValues(*this, col, *dim, dim->m_rank, coll);
                if (m_exclusive) {
                    // The rows cannot change while the cube is open: the column's codes serve.
                    dim->m_column = &col;
                    // The pointers into col and m_rows stay valid while the cube is open: both are
                    // replaced only in adopt and close, which also drop the dimensions.
                    dim->m_slots = m_rows.empty() ? nullptr : m_rows.data();
                } else {
                    // Otherwise the ranks are applied once into per-row codes and the rank table
                    // is freed, since code() reads m_codes whenever m_column is null.
                    dim->m_codes.widenTo(detail::PackedInts<false>::widthOf(dim->values.size()));
                    dim->m_codes.reserve(static_cast<std::size_t>(m_rowCount));
                    for (int r = 0; r < m_rowCount; ++r) {
                        const int slot = slotOf(r);
                        dim->m_codes.push_back(col.isNull(slot) ? 0 : dim->m_rank[col.codeAt(slot)]);
                    }
                    std::vector<std::uint32_t>().swap(dim->m_rank);
                }
                break;
            }
            buildCodes<QString>(*this, col, dim->m_codes, *dim, [&](int s) { return col.stringAt(s); },
                                [&](const QString& a, const QString& b) {
                                    const int c = coll.compare(a, b);
                                    return c != 0 ? c < 0 : a < b;
                                });
            break;
        }
        case DataType::Blob:
            buildCodes<QByteArray>(*this, col, dim->m_codes, *dim, [&](int s) { return col.bytesAt(s); },
                                   std::less<QByteArray>());
            break;
        default:
            buildCodes<qint64>(*this, col, dim->m_codes, *dim, [&](int s) { return col.intAt(s); },
                               std::less<qint64>());
            break;
        }
        m_dims[field] = std::move(dim);
    }
    return *m_dims[field];
}

QString Cube::displayText(const QVariant& value, DataType type) const
{
    // An invalid value and a null value both show nullText, by default [Null].
    if (!value.isValid() || value.isNull())
        return m_nullText;
    switch (type) {
    case DataType::Boolean: return formatBoolean(m_formats.booleans, value.toBool());
    case DataType::Date: return value.toDate().toString(m_formats.date);
    case DataType::Time: return value.toTime().toString(m_formats.time);
    case DataType::DateTime: return value.toDateTime().toString(m_formats.dateTime);
    case DataType::Integer: return formatNumber(m_formats.integers, value.toDouble(), m_locale);
    case DataType::Float: case DataType::BCD: return formatNumber(m_formats.floats, value.toDouble(), m_locale);
    case DataType::Blob: return QStringLiteral("(Blob)");
    default: return value.toString();
    }
}

QString Cube::measureText(double value, bool integral) const
{
    return formatNumber(integral ? m_formats.integers : m_formats.floats, value, m_locale);
}

std::size_t Cube::memoryUsed() const
{
    // Counts the slot list's capacity plus the store and each dimension built so far; dimensions
    // not yet built add nothing.
    std::size_t n = m_rows.capacity() * sizeof(int);
    if (m_store)
        n += m_store->memoryUsed();
    for (const auto& d : m_dims)
        if (d)
            n += d->memoryUsed();
    return n;
}

bool Cube::saveToFile(const QString& path, const QString& layoutText, QString* error) const
{
    return writeCubeFile(path, *this, layoutText, error);
}

bool Cube::loadFromFile(const QString& path, QString* layoutText, QString* error)
{
    std::vector<ColumnData> columns;
    QString layout;
    // On a read failure the rows and fileName are untouched. On success setRows replaces the rows
    // and leaves the cube open, even if it was closed.
    if (!readCubeFile(path, &columns, &layout, error))
        return false;
    setRows(columns);
    m_fileName = path;
    if (layoutText)
        *layoutText = layout;
    return true;
}

} // namespace platform::cube
