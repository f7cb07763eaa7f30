/*
 * Stores a dataset's rows column by column and converts values between QVariant and each column's
 * DataType. Each Column keeps one packed array chosen by its type (integers, doubles, text codes
 * or byte arrays), plus a null mask that is created when the first null is stored. Texts are
 * interned into a per-column dictionary whose code 0 is the empty text, using a hash index that is
 * dropped past size limits. A column of unknown type stays all-null until its first value adopts a
 * type, or until settleType makes it String. RowStore holds the columns with their definitions,
 * row statuses, original values and change log, and bumps version on each clear or load.
 */
#include "platform/dataset/RowStore.h"

#include "platform/core/Decimal.h"

#include <QLocale>
#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

namespace platform {

QString dataTypeName(DataType type)
{
    switch (type) {
    case DataType::String: return QStringLiteral("String");
    case DataType::Memo: return QStringLiteral("Memo");
    case DataType::Integer: return QStringLiteral("Integer");
    case DataType::Float: return QStringLiteral("Float");
    case DataType::Boolean: return QStringLiteral("Boolean");
    case DataType::Date: return QStringLiteral("Date");
    case DataType::Time: return QStringLiteral("Time");
    case DataType::DateTime: return QStringLiteral("DateTime");
    case DataType::Blob: return QStringLiteral("Blob");
    case DataType::BCD: return QStringLiteral("BCD");
    }
    return QString();
}

namespace detail {

namespace {
constexpr qint64 kMsPerDay = 86400000LL;
} // namespace

// Packs a date and time into one integer: the Julian day times the milliseconds per day, plus the
// milliseconds since midnight. Example: Julian day 2451545 at 12:00 gives 2451545*86400000 +
// 43200000 = 211813531200000.
qint64 packDateTime(const QDateTime& dt)
{
    return dt.date().toJulianDay() * kMsPerDay + dt.time().msecsSinceStartOfDay();
}

// C++ division truncates toward zero, so a negative remainder is moved into the previous day.
// Example: -1 gives day 0 and ms -1, which is corrected to day -1 and ms 86399999.
QDateTime unpackDateTime(qint64 v)
{
    qint64 day = v / kMsPerDay;
    qint64 ms = v % kMsPerDay;
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

namespace {
// Tries ISO with milliseconds first, then fixed ISO and day/month/year layouts, then the system
// locale's short date-time and date forms; a date alone gets midnight. *ok is false only when
// every form fails.
QDateTime parseDateTime(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    *ok = true;
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    static const char* const formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                          "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "yyyy-MM-dd", "dd/MM/yyyy"};
    for (const char* f : formats) {
        dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    const QLocale loc;
    dt = loc.toDateTime(t, QLocale::ShortFormat);
    if (dt.isValid())
        return dt;
    const QDate d = loc.toDate(t, QLocale::ShortFormat);
    if (d.isValid())
        return QDateTime(d, QTime(0, 0));
    *ok = false;
    return QDateTime();
}

// The system locale is tried first, so "1,5" reads as 1.5 under a comma-decimal locale; the C
// locale then catches "1.5". On failure it returns 0.0 with *ok false.
double parseDouble(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    double d = QLocale().toDouble(t, ok);
    if (!*ok)
        d = QLocale::c().toDouble(t, ok);
    return *ok ? d : 0.0;
}

// Leaves out the milliseconds part when it is zero.
QString isoText(const QDateTime& dt)
{
    return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

// Typed nulls: a null QVariant that still carries the storage type (qlonglong for Integer, double
// for Float and BCD), so readers can see the column's type.
QVariant nullOf(DataType type)
{
    switch (type) {
    case DataType::String:
    case DataType::Memo: return QVariant(QMetaType::fromType<QString>());
    case DataType::Integer: return QVariant(QMetaType::fromType<qlonglong>());
    case DataType::Float: case DataType::BCD: return QVariant(QMetaType::fromType<double>());
    case DataType::Boolean: return QVariant(QMetaType::fromType<bool>());
    case DataType::Date: return QVariant(QMetaType::fromType<QDate>());
    case DataType::Time: return QVariant(QMetaType::fromType<QTime>());
    case DataType::DateTime: return QVariant(QMetaType::fromType<QDateTime>());
    case DataType::Blob: return QVariant(QMetaType::fromType<QByteArray>());
    }
    return QVariant();
}

// Every integer width maps to Integer and both float widths map to Float. An unknown id answers
// String with *known false.
DataType typeOfMeta(int id, bool* known)
{
    *known = true;
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return DataType::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return DataType::Float;
    case QMetaType::Bool: return DataType::Boolean;
    case QMetaType::QDate: return DataType::Date;
    case QMetaType::QTime: return DataType::Time;
    case QMetaType::QDateTime: return DataType::DateTime;
    case QMetaType::QByteArray: return DataType::Blob;
    case QMetaType::QString: case QMetaType::QChar: return DataType::String;
    default:
        *known = false;
        return DataType::String;
    }
}

namespace {
// Whole doubles that a 64-bit integer holds (NaN and the infinities do not).
bool fitsInt64(double d) { return d >= -9223372036854775808.0 && d < 9223372036854775808.0; }
} // namespace

// Converts a value to the representation a column of `type` stores; ok is optional. Null or
// invalid input answers the typed null with ok still true. A failed conversion sets ok false, and
// the text branches then answer the typed null.
QVariant convertTo(DataType type, const QVariant& v, bool* ok)
{
    bool dummy = true;
    bool& good = ok ? *ok : dummy;
    good = true;
    if (!v.isValid() || v.isNull())
        return nullOf(type);
    const int id = v.metaType().id();
    switch (type) {
    case DataType::String:
    case DataType::Memo:
        if (id == QMetaType::QDateTime)
            return isoText(v.toDateTime());
        if (id == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        // Fifteen significant digits keep the noise of the last binary digits out of the text, so
        // 0.1 gives "0.1".
        if (id == QMetaType::Double || id == QMetaType::Float)
            return QString::number(v.toDouble(), 'g', 15);
        if (id == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        return v.toString();
    case DataType::Integer: {
        if (id == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            // Example: " 42 " reads as 42. "1e3" fails as an integer but parses as the whole
            // double 1000 and is kept. "2.5" is not whole, so it fails.
            qlonglong n = t.toLongLong(&good);
            if (!good) {
                const double d = parseDouble(t, &good);
                if (good && std::floor(d) == d && fitsInt64(d))
                    n = static_cast<qlonglong>(d);
                else
                    good = false;
            }
            return good ? QVariant(n) : nullOf(type);
        }
        if (id == QMetaType::Double || id == QMetaType::Float) {
            // Doubles round to the nearest integer, with halves going away from zero (2.5 gives
            // 3); values outside the 64-bit range fail.
            const double d = std::round(v.toDouble());
            if (!fitsInt64(d)) {
                good = false;
                return nullOf(type);
            }
            return QVariant(static_cast<qlonglong>(d));
        }
        return QVariant(v.toLongLong(&good));
    }
    case DataType::Float:
        if (id == QMetaType::QString) {
            const double d = parseDouble(v.toString(), &good);
            return good ? QVariant(d) : nullOf(type);
        }
        return QVariant(v.toDouble(&good));
    case DataType::BCD: {
        // A whole number stays a 64-bit integer; a text is read exactly.
        if (id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::Short ||
            id == QMetaType::UShort || id == QMetaType::Long)
            return QVariant(v.toLongLong());
        // decimal::parse keeps a text exact: with scale 0 the units come back as an integer,
        // otherwise as a double built from units and scale. A text it rejects falls back to a
        // locale double.
        if (id == QMetaType::QString) {
            qint64 units = 0;
            int scale = 0;
            if (decimal::parse(v.toString(), &units, &scale))
                return scale == 0 ? QVariant(static_cast<qlonglong>(units)) : QVariant(decimal::toDouble(units, scale));
            const double d = parseDouble(v.toString(), &good);
            return good ? QVariant(d) : nullOf(type);
        }
        return QVariant(v.toDouble(&good));
    }
    case DataType::Boolean:
        if (id == QMetaType::QString) {
            // Accepts TRUE, T, S and 1, or FALSE, F, N and 0, in any case and with surrounding
            // spaces; any other text fails to a null.
            const QString t = v.toString().trimmed().toUpper();
            if (t == QLatin1String("TRUE") || t == QLatin1String("S") || t == QLatin1String("1") || t == QLatin1String("T"))
                return QVariant(true);
            if (t == QLatin1String("FALSE") || t == QLatin1String("N") || t == QLatin1String("0") || t == QLatin1String("F"))
                return QVariant(false);
            good = false;
            return nullOf(type);
        }
        return QVariant(v.toBool());
    case DataType::Date:
    case DataType::Time:
    // All three date types pass through a QDateTime: a date gets midnight and a time is put on a
    // fixed base day. Only the part the column type needs is returned.
    case DataType::DateTime: {
        QDateTime dt;
        if (id == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (id == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (id == QMetaType::QTime)
            dt = QDateTime(QDate(1899, 12, 30), v.toTime());
        else
            dt = parseDateTime(v.toString(), &good);
        if (!good || !dt.isValid()) {
            good = false;
            return nullOf(type);
        }
        if (type == DataType::Date)
            return QVariant(dt.date());
        if (type == DataType::Time)
            return QVariant(dt.time());
        return QVariant(dt);
    }
    case DataType::Blob:
        if (id == QMetaType::QString)
            return QVariant(v.toString().toUtf8());
        return QVariant(v.toByteArray());
    }
    return v;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    if (a.metaType() == b.metaType())
        return a == b;
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

// ---------------------------------------------------------------- Column

namespace {
// Equal texts share a code up to this many distinct texts; then the index is given up.
constexpr std::size_t kMaxIndexedTexts = 1 << 16;
} // namespace

// UTF-8 of each text -> its code: open addressing on a cheap hash of 8-byte words (texts of a
// column are short and many rows repeat them: this look-up is the heart of every load).
struct Column::TextIndex {
    // A slot of the hash table: the text's code and its 32-bit hash, kept so probing and regrowth
    // need not rehash the text.
    struct Entry {
        std::uint32_t code = 0; // 0: empty place (code 0, the empty text, is never indexed)
        std::uint32_t hash = 0;
    };
    std::deque<std::string> utf8;         // the texts; a deque never moves what it holds
    // Views into utf8, indexed by code, used to compare texts while probing.
    std::vector<std::string_view> byCode; // code -> text (codes not indexed: empty)
    // The table size stays a power of two (64, then doubled), which lets find and place wrap
    // around with a mask.
    std::vector<Entry> table = std::vector<Entry>(64);
    std::size_t count = 0;

    // Mixes in the 8-byte words, then the 1 to 7 tail bytes zero-padded. The length seeds the
    // start, so texts that differ only by trailing zero bytes still hash differently.
    static std::uint64_t hashOf(const char* p, std::size_t n)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
        while (n >= 8) {
            std::uint64_t k;
            std::memcpy(&k, p, 8);
            h = (h ^ k) * 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 29;
            p += 8;
            n -= 8;
        }
        if (n) {
            std::uint64_t k = 0;
            std::memcpy(&k, p, n);
            h = (h ^ k) * 0x94D049BB133111EBULL;
        }
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ULL;
        return h ^ (h >> 32);
    }
    // The code of the text, 0 when absent; `hash` is set for insert().
    std::uint32_t find(const char* p, std::size_t n, std::uint32_t* hash) const
    {
        // Linear probing starts at the hash's low bits and ends at the first empty entry. An empty
        // entry always exists because insert keeps the table at most half full.
        const auto h = static_cast<std::uint32_t>(hashOf(p, n));
        *hash = h;
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Entry& e = table[i];
            if (e.code == 0)
                return 0;
            if (e.hash == h && byCode[e.code].size() == n && std::memcmp(byCode[e.code].data(), p, n) == 0)
                return e.code;
        }
    }
    void insert(std::uint32_t code, const char* p, std::size_t n, std::uint32_t hash)
    {
        utf8.emplace_back(p, n);
        if (byCode.size() <= code)
            byCode.resize(code + 1);
        byCode[code] = utf8.back();
        // Grows before an entry would fill more than half the table: with 64 entries, the 33rd
        // insert doubles the table to 128 and re-places the old entries.
        if (2 * (count + 1) > table.size()) {
            std::vector<Entry> old(table.size() * 2);
            old.swap(table);
            for (const Entry& e : old)
                if (e.code)
                    place(e);
        }
        place(Entry{code, hash});
        ++count;
    }
    void place(const Entry& e)
    {
        const std::size_t mask = table.size() - 1;
        std::size_t i = e.hash & mask;
        while (table[i].code)
            i = (i + 1) & mask;
        table[i] = e;
    }
    std::size_t size() const { return count; }
};

Column::Column(DataType type, bool typeKnown, int scale) : m_type(type), m_known(typeKnown), m_scale(scale) {}
Column::Column(Column&&) noexcept = default;
Column& Column::operator=(Column&&) noexcept = default;
Column::~Column() = default;

// Appends to the dictionary, so a new text's code is its position there. Once the dictionary
// passes kMaxIndexedTexts entries, the index is dropped and m_unique is cleared, and from then on
// equal texts may get separate codes.
std::uint32_t Column::addText(QString text, const char* utf8, int size, std::uint32_t hash)
{
    const auto code = static_cast<std::uint32_t>(m_dict.size());
    m_dict.push_back(std::move(text));
    if (m_index) {
        if (m_dict.size() > kMaxIndexedTexts) {
            m_index.reset();
            m_unique = false;
        } else {
            m_index->insert(code, utf8, static_cast<std::size_t>(size), hash);
        }
    }
    return code;
}

// The load path from raw UTF-8. An index is built lazily while texts are still unique and the
// column is not sealed, and a hit returns the existing code without making a QString. In a sealed
// column every new text clears m_unique, because it is added without an index.
std::uint32_t Column::internUtf8(const char* data, int size)
{
    if (size <= 0)
        return 0;
    if (m_unique && !m_index && !m_sealed)
        m_index = std::make_unique<TextIndex>();
    std::uint32_t hash = 0;
    if (m_index) {
        if (const std::uint32_t code = m_index->find(data, static_cast<std::size_t>(size), &hash))
            return code;
    }
    if (m_sealed)
        m_unique = false;
    return addText(QString::fromUtf8(data, size), data, size, hash);
}

// Interns from a QString, as edits and conversions do. Empty text is code 0, and without a usable
// index the text simply gets a new code.
std::uint32_t Column::intern(const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (!m_unique || m_sealed) {
        m_unique = false; // the index is gone: equal texts may now get codes of their own
        return addText(text, nullptr, 0, 0);
    }
    const QByteArray u = text.toUtf8();
    if (!m_index)
        m_index = std::make_unique<TextIndex>();
    std::uint32_t hash = 0;
    if (const std::uint32_t code = m_index->find(u.constData(), static_cast<std::size_t>(u.size()), &hash))
        return code;
    return addText(text, u.constData(), static_cast<int>(u.size()), hash);
}

// Called once loading ends. m_sealed also stops internUtf8 from building a new index later.
void Column::finishLoad()
{
    if (m_index && m_index->size() > 4096) {
        // Small dictionaries keep their index (cheap); a large one goes, and a later edit
        // gives its text a code of its own.
        m_index.reset();
        m_sealed = true;
    }
}

// The null mask is created on the first null, sized to the current rows; clearing a null when no
// mask exists does nothing.
void Column::setNull(int slot, bool null)
{
    if (null) {
        if (m_nulls.empty())
            m_nulls.assign(static_cast<std::size_t>(m_size), 0);
        m_nulls[slot] = 1;
    } else if (!m_nulls.empty()) {
        m_nulls[slot] = 0;
    }
}

// Reserves only the array that the column's type uses: Boolean, BCD and the date types all live in
// m_ints.
void Column::reserve(int n)
{
    switch (m_type) {
    case DataType::Float: m_dbls.reserve(n); break;
    case DataType::String: case DataType::Memo: m_codes.reserve(n); break;
    case DataType::Blob: m_blobs.reserve(n); break;
    default: m_ints.reserve(n); break;
    }
}

// Also how a column grows for a new slot (see RowStore::addSlot). The mask is created if it is
// absent, and the value array gets a zero placeholder.
void Column::appendNull()
{
    if (m_nulls.empty())
        m_nulls.assign(static_cast<std::size_t>(m_size), 0);
    m_nulls.push_back(1);
    ++m_size;
    switch (m_type) {
    case DataType::Float: m_dbls.push_back(0.0); break;
    case DataType::String: case DataType::Memo: m_codes.push_back(0); break;
    case DataType::Blob: m_blobs.emplace_back(); break;
    default: m_ints.push_back(0); break;
    }
}

// The new type comes from the value's meta type, and n nulls are re-appended so the column keeps
// its length. Example: three leading nulls followed by an integer give an Integer column with
// three null slots, and append then adds the integer as the fourth.
void Column::adopt(const QVariant& v)
{
    // The first value of a column whose type was unknown: rebuild the (all-null) storage.
    bool known = false;
    const DataType t = typeOfMeta(v.metaType().id(), &known);
    const int n = size();
    m_type = t;
    m_known = true;
    m_ints.clear();
    m_dbls.clear();
    m_codes.clear();
    m_dict.assign(1, QString());
    m_index.reset();
    m_unique = true;
    m_sealed = false;
    m_blobs.clear();
    m_nulls.clear();
    m_size = 0;
    for (int i = 0; i < n; ++i)
        appendNull();
}

// Values already in the storage's own type skip convertTo. BCD, Boolean and the date types push a
// zero slot and let store convert and write it.
void Column::append(const QVariant& v)
{
    if (v.isNull()) {
        appendNull();
        return;
    }
    if (!m_known)
        adopt(v);
    markValue();
    switch (m_type) {
    case DataType::Integer:
        m_ints.push_back(v.metaType().id() == QMetaType::LongLong ? v.toLongLong() : convertTo(m_type, v).toLongLong());
        return;
    case DataType::Float:
        m_dbls.push_back(v.metaType().id() == QMetaType::Double ? v.toDouble() : convertTo(m_type, v).toDouble());
        return;
    case DataType::String:
    case DataType::Memo:
        m_codes.push_back(intern(v.metaType().id() == QMetaType::QString ? v.toString() : convertTo(m_type, v).toString()));
        return;
    case DataType::Blob:
        m_blobs.push_back(v.toByteArray());
        return;
    default:
        m_ints.push_back(0);
        store(size() - 1, v);
        return;
    }
}

// A value that converts to null, including one whose conversion failed, marks the slot null and
// zeroes its storage.
void Column::store(int slot, const QVariant& v)
{
    bool ok = true;
    const QVariant c = convertTo(m_type, v, &ok);
    if (c.isNull()) {
        setNull(slot, true);
        switch (m_type) {
        case DataType::Float: m_dbls[slot] = 0; break;
        case DataType::String: case DataType::Memo: m_codes.set(static_cast<std::size_t>(slot), 0); break;
        case DataType::Blob: m_blobs[slot].clear(); break;
        default: m_ints.set(static_cast<std::size_t>(slot), 0); break;
        }
        return;
    }
    setNull(slot, false);
    switch (m_type) {
    case DataType::BCD: {
        // A value with more places than the column raises its scale; one that cannot be
        // held at all rounds to the column's places.
        qint64 units = 0;
        int scale = 0;
        const bool whole = c.metaType().id() == QMetaType::LongLong;
        // Integers count as scale 0. A double is split into units and scale by
        // decimal::fromDouble, and the units become 0 when that fails.
        if (whole) {
            units = c.toLongLong();
        } else if (!decimal::fromDouble(c.toDouble(), &units, &scale)) {
            units = 0;
        }
        // Example: with m_scale 2 and a value split into scale 3, raiseScale(3) is tried; if it
        // fails, 1.234 is rounded to llround(123.4) = 123 units of scale 2.
        if (scale > m_scale && !raiseScale(scale)) {
            units = static_cast<qint64>(std::llround(c.toDouble() * static_cast<double>(decimal::power10(m_scale))));
            scale = m_scale;
        }
        qint64 out = 0;
        // Otherwise the units are moved to the column's scale; if that overflows, the double is
        // rounded at the column's scale instead.
        if (!decimal::rescale(units, scale, m_scale, &out))
            out = static_cast<qint64>(std::llround(c.toDouble() * static_cast<double>(decimal::power10(m_scale))));
        m_ints.set(static_cast<std::size_t>(slot), out);
        break;
    }
    case DataType::Integer: m_ints.set(static_cast<std::size_t>(slot), c.toLongLong()); break;
    case DataType::Boolean: m_ints.set(static_cast<std::size_t>(slot), c.toBool() ? 1 : 0); break;
    case DataType::Date: m_ints.set(static_cast<std::size_t>(slot), c.toDate().toJulianDay()); break;
    case DataType::Time: m_ints.set(static_cast<std::size_t>(slot), c.toTime().msecsSinceStartOfDay()); break;
    case DataType::DateTime: m_ints.set(static_cast<std::size_t>(slot), packDateTime(c.toDateTime())); break;
    case DataType::Float: m_dbls[slot] = c.toDouble(); break;
    case DataType::String: case DataType::Memo: m_codes.set(static_cast<std::size_t>(slot), intern(c.toString())); break;
    case DataType::Blob: m_blobs[slot] = c.toByteArray(); break;
    }
}

// Unlike store, set first adopts a type for a column whose type is still unknown.
void Column::set(int slot, const QVariant& v)
{
    if (!m_known && !v.isNull())
        adopt(v);
    store(slot, v);
}

QVariant Column::get(int slot) const
{
    if (isNull(slot))
        return nullOf(m_type);
    switch (m_type) {
    case DataType::Integer: return QVariant(static_cast<qlonglong>(m_ints[slot]));
    case DataType::Boolean: return QVariant(m_ints[slot] != 0);
    case DataType::Date: return QVariant(QDate::fromJulianDay(m_ints[slot]));
    case DataType::Time: return QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(m_ints[slot])));
    case DataType::DateTime: return QVariant(unpackDateTime(m_ints[slot]));
    case DataType::Float: return QVariant(m_dbls[slot]);
    case DataType::BCD:
        if (m_scale == 0)
            return QVariant(static_cast<qlonglong>(m_ints[slot]));
        return QVariant(decimal::toDouble(m_ints[slot], m_scale));
    case DataType::String: case DataType::Memo: return QVariant(m_dict[m_codes[slot]]);
    case DataType::Blob: return QVariant(m_blobs[slot]);
    }
    return QVariant();
}

// BCD keeps its exact decimal text, and doubles use the shortest form that reads back to the same
// value. Other types go through convertTo to String, so a date time gives ISO text.
QString Column::textAt(int slot) const
{
    if (isNull(slot))
        return QString();
    switch (m_type) {
    case DataType::Integer: return QString::number(m_ints[slot]);
    case DataType::Boolean: return m_ints[slot] ? QStringLiteral("1") : QStringLiteral("0");
    case DataType::BCD: return decimal::toText(m_ints[slot], m_scale);
    case DataType::Float: return QString::number(m_dbls[slot], 'g', QLocale::FloatingPointShortest);
    default: return convertTo(DataType::String, get(slot)).toString();
    }
}

// Rescales every stored value into a new array and swaps it in only when all of them succeed, so a
// failure leaves the column unchanged. A smaller or equal scale answers true at once; a scale
// above decimal::kMaxScale, or any scale on a non-BCD column, answers false.
bool Column::raiseScale(int scale)
{
    if (scale <= m_scale)
        return true;
    if (m_type != DataType::BCD || scale > decimal::kMaxScale)
        return false;
    PackedInts<true> raised;
    raised.reserve(m_ints.size());
    for (std::size_t i = 0; i < m_ints.size(); ++i) {
        qint64 v = 0;
        if (!decimal::rescale(m_ints[i], m_scale, scale, &v))
            return false;
        raised.push_back(v);
    }
    m_ints.swap(raised);
    m_scale = scale;
    return true;
}

// Rebuilds the column as a fresh one of the new type and moves it over. Nulls, and every slot of a
// column whose type was never known, stay null. Strings come from textAt, and Float reads BCD
// units through their scale. BCD keeps the units and scale of a BCD source but takes scale-0
// integers from any other type.
void Column::retype(DataType type)
{
    if (type == m_type && m_known)
        return;
    const int n = size();
    Column fresh(type, true, 0);
    fresh.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (isNull(i) || !m_known) {
            fresh.appendNull();
            continue;
        }
        switch (type) {
        case DataType::String: case DataType::Memo: {
            const QByteArray u = textAt(i).toUtf8();
            fresh.appendUtf8(u.constData(), static_cast<int>(u.size()));
            break;
        }
        case DataType::Float:
            fresh.appendDouble(m_type == DataType::BCD ? decimal::toDouble(m_ints[i], m_scale)
                               : m_type == DataType::Float ? m_dbls[i] : static_cast<double>(m_ints[i]));
            break;
        case DataType::BCD:
            fresh.appendInt(m_type == DataType::BCD ? m_ints[i] : get(i).toLongLong());
            if (m_type == DataType::BCD)
                fresh.m_scale = m_scale;
            break;
        default:
            fresh.append(get(i));
            break;
        }
    }
    *this = std::move(fresh);
}

// An estimate in bytes: array sizes plus fixed guesses per index entry, text and blob (24 bytes of
// header each), with texts counted at two bytes per character.
std::size_t Column::memoryUsed() const
{
    std::size_t n = m_nulls.bytes() + m_ints.bytes() + m_dbls.bytes() + m_codes.bytes() + m_dict.capacity() * sizeof(QString) +
                    m_blobs.capacity() * sizeof(QByteArray);
    if (m_index)
        n += m_index->table.size() * sizeof(TextIndex::Entry) + m_index->byCode.size() * 16 + m_index->utf8.size() * 40;
    for (const QString& s : m_dict)
        if (!s.isEmpty())
            n += 24 + static_cast<std::size_t>(s.capacity()) * 2; // shared header + characters
    for (const QByteArray& b : m_blobs)
        if (!b.isEmpty())
            n += 24 + static_cast<std::size_t>(b.capacity());
    return n;
}

// A column that saw only nulls during loading becomes a String column with the same number of null
// slots.
void Column::settleType()
{
    if (!m_known) {
        m_known = true;
        const int n = size();
        m_type = DataType::String;
        m_ints.clear();
        m_codes.clear();
        m_nulls.clear();
        m_size = 0;
        for (int i = 0; i < n; ++i)
            appendNull();
    }
}

// ---------------------------------------------------------------- RowStore

int RowStore::findColumn(const QString& name) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Adds a null slot to every column and an Unmodified status; the new slot is the last index.
int RowStore::addSlot()
{
    for (Column& c : cols)
        c.appendNull();
    status.push_back(RowStatus::Unmodified);
    return slotCount() - 1;
}

std::vector<QVariant> RowStore::rowValues(int slot) const
{
    std::vector<QVariant> out;
    out.reserve(cols.size());
    for (const Column& c : cols)
        out.push_back(c.get(slot));
    return out;
}

// Values past the column count are ignored, and columns past the values keep their contents. defs
// then follow each column's type, which set may have changed through adopt.
void RowStore::setRow(int slot, const std::vector<QVariant>& values)
{
    for (std::size_t i = 0; i < cols.size() && i < values.size(); ++i)
        cols[i].set(slot, values[i]);
    for (std::size_t i = 0; i < cols.size(); ++i)
        defs[i].type = cols[i].type();
}

// The values from before the slot was changed when originals holds them; otherwise the current
// values.
std::vector<QVariant> RowStore::originalValues(int slot) const
{
    auto it = originals.find(slot);
    if (it != originals.end())
        return it->second;
    return rowValues(slot);
}

// Each slot appears in the change log at most once, in the order of its first change.
void RowStore::logChange(int slot)
{
    if (std::find(changeLog.begin(), changeLog.end(), slot) == changeLog.end())
        changeLog.push_back(slot);
}

void RowStore::unlogChange(int slot)
{
    changeLog.erase(std::remove(changeLog.begin(), changeLog.end(), slot), changeLog.end());
}

// Empties every column but keeps each one's type, known flag and scale, so a reload reads into the
// same shape.
void RowStore::clearRows()
{
    for (std::size_t i = 0; i < cols.size(); ++i)
        cols[i] = Column(defs[i].type, cols[i].typeKnown(), cols[i].scale());
    status.clear();
    order.clear();
    originals.clear();
    changeLog.clear();
    ++version;
}

// Runs after a bulk load of `rows` rows. It sets every status to Unmodified, turns columns still
// of unknown type into String, lets each column drop a large text index, and copies the final
// types into defs.
void RowStore::finishLoad(int rows)
{
    status.assign(rows, RowStatus::Unmodified);
    for (std::size_t c = 0; c < cols.size(); ++c) {
        cols[c].settleType();
        cols[c].finishLoad();
        defs[c].type = cols[c].type();
        defs[c].typeKnown = true;
    }
    ++version;
}

// Counts the status capacity as bytes and adds each column's own estimate.
std::size_t RowStore::memoryUsed() const
{
    std::size_t n = status.capacity() + order.capacity() * sizeof(int) + changeLog.capacity() * sizeof(int);
    for (const Column& c : cols)
        n += c.memoryUsed();
    return n;
}

} // namespace detail
} // namespace platform
