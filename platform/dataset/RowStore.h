#pragma once
#include "platform/dataset/DataTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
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

// One column's values: one typed vector (no QVariant per cell) and a null mark per row.
class Column {
public:
    explicit Column(DataType type = DataType::String, bool typeKnown = true);
    DataType type() const { return m_type; }
    bool typeKnown() const { return m_known; }
    int size() const { return static_cast<int>(m_nulls.size()); }
    void reserve(int n);
    void appendNull();
    void append(const QVariant& v); // converts to the column type; settles an unknown type first
    bool isNull(int slot) const { return m_nulls[slot] != 0; }
    QVariant get(int slot) const;
    void set(int slot, const QVariant& v);
    // Fast typed reads (no conversion when the type matches).
    qint64 intAt(int slot) const { return m_ints[slot]; }
    double floatAt(int slot) const { return m_dbls[slot]; }
    const QString& stringAt(int slot) const { return m_strs[slot]; }
    const QByteArray& bytesAt(int slot) const { return m_blobs[slot]; }
    std::size_t memoryUsed() const;
    void settleType(); // an unknown type that never saw a value becomes String

private:
    void adopt(const QVariant& v);
    void store(int slot, const QVariant& v);
    DataType m_type;
    bool m_known;
    std::vector<qint64> m_ints;   // Integer, Boolean, Date (julian day), Time (ms of day), DateTime (naive ms)
    std::vector<double> m_dbls;   // Float
    std::vector<QString> m_strs;  // String, Memo
    std::vector<QByteArray> m_blobs; // Blob
    std::vector<std::uint8_t> m_nulls;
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
    std::size_t memoryUsed() const;
};

// A null value of the type (valid QVariant, isNull()).
QVariant nullOf(DataType type);
// Converts a value to the type; an invalid QVariant or a null stays null of the type.
QVariant convertTo(DataType type, const QVariant& v, bool* ok = nullptr);
DataType typeOfMeta(int metaTypeId, bool* known);
bool sameValue(const QVariant& a, const QVariant& b);

} // namespace platform::detail
