/*
 * Implements the script Value, a tagged value that is Null, Boolean, Integer, Int64, Real,
 * Currency, DateTime or Text, with conversions between kinds and the script operators. Currency is
 * stored as an integer scaled by 10000, and DateTime as a day number from kBaseDate with the time
 * of day as the fraction. Conversions throw ConversionError for Null, for unparseable text and for
 * out-of-range results. The ops functions view numeric operands through Num, take the higher rank
 * of the two, and try exact integer or scaled-currency arithmetic before falling back to doubles.
 */
#include "platform/script/Value.h"

#include "platform/core/TextDecoding.h"
#include "platform/script/Declaration.h"
#include "platform/script/Formatting.h"

#include <cmath>
#include <limits>

namespace platform::script {

namespace {

// Day zero of the day numbers: 1 is 31/12/1899, and 2.5 is 01/01/1900 at noon.
const QDate kBaseDate(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
// Currency keeps four decimal places: 12.34 is stored as 123400.
constexpr qint64 kCurrencyScale = 10000;

[[noreturn]] void cannotConvert(const Value& v, const char* to)
{
    if (v.isNull())
        throw ConversionError(QStringLiteral("Não foi possível converter um valor do tipo (Null) para o tipo (%1)")
                                  .arg(QLatin1String(to)));
    throw ConversionError(QStringLiteral("Não foi possível converter o valor '%1' do tipo (%2) para o tipo (%3)")
                              .arg(v.toText(), v.typeName(), QLatin1String(to)));
}

[[noreturn]] void overflow(const Value& v, const char* to)
{
    throw ConversionError(QStringLiteral("O valor '%1' está fora da faixa do tipo (%2)").arg(v.toText(), QLatin1String(to)));
}

// Under the default rounding mode, halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
// 4.
double roundEven(double d) { return std::nearbyint(d); }

bool fitsInt32(qint64 i) { return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max(); }

} // namespace

// ---------------------------------------------------------------------------------------
// Construction

Value Value::fromCurrencyScaled(qint64 scaled)
{
    Value v;
    v.m_type = Type::Currency;
    v.m_u.i = scaled;
    return v;
}

Value Value::fromCurrency(double amount)
{
    // The scaled amount is rounded, not truncated: 1.23456 scales to 12345.6 and is stored as
    // 12346. The negated test below also rejects NaN, and the bound keeps the cast within qint64.
    const double scaled = roundEven(amount * kCurrencyScale);
    if (!(std::fabs(scaled) < 9.2e18))
        overflow(Value(amount), "Currency");
    return fromCurrencyScaled(qint64(scaled));
}

Value Value::fromDateTime(double days)
{
    Value v;
    v.m_type = Type::DateTime;
    v.m_u.d = days;
    return v;
}

Value Value::fromDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return Value();
    return fromDateTime(daysFromDateTime(dt));
}

Value Value::fromDate(const QDate& d)
{
    if (!d.isValid())
        return Value();
    return fromDateTime(daysFromDate(d));
}

Value Value::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Value();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char:
        return Value(v.toInt());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Value(qint64(v.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Unsigned values that fit stay exact as Int64; larger ones become Real and may lose low
        // digits.
        if (u <= qulonglong(std::numeric_limits<qint64>::max()))
            return Value(qint64(u));
        return Value(double(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(v.toDouble());
    case QMetaType::QDate:
        return fromDate(v.toDate());
    case QMetaType::QDateTime:
        return fromDateTime(v.toDateTime());
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        // A time on its own becomes a fraction of day zero; e.g. 06:00 gives 0.25.
        return t.isValid() ? fromDateTime(t.msecsSinceStartOfDay() / kMsPerDay) : Value();
    }
    case QMetaType::QString:
        return Value(v.toString());
    case QMetaType::QByteArray:
        return Value(platform::decodeText(v.toByteArray()));
    default:
        // Other types use a registered Value conversion when there is one, and otherwise their
        // string form.
        if (v.canConvert<Value>())
            return v.value<Value>();
        return Value(v.toString());
    }
}

// ---------------------------------------------------------------------------------------
// Day numbers

void Value::splitDays(double days, QDate* date, QTime* time)
{
    if (!std::isfinite(days) || std::fabs(days) > 2958466.0) // beyond 31/12/9999
        throw ConversionError(QStringLiteral("Data inválida: %1").arg(format::general(days)));
    // The fraction is taken from the magnitude, so for negative days the time still counts forward
    // from midnight of the truncated day; e.g. -1.25 gives 29/12/1899 at 06:00.
    double whole = std::trunc(days);
    qint64 ms = qint64(std::llround(std::fabs(days - whole) * kMsPerDay));
    // Rounding to milliseconds can reach a whole day, e.g. 0.9999999999; the extra day moves the
    // date one step away from zero and the time returns to midnight.
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        whole += days < 0 ? -1 : 1;
    }
    if (date)
        *date = kBaseDate.addDays(qint64(whole));
    if (time)
        *time = QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime Value::dateTimeFromDays(double days)
{
    QDate date;
    QTime time;
    splitDays(days, &date, &time);
    return QDateTime(date, time);
}

QDate Value::dateFromDays(double days)
{
    QDate date;
    splitDays(days, &date, nullptr);
    return date;
}

double Value::daysFromDate(const QDate& d) { return double(kBaseDate.daysTo(d)); }

double Value::daysFromDateTime(const QDateTime& dt)
{
    const double whole = double(kBaseDate.daysTo(dt.date()));
    const double frac = dt.time().msecsSinceStartOfDay() / kMsPerDay;
    // Mirrors splitDays: before the base date the fraction is subtracted, so 29/12/1899 06:00
    // gives -1.25 and converts back to the same moment.
    return whole < 0 ? whole - frac : whole + frac;
}

// ---------------------------------------------------------------------------------------
// Conversions

bool Value::isNumeric() const
{
    return m_type == Type::Integer || m_type == Type::Int64 || m_type == Type::Real || m_type == Type::Currency;
}

QString Value::typeName(Type t)
{
    switch (t) {
    case Type::Null: return QStringLiteral("Null");
    case Type::Boolean: return QStringLiteral("Boolean");
    case Type::Integer: return QStringLiteral("Integer");
    case Type::Int64: return QStringLiteral("Int64");
    case Type::Real: return QStringLiteral("Double");
    case Type::Currency: return QStringLiteral("Currency");
    case Type::DateTime: return QStringLiteral("Date");
    case Type::Text: return QStringLiteral("String");
    }
    return QString();
}

QString Value::toText() const
{
    switch (m_type) {
    // Null throws here; toDisplayText is the form that maps Null to an empty string.
    case Type::Null: cannotConvert(*this, "String");
    case Type::Boolean: return m_u.b ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Integer:
    case Type::Int64: return QString::number(m_u.i);
    case Type::Real: return format::general(m_u.d);
    case Type::Currency: return format::currencyGeneral(m_u.i);
    case Type::DateTime: return format::dateTime(m_u.d);
    case Type::Text: return m_text;
    }
    return QString();
}

QString Value::toDisplayText() const { return m_type == Type::Null ? QString() : toText(); }

double Value::toReal() const
{
    switch (m_type) {
    case Type::Null: cannotConvert(*this, "Double");
    // True converts to -1, not 1; toInt64, toCurrencyScaled and the operators follow the same
    // rule.
    case Type::Boolean: return m_u.b ? -1.0 : 0.0;
    case Type::Integer:
    case Type::Int64: return double(m_u.i);
    case Type::Currency: return double(m_u.i) / kCurrencyScale;
    case Type::Real:
    case Type::DateTime: return m_u.d;
    case Type::Text: {
        double d = 0;
        if (format::parseNumber(m_text, &d))
            return d;
        cannotConvert(*this, "Double");
    }
    }
    return 0;
}

qint64 Value::toInt64() const
{
    switch (m_type) {
    case Type::Null: cannotConvert(*this, "Int64");
    case Type::Boolean: return m_u.b ? -1 : 0;
    case Type::Integer:
    case Type::Int64: return m_u.i;
    // Currency rounds half to even: 2.5 (scaled 25000) gives 2.
    case Type::Currency: return qint64(roundEven(double(m_u.i) / kCurrencyScale));
    case Type::Real:
    case Type::DateTime: {
        const double r = roundEven(m_u.d);
        // The negated test also rejects NaN; the bound keeps the cast to qint64 in range.
        if (!(std::fabs(r) < 9.2e18))
            overflow(*this, "Int64");
        return qint64(r);
    }
    case Type::Text: {
        qint64 i = 0;
        // Text that parseInteger accepts is returned as it is; other numeric text is read as a
        // double and rounded half to even, e.g. '2.5' gives 2.
        if (format::parseInteger(m_text, &i))
            return i;
        double d = 0;
        if (format::parseNumber(m_text, &d) && std::fabs(d) < 9.2e18)
            return qint64(roundEven(d));
        cannotConvert(*this, "Int64");
    }
    }
    return 0;
}

int Value::toInteger() const
{
    if (m_type == Type::Null)
        cannotConvert(*this, "Integer");
    qint64 i = 0;
    // A failure in toInt64 is thrown again with Integer as the target type; the range check then
    // rejects values outside 32 bits.
    try {
        i = toInt64();
    } catch (const ConversionError&) {
        cannotConvert(*this, "Integer");
    }
    if (!fitsInt32(i))
        overflow(*this, "Integer");
    return int(i);
}

qint64 Value::toCurrencyScaled() const
{
    switch (m_type) {
    case Type::Null: cannotConvert(*this, "Currency");
    case Type::Currency: return m_u.i;
    case Type::Integer:
    case Type::Int64:
        // Checked before multiplying, so the scaled product cannot overflow qint64.
        if (m_u.i > std::numeric_limits<qint64>::max() / kCurrencyScale ||
            m_u.i < std::numeric_limits<qint64>::min() / kCurrencyScale)
            overflow(*this, "Currency");
        return m_u.i * kCurrencyScale;
    default: {
        double d = 0;
        try {
            d = toReal();
        } catch (const ConversionError&) {
            cannotConvert(*this, "Currency");
        }
        // Reals, dates, booleans and text go through toReal and then the rounding in fromCurrency;
        // e.g. True becomes -1.0 and is stored as -10000.
        return fromCurrency(d).m_u.i;
    }
    }
}

bool Value::toBoolean() const
{
    switch (m_type) {
    case Type::Null: cannotConvert(*this, "Boolean");
    case Type::Boolean: return m_u.b;
    case Type::Integer:
    case Type::Int64:
    case Type::Currency: return m_u.i != 0;
    case Type::Real:
    case Type::DateTime: return m_u.d != 0;
    case Type::Text: {
        // TRUE and FALSE are accepted in any ASCII case and with surrounding spaces; after that,
        // the text is tried as a number, so '0' is false.
        const QString u = asciiUpper(m_text.trimmed());
        if (u == QLatin1String("TRUE"))
            return true;
        if (u == QLatin1String("FALSE"))
            return false;
        double d = 0;
        if (format::parseNumber(m_text, &d))
            return d != 0;
        cannotConvert(*this, "Boolean");
    }
    }
    return false;
}

double Value::toDateTime() const
{
    switch (m_type) {
    case Type::Null: cannotConvert(*this, "Date");
    case Type::Text: {
        double d = 0;
        if (format::parseDateTime(m_text, &d))
            return d;
        cannotConvert(*this, "Date");
    }
    default:
        // Numbers are taken directly as day numbers; e.g. Integer 2 is 01/01/1900.
        return toReal();
    }
}

QVariant Value::toVariant() const
{
    switch (m_type) {
    case Type::Null: return QVariant();
    case Type::Boolean: return QVariant(m_u.b);
    case Type::Integer: return QVariant(int(m_u.i));
    case Type::Int64: return QVariant(qlonglong(m_u.i));
    case Type::Real: return QVariant(m_u.d);
    case Type::Currency: return QVariant(double(m_u.i) / kCurrencyScale);
    // The day number goes through splitDays, so an out-of-range date throws instead of giving a
    // variant.
    case Type::DateTime: return QVariant(dateTimeFromDays(m_u.d));
    case Type::Text: return QVariant(m_text);
    }
    return QVariant();
}

bool Value::identical(const Value& o) const
{
    // Unlike compare, the kinds must match: Integer 1 and Int64 1 compare equal but are not
    // identical.
    if (m_type != o.m_type)
        return false;
    switch (m_type) {
    case Type::Null: return true;
    case Type::Boolean: return m_u.b == o.m_u.b;
    case Type::Integer:
    case Type::Int64:
    case Type::Currency: return m_u.i == o.m_u.i;
    case Type::Real:
    case Type::DateTime: return m_u.d == o.m_u.d;
    case Type::Text: return m_text == o.m_text;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Operators

namespace ops {

namespace {

// Numeric view of an operand: Integer/Int64 (i), Currency (scaled i), Real/DateTime (d).
struct Num {
    // An operation works at the higher rank of its two operands; numOf counts Boolean as Int, and
    // Text and Null as Real.
    enum Rank { Int = 0, Int64 = 1, Curr = 2, Real = 3 } rank;
    bool date = false;
    qint64 i = 0;
    double d = 0;
    double asReal() const { return rank == Curr ? double(i) / kCurrencyScale : rank == Real ? d : double(i); }
    // Scaled to currency; false when an integer is too large for the currency range.
    bool scaled(qint64* out) const
    {
        if (rank == Curr) {
            *out = i;
            return true;
        }
        // For an integer operand this is false when multiplying by 10000 would overflow.
        return !__builtin_mul_overflow(i, kCurrencyScale, out);
    }
    // Widened to 128 bits, so an integer and a currency value compare exactly without overflow.
    __int128 wideScaled() const { return rank == Curr ? __int128(i) : __int128(i) * kCurrencyScale; }
};

Num numOf(const Value& v)
{
    Num n{Num::Int};
    switch (v.type()) {
    case Value::Type::Boolean:
        n.i = v.rawBoolean() ? -1 : 0;
        break;
    case Value::Type::Integer:
        n.i = v.rawInteger();
        break;
    case Value::Type::Int64:
        n.rank = Num::Int64;
        n.i = v.rawInteger();
        break;
    case Value::Type::Currency:
        n.rank = Num::Curr;
        n.i = v.rawInteger();
        break;
    case Value::Type::Real:
        n.rank = Num::Real;
        n.d = v.rawReal();
        break;
    case Value::Type::DateTime:
        n.rank = Num::Real;
        n.date = true;
        n.d = v.rawReal();
        break;
    case Value::Type::Text:
    case Value::Type::Null:
        // toReal parses the text and throws when it is not numeric; Null throws there as well, so
        // callers here screen Null out first.
        n.rank = Num::Real;
        n.d = v.toReal();
        break;
    }
    return n;
}

Value intResult(qint64 r, bool bothInt)
{
    // The result stays Integer only when both sides were Integer and it fits in 32 bits; e.g.
    // Integer 2147483647 + 1 gives Int64 2147483648.
    if (bothInt && fitsInt32(r))
        return Value(int(r));
    return Value(r);
}

[[noreturn]] void divisionByZero() { throw ScriptError(QStringLiteral("Divisão por zero")); }

Value arithmetic(Binary op, const Value& a, const Value& b)
{
    const Num x = numOf(a), y = numOf(b);
    const int rank = qMax(int(x.rank), int(y.rank));
    const bool anyDate = x.date || y.date;

    // Division always gives Real, even for two integers: 7 / 2 gives 3.5.
    if (op == Binary::Divide) {
        const double dv = y.asReal();
        if (dv == 0)
            divisionByZero();
        return Value(x.asReal() / dv);
    }
    if (op == Binary::IntDiv || op == Binary::Mod) {
        // Both operands go through toInt64, so reals and currency are rounded half to even first;
        // e.g. 7.5 IntDiv 2 becomes 8 / 2 = 4. C++ division truncates toward zero, so -7 Mod 2
        // gives -1.
        const qint64 p = a.toInt64(), q = b.toInt64();
        if (q == 0)
            divisionByZero();
        // The one quotient that overflows qint64 is returned as a Real, and its remainder is 0.
        if (p == std::numeric_limits<qint64>::min() && q == -1)
            return op == Binary::IntDiv ? Value(-double(p)) : Value(0);
        const qint64 r = op == Binary::IntDiv ? p / q : p % q;
        return intResult(r, a.type() == Value::Type::Integer && b.type() == Value::Type::Integer);
    }

    // With a date operand, + and - work on day numbers and give a date, except date minus date,
    // which gives a Real count of days; e.g. a date at 45000.5 minus 0.5 gives the date 45000.
    if (anyDate && (op == Binary::Add || op == Binary::Subtract)) {
        const double r = op == Binary::Add ? x.asReal() + y.asReal() : x.asReal() - y.asReal();
        if (op == Binary::Subtract && x.date && y.date)
            return Value(r);
        return Value::fromDateTime(r);
    }

    // Integer kinds use checked arithmetic; on overflow the code falls through to the doubles
    // below, so Int64 maximum + 1 becomes a Real.
    if (rank <= Num::Int64) {
        qint64 r = 0;
        bool ovf = false;
        switch (op) {
        case Binary::Add: ovf = __builtin_add_overflow(x.i, y.i, &r); break;
        case Binary::Subtract: ovf = __builtin_sub_overflow(x.i, y.i, &r); break;
        case Binary::Multiply: ovf = __builtin_mul_overflow(x.i, y.i, &r); break;
        default: break;
        }
        if (!ovf)
            return intResult(r, rank == Num::Int);
        // falls through to reals
    } else if (qint64 xs = 0, ys = 0; rank == Num::Curr && x.scaled(&xs) && y.scaled(&ys)) {
        // an integer beyond the currency range goes to reals, as an overflow does
        qint64 r = 0;
        bool ovf = false;
        switch (op) {
        case Binary::Add: ovf = __builtin_add_overflow(xs, ys, &r); break;
        case Binary::Subtract: ovf = __builtin_sub_overflow(xs, ys, &r); break;
        case Binary::Multiply: {
            // Two scaled values multiplied carry the scale twice, so one factor of 10000 is
            // divided out; e.g. 1.5 * 2.0 is 15000 * 20000 / 10000 = 30000, which is 3.0.
            const long double p = (long double)xs * (long double)ys / kCurrencyScale;
            ovf = !(std::fabs(double(p)) < 9.2e18);
            if (!ovf)
                r = qint64(std::nearbyint(double(p)));
            break;
        }
        default: break;
        }
        if (!ovf)
            return Value::fromCurrencyScaled(r);
    }
    // Doubles serve Real and DateTime operands and any integer or currency overflow that fell
    // through above.
    const double p = x.asReal(), q = y.asReal();
    switch (op) {
    case Binary::Add: return Value(p + q);
    case Binary::Subtract: return Value(p - q);
    case Binary::Multiply: return Value(p * q);
    default: break;
    }
    return Value();
}

Value logical(Binary op, const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return Value();
    // When either side is Boolean or Text the operator is logical on toBoolean values; otherwise
    // it is bitwise on 64-bit integers, e.g. 6 And 3 gives 2. Xor is the default case in both
    // branches.
    if (a.type() == Value::Type::Boolean || b.type() == Value::Type::Boolean || a.isText() || b.isText()) {
        const bool p = a.toBoolean(), q = b.toBoolean();
        switch (op) {
        case Binary::And: return Value(p && q);
        case Binary::Or: return Value(p || q);
        default: return Value(p != q);
        }
    }
    const qint64 p = a.toInt64(), q = b.toInt64();
    const bool bothInt = a.type() == Value::Type::Integer && b.type() == Value::Type::Integer;
    switch (op) {
    case Binary::And: return intResult(p & q, bothInt);
    case Binary::Or: return intResult(p | q, bothInt);
    default: return intResult(p ^ q, bothInt);
    }
}

template <class T>
int cmp(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Compares two non-null values; `strict` false lets a text that is no number compare as text.
int compareValues(const Value& a, const Value& b)
{
    using T = Value::Type;
    // Two texts compare case-sensitively, by UTF-16 code unit.
    if (a.isText() && b.isText())
        return cmp(QString::compare(a.rawText(), b.rawText(), Qt::CaseSensitive), 0);
    // Two Booleans compare with False below True, although against numbers a Boolean counts as -1
    // or 0.
    if (a.type() == T::Boolean && b.type() == T::Boolean)
        return cmp(int(a.rawBoolean()), int(b.rawBoolean()));
    // Against another kind, the text is parsed as a date when the other side is DateTime and as a
    // number otherwise. Failing that, TRUE or FALSE text is compared with a Boolean, and any other
    // text with the text form of the other value. Each r compares the other value against the
    // text, so it is negated when the text was on the left.
    if (a.isText() || b.isText()) {
        const Value& t = a.isText() ? a : b;
        const Value& o = a.isText() ? b : a;
        double tv = 0;
        bool ok = o.type() == T::DateTime ? format::parseDateTime(t.rawText(), &tv)
                                           : format::parseNumber(t.rawText(), &tv);
        if (!ok && o.type() == T::Boolean) {
            const QString u = asciiUpper(t.rawText().trimmed());
            if (u == QLatin1String("TRUE") || u == QLatin1String("FALSE")) {
                const int r = cmp(int(o.rawBoolean()), int(u == QLatin1String("TRUE")));
                return a.isText() ? -r : r;
            }
        }
        if (!ok) {
            const int r = cmp(QString::compare(o.toText(), t.rawText(), Qt::CaseSensitive), 0);
            return a.isText() ? -r : r;
        }
        const int r = cmp(numOf(o).asReal(), tv);
        return a.isText() ? -r : r;
    }
    const Num x = numOf(a), y = numOf(b);
    const int rank = qMax(int(x.rank), int(y.rank));
    // Integer kinds compare exactly, and so does currency through 128-bit scaled values; doubles
    // are used once a Real or DateTime is involved.
    if (rank <= Num::Int64)
        return cmp(x.i, y.i);
    if (rank == Num::Curr)
        return cmp(x.wideScaled(), y.wideScaled());
    return cmp(x.asReal(), y.asReal());
}

} // namespace

int compare(const Value& a, const Value& b)
{
    // Null sorts before every other value and equals only Null, so a comparison with one Null
    // gives a Boolean, not Null.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    return compareValues(a, b);
}

bool equals(const Value& a, const Value& b) { return compare(a, b) == 0; }

Value binary(Binary op, const Value& a, const Value& b)
{
    switch (op) {
    case Binary::Equal: return Value(compare(a, b) == 0);
    case Binary::NotEqual: return Value(compare(a, b) != 0);
    case Binary::Less: return Value(compare(a, b) < 0);
    case Binary::Greater: return Value(compare(a, b) > 0);
    case Binary::LessEqual: return Value(compare(a, b) <= 0);
    case Binary::GreaterEqual: return Value(compare(a, b) >= 0);
    case Binary::And:
    case Binary::Or:
    case Binary::Xor: return logical(op, a, b);
    default: break;
    }
    if (a.isNull() || b.isNull())
        return Value();
    // + joins two texts; a text with any other kind is taken as a number, e.g. '2' + 3 gives Real
    // 5.
    if (op == Binary::Add && a.isText() && b.isText())
        return Value(a.rawText() + b.rawText());
    return arithmetic(op, a, b);
}

Value negate(const Value& a)
{
    switch (a.type()) {
    case Value::Type::Null: return Value();
    // Negating True gives Integer 1, consistent with True being -1.
    case Value::Type::Boolean: return Value(a.rawBoolean() ? 1 : 0);
    // Negating the Integer minimum gives 2147483648, which intResult keeps as Int64.
    case Value::Type::Integer: return intResult(-a.rawInteger(), true);
    case Value::Type::Int64:
        // The qint64 minimum has no positive counterpart, so it is negated as a Real.
        if (a.rawInteger() == std::numeric_limits<qint64>::min())
            return Value(-double(a.rawInteger()));
        return Value(qint64(-a.rawInteger()));
    case Value::Type::Currency:
        if (a.rawInteger() == std::numeric_limits<qint64>::min())
            return Value(-a.toReal());
        return Value::fromCurrencyScaled(-a.rawInteger());
    case Value::Type::Real: return Value(-a.rawReal());
    // Negating a date keeps the DateTime kind.
    case Value::Type::DateTime: return Value::fromDateTime(-a.rawReal());
    case Value::Type::Text: return Value(-a.toReal());
    }
    return Value();
}

Value logicalNot(const Value& a)
{
    switch (a.type()) {
    case Value::Type::Null: return Value();
    // Not on integers is the bitwise complement: Not 0 gives -1 and Not -1 gives 0, matching the
    // -1 form of True.
    case Value::Type::Integer: return Value(int(~a.rawInteger()));
    case Value::Type::Int64: return Value(qint64(~a.rawInteger()));
    default: return Value(!a.toBoolean());
    }
}

} // namespace ops

} // namespace platform::script
