#include "platform/core/Decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace platform::decimal {

namespace {
// Index n holds 10^n for n 0..18; 10^18 is the largest power of ten below 2^63.
constexpr qint64 kPow10[] = {1LL,
                                   10LL,
                                   100LL,
                                   1000LL,
                                   10000LL,
                                   100000LL,
                                   1000000LL,
                                   10000000LL,
                                   100000000LL,
                                   1000000000LL,
                                   10000000000LL,
                                   100000000000LL,
                                   1000000000000LL,
                                   10000000000000LL,
                                   100000000000000LL,
                                   1000000000000000LL,
                                   10000000000000000LL,
                                   100000000000000000LL,
                                   1000000000000000000LL};

// Not strtod: the program runs under the user's LC_NUMERIC.
double readDouble(const char* first, const char* last)
{
    double d = 0;
    // If from_chars cannot read the text, d keeps its 0.
    std::from_chars(first, last, d);
    return d;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Digits (no leading zeros), the count of them after the point, and a power of ten.
bool build(bool negative, const std::string& digits, int fraction, int exponent, qint64* units, int* scale)
{
    std::size_t len = digits.size();
    // Example: "12.500" arrives as digits "12500" with fraction 3, so sc is 3; the two trailing
    // zeros go, leaving 125 at scale 1. With an exponent, "1.5e3" gives sc = 1 - 3 = -2.
    int sc = fraction - exponent;
    while (sc > 0 && len > 0 && digits[len - 1] == '0') {
        --len;
        --sc;
    }
    // Every digit was a zero (leading zeros are never stored), so the value is 0 at scale 0
    // whatever its sign.
    if (len == 0) {
        *units = 0;
        *scale = 0;
        return true;
    }
    // This also keeps -sc a valid kPow10 index below.
    if (sc > kMaxScale || sc < -kMaxScale)
        return false;
    // 128 bits hold any accepted prefix times 10 plus a digit without wrapping, so the check after
    // each digit sees the true value.
    __int128 v = 0;
    for (std::size_t i = 0; i < len; ++i) {
        v = v * 10 + (digits[i] - '0');
        if (v > std::numeric_limits<qint64>::max())
            return false;
    }
    // A negative scale means the exponent outran the fraction, so the value is multiplied out to
    // scale 0: 15 at sc -2 becomes 1500.
    if (sc < 0) {
        v *= kPow10[-sc];
        if (v > std::numeric_limits<qint64>::max())
            return false;
        sc = 0;
    }
    *units = static_cast<qint64>(negative ? -v : v);
    *scale = sc;
    return true;
}
} // namespace

// An out-of-range n gives 0 instead of reading past the table.
qint64 power10(int n) { return n >= 0 && n <= kMaxScale ? kPow10[n] : 0; }

bool parse(const char* s, int size, qint64* units, int* scale)
{
    int i = 0;
    while (i < size && isBlank(s[i]))
        ++i;
    // Trailing blanks are cut by shrinking size, so the final i != size test does not see them.
    while (size > i && isBlank(s[size - 1]))
        --size;
    bool negative = false;
    if (i < size && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    std::string digits;
    int fraction = 0;
    bool any = false, point = false;
    // Leading zeros count toward fraction but are not stored: "0.05" gives digits "5" with
    // fraction 2.
    for (; i < size; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (point)
                ++fraction;
            if (digits.empty() && c == '0')
                continue;
            // This keeps the digit string at no more than 41 characters on long input.
            if (digits.size() > 40)
                return false;
            digits.push_back(c);
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // Any other character ends the mantissa; what follows must be an exponent or nothing.
            break;
        }
    }
    if (!any)
        return false;
    int exponent = 0;
    if (i < size && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < size && (s[i] == '-' || s[i] == '+'))
            eneg = s[i++] == '-';
        // An 'e' followed by nothing, or only by a sign, is no number.
        if (i >= size)
            return false;
        for (; i < size && s[i] >= '0' && s[i] <= '9'; ++i) {
            exponent = exponent * 10 + (s[i] - '0');
            // Exponents beyond 1000 are refused here; build refuses any scale past ±18 anyway.
            if (exponent > 1000)
                return false;
        }
        if (eneg)
            exponent = -exponent;
    }
    if (i != size)
        return false;
    return build(negative, digits, fraction, exponent, units, scale);
}

bool parse(const QString& text, qint64* units, int* scale)
{
    // Characters outside Latin-1 become '?' and make the parse fail.
    const QByteArray a = text.toLatin1();
    return parse(a.constData(), static_cast<int>(a.size()), units, scale);
}

