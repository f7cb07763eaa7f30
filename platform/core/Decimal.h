#pragma once
#include <QString>

#include <cstdint>

// Exact decimals as a scaled 64-bit integer: value = units / 10^scale (scale 0..18).
namespace platform::decimal {

constexpr int kMaxScale = 18;

// 10^n for n in 0..18.
qint64 power10(int n);

// Reads "[+-]digits[.digits]" (blanks around it allowed, an exponent too) exactly. False when
// it is no number or does not fit 64 bits at its own scale (trailing zeros of the fraction are
// dropped first).
bool parse(const char* text, int size, qint64* units, int* scale);
bool parse(const QString& text, qint64* units, int* scale);
// A money text as a server prints it ("$1,234.50", "-$5.00", "($5.00)", "1.234,50 €"): the
// currency sign and group separators are dropped; the last '.' or ',' is the decimal point
// unless exactly three digits follow it.
bool parseMoney(const char* text, int size, qint64* units, int* scale);
// The decimal that a double reads as (its shortest round-trip text). False when that needs
// more than 18 digits or the double is not finite.
bool fromDouble(double value, qint64* units, int* scale);

// units at scale `from` expressed at `to` (>= from); false on overflow.
bool rescale(qint64 units, int from, int to, qint64* out);
// Nearest double.
double toDouble(qint64 units, int scale);
// "-1234.50" (C locale, all `scale` digits).
QString toText(qint64 units, int scale);

// A double rounded to `decimals` places the way its shortest text reads, halves away from
// zero (2501.285, held as 2501.28499..., gives 2501.29): the result is the double nearest
// to the rounded decimal, which a fixed-point conversion with `decimals` places prints exactly.
double roundHalfAway(double value, int decimals);

} // namespace platform::decimal
