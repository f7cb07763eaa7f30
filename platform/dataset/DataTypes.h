#pragma once
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

namespace platform {

// Kind of a field's value, as read from the database. BCD: an exact decimal (DECIMAL, NUMERIC,
// MONEY), held as a scaled 64-bit integer; its QVariant is a qlonglong at scale 0, else a double.
enum class DataType { String, Memo, Integer, Float, Boolean, Date, Time, DateTime, Blob, BCD };

// State of a dataset.
enum class DataSetState { Inactive, Browse, Edit, Insert };

// Which statements a field takes part in when changes are applied.
enum ProviderFlag : unsigned {
    InUpdate = 1, // written by INSERT and UPDATE
    InWhere = 2,  // used to find the row (where-all mode)
    InKey = 4,    // part of the key (key-only mode, current values after a conflict)
    Hidden = 8,
};
using ProviderFlags = unsigned;

// Kind of a pending change.
enum class UpdateKind { Modify, Insert, Delete };

// What to do with a change that failed to apply.
enum class ReconcileAction { Skip, Abort, Merge, Correct, Cancel, Refresh };

// Options of ClientDataSet::locate.
enum LocateOption : unsigned { CaseInsensitive = 1, PartialKey = 2 };
using LocateOptions = unsigned;

namespace detail { struct RowStore; }

// A remembered row of a dataset. A plain value: copy it, keep it in a global, release it by
// assigning an empty Bookmark (or ClientDataSet::freeBookmark). It stays usable on every cursor
// over the same rows (clones included) while the row exists.
class Bookmark {
public:
    Bookmark() = default;
    bool isEmpty() const { return m_slot < 0; }
    void clear() { m_store.reset(); m_slot = -1; }
    bool operator==(const Bookmark& o) const { return m_slot == o.m_slot && m_store.lock() == o.m_store.lock(); }
    bool operator!=(const Bookmark& o) const { return !(*this == o); }

private:
    friend class ClientDataSet;
    std::weak_ptr<detail::RowStore> m_store;
    int m_slot = -1;
};

QString dataTypeName(DataType type);

} // namespace platform
