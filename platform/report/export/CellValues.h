#pragma once
#include "platform/report/export/ReportExportSupport.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// Numbers and dates of the cell grid as the spreadsheet formats keep them.
namespace platform::report {

// The cell's value format, or null when the cell is text.
const ValueFormat* cellValueFormat(const PreparedReport& report, const TextGrid::Cell& cell);

// A cell that the spreadsheets write as a number (numbers, and dates from 01/03/1900 on, where
// the serial days of the spreadsheet programs agree with ours).
bool numericCell(const PreparedReport& report, const TextGrid::Cell& cell);

// The number format code of the cell ("#,##0.00", "dd/mm/yyyy hh:mm:ss", "General"), the
// language Excel's formats, XLSX and BIFF share; empty for a text cell.
QString cellFormatCode(const PreparedReport& report, const TextGrid::Cell& cell);

// The cell's date and time (no time zone), for formats that write dates as dates.
QDateTime cellDateTime(const TextGrid::Cell& cell);

// The report's title as a sheet's name of Excel's formats: no characters a name cannot hold,
// at most `maxLength` long, not starting or ending with a quote; "Relatorio" when empty.
QString excelSheetName(const PreparedReport& report, int maxLength = 31);

// A width in points as a column width of Excel's formats: characters of 7 pixels plus 5
// pixels of padding at 96 pixels per inch (below 12 pixels, twelfths of a character).
double columnCharacters(double points);

// A Qt date-time pattern as its parts: what each shows ('d' day, 'E' day of the week, 'M'
// month, 'y' year, 'h' hour 0-23, 'H' hour 1-12, 'm' minute, 's' second, 'z' milliseconds,
// 'a' am/pm marker, 0 literal text) and how (`width`: 1 short, 2 two digits, 3 short name,
// 4 long name; for years 2 or 4; `upper` for the am/pm marker).
struct DatePart {
    DatePart(char w = 0, int wd = 1, bool up = true, QString t = QString())
        : what(w), width(wd), upper(up), text(std::move(t)) {}
    char what;
    int width;
    bool upper;
    QString text; // literal
};
QVector<DatePart> datePatternParts(const QString& qtPattern);

} // namespace platform::report
