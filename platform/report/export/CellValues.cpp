/*
 * Puts the grid's typed values into spreadsheet terms. It picks a cell's value format, decides
 * whether the cell is written as a number, and turns Qt date patterns into Excel format codes by
 * way of datePatternParts. It also derives sheet names and column widths, and converts serial days
 * into a date-time.
 */
#include "platform/report/export/CellValues.h"

#include "platform/script/Value.h"

namespace platform::report {

const ValueFormat* cellValueFormat(const PreparedReport& report, const TextGrid::Cell& cell)
{
    if (cell.valueType == ValueType::Text)
        return nullptr;
    // The fallback default format for an index out of range, so a non-text cell always gets a
    // format.
    static const ValueFormat general;
    if (cell.valueFormat < 0 || cell.valueFormat >= report.valueFormats.size())
        return &general;
    return &report.valueFormats[cell.valueFormat];
}

bool numericCell(const PreparedReport& report, const TextGrid::Cell& cell)
{
    if (!cellValueFormat(report, cell))
        return false;
    // Day 61 is 01/03/1900: before it the spreadsheets count a 29/02/1900 that never was.
    return cell.valueType == ValueType::Number || cell.valueType == ValueType::Time || cell.value >= 61;
}

// Reads runs of one letter at a time. For example, "dd/MM/yyyy HH:mm" gives d2, "/", M2, "/", y4,
// " ", h2, ":", m2.
QVector<DatePart> datePatternParts(const QString& p)
{
    QVector<DatePart> parts;
    // Adjacent literal text is merged into a single part.
    auto literal = [&](const QString& s) {
        if (!parts.isEmpty() && parts.last().what == 0)
            parts.last().text += s;
        else
            parts.append(DatePart{0, 1, true, s});
    };
    // Qt: h is 1-12 only when the pattern has an am/pm marker.
    bool ampm = false, quoted = false;
    // First pass: is there an am/pm letter outside quotes? Only then does 'h' mean 1-12.
    for (const QChar c : p) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A')))
            ampm = true;
    }
    int i = 0;
    while (i < p.size()) {
        const QChar c = p.at(i);
        int run = 1;
        while (i + run < p.size() && p.at(i + run) == c)
            ++run;
        // Non-ASCII characters map to 0 and fall through to literal text.
        const char l = c.unicode() < 0x80 ? char(c.unicode()) : 0;
        switch (l) {
        case '\'': { // quoted text; '' is a quote
            // An even run of quotes stands for half as many quote characters, so '''' gives ''.
            // Otherwise the text runs up to the next quote, or to the end when none follows.
            if (run >= 2 && run % 2 == 0) {
                literal(QString(run / 2, QLatin1Char('\'')));
                i += run;
                break;
            }
            const int close = p.indexOf(QLatin1Char('\''), i + 1);
            const int end = close < 0 ? p.size() : close;
            literal(p.mid(i + 1, end - i - 1));
            i = end + 1;
            break;
        }
        case 'd':
            // Three or more d's mean the weekday name, with width capped at 4.
            parts.append(run >= 3 ? DatePart{'E', qMin(run, 4)} : DatePart{'d', run});
            i += run;
            break;
        case 'M': parts.append(DatePart{'M', qMin(run, 4)}); i += run; break;
        // One or two y's give a 2-digit year; three or more give 4 digits.
        case 'y': parts.append(DatePart{'y', run >= 3 ? 4 : 2}); i += run; break;
        case 'h':
        case 'H':
            parts.append(DatePart{l == 'h' && ampm ? 'H' : 'h', qMin(run, 2)});
            i += run;
            break;
        case 'm': parts.append(DatePart{'m', qMin(run, 2)}); i += run; break;
        case 's': parts.append(DatePart{'s', qMin(run, 2)}); i += run; break;
        case 'z': parts.append(DatePart{'z', 3}); i += run; break;
        case 't': i += run; break; // time zone: dates are written without one
        case 'A':
        case 'a':
            parts.append(DatePart{'a', 1, l == 'A'});
            i += run;
            // The P of an "AP"/"ap" pair belongs to the marker and is skipped.
            if (i < p.size() && (p.at(i) == QLatin1Char('P') || p.at(i) == QLatin1Char('p')))
                ++i;
            break;
        default: literal(p.mid(i, run)); i += run;
        }
    }
    return parts;
}

