/*
 * Shows the report's datasets and their fields in a DesignerDataTree, with dragging turned off, as
 * a modal choice of one field or one dataset. The constructor expands and selects the proposed
 * dataset. expression and dataSet read the tree's current item through its item roles, and accept
 * will not close the dialog while the reading for the mode is empty.
 */
#include "platform/report/designer/DesignerFieldPicker.h"

#include "platform/report/designer/DesignerDataTree.h"
#include "platform/ui/UserInteraction.h"
#include "platform/widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::report {

DesignerFieldPicker::DesignerFieldPicker(const QVector<DesignerDataSet>& dataSets, Mode mode, const QString& proposed,
                                         QWidget* parent)
    : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("DesignerFieldPicker"));
    setWindowTitle(mode == Field ? QStringLiteral("Escolher campo") : QStringLiteral("Escolher conjunto de dados"));
    resize(360, 420);
    auto* layout = new QVBoxLayout(this);
    m_tree = new DesignerDataTree;
    m_tree->setObjectName(QStringLiteral("fieldPickerTree"));
    m_tree->setDragEnabled(false);
    m_tree->setDataSets(dataSets);
    layout->addWidget(m_tree, 1);
    // Only the proposed dataset is open; a dataset is chosen by its own line.
    QTreeWidgetItem* start = nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        // Only the proposed name is trimmed, and the match ignores case: a proposed " Clientes "
        // matches the line clientes.
        const bool proposedOne = top->text(0).compare(proposed.trimmed(), Qt::CaseInsensitive) == 0;
        // In field mode the proposed dataset, or the only one, is expanded. In dataset mode none
        // is, because the dataset line itself is the choice.
        top->setExpanded(mode == Field && (proposedOne || m_tree->topLevelItemCount() == 1));
        if (proposedOne)
            start = top;
    }
    // Without a match the first dataset is the start.
    if (!start && m_tree->topLevelItemCount() > 0)
        start = m_tree->topLevelItem(0);
    if (start)
        m_tree->setCurrentItem(mode == Field && start->childCount() > 0 ? start->child(0) : start);

    auto* buttons = new QDialogButtonBox;
    widgets::addOkCancel(this, buttons);
    layout->addWidget(buttons);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // In field mode a double click on a dataset line does not accept the dialog; only a field
        // line does.
        if (m_mode == DataSet || item->data(0, ItemKindRole).toInt() == FieldItem)
            accept();
    });
}

QString DesignerFieldPicker::expression() const
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || item->data(0, ItemKindRole).toInt() != FieldItem)
        return QString();
    // For example, dataset Clientes and field Nome give <Clientes."Nome">.
    return QStringLiteral("<%1.\"%2\">").arg(item->data(0, ItemDataSetRole).toString(),
                                            item->data(0, ItemNameRole).toString());
}

QString DesignerFieldPicker::dataSet() const
{
    QTreeWidgetItem* item = m_tree->currentItem();
    return item ? item->data(0, ItemDataSetRole).toString() : QString();
}

void DesignerFieldPicker::accept()
{
    // In dataset mode a field line is also accepted, because dataSet reads its dataset role too.
    if (m_mode == Field ? expression().isEmpty() : dataSet().isEmpty()) {
        ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Aviso"),
                      m_mode == Field ? QStringLiteral("Escolha um campo!")
                                      : QStringLiteral("Escolha um conjunto de dados!"));
        return;
    }
    QDialog::accept();
}

} // namespace platform::report