bool parseMoney(const char* s, int size, qint64* units, int* scale)
{
    bool negative = false;
    std::string digits;
    int lastSep = -1; // position in digits where the last separator stood
    char lastSepChar = 0;
    // Characters other than digits, separators, '-' and '(' are skipped, so currency signs and
    // spaces drop out.
    for (int i = 0; i < size; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        } else if (c == '.' || c == ',') {
            // A separator that comes before any digit is ignored.
            if (digits.empty())
                continue;
            lastSep = static_cast<int>(digits.size());
            lastSepChar = c;
        } else if (c == '-' || c == '(') {
            negative = true;
        }
    }
    if (digits.empty())
        return false;
    int fraction = 0;
    if (lastSep >= 0) {
        const int after = static_cast<int>(digits.size()) - lastSep;
        (void)lastSepChar;
        // Example: "1,234" has 3 digits after its last separator, so it reads as grouping and
        // gives 1234. "$1,234.50" has 2 digits after it and gives 1234.50, stored as 12345 at
        // scale 1.
        if (after != 3)
            fraction = after;
    }
    // Leading zeros are removed here because build expects none.
    std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    if (digits.size() > 40)
        return false;
    return build(negative, digits, fraction, 0, units, scale);
}

bool fromDouble(double value, qint64* units, int* scale)
{
    if (!std::isfinite(value))
        return false;
    // Integral values below 9e15 are exact in a double and are converted directly.
    if (value == std::floor(value) && std::fabs(value) < 9.0e15) {
        *units = static_cast<qint64>(value);
        *scale = 0;
        return true;
    }
    char buf[400];
    // Fixed notation without a precision gives the shortest digits that read back as the same
    // double: 0.1 becomes "0.1", then units 1 at scale 1.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        return false;
    return parse(buf, static_cast<int>(r.ptr - buf), units, scale);
}

bool rescale(qint64 units, int from, int to, qint64* out)
{
    // This only widens the scale: 125 at scale 1 becomes 12500 at scale 3.
    if (to < from || to > kMaxScale)
        return false;
    return !__builtin_mul_overflow(units, kPow10[to - from], out);
}

double toDouble(qint64 units, int scale)
{
    if (scale <= 0)
        return static_cast<double>(units);
    // Below 2^53 both operands are exact doubles, so the division rounds only once.
    if (units > -(1LL << 53) && units < (1LL << 53))
        return static_cast<double>(units) / static_cast<double>(kPow10[scale]);
    // Past 2^53 the quotient of two doubles may round twice: read the text instead.
    const QByteArray t = toText(units, scale).toLatin1();
    return readDouble(t.constData(), t.constData() + t.size());
}

QString toText(qint64 units, int scale)
{
    const bool negative = units < 0;
    // The magnitude as unsigned: the most negative value has no positive twin.
    quint64 m = negative ? 0 - static_cast<quint64>(units) : static_cast<quint64>(units);
    char buf[48];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m);
    // Zeros are padded in until a digit stands before the point: -5 at scale 2 gives "-0.05".
    while (n <= scale)
        buf[n++] = '0';
    QString out;
    out.reserve(n + 2);
    if (negative)
        out += QLatin1Char('-');
    for (int i = n - 1; i >= 0; --i) {
        out += QLatin1Char(buf[i]);
        if (i == scale && scale > 0)
            out += QLatin1Char('.');
    }
    return out;
}

double roundHalfAway(double value, int decimals)
{
    // Non-finite values and decimals outside 0..17 are returned unchanged.
    if (!std::isfinite(value) || decimals < 0 || decimals > 17)
        return value;
    char buf[64];
    // Shortest round-trip digits: d.dddde±x
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (r.ec != std::errc())
        return value;
    *r.ptr = 0;
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::string digits;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    const int exp10 = *p == 'e' ? std::atoi(p + 1) : 0;
    // Digits kept: those before the point (exp10 + 1) and `decimals` after it.
    const int keep = exp10 + 1 + decimals;
    if (keep >= static_cast<int>(digits.size()))
        return value; // already exact at that many places
    // All kept digits lie beyond the requested places: 0.0004 at 2 places gives keep -1.
    if (keep < 0)
        return negative ? -0.0 : 0.0;
    std::string kept = digits.substr(0, static_cast<std::size_t>(keep));
    int point = exp10 + 1;
    // Example: 2501.285 prints as 2.501285e+03, so exp10 is 3 and keep is 6; "250128" is followed
    // by '5' and becomes "250129".
    if (digits[static_cast<std::size_t>(keep)] >= '5') {
        int i = keep - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        // A carry through all nines adds a digit: 9.995 at 2 places gives "1000" with the point
        // one place further, which is 10.
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            ++point;
        } else {
            ++kept[static_cast<std::size_t>(i)];
        }
    }
    // keep was 0 and the dropped digit was below 5. A digit of 5 or more already carried into "1"
    // above, so 0.005 gives 0.01.
    if (kept.empty())
        return negative ? -0.0 : 0.0;
    // The text is built as "0.<kept>e<point>" so that one correctly rounded read gives the result.
    std::string text = negative ? "-0." : "0.";
    text += kept;
    text += 'e';
    text += std::to_string(point);
    return readDouble(text.data(), text.data() + text.size());
}

} // namespace platform::decimal