namespace {

// Builds the Excel code part by part. Day and weekday both become d's of their width, and both
// hour kinds become h's, since Excel shows 12-hour time when AM/PM is in the code. Months and
// minutes both become m's, which Excel tells apart by their neighbours.
QString excelDateCode(const QString& pattern)
{
    QString code;
    for (const DatePart& part : datePatternParts(pattern)) {
        switch (part.what) {
        case 'd': code += QString(part.width, QLatin1Char('d')); break;
        case 'E': code += QString(part.width, QLatin1Char('d')); break;
        case 'M': code += QString(part.width, QLatin1Char('m')); break;
        case 'y': code += QString(part.width, QLatin1Char('y')); break;
        case 'h':
        case 'H': code += QString(part.width, QLatin1Char('h')); break;
        case 'm': code += QString(part.width, QLatin1Char('m')); break;
        case 's': code += QString(part.width, QLatin1Char('s')); break;
        case 'z': code += QStringLiteral(".000"); break;
        case 'a': code += part.upper ? QStringLiteral("AM/PM") : QStringLiteral("am/pm"); break;
        // Separators are copied as they are and other literal runs are wrapped in double quotes,
        // with any double quote dropped. For example, " de " becomes ` "de" `.
        default: {
            // Separators stand as they are; any other text is quoted.
            static const QString plain = QStringLiteral(" /:-.,()");
            QString quoted;
            for (const QChar c : part.text) {
                if (plain.contains(c)) {
                    if (!quoted.isEmpty())
                        code += QLatin1Char('"') + quoted + QLatin1Char('"');
                    quoted.clear();
                    code += c;
                } else if (c != QLatin1Char('"')) {
                    quoted += c;
                }
            }
            if (!quoted.isEmpty())
                code += QLatin1Char('"') + quoted + QLatin1Char('"');
        }
        }
    }
    return code;
}

} // namespace

QString cellFormatCode(const PreparedReport& report, const TextGrid::Cell& cell)
{
    const ValueFormat* f = cellValueFormat(report, cell);
    if (!f)
        return QString();
    // Dates and times take their code from the Qt pattern.
    if (cell.valueType != ValueType::Number)
        return excelDateCode(f->pattern);
    // Negative decimals stand for no fixed precision.
    if (f->decimals < 0)
        return QStringLiteral("General");
    // For example, thousands with 2 decimals gives "#,##0.00".
    QString code = f->thousands ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (f->decimals > 0)
        code += QLatin1Char('.') + QString(f->decimals, QLatin1Char('0'));
    return code;
}

QString excelSheetName(const PreparedReport& report, int maxLength)
{
    QString name = xmlCharacters(report.title).trimmed();
    static const QString bad = QStringLiteral("[]:*?/\\");
    for (QChar& c : name)
        if (bad.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    name = name.left(maxLength);
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Relatorio") : name;
}

double columnCharacters(double points)
{
    // For example, 75 points is 100 pixels, giving (100-5)/7 ≈ 13.57 characters; 6 points is 8
    // pixels, giving 8/12 ≈ 0.67.
    const double pixels = points * 96 / 72;
    return pixels >= 12 ? (pixels - 5) / 7 : pixels / 12;
}

QDateTime cellDateTime(const TextGrid::Cell& cell)
{
    QDate date;
    QTime time;
    script::Value::splitDays(cell.value, &date, &time);
    // Built as UTC so that no local time zone shifts the value.
    return QDateTime(date, time, Qt::UTC);
}

} // namespace platform::report
