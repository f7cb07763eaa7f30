#pragma once
#include <QLocale>
#include <QString>

namespace platform::cube {

// Formats a number with a format text of the "%W.Pn" kind:
//   n  number with thousands separators and P decimals      ("%2.2n"  -> 1.234,50)
//   m  currency of the locale with P decimals (default 2)   ("%2.2m"  -> R$ 1.234,50)
//   f  fixed, no thousands separators                        ("%0.3f"  -> 1234,500)
//   d  whole number                                          ("%d"     -> 1235)
//   g  shortest general form, up to 15 significant digits    ("%g"     -> 1234,5)
//   e  scientific                                            ("%e")
// Text before and after the directive is kept; "%%" is a percent sign. A text without a
// directive is shown as it is. The width is a minimum, padded with blanks on the left.
QString formatNumber(const QString& format, double value, const QLocale& locale);

// "False,True" style pair: the text for false before the comma, for true after it.
QString formatBoolean(const QString& format, bool value);

} // namespace platform::cube
