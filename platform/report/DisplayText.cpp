/*
 * Turns a script value into the text a report shows and, for numbers, dates and times, into a
 * typed value a spreadsheet can keep. displayValue chooses a path by the format's kind. With no
 * format, the value shows its own text. A number format reads a number, parsing texts too, and
 * prints it with the locale's fixed decimals. A date format reads days, ISO texts included, and
 * prints them in the pattern or in the script's formats. When a value cannot be read for the
 * format, its plain text is shown and the type stays Text.
 */
#include "platform/report/DisplayText.h"
#include "platform/core/Decimal.h"

#include "platform/script/Formatting.h"

#include <QLocale>

#include <cmath>

namespace platform::report {

using script::Value;

namespace {

// Gives a double for each numeric type, and for a text that parses as a number; false for every
// other type. A currency's raw integer is divided by 10000, so 12345 gives 1.2345.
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

// Gives days as a double, with the time of day as the fraction: a DateTime's raw real as it is, or
// a text read as ISO first and then by the script's date parser.
bool dateValue(const Value& v, double* days)
{
    if (v.type() == Value::Type::DateTime) {
        *days = v.rawReal();
        return true;
    }
    if (v.type() != Value::Type::Text)
        return false;
    const QString t = v.rawText().trimmed();
    // Only a text with '-' at positions 4 and 7 is tried as ISO. A date alone must be exactly 10
    // characters. Otherwise a space becomes 'T', so "2024-01-31 08:30" is read as
    // "2024-01-31T08:30".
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
    // When the ISO readings fail, the script's own date parsing decides.
    return script::format::parseDateTime(t, days);
}

// A pattern of two-digit day, month, hours, minutes and seconds, four-digit year and separators
// written directly, as QLocale writes it (which costs more than the rest of a report's text); false
// for any other pattern.
bool numericDateText(const QString& pattern, const QDate& date, const QTime& time, QString* out)
{
    // Years outside 1..9999 do not fit the four digits written below, so QLocale formats them
    // instead.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return false;
    QString text;
    text.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\''))
            return false; // quoted text
        // Separators such as '.', '/', ':' or a space are copied as they are.
        if (!c.isLetter()) {
            text += c;
            ++i;
            continue;
        }
        // n is the length of the run of one letter: "yyyy" gives 4 and "dd" gives 2. Any other
        // run, such as "d" or "MMM", returns false.
        qsizetype n = 1;
        while (i + n < pattern.size() && pattern.at(i + n) == c)
            ++n;
        int value = 0;
        int digits = 2;
        const char16_t letter = c.unicode();
        if (letter == u'd' && n == 2)
            value = date.day();
        else if (letter == u'M' && n == 2)
            value = date.month();
        else if (letter == u'y' && n == 4)
            value = date.year(), digits = 4;
        else if ((letter == u'H' || letter == u'h') && n == 2)
            value = time.hour();
        else if (letter == u'm' && n == 2)
            value = time.minute();
        else if (letter == u's' && n == 2)
            value = time.second();
        else
            return false;
        // Digits are written from the right and padded with zeros: day 7 with 2 digits gives "07",
        // and year 2024 gives "2024".
        char buf[4];
        for (int k = digits - 1; k >= 0; --k, value /= 10)
            buf[k] = char('0' + value % 10);
        text += QLatin1StringView(buf, digits);
        i += n;
    }
    *out = text;
    return true;
}

// Uses the value's own display text, except for a DateTime strictly between 0 and 1 day, which the
// script's time formatting shows.
QString plain(const Value& v)
{
    // A time of day alone (no date part) shows as the time.
    if (v.type() == Value::Type::DateTime && v.rawReal() >= 0 && v.rawReal() < 1 && v.rawReal() > 0)
        return script::format::time(v.rawReal());
    return v.toDisplayText();
}

} // namespace

