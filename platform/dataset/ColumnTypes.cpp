/*
 * Decides a dataset column's type from what SQLite, PostgreSQL or a Qt driver reports, then
 * appends each value read from the database to that column. The mapping functions fill a
 * ColumnType, and makeColumn turns it into an empty Column. Each add function first gives an
 * untyped column the value's own type. It then either appends the value in the column's form or
 * widens the column: Integer to BCD or Float, BCD to Float, and any type to String. The ISO
 * parsers at the end serve addText for date and time columns.
 */
#include "platform/dataset/ColumnTypes.h"

#include "platform/core/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>

#include <charconv>
#include <cstring>
#include <limits>

namespace platform::detail {

namespace {

// A DateTime value is packed as day * kMsPerDay + ms. For example, day 2460341 at 10:00 gives
// 2460341 * 86400000 + 36000000.
constexpr qint64 kMsPerDay = 86400000LL;

bool contains(const QByteArray& upper, const char* word) { return upper.contains(word); }

// Places of "DECIMAL(12,2)": 2; none declared: 0.
int declaredScale(const QByteArray& decl)
{
    // For "DECIMAL(12,2)": open is 7, comma is 10 and close is 12, so mid(11, 1) reads "2". For
    // "DECIMAL(10)" there is no comma, so the result is 0.
    const int open = decl.indexOf('(');
    const int comma = decl.indexOf(',', open);
    if (open < 0 || comma < 0)
        return 0;
    bool ok = false;
    const int close = decl.indexOf(')', comma);
    // When there is no ')', mid takes the rest of the text. A scale that doesn't parse gives 0,
    // and a parsed one is bounded to 0..kMaxScale.
    const int s = decl.mid(comma + 1, close < 0 ? -1 : close - comma - 1).trimmed().toInt(&ok);
    return ok ? qBound(0, s, decimal::kMaxScale) : 0;
}

// Only space, tab, CR and LF count as blank. A zero-length text is blank too.
bool blank(const char* s, int size)
{
    for (int i = 0; i < size; ++i)
        if (s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n')
            return false;
    return true;
}

// The value does not fit the column's type: from now on the column shows texts.
void toText(Column& col, const char* utf8, int size)
{
    // retype runs before the append, so this value and every later one are stored as text.
    col.retype(DataType::String);
    col.appendUtf8(utf8, size);
}

void toText(Column& col, const QString& text)
{
    const QByteArray u = text.toUtf8();
    toText(col, u.constData(), static_cast<int>(u.size()));
}

// Uses the shortest text that reads back as the same double. For example, 0.1 prints as "0.1", not
// as 17 digits.
QString realText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// Needs exactly n ASCII digits. Any other character fails, and *out is then left as it was.
bool digits(const char* s, int n, int* out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

bool readBoolean(const char* s, int size, bool* out)
{
    // Surrounding whitespace is trimmed and the case is folded, so " true " and "y" are accepted.
    // Any text outside the two lists makes the caller fall back to text.
    QByteArray t = QByteArray(s, size).trimmed().toUpper();
    if (t == "T" || t == "TRUE" || t == "S" || t == "1" || t == "Y") {
        *out = true;
        return true;
    }
    if (t == "F" || t == "FALSE" || t == "N" || t == "0") {
        *out = false;
        return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- the mapping

ColumnType sqliteColumnType(const char* declared)
{
    ColumnType t;
    // A null pointer is treated like an empty declaration. Both then leave the type to the values.
    const QByteArray d = QByteArray(declared ? declared : "").trimmed().toUpper();
    if (d.isEmpty()) {
        t.byValues = true;
        return t;
    }
    // The tests run in this order on substrings. "INT" wins first, so "POINT" maps to Integer.
    // "DATETIME" and "TIMESTAMP" are checked before "DATE" and "TIME", since they contain those
    // words.
    if (contains(d, "INT")) {
        t.type = DataType::Integer;
    } else if (contains(d, "CHAR") || contains(d, "CLOB") || contains(d, "TEXT")) {
        t.type = DataType::String;
    } else if (contains(d, "BLOB")) {
        t.type = DataType::Blob;
    } else if (contains(d, "REAL") || contains(d, "FLOA") || contains(d, "DOUB")) {
        t.type = DataType::Float;
    } else if (contains(d, "DEC") || contains(d, "NUMERIC") || contains(d, "MONEY") || contains(d, "CURRENCY")) {
        t.type = DataType::BCD;
        t.scale = declaredScale(d);
    } else if (contains(d, "DATETIME") || contains(d, "TIMESTAMP")) {
        t.type = DataType::DateTime;
    } else if (contains(d, "DATE")) {
        t.type = DataType::Date;
    } else if (contains(d, "TIME")) {
        t.type = DataType::Time;
    } else if (contains(d, "BOOL")) {
        t.type = DataType::Boolean;
    } else {
        t.byValues = true;
    }
    return t;
}

ColumnType postgresColumnType(unsigned oid, int typmod)
{
    ColumnType t;
    switch (oid) {
    case 16: t.type = DataType::Boolean; break;                    // bool
    case 17: t.type = DataType::Blob; break;                       // bytea
    case 20: case 21: case 23: case 26: t.type = DataType::Integer; break; // int8, int2, int4, oid
    case 700: case 701: t.type = DataType::Float; break;           // float4, float8
    case 790: t.type = DataType::BCD; t.scale = 2; t.money = true; break; // money
    case 1700:                                                     // numeric(p,s)
        t.type = DataType::BCD;
        // PostgreSQL stores numeric(p,s) as ((p << 16) | s) + 4. For numeric(12,2) that is 786438,
        // minus 4 is 786434, and the low 16 bits give 2. A typmod below 4 (such as -1,
        // unconstrained) gives scale 0.
        t.scale = typmod >= 4 ? qBound(0, (typmod - 4) & 0xffff, decimal::kMaxScale) : 0;
        break;
    case 1082: t.type = DataType::Date; break;                     // date
    case 1083: case 1266: t.type = DataType::Time; break;          // time, timetz
    case 1114: case 1184: t.type = DataType::DateTime; break;      // timestamp, timestamptz
    default: t.type = DataType::String; break;
    }
    return t;
}

ColumnType qtColumnType(const QSqlField& field, bool odbc)
{
    ColumnType t;
    if (odbc) {
        switch (field.typeID()) {
        case 2: case 3: // SQL_NUMERIC, SQL_DECIMAL (MONEY too)
            t.type = DataType::BCD;
            // For these ODBC types, the field's precision() is taken as the scale and bounded to
            // kMaxScale.
            t.scale = qBound(0, field.precision(), decimal::kMaxScale);
            return t;
        default: break;
        }
    }
    bool known = false;
    // A Qt type that typeOfMeta doesn't know leaves the column to be typed by its values.
    t.type = typeOfMeta(field.metaType().id(), &known);
    t.byValues = !known;
    return t;
}

Column makeColumn(const ColumnType& type)
{
    // The scale is passed only for BCD columns. All other types get 0.
    return Column(type.type, !type.byValues, type.type == DataType::BCD ? type.scale : 0);
}

// ---------------------------------------------------------------- values into columns

void addInteger(Column& col, qint64 v)
{
    // The first non-null value sets the type of a column that has none. The same pattern opens
    // every add function below.
    if (!col.typeKnown())
        col.retype(DataType::Integer);
    switch (col.type()) {
    case DataType::Integer: col.appendInt(v); return;
    // In a Boolean column, any non-zero value is stored as 1.
    case DataType::Boolean: col.appendInt(v != 0); return;
    case DataType::Float: col.appendDouble(static_cast<double>(v)); return;
    case DataType::BCD: addDecimal(col, v, 0); return;
    case DataType::String: case DataType::Memo: {
        const QByteArray u = QByteArray::number(v);
        col.appendUtf8(u.constData(), static_cast<int>(u.size()));
        return;
    }
    // Blob columns get the decimal digits as bytes.
    case DataType::Blob: col.append(QVariant(QByteArray::number(v))); return;
    // Date and time columns can't hold a plain number, so the column turns to text.
    default: toText(col, QString::number(v)); return;
    }
}

void addReal(Column& col, double v)
{
    if (!col.typeKnown())
        col.retype(DataType::Float);
    switch (col.type()) {
    case DataType::Float: col.appendDouble(v); return;
    // A fraction in a whole-number column changes it to Float instead of truncating.
    case DataType::Integer:
        col.retype(DataType::Float);
        col.appendDouble(v);
        return;
    case DataType::BCD: {
        qint64 units = 0;
        int scale = 0;
        // The double is converted to exact units and scale when fromDouble manages it. Otherwise
        // the column becomes Float so that nothing is rounded.
        if (decimal::fromDouble(v, &units, &scale)) {
            addDecimal(col, units, scale);
        } else {
            col.retype(DataType::Float);
            col.appendDouble(v);
        }
        return;
    }
    case DataType::String: case DataType::Memo: {
        const QByteArray u = realText(v).toUtf8();
        col.appendUtf8(u.constData(), static_cast<int>(u.size()));
        return;
    }
    case DataType::Blob: col.append(QVariant(realText(v).toUtf8())); return;
    default: toText(col, realText(v)); return;
    }
}

void addDecimal(Column& col, qint64 units, int scale)
{
    if (!col.typeKnown())
        col.retype(DataType::BCD); // the null rows read so far stay

    switch (col.type()) {
    case DataType::BCD: {
        qint64 out = 0;
        // A value with more places than the column first asks raiseScale for them. If that fails,
        // or the units can't be expressed at the column's scale, the column falls back to Float
        // with the value's double.
        if ((scale <= col.scale() || col.raiseScale(scale)) && decimal::rescale(units, scale, col.scale(), &out)) {
            col.appendInt(out);
            return;
        }
        col.retype(DataType::Float);
        col.appendDouble(decimal::toDouble(units, scale));
        return;
    }
    case DataType::Integer:
        // Whole units fit the Integer column as they are. A fraction turns the column into BCD,
        // and the recursive call then takes the BCD branch.
        if (scale == 0) {
            col.appendInt(units);
            return;
        }
        col.retype(DataType::BCD);
        addDecimal(col, units, scale);
        return;
    // A Float column takes the decimal's nearest double.
    case DataType::Float: col.appendDouble(decimal::toDouble(units, scale)); return;
    case DataType::String: case DataType::Memo: {
        const QByteArray u = decimal::toText(units, scale).toUtf8();
        col.appendUtf8(u.constData(), static_cast<int>(u.size()));
        return;
    }
    default: toText(col, decimal::toText(units, scale)); return;
    }
}

void addText(Column& col, const char* s, int size)
{
    if (!col.typeKnown())
        col.retype(DataType::String);
    const DataType t = col.type();
    // Text and Blob columns keep the bytes unchanged, even when they are blank.
    if (t == DataType::String || t == DataType::Memo) {
        col.appendUtf8(s, size);
        return;
    }
    if (t == DataType::Blob) {
        col.append(QVariant(QByteArray(s, size)));
        return;
    }
    // In typed columns, a blank text is stored as null rather than forcing the column to String.
    if (blank(s, size)) {
        col.appendNull();
        return;
    }
    switch (t) {
    case DataType::Integer: case DataType::Float: case DataType::BCD: {
        qint64 units = 0;
        int scale = 0;
        if (decimal::parse(s, size, &units, &scale)) {
            // A Float column converts the parsed decimal to a double. Integer and BCD columns go
            // through addDecimal, which may widen them.
            if (t == DataType::Float)
                col.appendDouble(decimal::toDouble(units, scale));
            else
                addDecimal(col, units, scale);
            return;
        }
        // Beyond 64 bits, or with an exponent: a real when it reads as one.
        const char* b = s;
        // from_chars doesn't skip leading whitespace, so leading spaces are stepped over here. The
        // parse must then reach the very end, so trailing characters leave the value as text.
        while (b < s + size && *b == ' ')
            ++b;
        double d = 0;
        const auto r = std::from_chars(b, s + size, d);
        if (r.ec == std::errc() && r.ptr == s + size) {
            // addReal may turn an Integer or BCD column into Float.
            addReal(col, d);
            return;
        }
        break;
    }
    case DataType::Date: case DataType::DateTime: {
        qint64 day = 0, ms = 0;
        bool hasTime = false;
        if (parseIsoDateTime(s, size, &day, &ms, &hasTime)) {
            // hasTime is false for a midnight time, so "2024-01-31 00:00:00" keeps a Date column
            // as Date. The type is read again after the retype.
            if (t == DataType::Date && hasTime)
                col.retype(DataType::DateTime); // a date column that holds times too
            if (col.type() == DataType::Date)
                col.appendInt(day);
            else
                col.appendInt(day * kMsPerDay + ms);
            return;
        }
        break;
    }
    case DataType::Time: {
        qint64 ms = 0;
        if (parseIsoTime(s, size, &ms)) {
            col.appendInt(ms);
            return;
        }
        break;
    }
    case DataType::Boolean: {
        bool b = false;
        if (readBoolean(s, size, &b)) {
            col.appendInt(b ? 1 : 0);
            return;
        }
        break;
    }
    default: break;
    }
    // Reached when no parse succeeded. The column becomes String and keeps the original bytes.
    toText(col, s, size);
}

void addBlob(Column& col, const char* data, int size)
{
    if (!col.typeKnown())
        col.retype(DataType::Blob);
    // In any other typed column, the bytes are read as text, so a numeric blob can still fill a
    // number column.
    if (col.type() == DataType::Blob)
        col.append(QVariant(QByteArray(data, size)));
    else
        addText(col, data, size);
}

void addDate(Column& col, qint64 julianDay)
{
    if (!col.typeKnown())
        col.retype(DataType::Date);
    switch (col.type()) {
    case DataType::Date: col.appendInt(julianDay); return;
    // A date in a DateTime column is stored as that day's midnight.
    case DataType::DateTime: col.appendInt(julianDay * kMsPerDay); return;
    // All other column types receive a QDate variant.
    default: col.append(QVariant(QDate::fromJulianDay(julianDay))); return;
    }
}

void addDateTime(Column& col, qint64 packed)
{
    if (!col.typeKnown())
        col.retype(DataType::DateTime);
    if (col.type() == DataType::DateTime)
        col.appendInt(packed);
    else
        col.append(QVariant(unpackDateTime(packed)));
}

void addTime(Column& col, qint64 msOfDay)
{
    if (!col.typeKnown())
        col.retype(DataType::Time);
    if (col.type() == DataType::Time)
        col.appendInt(msOfDay);
    else
        col.append(QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay))));
}

void addBoolean(Column& col, bool v)
{
    if (!col.typeKnown())
        col.retype(DataType::Boolean);
    if (col.type() == DataType::Boolean)
        col.appendInt(v ? 1 : 0);
    else
        addInteger(col, v ? 1 : 0);
}

void addVariant(Column& col, const QVariant& v)
{
    // Both an invalid variant and a null one append a null row.
    if (!v.isValid() || v.isNull()) {
        col.appendNull();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        addInteger(col, v.toLongLong());
        return;
    case QMetaType::ULong: case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Unsigned values above the qint64 maximum are passed on as decimal text, and addText's
        // parsing decides how they are stored.
        if (u <= qulonglong(std::numeric_limits<qint64>::max()))
            addInteger(col, static_cast<qint64>(u));
        else
            addText(col, QByteArray::number(u).constData(), static_cast<int>(QByteArray::number(u).size()));
        return;
    }
    case QMetaType::Double: case QMetaType::Float: addReal(col, v.toDouble()); return;
    case QMetaType::Bool: addBoolean(col, v.toBool()); return;
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // An invalid date, date-time or time is stored as null instead of as a value.
        if (d.isValid())
            addDate(col, d.toJulianDay());
        else
            col.appendNull();
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.isValid())
            addDateTime(col, packDateTime(dt));
        else
            col.appendNull();
        return;
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (t.isValid())
            addTime(col, t.msecsSinceStartOfDay());
        else
            col.appendNull();
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        addBlob(col, b.constData(), static_cast<int>(b.size()));
        return;
    }
    default: {
        // Any other type is converted with toString and handled as text.
        const QByteArray u = v.toString().toUtf8();
        addText(col, u.constData(), static_cast<int>(u.size()));
        return;
    }
    }
}

