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
        d.name = QString::fromUtf8(sqlite3_column_name(s.st, i)).remove(QLatin1Char('"'));
        d.type = type.type;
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
            switch (sqlite3_column_type(s.st, c)) {
            case SQLITE_NULL:
                col.appendNull();
                break;
            case SQLITE_INTEGER: {
                const qint64 v = sqlite3_column_int64(s.st, c);
                if (known && t == DataType::Integer)
                    col.appendInt(v);
                else
                    addInteger(col, v);
                break;
            }
            case SQLITE_FLOAT: {
                const double v = sqlite3_column_double(s.st, c);
                if (known && t == DataType::Float)
                    col.appendDouble(v);
                else
                    addReal(col, v);
                break;
            }
            case SQLITE_BLOB: {
                const void* p = sqlite3_column_blob(s.st, c);
                addBlob(col, static_cast<const char*>(p), sqlite3_column_bytes(s.st, c));
                break;
            }
            default: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s.st, c));
                const int size = sqlite3_column_bytes(s.st, c);
                if (known && (t == DataType::String || t == DataType::Memo))
                    col.appendUtf8(p, size);
                else
                    addText(col, p, size);
                break;
            }
            }
        }
        store.order.push_back(rows++);
        rc = sqlite3_step(s.st);
    }
    if (rc != SQLITE_DONE)
        query.raise(QString::fromUtf8(sqlite3_errmsg(db)));
    store.finishLoad(rows);
    query.markActive();
}

} // namespace platform::detail
