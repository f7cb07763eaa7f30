/*
 * Expands the first printf-like directive in a format text into a number written in the given
 * locale, and picks one of two texts for a boolean. Flag, width and precision are read left to
 * right by index; a format that never reaches a known kind letter is returned as it is.
 */
#include "platform/cube/ValueFormat.h"

#include "platform/core/Decimal.h"

#include <cmath>

namespace platform::cube {

QString formatNumber(const QString& format, double value, const QLocale& locale)
{
    const int pct = format.indexOf(QLatin1Char('%'));
    if (pct < 0)
        return format.isEmpty() ? locale.toString(value, 'g', 15) : format;
    QString out = format.left(pct);
    int i = pct + 1;
    // A leading "%%" becomes one percent sign and the rest is formatted again, so "100%% %n" gives
    // "100% " followed by the number.
    if (i < format.size() && format[i] == QLatin1Char('%'))
        return out + QLatin1Char('%') + formatNumber(format.mid(i + 1), value, locale);
    bool left = false;
    if (i < format.size() && format[i] == QLatin1Char('-')) {
        left = true;
        ++i;
    }
    int width = 0;
    while (i < format.size() && format[i].isDigit())
        width = std::min(width * 10 + format[i++].digitValue(), 64);
    int precision = -1;
    if (i < format.size() && format[i] == QLatin1Char('.')) {
        ++i;
        precision = 0;
        while (i < format.size() && format[i].isDigit())
            precision = std::min(precision * 10 + format[i++].digitValue(), 18);
    }
    // A format that stops after its digits, such as "%5.2", has no kind letter and comes back
    // unchanged.
    if (i >= format.size())
        return format;
    const QChar kind = format[i].toLower();
    QString text;
    QLocale loc = locale;
    if (!std::isfinite(value)) {
        text = std::isnan(value) ? QStringLiteral("NAN") : (value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    } else if (kind == QLatin1Char('n')) {
        const int decimals = precision < 0 ? 2 : precision;
        text = loc.toString(decimal::roundHalfAway(value, decimals), 'f', decimals);
    } else if (kind == QLatin1Char('m')) {
        const int decimals = precision < 0 ? 2 : precision;
        text = loc.toCurrencyString(decimal::roundHalfAway(value, decimals), loc.currencySymbol(), decimals);
    } else if (kind == QLatin1Char('f')) {
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        const int decimals = precision < 0 ? 2 : precision;
        text = loc.toString(decimal::roundHalfAway(value, decimals), 'f', decimals);
    } else if (kind == QLatin1Char('d')) {
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        text = loc.toString(static_cast<qlonglong>(std::llround(value)));
        // Here precision is a minimum digit count: "%.5d" of 42 gives "00042".
        if (precision > 0 && text.size() < precision)
            text = text.rightJustified(precision, QLatin1Char('0'));
    } else if (kind == QLatin1Char('g')) {
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        text = loc.toString(value, 'g', precision <= 0 ? 15 : precision);
    } else if (kind == QLatin1Char('e')) {
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        // Precision counts significant digits, so "%.3e" asks for two digits after the point; with
        // no precision 15 are used.
        text = loc.toString(value, 'e', precision < 0 ? 15 : std::max(0, precision - 1));
    } else {
        return format;
    }
    // Blanks pad to the width, on the right when the directive has '-': "%-6d" of 42 gives "42"
    // followed by four blanks.
    if (text.size() < width)
        text = left ? text.leftJustified(width) : text.rightJustified(width);
    // Only "%%" is unescaped in the trailing text; a second directive there stays literal, so "%d
    // %n" of 7 gives "7 %n".
    return out + text + format.mid(i + 1).replace(QLatin1String("%%"), QLatin1String("%"));
}

QString formatBoolean(const QString& format, bool value)
{
    // Only the first comma splits: "Não,Sim" gives "Sim" for true; without a comma, false gives an
    // empty text.
    const int comma = format.indexOf(QLatin1Char(','));
    if (comma < 0)
        return value ? format : QString();
    return value ? format.mid(comma + 1) : format.left(comma);
}

} // namespace platform::cube
