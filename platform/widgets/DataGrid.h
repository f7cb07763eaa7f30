#pragma once
#include "platform/dataset/DataSource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include <vector>

namespace platform {
class ClientDataSet;
} // namespace platform

namespace platform::widgets {

// Read-only table model over the visible rows of a data source's dataset, with chosen columns.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        QString title;
    };
    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    void setColumns(const std::vector<Column>& columns);
    const std::vector<Column>& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Rows read again (new rows, filter, open or close).
    void reload();
    // The values of one row changed.
    void rowChanged(int row);

private:
    ClientDataSet* dataSet() const;
    void resolveColumns();

    QPointer<DataSource> m_source;
    std::vector<Column> m_columns;
    std::vector<int> m_fieldIndex; // per column; -1 when the dataset has no such field
    int m_rows = 0;
};

// Read-only grid over a data source: whole-row selection; the current row follows the dataset and
// a row chosen in the grid (mouse or keys) becomes the dataset's current row.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_model->dataSource(); }
    // Columns shown: field name and title ("" takes the field name).
    void setColumns(const std::vector<DataSetModel::Column>& columns);
    DataSetModel* dataModel() const { return m_model; }

    // While off, the grid neither redraws nor follows the dataset (a walk over all rows); turning
    // it back on reloads the rows and selects the current one.
    void setFollowDataSet(bool on);
    bool followDataSet() const { return m_follow; }

Q_SIGNALS:
    // A cell was clicked; the dataset already stands on its row.
    void cellClicked(int column);

private:
    void syncToDataSet();
    void onCurrentRowChanged(const QModelIndex& current);

    DataSetModel* m_model;
    bool m_follow = true;
    bool m_syncing = false;
};

} // namespace platform::widgets
