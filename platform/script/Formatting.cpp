/*
 * Formats and parses numbers, currency, dates and times in the default QLocale's separators and
 * patterns. Every public function reads those through formats(), a per-thread cache that reloads
 * when the default locale changes. Picture formats are split into ';' sections, and each section
 * is parsed once into Elements, cached per thread. formatSection then rounds the value and lays
 * its digits into the placeholders. The parsers write their output only on success and return
 * false otherwise.
 */
#include "platform/script/Formatting.h"

#include "platform/script/ScriptError.h"
#include "platform/script/Value.h"

#include "platform/core/Environment.h"
#include "platform/core/Decimal.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace platform::script::format {

namespace {

// Returns the first non-letter character, so "dd/MM/yyyy" gives '/'. The fallback covers formats
// made only of letters, or empty ones.
QChar firstSeparator(const QString& fmt, QChar fallback)
{
    for (QChar c : fmt)
        if (!c.isLetter())
            return c;
    return fallback;
}

// The locale's formats, read again only when the default locale changes.
struct LocaleFormats {
    QLocale locale;
    QChar decimal, group, dateSep, timeSep;
    QString shortDate, longTime;

    // The short date falls back to dd/MM/yyyy when it uses month names or lacks a day or year
    // field, so parseDate can always find three numeric fields. The long time loses its 't'
    // letters, and ":ss" is added after the last "mm" when it has no seconds, so "HH:mm" becomes
    // "HH:mm:ss".
    void load(const QLocale& l)
    {
        locale = l;
        const QString d = l.decimalPoint();
        decimal = d.isEmpty() ? QLatin1Char('.') : d.at(0);
        const QString g = l.groupSeparator();
        group = g.isEmpty() ? QLatin1Char(',') : g.at(0);
        shortDate = l.dateFormat(QLocale::ShortFormat);
        if (shortDate.contains(QLatin1String("MMM")) || !shortDate.contains(QLatin1Char('d')) ||
            !shortDate.contains(QLatin1Char('y')))
            shortDate = QStringLiteral("dd/MM/yyyy");
        longTime = l.timeFormat(QLocale::LongFormat);
        longTime.remove(QLatin1Char('t'));
        longTime = longTime.trimmed();
        if (!longTime.contains(QLatin1Char('s'))) {
            const int m = longTime.lastIndexOf(QLatin1String("mm"));
            if (m >= 0)
                longTime.insert(m + 2, QLatin1String(":ss"));
        }
        if (longTime.isEmpty())
            longTime = QStringLiteral("HH:mm:ss");
        dateSep = firstSeparator(shortDate, QLatin1Char('/'));
        timeSep = firstSeparator(longTime, QLatin1Char(':'));
    }
};

// The cache is thread_local, so no lock is needed, and it is compared with a fresh default QLocale
// on every call. The loaded flag forces the first load, because a default-constructed
// cached.locale may already equal the current locale while its other fields are still empty.
const LocaleFormats& formats()
{
    thread_local LocaleFormats cached;
    thread_local bool loaded = false;
    const QLocale current;
    if (!loaded || !(cached.locale == current)) {
        cached.load(current);
        loaded = true;
    }
    return cached;
}

} // namespace

QChar decimalSeparator() { return formats().decimal; }
QChar thousandSeparator() { return formats().group; }
QString shortDateFormat() { return formats().shortDate; }
QString longTimeFormat() { return formats().longTime; }
QChar dateSeparator() { return formats().dateSep; }
QChar timeSeparator() { return formats().timeSep; }

// ---------------------------------------------------------------------------------------
// Numbers

