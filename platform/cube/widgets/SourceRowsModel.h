#pragma once
#include "platform/cube/Cube.h"

#include <QAbstractTableModel>

#include <vector>

namespace platform::cube {

// Source rows of a cube as a table: one line per cube row listed, one column per field, each
// text made when the view asks for it (nothing is kept per cell, so a list of a million rows
// costs its row numbers only).
class SourceRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SourceRowsModel(const Cube* cube, std::vector<int> rows, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Field names across, line numbers down.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The cube row shown on a line.
    int cubeRow(int line) const { return m_rows[static_cast<std::size_t>(line)]; }

private:
    const Cube* m_cube;
    std::vector<int> m_rows;
};

} // namespace platform::cube
