#pragma once
#include "platform/dataset/DataTypes.h"

#include <QObject>

namespace platform {

class ClientDataSet;

// What data-aware widgets connect to: tells them when the dataset opens or closes, changes
// state, moves to another row, changes its rows, or changes a value of the current row.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(ClientDataSet* dataSet = nullptr, QObject* parent = nullptr);
    ~DataSource() override;

    ClientDataSet* dataSet() const { return m_dataSet; }
    void setDataSet(ClientDataSet* dataSet);
    // Widgets put the dataset into Edit when the user types (default on).
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }
    DataSetState state() const;

    // Called by the dataset.
    void notifyActive(bool active) { emit activeChanged(active); }
    void notifyState(DataSetState s) { emit stateChanged(s); }
    void notifyDataSetChanged() { emit dataSetChanged(); }
    void notifyScrolled() { emit scrolled(); }
    void notifyField(int fieldIndex) { emit fieldChanged(fieldIndex); }
    void dataSetDestroyed() { m_dataSet = nullptr; }

signals:
    void activeChanged(bool active);
    void stateChanged(platform::DataSetState state);
    void dataSetChanged();        // rows read again, inserted, deleted, posted, cancelled, filtered
    void scrolled();              // another row became current
    void fieldChanged(int field); // a value of the current row changed (-1: the whole row)

private:
    ClientDataSet* m_dataSet = nullptr;
    bool m_autoEdit = true;
};

} // namespace platform
