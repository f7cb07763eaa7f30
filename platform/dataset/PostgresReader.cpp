/*
 * Runs a query's SQL straight on the libpq connection and loads the answer column by column into a
 * RowStore. readPostgresRows puts the session in ISO date style when needed and sends the SQL in
 * single-row mode. From the first result with rows it builds the column definitions, the typed
 * columns and one Reader per column. After that, readValue parses every cell's text. Errors are
 * noted while the rest of the results are read, and raised only once the connection is drained.
 */
#include "platform/dataset/PostgresReader.h"

#include "platform/core/Decimal.h"
#include "platform/dataset/ColumnTypes.h"
#include "platform/dataset/LibPq.h"
#include "platform/dataset/Query.h"

#include <QByteArray>
#include <QString>

#include <charconv>
#include <memory>
#include <vector>

namespace platform::detail {

namespace {

constexpr qint64 kMsPerDay = 86400000LL;

// Owns one PGresult and clears it when destroyed or replaced.
struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* res = nullptr) : r(res) {}
    ~Result() { libpq().PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    void reset(PGresult* res)
    {
        libpq().PQclear(r);
        r = res;
    }
};

QString errorOf(PGconn* conn, const PGresult* res)
{
    // The result's own message comes first; the connection's message is used when there is no
    // result or its message is empty.
    const char* msg = res ? libpq().PQresultErrorMessage(res) : nullptr;
    if (!msg || !*msg)
        msg = libpq().PQerrorMessage(conn);
    return QString::fromUtf8(msg).trimmed();
}

// Reads what is left of a command's results, so that the connection takes the next one.
void drain(PGconn* conn)
{
    while (PGresult* r = libpq().PQgetResult(conn))
        libpq().PQclear(r);
}

// How each column's texts are read.
enum class Reader { Integer, Real, Decimal, Money, Date, Time, DateTime, Boolean, Bytes, Text };

Reader readerOf(const ColumnType& t)
{
    // Money is tested before the type, so a money column is always read as currency text.
    if (t.money)
        return Reader::Money;
    switch (t.type) {
    case DataType::Integer: return Reader::Integer;
    case DataType::Float: return Reader::Real;
    case DataType::BCD: return Reader::Decimal;
    case DataType::Date: return Reader::Date;
    case DataType::Time: return Reader::Time;
    case DataType::DateTime: return Reader::DateTime;
    case DataType::Boolean: return Reader::Boolean;
    case DataType::Blob: return Reader::Bytes;
    default: return Reader::Text;
    }
}

// Each reader uses the column's typed append only when the whole text parses and the column still
// has the expected type. Anything else goes to an add helper with the column. For example, "12abc"
// fails the r.ptr check and goes to addText.
void readValue(Column& col, Reader reader, const char* p, int size)
{
    switch (reader) {
    case Reader::Integer: {
        qint64 v = 0;
        const auto r = std::from_chars(p, p + size, v);
        if (r.ec == std::errc() && r.ptr == p + size && col.type() == DataType::Integer)
            col.appendInt(v);
        else if (r.ec == std::errc() && r.ptr == p + size)
            addInteger(col, v);
        else
            addText(col, p, size);
        return;
    }
    case Reader::Real: {
        double v = 0;
        const auto r = std::from_chars(p, p + size, v);
        if (r.ec == std::errc() && r.ptr == p + size && col.type() == DataType::Float)
            col.appendDouble(v);
        else if (r.ec == std::errc() && r.ptr == p + size)
            addReal(col, v);
        else
            addText(col, p, size);
        return;
    }
    case Reader::Decimal: {
        qint64 units = 0;
        int scale = 0;
        qint64 out = 0;
        if (!decimal::parse(p, size, &units, &scale)) {
            addText(col, p, size); // NaN, or beyond 64 bits
        } else if (col.type() == DataType::BCD && scale <= col.scale() &&
                   decimal::rescale(units, scale, col.scale(), &out)) {
            col.appendInt(out);
        } else {
            addDecimal(col, units, scale);
        }
        return;
    }
    case Reader::Money: {
        qint64 units = 0;
        int scale = 0;
        if (decimal::parseMoney(p, size, &units, &scale))
            addDecimal(col, units, scale);
        else
            addText(col, p, size);
        return;
    }
    case Reader::Date: {
        qint64 day = 0, ms = 0;
        bool hasTime = false;
        // A date counts only without a time part.
        if (col.type() == DataType::Date && parseIsoDateTime(p, size, &day, &ms, &hasTime) && !hasTime)
            col.appendInt(day);
        else
            addText(col, p, size); // infinity, BC dates
        return;
    }
    case Reader::DateTime: {
        qint64 day = 0, ms = 0;
        bool hasTime = false;
        if (col.type() == DataType::DateTime && parseIsoDateTime(p, size, &day, &ms, &hasTime))
            col.appendInt(day * kMsPerDay + ms);
        else
            addText(col, p, size);
        return;
    }
    // Time values always go through addText.
    case Reader::Time: addText(col, p, size); return;
    case Reader::Boolean:
        // In text format, PostgreSQL sends booleans as a single 't' or 'f'.
        if (size == 1 && (*p == 't' || *p == 'f') && col.type() == DataType::Boolean)
            col.appendInt(*p == 't' ? 1 : 0);
        else
            addText(col, p, size);
        return;
    case Reader::Bytes: {
        std::size_t n = 0;
        // libpq allocates the unescaped bytes; they are copied into the column and then freed with
        // PQfreemem. If unescaping fails, the escaped text is kept.
        unsigned char* bytes = libpq().PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &n);
        if (!bytes) {
            addText(col, p, size);
            return;
        }
        addBlob(col, reinterpret_cast<const char*>(bytes), static_cast<int>(n));
        libpq().PQfreemem(bytes);
        return;
    }
    case Reader::Text:
        if (col.type() == DataType::String)
            col.appendUtf8(p, size);
        else
            addText(col, p, size);
        return;
    }
}

} // namespace

