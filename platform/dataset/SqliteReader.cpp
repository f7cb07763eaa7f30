#include "platform/dataset/SqliteReader.h"

#include "platform/dataset/Query.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

namespace platform::detail {

namespace {

// The driver's mapping of a declared column type.
DataType declaredType(const char* decl)
{
    const QString t = QString::fromUtf8(decl).toLower();
    if (t == QLatin1String("integer") || t == QLatin1String("int"))
        return DataType::Integer;
    if (t == QLatin1String("double") || t == QLatin1String("float") || t == QLatin1String("real") ||
        t.startsWith(QLatin1String("numeric")))
        return DataType::Float;
    if (t == QLatin1String("blob"))
        return DataType::Blob;
    if (t == QLatin1String("boolean") || t == QLatin1String("bool"))
        return DataType::Boolean;
    return DataType::String;
}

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
    int rc = sqlite3_step(s.st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        query.raise(QString::fromUtf8(sqlite3_errmsg(db)));
    store.defs.clear();
    store.cols.clear();
    store.defs.reserve(n);
    store.cols.reserve(n);
    for (int i = 0; i < n; ++i) {
        ColumnDef d;
        d.name = QString::fromUtf8(sqlite3_column_name(s.st, i)).remove(QLatin1Char('"'));
        const char* decl = sqlite3_column_decltype(s.st, i);
        d.typeKnown = true;
        if (decl && *decl) {
            d.type = declaredType(decl);
        } else {
            // An expression: the type of its first value, unknown while that is null.
            switch (rc == SQLITE_ROW ? sqlite3_column_type(s.st, i) : SQLITE_NULL) {
            case SQLITE_INTEGER: d.type = DataType::Integer; break;
            case SQLITE_FLOAT: d.type = DataType::Float; break;
            case SQLITE_BLOB: d.type = DataType::Blob; break;
            case SQLITE_TEXT: d.type = DataType::String; break;
            default: d.type = DataType::String; d.typeKnown = false; break;
            }
        }
        store.defs.push_back(d);
        store.cols.emplace_back(d.type, d.typeKnown);
    }
    int rows = 0;
    while (rc == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            Column& col = store.cols[c];
            const int kind = sqlite3_column_type(s.st, c);
            if (kind == SQLITE_NULL) {
                col.appendNull();
                continue;
            }
            const bool known = col.typeKnown();
            const DataType t = col.type();
            switch (kind) {
            case SQLITE_INTEGER: {
                const qint64 v = sqlite3_column_int64(s.st, c);
                if (known && t == DataType::Integer)
                    col.appendInt(v);
                else
                    col.append(QVariant(static_cast<qlonglong>(v)));
                break;
            }
            case SQLITE_FLOAT: {
                const double v = sqlite3_column_double(s.st, c);
                if (known && t == DataType::Float)
                    col.appendDouble(v);
                else
                    col.append(QVariant(v));
                break;
            }
            case SQLITE_BLOB: {
                const void* p = sqlite3_column_blob(s.st, c);
                const int size = sqlite3_column_bytes(s.st, c);
                col.append(QVariant(QByteArray(static_cast<const char*>(p), size)));
                break;
            }
            default: {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s.st, c));
                const int size = sqlite3_column_bytes(s.st, c);
                if (known && (t == DataType::String || t == DataType::Memo))
                    col.appendUtf8(p, size);
                else
                    col.append(QVariant(QString::fromUtf8(p, size)));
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