QString general(double value, int precision)
{
    // NaN and infinities are written as fixed words, never in locale form.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    const double a = std::fabs(value);
    QString s;
    // Fixed notation covers 1E-5 up to below 10^precision (1E15 by default). For 1234.5678:
    // intDigits is 4, so 11 decimals give "1234.56780000000", trimmed to "1234.5678". For 0.00025:
    // floor(log10) is -4, so 18 decimals keep 15 significant digits.
    if (a >= 1e-5 && a < std::pow(10.0, precision)) {
        // Fixed notation with `precision` significant digits.
        const int intDigits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 0;
        int decimals = precision - intDigits;
        if (a < 1) // leading zeros after the point do not count
            decimals = precision - int(std::floor(std::log10(a))) - 1;
        decimals = qBound(0, decimals, 30);
        s = QString::number(value, 'f', decimals);
        // Zeros are trimmed only when a point exists, so "100" keeps its zeros.
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        // Rounding may have produced 15+ integer digits or "-0".
        if (s == QLatin1String("-0"))
            s = QStringLiteral("0");
    } else {
        // For example 1.5e-7 gives "1.50000000000000e-07". The mantissa trims to "1.5", the
        // exponent loses its sign and leading zeros, and the result is "1.5E-7".
        s = QString::number(value, 'e', precision - 1); // d.ddddde+XX
        const int e = s.indexOf(QLatin1Char('e'));
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        if (mant.contains(QLatin1Char('.'))) {
            while (mant.endsWith(QLatin1Char('0')))
                mant.chop(1);
            if (mant.endsWith(QLatin1Char('.')))
                mant.chop(1);
        }
        bool neg = exp.startsWith(QLatin1Char('-'));
        if (exp.startsWith(QLatin1Char('+')) || neg)
            exp.remove(0, 1);
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    // This replacement runs last, because every trimming step above looks for '.'.
    s.replace(QLatin1Char('.'), decimalSeparator());
    return s;
}

// The magnitude is taken in unsigned arithmetic, so the most negative qint64 does not overflow.
// Example: -10500 gives "1", then fraction 500 becomes "0500", trimmed to "05", for "-1,05" under
// pt-BR.
QString currencyGeneral(qint64 scaled)
{
    const bool neg = scaled < 0;
    const quint64 a = neg ? quint64(0) - quint64(scaled) : quint64(scaled);
    QString s = QString::number(a / 10000);
    quint64 frac = a % 10000;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += decimalSeparator() + f;
    }
    return neg ? QLatin1Char('-') + s : s;
}

namespace {

// Splits at ';' only outside single or double quotes, keeping the quotes for parseSection. An
// unclosed quote runs to the end. At least one piece is always returned (one empty piece for empty
// text), so picture can always use sections.at(0).
QStringList splitSections(const QString& fmt)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : fmt) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// ch is set for Digit and Point, text for Literal, and the exp* fields for Exponent. fraction
// marks digits after the point.
struct Element {
    enum Kind { Digit, Point, Literal, Exponent };
    Element(Kind k, QChar c) : kind(k), ch(c) {}
    Kind kind;
    QChar ch;      // '0' or '#' for digits
    bool fraction = false;
    QString text;  // literal
    bool expPlus = false; // E+ (always a sign) or E- (sign only when negative)
    QChar expLetter;
    int expDigits = 0;
};

// One section of a picture format, read once.
struct Section {
    QVector<Element> elems;
    bool thousands = false;
    bool hasExponent = false;
    // These count digit placeholders before and after the point. firstZeroInt is the index of the
    // first '0' among integer placeholders and lastZeroFrac the index of the last '0' among
    // fraction ones, both -1 when there is none.
    int nInt = 0, nFrac = 0, firstZeroInt = -1, lastZeroFrac = -1;
    // True when the section text was empty, which makes picture fall back to the first section.
    bool empty = true;
};

