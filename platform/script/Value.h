#pragma once
#include "platform/script/ScriptError.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace platform::script {

// A script value: Null, boolean, 32-bit integer, 64-bit integer, real, currency
// (fixed point, four decimals), date-time (days since 30/12/1899, the fraction
// being the time of day) or text. Conversions follow the variant rules of the
// script language and throw ConversionError when a value cannot be converted
// (a Null where a number, date or text is needed, a text that is not a number).
class Value {
public:
    enum class Type : quint8 { Null, Boolean, Integer, Int64, Real, Currency, DateTime, Text };

    Value() = default; // Null
    Value(bool b) : m_type(Type::Boolean) { m_u.b = b; }
    Value(int i) : m_type(Type::Integer) { m_u.i = i; }
    Value(qint64 i) : m_type(Type::Int64) { m_u.i = i; }
    Value(long i) : m_type(Type::Int64) { m_u.i = i; } // qsizetype on 64-bit Linux
    Value(double d) : m_type(Type::Real) { m_u.d = d; }
    Value(const QString& s) : m_type(Type::Text), m_text(s) {}
    Value(QString&& s) : m_type(Type::Text), m_text(std::move(s)) {}
    Value(const char* utf8) : m_type(Type::Text), m_text(QString::fromUtf8(utf8)) {}

    static Value null() { return Value(); }
    static Value fromBoolean(bool b) { return Value(b); }
    static Value fromInteger(int i) { return Value(i); }
    static Value fromInt64(qint64 i) { return Value(i); }
    static Value fromReal(double d) { return Value(d); }
    static Value fromText(const QString& s) { return Value(s); }
    // Currency from its scaled form (value × 10000).
    static Value fromCurrencyScaled(qint64 scaled);
    // Currency from a real, rounded to four decimals (ties to even); range-checked.
    static Value fromCurrency(double amount);
    static Value fromDateTime(double days);
    static Value fromDateTime(const QDateTime& dt);
    static Value fromDate(const QDate& d);
    // From a Qt value (dataset fields): null → Null, bool, ints, double, date/time, text;
    // byte arrays are read as text (decodeText).
    static Value fromVariant(const QVariant& v);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isText() const { return m_type == Type::Text; }
    bool isNumeric() const; // integer, int64, real, currency
    // Name of the type as conversion messages show it: Null, Boolean, Integer, Int64,
    // Double, Currency, Date, String.
    static QString typeName(Type t);
    QString typeName() const { return typeName(m_type); }

    // Conversions (throw ConversionError).
    QString toText() const;            // Null fails
    double toReal() const;             // texts in the locale's number format
    int toInteger() const;             // reals rounded half to even; range-checked
    qint64 toInt64() const;
    qint64 toCurrencyScaled() const;   // value × 10000, rounded half to even
    bool toBoolean() const;            // numbers: non-zero; texts: True/False or a number
    double toDateTime() const;         // texts in the locale's date/time format
    QDateTime toQDateTime() const { return dateTimeFromDays(toDateTime()); }

    // Display text: Null gives the empty text, everything else as toText().
    QString toDisplayText() const;
    // Qt value: Null → invalid QVariant, date-time → QDateTime, currency → double.
    QVariant toVariant() const;

    // Raw access without conversion (valid for the matching type only).
    bool rawBoolean() const { return m_u.b; }
    qint64 rawInteger() const { return m_u.i; }  // Integer, Int64, Currency (scaled)
    double rawReal() const { return m_u.d; }     // Real, DateTime
    const QString& rawText() const { return m_text; }

    // Exact equality of type and content (for tests and caches; not the script's "=").
    bool identical(const Value& other) const;

    // Day numbers ⇄ Qt dates. Negative day numbers keep the time as a positive
    // fraction (−1.25 is 29/12/1899 06:00).
    static QDateTime dateTimeFromDays(double days);
    static double daysFromDateTime(const QDateTime& dt);
    static double daysFromDate(const QDate& d);
    static QDate dateFromDays(double days);
    // The date and time of day of a day number, without any time-zone lookup.
    static void splitDays(double days, QDate* date, QTime* time);

private:
    Type m_type = Type::Null;
    union {
        bool b;
        qint64 i;
        double d;
    } m_u{};
    QString m_text;
};

// Operators of the expression language on values (variant rules). Null operands give
// Null (comparisons: Null equals only Null and is less than any other value).
namespace ops {
enum class Binary { Add, Subtract, Multiply, Divide, IntDiv, Mod, And, Or, Xor, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };
Value binary(Binary op, const Value& a, const Value& b);
Value negate(const Value& a);
Value logicalNot(const Value& a);
// -1, 0, 1; throws ConversionError when the values cannot be compared.
int compare(const Value& a, const Value& b);
bool equals(const Value& a, const Value& b);
} // namespace ops

} // namespace platform::script

Q_DECLARE_METATYPE(platform::script::Value)
