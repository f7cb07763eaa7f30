#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>

// Locale formats of numbers, currency, dates and times, as the script functions and
// report texts read and write them. Everything follows the default QLocale (the program
// sets pt-BR when the environment names none).
namespace platform::script::format {

QChar decimalSeparator();
QChar thousandSeparator();
QChar dateSeparator();
QChar timeSeparator();
// Short date format in Qt notation (pt-BR: dd/MM/yyyy).
QString shortDateFormat();
// Long time format in Qt notation, always with seconds (pt-BR: HH:mm:ss).
QString longTimeFormat();

// Number in general format: up to 15 significant digits, no trailing zeros,
// scientific form below 0.00001 or from 1E15 on (1,5; 0,25; 1E20; 1,5E-7).
QString general(double value, int precision = 15);
// Currency (value × 10000) in general format: up to four decimals, no trailing zeros.
QString currencyGeneral(qint64 scaled);
// Picture format: "0" digit or zero, "#" digit or nothing, "." decimal separator place,
// "," thousands grouping, "E+"/"E-"/"e+"/"e-" exponent, quoted texts copied, up to three
// sections split by ";" (positive, negative, zero).
QString picture(const QString& fmt, double value);

// Day numbers written as the locale writes them.
QString date(double days);      // short date
QString time(double days);      // long time of the fraction
QString dateTime(double days);  // short date, then " " and the long time unless midnight exactly
// Date written with an explicit Qt pattern (for example "dd/MM/yyyy").
QString dateWith(double days, const QString& qtPattern);

// Parsing in the locale's formats; false when the text is not one.
bool parseNumber(const QString& text, double* value); // decimal separator of the locale, optional exponent
bool parseInteger(const QString& text, qint64* value); // also $hex
bool parseDate(const QString& text, double* days);     // fields in the order of the short date format
bool parseTime(const QString& text, double* days);     // h:m[:s[.zzz]] [AM|PM]
bool parseDateTime(const QString& text, double* days); // date, time, or date and time

} // namespace platform::script::format