// ---------------------------------------------------------------- ISO dates and times

bool parseIsoTime(const char* s, int size, qint64* msOfDay)
{
    // Leading spaces are skipped. At least "HH:MM" must follow, with the colon at index 2.
    while (size > 0 && s[0] == ' ')
        ++s, --size;
    int h = 0, m = 0, sec = 0, ms = 0;
    if (size < 5 || s[2] != ':' || !digits(s, 2, &h) || !digits(s + 3, 2, &m))
        return false;
    int i = 5;
    if (i < size && s[i] == ':') {
        if (size < 8 || !digits(s + 6, 2, &sec))
            return false;
        // Seconds are optional. When present they occupy indexes 6 and 7, and a fraction may
        // follow a '.'.
        i = 8;
        if (i < size && s[i] == '.') {
            ++i;
            int places = 0;
            while (i < size && s[i] >= '0' && s[i] <= '9') {
                // Only the first three fraction digits count, and the rest are skipped. Short
                // fractions are padded, so ".5" gives 500 ms and ".123456" gives 123.
                if (places < 3) {
                    ms = ms * 10 + (s[i] - '0');
                    ++places;
                }
                ++i;
            }
            while (places++ < 3)
                ms *= 10;
        }
    }
    // A zone suffix (Z, +03, -03:00) is left aside: the session reads times in this machine's zone.
    if (i < size && !(s[i] == 'Z' || s[i] == '+' || s[i] == '-' || s[i] == ' '))
        return false;
    // A second of 60 is accepted and then counted as 59, so the result stays within one day.
    if (h > 23 || m > 59 || sec > 60)
        return false;
    *msOfDay = ((h * 60LL + m) * 60 + qMin(sec, 59)) * 1000 + ms;
    return true;
}