Section parseSection(const QString& sect)
{
    Section out;
    out.empty = sect.isEmpty();
    QVector<Element>& elems = out.elems;
    bool afterPoint = false;
    bool& thousands = out.thousands;
    bool& hasExponent = out.hasExponent;
    for (int i = 0; i < sect.size(); ++i) {
        const QChar c = sect.at(i);
        // A quoted text becomes one literal. When unclosed, it takes the rest of the section and
        // ends the loop.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = sect.indexOf(c, i + 1);
            Element e(Element::Literal, QChar());
            e.text = end < 0 ? sect.mid(i + 1) : sect.mid(i + 1, end - i - 1);
            elems << e;
            i = end < 0 ? sect.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            Element e(Element::Digit, c);
            e.fraction = afterPoint;
            elems << e;
        } else if (c == QLatin1Char('.')) {
            // Only the first point counts; later points are dropped.
            if (!afterPoint) {
                afterPoint = true;
                elems << Element(Element::Point, c);
            }
        } else if (c == QLatin1Char(',')) {
            // A comma before the point turns grouping on wherever it stands; a comma after the
            // point is dropped.
            if (!afterPoint)
                thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < sect.size() &&
                   (sect.at(i + 1) == QLatin1Char('+') || sect.at(i + 1) == QLatin1Char('-')) && !hasExponent) {
            // An 'E' or 'e' counts only when followed by a sign, and only once; otherwise it is a
            // literal. "E+00" gives expDigits 2. The --i undoes the loop's ++i so the next
            // character is not skipped.
            Element e(Element::Exponent, c);
            e.expLetter = c;
            e.expPlus = sect.at(i + 1) == QLatin1Char('+');
            i += 2;
            while (i < sect.size() && sect.at(i) == QLatin1Char('0')) {
                ++e.expDigits;
                ++i;
            }
            --i;
            hasExponent = true;
            elems << e;
        } else {
            Element e(Element::Literal, QChar());
            e.text = c;
            elems << e;
        }
    }

    int& nInt = out.nInt;
    int& nFrac = out.nFrac;
    int& firstZeroInt = out.firstZeroInt;
    int& lastZeroFrac = out.lastZeroFrac;
    // The second pass derives the counts. "#,##0.00" gives nInt 4, firstZeroInt 3, nFrac 2 and
    // lastZeroFrac 1.
    for (const Element& e : elems) {
        if (e.kind != Element::Digit)
            continue;
        if (e.fraction) {
            if (e.ch == QLatin1Char('0'))
                lastZeroFrac = nFrac;
            ++nFrac;
        } else {
            if (e.ch == QLatin1Char('0') && firstZeroInt < 0)
                firstZeroInt = nInt;
            ++nInt;
        }
    }
    return out;
}

