#pragma once
#include "platform/dataset/DataTypes.h"
#include "platform/dataset/PackedArray.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// Columnar row storage shared by a client dataset and its clones. Internal to the dataset layer.
namespace platform::detail {

struct ColumnDef {
    QString name;
    DataType type = DataType::String;
    bool typeKnown = true;  // false until the first non-null value tells the type
    int size = 0;
    ProviderFlags flags = InUpdate | InWhere;
    bool readOnly = false;
};

// One column's values: one typed array (no QVariant per cell) and a null mark per row. Whole
// numbers and text codes take the fewest bytes that hold every value of the column.
class Column {
public:
    explicit Column(DataType type = DataType::String, bool typeKnown = true, int scale = 0);
    Column(Column&&) noexcept;
    Column& operator=(Column&&) noexcept;
    ~Column();
    DataType type() const { return m_type; }
    bool typeKnown() const { return m_known; }
    int size() const { return m_size; }
    void reserve(int n);
    void appendNull();
    void append(const QVariant& v); // converts to the column type; settles an unknown type first
    bool isNull(int slot) const { return !m_nulls.empty() && m_nulls[static_cast<std::size_t>(slot)] != 0; }
    QVariant get(int slot) const;
    void set(int slot, const QVariant& v);
    // Fast typed reads (no conversion when the type matches).
    qint64 intAt(int slot) const { return m_ints[static_cast<std::size_t>(slot)]; }
    double floatAt(int slot) const { return m_dbls[static_cast<std::size_t>(slot)]; }
    const QString& stringAt(int slot) const { return m_dict[m_codes[static_cast<std::size_t>(slot)]]; }
    // Texts are kept once per distinct value: each row holds a code into the dictionary
    // (code 0 is the empty text, also held by nulls). Equal texts share one code while the
    // column has few distinct texts; past that the index is given up and codesUnique() is false.
    std::uint32_t codeAt(int slot) const { return static_cast<std::uint32_t>(m_codes[static_cast<std::size_t>(slot)]); }
    const std::vector<QString>& dictionary() const { return m_dict; }
    bool codesUnique() const { return m_unique; }
    // Appends for readers that have the value in the column's own type already.
    // Integer, Boolean (0/1), BCD (units at scale()), Date (julian day), Time (ms of day),
    // DateTime (naive ms, see packDateTime).
    void appendInt(qint64 v)
    {
        markValue();
        m_ints.push_back(v);
    }
    void appendDouble(double v) { markValue(); m_dbls.push_back(v); }
    void appendUtf8(const char* data, int size) { m_codes.push_back(internUtf8(data, size)); markValue(); }
    // Drops the look-up index of the texts once no more rows arrive (edits append new texts).
    void finishLoad();
    const QByteArray& bytesAt(int slot) const { return m_blobs[slot]; }
    // Raw storage for tight loops (by slot): whole-number kinds, text codes, fractions, null marks.
    const PackedInts<true>& ints() const { return m_ints; }
    const PackedInts<false>& codes() const { return m_codes; }
    const double* floatData() const { return m_dbls.data(); }
    // nullptr while no row is null.
    const std::uint8_t* nullData() const { return m_nulls.empty() ? nullptr : m_nulls.data(); }
    std::size_t memoryUsed() const;
    void settleType(); // an unknown type that never saw a value becomes String
    // BCD: digits after the point of every value (units = value × 10^scale).
    int scale() const { return m_scale; }
    // Raises the scale of a BCD column, existing values included; false when one would overflow.
    bool raiseScale(int scale);
    // Converts the values read so far to another type: whole numbers and decimals to Float,
    // anything to String (the text of each value as the database holds it), Integer to BCD.
    void retype(DataType type);
    // The value as text the way the database holds it: ISO dates, exact decimals, "1"/"0".
    QString textAt(int slot) const;

private:
    struct TextIndex;
    void markValue()
    {
        ++m_size;
        if (!m_nulls.empty())
            m_nulls.push_back(0);
    }
    void setNull(int slot, bool null);
    void adopt(const QVariant& v);
    void store(int slot, const QVariant& v);
    std::uint32_t intern(const QString& text);
    std::uint32_t internUtf8(const char* data, int size);
    std::uint32_t addText(QString text, const char* utf8, int size, std::uint32_t hash);
    DataType m_type;
    bool m_known;
    int m_scale = 0;
    PackedInts<true> m_ints;   // Integer, Boolean, BCD, Date (julian day), Time (ms of day), DateTime (naive ms)
    PlainArray<double> m_dbls; // Float
    PackedInts<false> m_codes; // String, Memo: index into m_dict
    std::vector<QString> m_dict{QString()};
    std::unique_ptr<TextIndex> m_index; // UTF-8 of each text -> code
    bool m_unique = true;
    bool m_sealed = false; // loading ended and the index was dropped
    std::vector<QByteArray> m_blobs; // Blob
    PlainArray<std::uint8_t> m_nulls; // per row, from the first null on (empty: no null)
    int m_size = 0;
};

enum class RowStatus : std::uint8_t { Unmodified, Modified, Inserted, Deleted, Discarded };

struct RowStore {
    std::vector<ColumnDef> defs;
    std::vector<Column> cols;
    std::vector<RowStatus> status;  // per slot
    std::vector<int> order;         // live rows in their order (slots)
    std::unordered_map<int, std::vector<QVariant>> originals; // slot -> values as read (modified/deleted rows)
    std::vector<int> changeLog;     // slots in the order of their first change
    quint64 version = 1;            // bumped on every change of rows or values

    int slotCount() const { return static_cast<int>(status.size()); }
    int columnCount() const { return static_cast<int>(defs.size()); }
    int findColumn(const QString& name) const; // case-blind; -1 when absent
    int addSlot();                              // a new all-null slot
    QVariant value(int slot, int col) const { return cols[col].get(slot); }
    std::vector<QVariant> rowValues(int slot) const;
    void setRow(int slot, const std::vector<QVariant>& values);
    // Values as read from the database (before pending changes).
    std::vector<QVariant> originalValues(int slot) const;
    void logChange(int slot);
    void unlogChange(int slot);
    void clearRows();
    // Ends a load that appended `rows` rows to empty columns: every row unmodified, the column
    // types settled, the text look-ups dropped.
    void finishLoad(int rows);
    std::size_t memoryUsed() const;
};

// Date-times as stored in a column: julian day × 86400000 + ms of the day.
qint64 packDateTime(const QDateTime& dt);
QDateTime unpackDateTime(qint64 v);

// A null value of the type (valid QVariant, isNull()).
QVariant nullOf(DataType type);
// Converts a value to the type; an invalid QVariant or a null stays null of the type.
QVariant convertTo(DataType type, const QVariant& v, bool* ok = nullptr);
DataType typeOfMeta(int metaTypeId, bool* known);
bool sameValue(const QVariant& a, const QVariant& b);

} // namespace platform::detail
