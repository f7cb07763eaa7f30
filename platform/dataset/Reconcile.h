#pragma once
#include "platform/dataset/DataTypes.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace platform {

class ClientDataSet;
class Field;

// The error of a change that failed to apply.
struct ReconcileError {
    QString message; // the database's message, or "Registro não encontrado ou alterado por outro usuário."
    QString context; // the driver's detail (may be empty)
};

// The failed change as handed to a reconcile handler: for every field, its old value (as read;
// unassigned for an insert), new value (assigned only where the change set it; unassigned for a
// delete) and current database value (assigned only where it differs from the value the change
// was based on). "Unassigned" is an invalid QVariant; a null is a valid, null QVariant.
class ReconcileRow {
public:
    ClientDataSet& dataSet() const { return *m_dataSet; }
    int fieldCount() const { return static_cast<int>(m_old.size()); }
    Field* field(int i) const;
    QVariant oldValue(int i) const { return m_old[i]; }
    QVariant newValue(int i) const { return m_corrected[i] ? m_correction[i] : m_new[i]; }
    QVariant curValue(int i) const { return m_cur[i]; }
    bool hasCurrentValues() const;
    // For the Correct action: the value the change carries when applied again.
    void setNewValue(int i, const QVariant& v);

private:
    friend class ClientDataSet;
    ClientDataSet* m_dataSet = nullptr;
    std::vector<QVariant> m_old, m_new, m_cur, m_correction;
    std::vector<bool> m_corrected;
    std::vector<QVariant> m_dbRow; // the whole current row; empty when the row is gone
    bool m_dbRowRead = false;
};

// The handler's answer goes in `action` (Skip when left alone).
using ReconcileHandler =
    std::function<void(ReconcileRow& dataSet, const ReconcileError& error, UpdateKind kind, ReconcileAction& action)>;

QString updateKindName(UpdateKind kind);      // "Modified", "Inserted", "Deleted"
QString reconcileActionName(ReconcileAction a); // "Skip", "Cancel", ...

} // namespace platform
