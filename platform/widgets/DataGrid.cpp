/*
 * DataSetModel exposes the dataset's rows and chosen columns, turning each column into a field
 * index on every reset. DataGrid shows that model and keeps the selection and the dataset in step
 * both ways. Source signals reselect the row matching recNo, which is 1-based while model rows are
 * 0-based. A user row change moves recNo through ui::runCommand. m_syncing keeps the grid's own
 * selection changes from feeding back into the dataset, and m_follow suspends both reloading and
 * syncing.
 */
#include "platform/widgets/DataGrid.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Command.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace platform::widgets {

DataSetModel::DataSetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

ClientDataSet* DataSetModel::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DataSetModel::setDataSource(DataSource* source)
{
    m_source = source;
    reload();
}

void DataSetModel::setColumns(const std::vector<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    resolveColumns();
    endResetModel();
}

void DataSetModel::resolveColumns()
{
    ClientDataSet* ds = dataSet();
    // Every field index is reset to -1 and the row count to 0 first. A closed or missing dataset
    // then leaves an empty model whose columns still have headers.
    m_fieldIndex.assign(m_columns.size(), -1);
    m_rows = 0;
    if (!ds || !ds->active())
        return;
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (Field* f = ds->findField(m_columns[i].fieldName))
            m_fieldIndex[i] = f->index();
    // The row count is taken only here. data() checks recordCount again because the dataset can
    // shrink before the next reload.
    m_rows = ds->recordCount();
}

void DataSetModel::reload()
{
    beginResetModel();
    resolveColumns();
    endResetModel();
}

void DataSetModel::rowChanged(int row)
{
    // Receives recNo - 1. Row -1 (no current record), or a row beyond the last reload, is ignored.
    if (row >= 0 && row < m_rows && !m_columns.empty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // Only display text is given; the model offers no editing.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows)
        return QVariant();
    const int field = m_fieldIndex[size_t(index.column())];
    ClientDataSet* ds = dataSet();
    // A column whose field index is -1, because the dataset has no such field, gives an empty cell
    // without touching the dataset.
    if (field < 0 || !ds || !ds->active() || index.row() >= ds->recordCount())
        return QVariant();
    return ds->valueAt(index.row(), field);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QVariant();
    if (section < 0 || size_t(section) >= m_columns.size())
        return QVariant();
    const Column& c = m_columns[size_t(section)];
    // An empty title falls back to the field name, so {"NAME", ""} heads its column "NAME".
    return c.title.isEmpty() ? c.fieldName : c.title;
}

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new DataSetModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    // The current-row change is what moves the dataset. The clicked signal below only reports the
    // column, since the row has already been moved by then.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { onCurrentRowChanged(current); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT cellClicked(index.column());
    });
}

void DataGrid::setDataSource(DataSource* source)
{
    // Drops every connection from the old source to this grid, so its signals no longer reload a
    // grid bound elsewhere.
    if (DataSource* old = m_model->dataSource())
        disconnect(old, nullptr, this, nullptr);
    m_model->setDataSource(source);
    if (source) {
        auto reload = [this] {
            if (!m_follow)
                return;
            m_model->reload();
            syncToDataSet();
        };
        connect(source, &DataSource::activeChanged, this, reload);
        connect(source, &DataSource::dataSetChanged, this, reload);
        connect(source, &DataSource::scrolled, this, [this] {
            if (m_follow)
                syncToDataSet();
        });
        // A value change redraws only the current row (recNo - 1) instead of resetting the whole
        // model.
        connect(source, &DataSource::fieldChanged, this, [this] {
            ClientDataSet* ds = m_model->dataSource() ? m_model->dataSource()->dataSet() : nullptr;
            if (m_follow && ds && ds->active())
                m_model->rowChanged(ds->recNo() - 1);
        });
    }
    syncToDataSet();
}

void DataGrid::setColumns(const std::vector<DataSetModel::Column>& columns)
{
    m_model->setColumns(columns);
    syncToDataSet();
}

void DataGrid::setFollowDataSet(bool on)
{
    if (m_follow == on)
        return;
    m_follow = on;
    // With updates and following off, the lambdas ignore incoming signals. Turning following back
    // on must therefore reload the rows and reselect.
    setUpdatesEnabled(on);
    if (on) {
        m_model->reload();
        syncToDataSet();
    }
}

void DataGrid::syncToDataSet()
{
    DataSource* source = m_model->dataSource();
    ClientDataSet* ds = source ? source->dataSet() : nullptr;
    // For example, recNo 3 selects model row 2. A missing or inactive dataset gives -1, which
    // clears the selection.
    const int row = ds && ds->active() ? ds->recNo() - 1 : -1;
    // Set around the selection change so onCurrentRowChanged does not move the dataset to the row
    // it already stands on.
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        // Keeps the current column when the row moves, or column 0 when no cell is current.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex index = m_model->index(row, qMax(0, column));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void DataGrid::onCurrentRowChanged(const QModelIndex& current)
{
    if (m_syncing || !current.isValid())
        return;
    DataSource* source = m_model->dataSource();
    ClientDataSet* ds = source ? source->dataSet() : nullptr;
    if (!ds || !ds->active() || ds->recNo() == current.row() + 1)
        return;
    // When runCommand reports failure, the grid reselects the dataset's real row so the grid and
    // dataset do not disagree.
    if (!ui::runCommand([&] { ds->setRecNo(current.row() + 1); }))
        syncToDataSet();
}

} // namespace platform::widgets
