/*
 * Prepares the query's SQL on the given connection and builds one column definition and one column
 * per result column from its declared type. It then steps through the rows, appending each value
 * to its column and each row's slot to the live order. A value goes through the column's direct
 * typed append only when the column's type is already known and matches the value's storage class;
 * every other value goes through addInteger, addReal, addBlob or addText. Errors from prepare or
 * step are raised through the query, and finishLoad closes a complete read.
 */
#include "platform/dataset/SqliteReader.h"

#include "platform/dataset/ColumnTypes.h"
#include "platform/dataset/Query.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

namespace platform::detail {

namespace {

struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

} // namespace

void readSqliteRows(Query& query, sqlite3* db, RowStore& store)
{
    Statement s;
    const QByteArray sql = query.sql().toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &s.st, &tail) != SQLITE_OK)
        query.raise(QString::fromUtf8(sqlite3_errmsg(db)));
    // sqlite3_prepare_v2 can succeed and still give no statement when the text holds no command.
    if (!s.st) // only blanks or comments
        query.raise(QStringLiteral("nenhum comando SQL definido."));
    const int n = sqlite3_column_count(s.st);
    store.defs.clear();
    store.cols.clear();
    store.defs.reserve(n);
    store.cols.reserve(n);
    for (int i = 0; i < n; ++i) {
        const ColumnType type = sqliteColumnType(sqlite3_column_decltype(s.st, i));
        ColumnDef d;
        // Double quotes are stripped from the reported name, so "total" becomes total.
        d.name = QString::fromUtf8(sqlite3_column_name(s.st, i)).remove(QLatin1Char('"'));
        d.type = type.type;
        // A declared type that has to be told from the values leaves the column's type open until
        // its first non-null value.
        d.typeKnown = !type.byValues;
        store.defs.push_back(d);
        store.cols.push_back(makeColumn(type));
    }
    int rows = 0;
    int rc = sqlite3_step(s.st);
    while (rc == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            Column& col = store.cols[c];
            const DataType t = col.type();
            const bool known = col.typeKnown();
            // One call per value: the sqlite3_value_* readers take no connection lock.
            sqlite3_value* v = sqlite3_column_value(s.st, c);
            switch (sqlite3_value_type(v)) {
            case SQLITE_NULL:
                col.appendNull();
                break;
            case SQLITE_INTEGER: {
                const qint64 n = sqlite3_value_int64(v);
                // The direct append is taken only for a settled Integer column; an open type or
                // any other type goes through addInteger instead.
                if (known && t == DataType::Integer)
                    col.appendInt(n);
                else
                    addInteger(col, n);
                break;
            }
            case SQLITE_FLOAT: {
                const double d = sqlite3_value_double(v);
                if (known && t == DataType::Float)
                    col.appendDouble(d);
                else
                    addReal(col, d);
                break;
            }
            case SQLITE_BLOB: {
                const void* p = sqlite3_value_blob(v);
                addBlob(col, static_cast<const char*>(p), sqlite3_value_bytes(v));
                break;
            }
            default: {
                // Any other storage class is read as UTF-8 text, and sqlite3_value_bytes gives its
                // length in bytes after that conversion.
                const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                const int size = sqlite3_value_bytes(v);
                if (known && (t == DataType::String || t == DataType::Memo))
                    col.appendUtf8(p, size);
                else
                    addText(col, p, size);
                break;
            }
            }
        }
        // Slots are numbered from 0 in read order, so after n rows the order holds 0 to n-1.
        store.order.push_back(rows++);
        rc = sqlite3_step(s.st);
    }
    // The loop also stops on an error code, so anything but SQLITE_DONE means the read failed part
    // way.
    if (rc != SQLITE_DONE)
        query.raise(QString::fromUtf8(sqlite3_errmsg(db)));
    // Runs only after every row was read, so the row count is complete when the load is closed.
    store.finishLoad(rows);
    query.markActive();
}

} // namespace platform::detail