bool parseIsoDateTime(const char* s, int size, qint64* julianDay, qint64* msOfDay, bool* hasTime)
{
    while (size > 0 && s[0] == ' ')
        ++s, --size;
    // Trailing spaces are trimmed here so that the size checks and the time part see only the
    // text.
    while (size > 0 && s[size - 1] == ' ')
        --size;
    int y = 0, mo = 0, d = 0;
    // The date needs the form "YYYY-MM-DD" with hyphens at indexes 4 and 7. QDate::isValid then
    // rejects dates such as 2023-02-29.
    if (size < 10 || s[4] != '-' || s[7] != '-' || !digits(s, 4, &y) || !digits(s + 5, 2, &mo) || !digits(s + 8, 2, &d))
        return false;
    if (!QDate::isValid(y, mo, d))
        return false;
    *julianDay = QDate(y, mo, d).toJulianDay();
    *msOfDay = 0;
    *hasTime = false;
    if (size == 10)
        return true;
    // The time part starts at index 11, after a ' ' or 'T' separator. For example,
    // "2024-01-31T10:20:30" passes "10:20:30" to parseIsoTime.
    if (s[10] != ' ' && s[10] != 'T')
        return false;
    if (!parseIsoTime(s + 11, size - 11, msOfDay))
        return false;
    *hasTime = *msOfDay != 0;
    return true;
}

} // namespace platform::detail
