#pragma once
#include "platform/report/designer/DesignerTextEditor.h"

#include <QTreeWidget>
#include <QVector>
#include <QWidget>

class QLabel;
class QMimeData;

namespace platform::script {
class Scope;
}

namespace platform::report {

// Item data of the designer's data and function trees.
enum DesignerItemRole {
    ItemKindRole = Qt::UserRole, // DesignerItemKind
    ItemNameRole,                // field, variable or function name
    ItemDataSetRole,             // a field's dataset; a dataset line's own name
    ItemInfoRole,                // declaration and description of a function or variable
    ItemInsertRole,              // the text a function or variable puts into a text
    ItemCursorBackRole,          // characters the cursor goes back after it (into the parentheses)
};
enum DesignerItemKind { FieldItem = 1, VariableItem, FunctionItem, DataSetItem };

// The report's datasets and queries with their fields. A field dragged out carries
// DesignerCanvas::fieldMimeType() (a drop on a band makes a text bound to it).
class DesignerDataTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit DesignerDataTree(QWidget* parent = nullptr);
    void setDataSets(const QVector<DesignerDataSet>& dataSets);
    QTreeWidgetItem* dataSetItem(const QString& dataSet) const;
    QTreeWidgetItem* fieldItem(const QString& dataSet, const QString& field) const;
    // What a drag of these items carries (nullptr when none is a field).
    QMimeData* dragData(const QList<QTreeWidgetItem*>& items) const;

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

// Category names of the entries the designer adds before the script functions.
QString aggregateCategory();
QString systemVariableCategory();

// Fills a tree with the aggregate functions, the system variables and the scope's functions,
// by category, each item carrying its name, insert text and description.
void fillFunctionTree(QTreeWidget* tree, const script::Scope* scope);

// The function tree with a line that describes the chosen entry; beside the page.
class DesignerFunctionPanel : public QWidget {
    Q_OBJECT
public:
    explicit DesignerFunctionPanel(const script::Scope* scope, QWidget* parent = nullptr);
    QTreeWidget* tree() const { return m_tree; }
    QTreeWidgetItem* item(const QString& category, const QString& name) const;
    QString info() const; // what the description line shows

private:
    QTreeWidget* m_tree;
    QLabel* m_info;
};

} // namespace platform::report