QString formatSection(const Section& sect, double value, bool withMinus)
{
    const QVector<Element>& elems = sect.elems;
    const bool thousands = sect.thousands;
    const bool hasExponent = sect.hasExponent;
    const int nInt = sect.nInt, nFrac = sect.nFrac, firstZeroInt = sect.firstZeroInt, lastZeroFrac = sect.lastZeroFrac;
    // A section with no placeholders outputs its literals alone, with the minus prefixed when
    // requested, even for zero.
    if (nInt == 0 && nFrac == 0 && !hasExponent) {
        // No digit placeholders: the literal text alone (with the sign).
        QString out;
        for (const Element& e : elems)
            if (e.kind == Element::Literal)
                out += e.text;
        return withMinus ? QLatin1Char('-') + out : out;
    }
    // minInt is the number of integer places from the first '0' on, so "#,##0.00" forces 1 integer
    // digit, and minFrac 2 forces two decimals.
    const int minInt = firstZeroInt < 0 ? 0 : nInt - firstZeroInt;
    const int minFrac = lastZeroFrac + 1;

    double a = std::fabs(value);
    int exponent = 0;
    // The exponent is chosen so the mantissa has intPlaces integer digits. With "0.00E+00", 12345
    // gives exponent 4 and mantissa 1.2345.
    if (hasExponent && a != 0) {
        const int intPlaces = qMax(1, nInt);
        exponent = int(std::floor(std::log10(a))) - (intPlaces - 1);
        a = a / std::pow(10.0, exponent);
        // Rounding may carry into another digit.
        const double rounded = std::round(a * std::pow(10.0, nFrac)) / std::pow(10.0, nFrac);
        // For example 9.996 with two decimals rounds to 10.00. The exponent then grows by one and
        // the mantissa becomes 0.9996, which rounds to 1.00.
        if (rounded >= std::pow(10.0, intPlaces)) {
            ++exponent;
            a /= 10;
        }
    }
    QString digits = QString::number(decimal::roundHalfAway(a, nFrac), 'f', nFrac);
    QString intDigits = digits.section(QLatin1Char('.'), 0, 0);
    QString fracDigits = nFrac > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    // The check runs after rounding, so a negative value that rounds to zero gets no minus at the
    // end.
    bool allZero = true;
    for (QChar c : digits)
        if (c.isDigit() && c != QLatin1Char('0'))
            allZero = false;
    // A lone "0" is dropped unless a '0' placeholder forces it, so "#.##" writes 0.5 as ",5" under
    // pt-BR.
    if (intDigits == QLatin1String("0") && minInt == 0)
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    // Trailing zeros beyond the forced decimals go, so "0.0#" writes 1.5 as "1,5" (pt-BR), not
    // "1,50".
    while (fracDigits.size() > minFrac && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);

    const QChar dec = decimalSeparator();
    const QChar sep = thousandSeparator();
    QString out;
    int intIndex = 0, fracIndex = 0;
    const int len = intDigits.size();
    // A separator follows digit j when the count of digits after it is a positive multiple of 3,
    // so "1234567" becomes "1.234.567" under pt-BR.
    auto emitIntDigit = [&](int j) {
        out += intDigits.at(j);
        const int remaining = len - j - 1;
        if (thousands && remaining > 0 && remaining % 3 == 0)
            out += sep;
    };
    for (const Element& e : elems) {
        switch (e.kind) {
        case Element::Digit:
            if (!e.fraction) {
                // Placeholders are right-aligned to the digits. The first one also writes every
                // surplus leading digit, so "00" writes 1234 as "123" then "4". Placeholders with
                // a negative pos write nothing.
                const int pos = len - nInt + intIndex; // digit position of this placeholder
                if (intIndex == 0) {
                    for (int j = 0; j <= pos && j < len; ++j)
                        emitIntDigit(j);
                } else if (pos >= 0) {
                    emitIntDigit(pos);
                }
                ++intIndex;
            } else {
                if (fracIndex < fracDigits.size())
                    out += fracDigits.at(fracIndex);
                ++fracIndex;
            }
            break;
        case Element::Point:
            // With no integer placeholders (".00"), the integer digits are written at the point.
            // intIndex is set to -1 so this happens once.
            if (nInt == 0 && intIndex == 0) {
                // integer digits still to place before the point
                for (int j = 0; j < len; ++j)
                    emitIntDigit(j);
                intIndex = -1;
            }
            // The separator appears only when fraction digits remain, so "#.##" writes 3 as "3".
            if (!fracDigits.isEmpty())
                out += dec;
            break;
        case Element::Literal:
            out += e.text;
            break;
        case Element::Exponent: {
            out += e.expLetter;
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (e.expPlus)
                out += QLatin1Char('+');
            // The exponent is padded to expDigits with zeros. With E- a positive exponent gets no
            // sign.
            out += QString::number(std::abs(exponent)).rightJustified(e.expDigits, QLatin1Char('0'));
            break;
        }
        }
    }
    if (withMinus && !allZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

// Empty formats and non-finite values use the general format.
QString picture(const QString& fmt, double value)
{
    if (fmt.isEmpty())
        return general(value);
    if (std::isnan(value) || std::isinf(value))
        return general(value);
    // Formats are few and used per row: each is read once.
    thread_local QHash<QString, QVector<Section>> cache;
    auto it = cache.constFind(fmt);
    if (it == cache.constEnd()) {
        // The per-thread cache is emptied completely once it grows past 256 formats.
        if (cache.size() > 256)
            cache.clear();
        QVector<Section> parsed;
        for (const QString& part : splitSections(fmt))
            parsed.append(parseSection(part));
        it = cache.insert(fmt, parsed);
    }
    const QVector<Section>& sections = *it;
    // Positive values, and any value when there is one section, use the first section, with a
    // minus added for negatives. A negative value uses a non-empty second section without an added
    // minus, since that section supplies its own text. Zero (including -0) uses a non-empty third
    // section, otherwise the first.
    if (value > 0 || sections.size() == 1) {
        return formatSection(sections.at(0), value, value < 0);
    }
    if (value < 0) {
        if (sections.size() >= 2 && !sections.at(1).empty)
            return formatSection(sections.at(1), value, false);
        return formatSection(sections.at(0), value, true);
    }
    if (sections.size() >= 3 && !sections.at(2).empty)
        return formatSection(sections.at(2), value, false);
    return formatSection(sections.at(0), value, false);
}

// ---------------------------------------------------------------------------------------
// Dates

QString date(double days) { return dateWith(days, shortDateFormat()); }

// The day number is converted by Value::dateFromDays, then written with the cached locale.
QString dateWith(double days, const QString& qtPattern)
{
    return formats().locale.toString(Value::dateFromDays(days), qtPattern);
}

// Only the time-of-day part of the day number is written.
QString time(double days)
{
    QTime t;
    Value::splitDays(days, nullptr, &t);
    return formats().locale.toString(t, formats().longTime);
}

QString dateTime(double days)
{
    QDate d;
    QTime t;
    Value::splitDays(days, &d, &t);
    const LocaleFormats& f = formats();
    QString s = f.locale.toString(d, f.shortDate);
    // The time is left out only at exactly midnight.
    if (t != QTime(0, 0))
        s += QLatin1Char(' ') + f.locale.toString(t, f.longTime);
    return s;
}

// Builds a C-locale copy from an optional sign, ASCII digits, at most one locale decimal separator
// (turned into '.') and an optional exponent. Group separators stop the scan, so "1.234,5" fails
// under pt-BR.
bool parseNumber(const QString& text, double* value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar dec = decimalSeparator();
    QString c;
    c.reserve(t.size());
    int i = 0;
    if (t.at(0) == QLatin1Char('+') || t.at(0) == QLatin1Char('-'))
        c += t.at(i++);
    int mantDigits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        if (ch.unicode() >= '0' && ch.unicode() <= '9') {
            c += ch;
            ++mantDigits;
        } else if (ch == dec && !point) {
            c += QLatin1Char('.');
            point = true;
        } else
            break;
    }
    // At least one mantissa digit is required, so "," or "+" alone fail.
    if (mantDigits == 0)
        return false;
    if (i < t.size() && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        c += QLatin1Char('e');
        ++i;
        if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            c += t.at(i++);
        int expDigits = 0;
        for (; i < t.size() && t.at(i).unicode() >= '0' && t.at(i).unicode() <= '9'; ++i) {
            c += t.at(i);
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // The whole trimmed text must be consumed.
    if (i != t.size())
        return false;
    bool ok = false;
    const double v = c.toDouble(&ok);
    // Values out of double range are rejected.
    if (!ok || std::isinf(v))
        return false;
    *value = v;
    return true;
}

// A '$' prefix reads the rest as hexadecimal; otherwise only digits after an optional leading sign
// pass the scan. Out-of-range values fail through ok.
bool parseInteger(const QString& text, qint64* value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    qint64 v;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else {
        for (int i = 0; i < t.size(); ++i) {
            const QChar ch = t.at(i);
            if (!(ch.isDigit() || (i == 0 && (ch == QLatin1Char('-') || ch == QLatin1Char('+')))))
                return false;
        }
        v = t.toLongLong(&ok, 10);
    }
    if (!ok)
        return false;
    *value = v;
    return true;
}

namespace {

// Numbers of a text split by one separator; false when a piece is not a number.
bool numbersOf(const QString& text, QChar sep, QVector<int>* out, QVector<int>* widths)
{
    const QStringList parts = text.split(sep);
    for (const QString& p : parts) {
        if (p.isEmpty() || p.size() > 9)
            return false;
        for (QChar c : p)
            if (c.unicode() < '0' || c.unicode() > '9')
                return false;
        out->append(p.toInt());
        widths->append(p.size());
    }
    return true;
}

} // namespace

// Two or three fields are accepted, assigned in the order d, M and y appear in the short date
// format. With two fields the year is skipped and the current year is kept.
bool parseDate(const QString& text, double* days)
{
    const QString t = text.trimmed();
    QVector<int> n, w;
    if (!numbersOf(t, dateSeparator(), &n, &w) || n.size() < 2 || n.size() > 3)
        return false;
    const QString fmt = shortDateFormat();
    const int pd = fmt.indexOf(QLatin1Char('d')), pm = fmt.indexOf(QLatin1Char('M')), py = fmt.indexOf(QLatin1Char('y'));
    // order of day, month and year in the format
    struct P { int pos; char what; };
    P order[3] = {{pd, 'd'}, {pm, 'm'}, {py, 'y'}};
    std::sort(order, order + 3, [](const P& a, const P& b) { return a.pos < b.pos; });
    const QDate today = platform::currentDateTime().date();
    int d = 0, m = 0, y = today.year(), yWidth = 4;
    int k = 0;
    for (const P& p : order) {
        if (n.size() == 2 && p.what == 'y')
            continue; // year left out: the current year
        if (p.what == 'd')
            d = n.at(k);
        else if (p.what == 'm')
            m = n.at(k);
        else {
            y = n.at(k);
            yWidth = w.at(k);
        }
        ++k;
    }
    // Only a year written with at most two digits is windowed: it is put in the current century,
    // then moved by 100 to land within 50 years of the current year. "0005" stays year 5.
    if (yWidth <= 2 && y < 100) {
        // two-digit year: within 50 years of the current one
        const int century = today.year() / 100 * 100;
        y += century;
        if (y > today.year() + 50)
            y -= 100;
        else if (y < today.year() - 50)
            y += 100;
    }
    // QDate rejects impossible days such as 31 in February or month 13.
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    *days = Value::daysFromDate(date);
    return true;
}

bool parseTime(const QString& text, double* days)
{
    QString t = text.trimmed();
    int ampm = 0;
    const QString up = t.toUpper();
    // An AM or PM suffix is matched in any case and stripped before splitting.
    if (up.endsWith(QLatin1String("AM")) || up.endsWith(QLatin1String("PM"))) {
        ampm = up.endsWith(QLatin1String("AM")) ? 1 : 2;
        t = t.left(t.size() - 2).trimmed();
    }
    QString msPart;
    const int dot = t.indexOf(QLatin1Char('.'));
    // A '.' starts milliseconds unless the locale's time separator is itself '.'.
    if (dot >= 0 && timeSeparator() != QLatin1Char('.')) {
        msPart = t.mid(dot + 1);
        t = t.left(dot);
    }
    QVector<int> n, w;
    if (!numbersOf(t, timeSeparator(), &n, &w) || n.size() < 2 || n.size() > 3)
        return false;
    int h = n.at(0), m = n.at(1), s = n.size() > 2 ? n.at(2) : 0, ms = 0;
    if (!msPart.isEmpty()) {
        bool ok = false;
        // Milliseconds come from the first three digits, padded on the right, so ".5" is 500 and
        // ".1234" is 123. They are only allowed when seconds are present.
        ms = msPart.left(3).leftJustified(3, QLatin1Char('0')).toInt(&ok);
        if (!ok || n.size() < 3)
            return false;
    }
    if (ampm) {
        // In 12-hour form, hours must be 1 to 12; 12 AM becomes 0 and 1 PM becomes 13.
        if (h < 1 || h > 12)
            return false;
        if (ampm == 1 && h == 12)
            h = 0;
        else if (ampm == 2 && h != 12)
            h += 12;
    }
    // The result is a fraction of a day: 12:00 gives 0.5 and 18:00 gives 0.75.
    if (h > 23 || m > 59 || s > 59)
        return false;
    *days = (h * 3600000.0 + m * 60000.0 + s * 1000.0 + ms) / 86400000.0;
    return true;
}

// Tries a date alone, then a date and time split at the first space, then a time alone.
bool parseDateTime(const QString& text, double* days)
{
    const QString t = text.trimmed();
    if (parseDate(t, days))
        return true;
    const int space = t.indexOf(QLatin1Char(' '));
    if (space > 0) {
        double d = 0, tm = 0;
        if (parseDate(t.left(space), &d) && parseTime(t.mid(space + 1), &tm)) {
            *days = d < 0 ? d - tm : d + tm;
            return true;
        }
    }
    return parseTime(t, days);
}

} // namespace platform::script::format
