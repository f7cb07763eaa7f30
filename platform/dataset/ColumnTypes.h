#pragma once
#include "platform/dataset/RowStore.h"

#include <QSqlField>

// The one place that decides a dataset column's type from what the database says of it, and
// how each value read from the database enters that column. Every reader uses it.
//
// Whatever a column was declared as, no value is ever rounded or cut: a whole-number column
// that meets a fraction becomes Float, a decimal whose places the column cannot hold becomes
// Float, and a number or date column that meets a text that is no number (or date) becomes
// String with every value shown as the database holds it. An empty text in a number or date
// column reads as null.
namespace platform::detail {

struct ColumnType {
    DataType type = DataType::String;
    int scale = 0;         // BCD: places declared (more are taken when the values have them)
    bool byValues = false; // no type said: the values read decide it
    bool money = false;    // PostgreSQL MONEY: a text with currency sign and separators
};

// SQLite: the declared type by SQLite's affinity rules (INT: Integer; CHAR, CLOB, TEXT: String;
// REAL, FLOA, DOUB: Float; then DECIMAL, NUMERIC, MONEY, CURRENCY: BCD; DATE, DATETIME,
// TIMESTAMP, TIME: dates; BOOL: Boolean; BLOB: Blob). No declared type (an expression) and any other
// numeric name: by the values.
ColumnType sqliteColumnType(const char* declared);
// PostgreSQL: by the type's catalogue number and modifier (PQftype, PQfmod).
ColumnType postgresColumnType(unsigned oid, int typmod);
// Other drivers through Qt (SQL Server by ODBC): the field's ODBC type when the driver gives
// it, else its Qt type. Decimals should be read as texts (QSql::HighPrecision) to stay exact.
ColumnType qtColumnType(const QSqlField& field, bool odbc);

Column makeColumn(const ColumnType& type);

// A value read from the database, in the form it came in, added to the column's next row.
void addInteger(Column& col, qint64 v);
void addReal(Column& col, double v);
void addDecimal(Column& col, qint64 units, int scale);
void addText(Column& col, const char* utf8, int size);
void addBlob(Column& col, const char* data, int size);
void addDate(Column& col, qint64 julianDay);
void addDateTime(Column& col, qint64 packed); // see packDateTime
void addTime(Column& col, qint64 msOfDay);
void addBoolean(Column& col, bool v);
void addVariant(Column& col, const QVariant& v);

// ISO texts as SQLite and PostgreSQL print them: "2024-01-31", "2024-01-31 10:20:30.123",
// "2024-01-31T10:20:30", a zone suffix ignored; "10:20:30" for times. hasTime: a time part
// was there (and not 00:00:00).
bool parseIsoDateTime(const char* s, int size, qint64* julianDay, qint64* msOfDay, bool* hasTime);
bool parseIsoTime(const char* s, int size, qint64* msOfDay);

} // namespace platform::detail