void readPostgresRows(Query& query, PGconn* conn, RowStore& store, Connection::Busy& busy)
{
    const LibPq& pq = libpq();
    // The last statement run through Qt may have left its closing result unread.
    drain(conn);
    // Dates are read in ISO form whatever the server's default style.
    const char* style = pq.PQparameterStatus(conn, "DateStyle");
    // The session is changed only when the reported DateStyle does not already start with ISO.
    if (!style || qstrncmp(style, "ISO", 3) != 0) {
        Result set(pq.PQexec(conn, "SET DateStyle TO ISO, YMD"));
        if (pq.PQresultStatus(set.r) != PGRES_COMMAND_OK)
            query.raise(errorOf(conn, set.r));
    }
    const QByteArray sql = query.sql().toUtf8();
    if (!pq.PQsendQuery(conn, sql.constData()))
        query.raise(errorOf(conn, nullptr));
    // Requested right after sending and before the first PQgetResult. Each row then comes as its
    // own PGRES_SINGLE_TUPLE result, and a PGRES_TUPLES_OK result with no rows ends the set.
    pq.PQsetSingleRowMode(conn);

    store.defs.clear();
    store.cols.clear();
    std::vector<Reader> readers;
    bool described = false;
    int rows = 0;
    QString failure;
    bool failed = false;
    Result res;
    while (PGresult* r = pq.PQgetResult(conn)) {
        busy.arrived(query.commandTimeout());
        res.reset(r);
        const ExecStatusType status = pq.PQresultStatus(r);
        // After the first error, the remaining results are still read, so the connection empties,
        // but they are ignored and the first message is kept.
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR) {
            if (!failed)
                failure = errorOf(conn, r);
            failed = true;
            continue;
        }
        if (failed)
            continue;
        if (status == PGRES_EMPTY_QUERY) {
            failure = QStringLiteral("nenhum comando SQL definido.");
            failed = true;
            continue;
        }
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK)
            continue; // a command without rows
        const int n = pq.PQnfields(r);
        // Columns come from the first result that has fields. For an empty answer that is the
        // closing PGRES_TUPLES_OK, so the store still gets its columns.
        if (!described) {
            described = true;
            store.defs.reserve(n);
            store.cols.reserve(n);
            readers.reserve(n);
            for (int i = 0; i < n; ++i) {
                const ColumnType type = postgresColumnType(pq.PQftype(r, i), pq.PQfmod(r, i));
                ColumnDef d;
                d.name = QString::fromUtf8(pq.PQfname(r, i));
                d.type = type.type;
                d.typeKnown = !type.byValues;
                store.defs.push_back(d);
                store.cols.push_back(makeColumn(type));
                readers.push_back(readerOf(type));
            }
        }
        const int tuples = pq.PQntuples(r);
        if (n != static_cast<int>(store.cols.size()))
            continue; // a later statement of several: the first one's rows are the result
        for (int row = 0; row < tuples; ++row) {
            for (int c = 0; c < n; ++c) {
                Column& col = store.cols[c];
                if (pq.PQgetisnull(r, row, c))
                    col.appendNull();
                else
                    readValue(col, readers[c], pq.PQgetvalue(r, row, c), pq.PQgetlength(r, row, c));
            }
            // Rows are numbered in arrival order, and order starts as that sequence.
            store.order.push_back(rows++);
        }
    }
    // The last result is freed and the connection drained before any raise, so the next command
    // can run on it.
    res.reset(nullptr);
    drain(conn);
    if (failed)
        query.raise(failure);
    // Reached only when every result was read without an error.
    store.finishLoad(rows);
    query.markActive();
}

} // namespace platform::detail
