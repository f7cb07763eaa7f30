#pragma once
#include "platform/report/designer/DesignerTextEditor.h"

#include <QDialog>

namespace platform::report {

class DesignerDataTree;

// Picks a field of the report's data (for a group's condition) or a dataset (for a data
// band). Opens on the proposed dataset; a double click or OK takes the chosen line.
class DesignerFieldPicker : public QDialog {
    Q_OBJECT
public:
    enum Mode { Field, DataSet };
    DesignerFieldPicker(const QVector<DesignerDataSet>& dataSets, Mode mode, const QString& proposed,
                        QWidget* parent = nullptr);

    DesignerDataTree* tree() const { return m_tree; }
    // The chosen field as an expression (<DataSet."Field">), or empty.
    QString expression() const;
    // The chosen dataset (of a field line too), or empty.
    QString dataSet() const;

    void accept() override; // refuses without a choice

private:
    Mode m_mode;
    DesignerDataTree* m_tree;
};

} // namespace platform::report
