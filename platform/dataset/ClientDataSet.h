#pragma once
#include "platform/dataset/DataTypes.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Reconcile.h"
#include "platform/dataset/RowStore.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class DataSource;
class Provider;
namespace detail { class FilterExpr; }

// An in-memory dataset fed by a provider: a data request sets the provider's query text,
// open() reads every row, the rows are browsed, edited, inserted and deleted in memory, and
// applyUpdates() writes the pending changes back to the provider's update table.
//
// Rows are kept column by column (no QVariant per cell); clones share them.
class ClientDataSet {
public:
    explicit ClientDataSet(const QString& name = QString());
    ~ClientDataSet();
    ClientDataSet(const ClientDataSet&) = delete;
    ClientDataSet& operator=(const ClientDataSet&) = delete;

    QString name() const { return m_name; }
    void setName(const QString& n) { m_name = n; }

    // ---- provider and data request
    Provider* provider() const { return m_provider; }
    void setProvider(Provider* p) { m_provider = p; }
    // Hands the request (the complete SQL text) to the provider, which sets its query text.
    QVariant dataRequest(const QVariant& input);

    // ---- open / close / refresh
    void open();  // reads every row of the provider's query
    void close(); // drops rows and pending changes
    bool active() const { return m_state != DataSetState::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    // Reads the rows again from the last request; refused while changes are pending.
    // The current row is kept (by position) where possible.
    void refresh();
    DataSetState state() const { return m_state; }

    // ---- fields
    int fieldCount() const;
    Field* field(int index) const;
    Field* fieldByName(const QString& name) const; // case-blind; raises when absent
    Field* findField(const QString& name) const;   // nullptr when absent
    QStringList fieldNames() const;

    // ---- navigation
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    int recordCount() const; // rows visible through the filter
    int recNo() const;       // 1-based; 0 when empty (or in Insert state for a new row)
    void setRecNo(int recNo);

    // ---- editing
    void edit();
    void insert(); // a new row before the current one
    void append(); // a new row at the end
    void post();
    void cancel();
    void remove(); // deletes the current row
    void deleteRecord() { remove(); }
    void checkBrowseMode(); // posts a pending edit (cancels an unmodified one)
    bool modified() const { return m_modified; }

    // ---- pending changes
    int changeCount() const;
    // Applies every pending change in one transaction (unless the connection has one open).
    // maxErrors: failures tolerated (0: none, -1: any). Returns the number of failures.
    // On more failures than tolerated the transaction is rolled back and every change stays
    // pending; each failure goes to onReconcileError, whose action is carried out.
    int applyUpdates(int maxErrors);
    void cancelUpdates();   // drops every pending change
    void mergeChangeLog();  // takes pending changes as applied (no database)

    // ---- bookmarks
    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark& b) const;
    void gotoBookmark(const Bookmark& b); // raises when the row no longer exists
    void freeBookmark(Bookmark& b) const { b.clear(); }

    // ---- filter and search
    QString filter() const { return m_filterText; }
    void setFilter(const QString& text); // raises on a text the filter language cannot read
    bool filtered() const { return m_filtered; }
    void setFiltered(bool on);
    // Moves to the first row whose field equals value; returns false (staying put) when none.
    bool locate(const QString& fieldName, const QVariant& value, LocateOptions options = 0);
    QVariant lookup(const QString& keyField, const QVariant& keyValue, const QString& resultField);

    // A second cursor over the same rows: its own position and filter, shared values and changes.
    // The clone is owned by the caller.
    std::unique_ptr<ClientDataSet> cloneCursor(bool keepSettings = false) const;
    void cloneCursor(const ClientDataSet& source, bool keepSettings = false);

    // ---- fast read access for grids (row = 0-based position among visible rows)
    QVariant valueAt(int row, int column) const;
    // An exact decimal (BCD column) as read: units × 10^-scale. False when the value is null,
    // the column is no BCD, or the row is being edited (valueAt has it then).
    bool decimalAt(int row, int column, qint64* units, int* scale) const;

    // ---- events (assign like the original's event properties)
    using Event = std::function<void(ClientDataSet& dataSet)>;
    Event onAfterOpen, onAfterClose, onAfterInsert, onAfterEdit, onBeforePost, onAfterPost, onAfterCancel,
        onAfterDelete, onAfterScroll;
    ReconcileHandler onReconcileError;

    // ---- internals used by Field and DataSource
    QVariant fieldValue(int col) const;
    bool fieldDecimal(int col, qint64* units, int* scale) const; // current row, as decimalAt
    void setFieldValue(int col, const QVariant& v);
    QVariant fieldOldValue(int col) const;
    const detail::ColumnDef& columnDef(int col) const;
    detail::ColumnDef& columnDef(int col);
    void attach(DataSource* s);
    void detach(DataSource* s);
    std::size_t memoryUsed() const;
    // The rows as read (every live row in its order); shared, so they outlive close().
    std::shared_ptr<detail::RowStore> rowStore() const { return m_store; }

private:
    struct Pending;
    const std::vector<int>& view() const;
    void sync() const;
    int currentSlot() const;
    void setPos(int pos, bool scroll);
    void requireActive() const;
    // Newly opened or shared rows: the view built anew, on its first row, the links told.
    void showFirstRow();
    // What moves and inserts start with: active, a pending edit posted, the view up to date.
    void readyToMove();
    void requireBrowse(const char* what);
    void startInsert(bool append);
    void buildFields();
    void loadFromProvider(detail::RowStore& store);
    void notifyChanged();
    void notifyScrolled();
    void notifyState();
    void notifyField(int col);
    void notifyActive();
    void rebuildView() const;
    void applyFilter(const QString& text, bool on);
    bool passes(int slot) const;
    void undoChange(int slot);
    void doReconcile(int slot, UpdateKind kind, const ReconcileError& e, ReconcileRow& row, bool* abortAll);
    QString fieldNotFound(const QString& name) const;

    QString m_name;
    Provider* m_provider = nullptr;
    std::shared_ptr<detail::RowStore> m_store;
    std::vector<std::unique_ptr<Field>> m_fields;
    DataSetState m_state = DataSetState::Inactive;
    QString m_lastRequest;
    bool m_hasRequest = false;

    // cursor
    mutable std::vector<int> m_view; // visible slots when filtered
    mutable quint64 m_viewVersion = 0;
    mutable quint64 m_seenVersion = 0;
    mutable int m_pos = -1;  // index in the view
    mutable int m_slot = -1; // slot at m_pos
    bool m_eof = true, m_bof = true;

    // edit buffer
    std::vector<QVariant> m_buffer;
    bool m_modified = false;
    int m_insertPos = -1; // view index the new row goes before (-1: end)

    // filter
    QString m_filterText;
    bool m_filtered = false;
    std::shared_ptr<detail::FilterExpr> m_filterExpr;

    std::vector<DataSource*> m_sources;
    bool m_inApply = false;
};

} // namespace platform