DisplayedValue displayValue(const Value& value, const DisplayFormat& format)
{
    DisplayedValue out;
    // A null value gives an empty text of type Text.
    if (value.isNull())
        return out;
    // Sets type, value and format only for a value that fits; otherwise the result keeps its text
    // and stays Text.
    auto number = [&](double d, int decimals, bool thousands) {
        // Whole numbers past 2^53 cannot be kept exactly as a spreadsheet's number.
        if ((value.type() == Value::Type::Int64 || value.type() == Value::Type::Integer) &&
            std::fabs(double(value.rawInteger())) > 9007199254740992.0)
            return;
        out.type = ValueType::Number;
        out.value = d;
        out.format.decimals = decimals;
        out.format.thousands = thousands;
    };
    // A date-time's type by what it shows: the date alone at midnight, the time alone before day 1.
    auto dateTime = [&](double days, DisplayFormat::Kind kind, const QString& pattern) {
        out.value = days;
        // Example: 0.25 is 06:00 with no date, so it is a Time; 45000.0 has no time part, so it is
        // a Date even under a DateTime format.
        const bool timeOnly = days >= 0 && days < 1 && days > 0;
        const bool midnight = days == std::floor(days);
        if (kind == DisplayFormat::Time || (kind == DisplayFormat::None && timeOnly))
            out.type = ValueType::Time;
        else if (kind == DisplayFormat::Date || midnight)
            out.type = ValueType::Date;
        else
            out.type = ValueType::DateTime;
        // Without a pattern, the script's short date and long time formats give the pattern, so
        // the cell shows the same kind of value.
        if (!pattern.isEmpty())
            out.format.pattern = pattern;
        else if (out.type == ValueType::Date)
            out.format.pattern = script::format::shortDateFormat();
        else if (out.type == ValueType::Time)
            out.format.pattern = script::format::longTimeFormat();
        else
            out.format.pattern = script::format::shortDateFormat() + QLatin1Char(' ') + script::format::longTimeFormat();
    };
    switch (format.kind) {
    // With no format, the text is the value's own, and a numeric or DateTime value also keeps its
    // type.
    case DisplayFormat::None:
        out.text = plain(value);
        if (value.isNumeric()) {
            double d = 0;
            numericValue(value, &d);
            number(d, -1, false);
        } else if (value.type() == Value::Type::DateTime) {
            dateTime(value.rawReal(), DisplayFormat::None, QString());
        }
        return out;
    case DisplayFormat::Number: {
        double d = 0;
        if (!numericValue(value, &d)) {
            out.text = plain(value);
            return out;
        }
        QLocale locale;
        locale.setNumberOptions(format.thousands ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
        // Rounded by decimal::roundHalfAway to format.decimals, then printed by QLocale with
        // exactly that many decimals. For d = -0.004 with 2 decimals the limit is -0.005, so the
        // "-" of "-0.00" is removed.
        QString s = locale.toString(decimal::roundHalfAway(d, format.decimals), 'f', format.decimals);
        // No "-0,00" for a negative value that rounds to zero.
        if (s.startsWith(locale.negativeSign()) && d > -0.5 * std::pow(10.0, -format.decimals))
            s.remove(0, locale.negativeSign().size());
        out.text = s;
        number(d, format.decimals, format.thousands);
        return out;
    }
    case DisplayFormat::Date:
    case DisplayFormat::Time:
    case DisplayFormat::DateTime: {
        double days = 0;
        // A value that cannot be read as a date shows its plain text and stays Text.
        if (!dateValue(value, &days)) {
            out.text = plain(value);
            return out;
        }
        if (!format.pattern.isEmpty()) {
            QDate date;
            QTime time;
            Value::splitDays(days, &date, &time);
            // Formatted in UTC so that no zone is looked up; only a zone name ("t") needs local time.
            const bool zone = format.pattern.contains(QLatin1Char('t'));
            // A pattern of two-digit fields and separators is written directly. Any other pattern,
            // or one with a zone, goes through QLocale.
            if (zone || !numericDateText(format.pattern, date, time, &out.text))
                out.text =
                    QLocale().toString(zone ? QDateTime(date, time) : QDateTime(date, time, Qt::UTC), format.pattern);
        } else if (format.kind == DisplayFormat::Date) {
            out.text = script::format::date(days);
        } else if (format.kind == DisplayFormat::Time) {
            out.text = script::format::time(days);
        } else {
            out.text = script::format::dateTime(days);
        }
        // Type and pattern are set on every date path, also when the text came from the script's
        // default formats.
        dateTime(days, format.kind, format.pattern);
        return out;
    }
    }
    // Any other kind shows the plain text.
    out.text = plain(value);
    return out;
}

// Returns only the text; the type that displayValue works out is dropped.
QString displayText(const Value& value, const DisplayFormat& format)
{
    return displayValue(value, format).text;
}

} // namespace platform::report
