/*
 * Serves a cube's listed rows to a view, building each text only when it is requested. Line n
 * shows cube row m_rows[n], found through cubeRow, and column f is the cube's field f. A valid
 * parent has no rows or columns, so the table stays flat.
 */
#include "platform/cube/widgets/SourceRowsModel.h"

#include "platform/ui/PlainText.h"

namespace platform::cube {

SourceRowsModel::SourceRowsModel(const Cube* cube, std::vector<int> rows, QObject* parent)
    : QAbstractTableModel(parent), m_cube(cube), m_rows(std::move(rows))
{
}

int SourceRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SourceRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cube->fieldCount();
}

QVariant SourceRowsModel::data(const QModelIndex& index, int role) const
{
    // Indexes past the row list or the field count answer no data.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int f = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return m_cube->displayText(m_cube->value(cubeRow(index.row()), f), m_cube->fieldType(f));
    case Qt::ToolTipRole:
        return ui::plainToolTip(m_cube->displayText(m_cube->value(cubeRow(index.row()), f), m_cube->fieldType(f)));
    case Qt::TextAlignmentRole: {
        const DataType t = m_cube->fieldType(f);
        const bool number = t == DataType::Integer || t == DataType::Float;
        // Integer and float fields align right; every other type aligns left.
        return QVariant((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant SourceRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_cube->fieldName(section);
    return section + 1;
}

} // namespace platform::cube
