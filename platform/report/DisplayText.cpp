#include "platform/report/DisplayText.h"
#include "platform/core/Decimal.h"

#include "platform/script/Formatting.h"

#include <QLocale>

#include <cmath>

namespace platform::report {

using script::Value;

namespace {

bool numericValue(const Value& v, double* out)
{
    switch (v.type()) {
    case Value::Type::Integer:
    case Value::Type::Int64: *out = double(v.rawInteger()); return true;
    case Value::Type::Real: *out = v.rawReal(); return true;
    case Value::Type::Currency: *out = double(v.rawInteger()) / 10000.0; return true;
    case Value::Type::Text: return script::format::parseNumber(v.rawText(), out);
    default: return false;
    }
}

bool dateValue(const Value& v, double* days)
{
    if (v.type() == Value::Type::DateTime) {
        *days = v.rawReal();
        return true;
    }
    if (v.type() != Value::Type::Text)
        return false;
    const QString t = v.rawText().trimmed();
    if (t.size() >= 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-')) {
        // The date (and time) as written: no time zone is involved.
        const QDate date = QDate::fromString(QStringView(t).left(10), Qt::ISODate);
        if (t.size() == 10 && date.isValid()) {
            *days = Value::daysFromDate(date);
            return true;
        }
        const QDateTime dt = QDateTime::fromString(QString(t).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate);
        if (dt.isValid()) {
            *days = Value::daysFromDateTime(dt);
            return true;
        }
    }
    return script::format::parseDateTime(t, days);
}

QString plain(const Value& v)
{
    // A time of day alone (no date part) shows as the time.
    if (v.type() == Value::Type::DateTime && v.rawReal() >= 0 && v.rawReal() < 1 && v.rawReal() > 0)
        return script::format::time(v.rawReal());
    return v.toDisplayText();
}

} // namespace

QString displayText(const Value& value, const DisplayFormat& format)
{
    if (value.isNull())
        return QString();
    switch (format.kind) {
    case DisplayFormat::None: return plain(value);
    case DisplayFormat::Number: {
        double d = 0;
        if (!numericValue(value, &d))
            return plain(value);
        QLocale locale;
        locale.setNumberOptions(format.thousands ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
        QString s = locale.toString(decimal::roundHalfAway(d, format.decimals), 'f', format.decimals);
        // No "-0,00" for a negative value that rounds to zero.
        if (s.startsWith(locale.negativeSign()) && d > -0.5 * std::pow(10.0, -format.decimals))
            s.remove(0, locale.negativeSign().size());
        return s;
    }
    case DisplayFormat::Date:
    case DisplayFormat::Time:
    case DisplayFormat::DateTime: {
        double days = 0;
        if (!dateValue(value, &days))
            return plain(value);
        if (!format.pattern.isEmpty()) {
            QDate date;
            QTime time;
            Value::splitDays(days, &date, &time);
            // Formatted in UTC so that no zone is looked up; only a zone name ("t") needs local time.
            const bool zone = format.pattern.contains(QLatin1Char('t'));
            return QLocale().toString(zone ? QDateTime(date, time) : QDateTime(date, time, Qt::UTC), format.pattern);
        }
        if (format.kind == DisplayFormat::Date)
            return script::format::date(days);
        if (format.kind == DisplayFormat::Time)
            return script::format::time(days);
        return script::format::dateTime(days);
    }
    }
    return plain(value);
}

} // namespace platform::report
