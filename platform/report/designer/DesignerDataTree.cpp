/*
 * Builds the designer's side panels. fillFunctionTree lists two fixed categories, the aggregates
 * and the system variables, followed by the categories of the script scope. Each item stores its
 * kind, name, info, insert text and cursor step in the DesignerItemRole roles. DesignerDataTree
 * lists the datasets with their fields, and only the field lines can be dragged, carrying the
 * canvas's field MIME data. DesignerFunctionPanel pairs a function tree with a label that shows
 * the info of the current item.
 */
#include "platform/report/designer/DesignerDataTree.h"

#include "platform/report/designer/DesignerCanvas.h"
#include "platform/script/Scope.h"

#include <QLabel>
#include <QMimeData>
#include <QVBoxLayout>

namespace platform::report {

namespace {

// The name is shown in the tree. The declaration and the description make up the info text, the
// insert text is put into a text, and cursorBack is how many characters the cursor then moves
// back.
struct Entry {
    const char* name;
    const char* declaration;
    const char* description;
    const char* insert;
    int cursorBack;
};

// The aggregates the engine computes: per group in group footers, per page in page bands,
// over the whole report elsewhere.
const Entry aggregates[] = {
    {"SUM", "SUM(Expressão [, BandaDeDados])",
     "Soma a expressão nas linhas da banda de dados: por grupo num rodapé de grupo, por página nas bandas de "
     "página e no relatório inteiro nas demais bandas.",
     "[SUM()]", 2},
    {"COUNT", "COUNT(BandaDeDados) ou COUNT(Expressão [, BandaDeDados])",
     "Conta as linhas da banda de dados, por grupo num rodapé de grupo, por página nas bandas de página e no "
     "relatório inteiro nas demais bandas.",
     "[COUNT()]", 2},
    {"AVG", "AVG(Expressão [, BandaDeDados])", "Média da expressão nas linhas da banda de dados.", "[AVG()]", 2},
    {"MIN", "MIN(Expressão [, BandaDeDados])", "Menor valor da expressão nas linhas da banda de dados.", "[MIN()]", 2},
    {"MAX", "MAX(Expressão [, BandaDeDados])", "Maior valor da expressão nas linhas da banda de dados.", "[MAX()]", 2},
};

// The variables take no arguments, so the cursor stays after the closing bracket.
const Entry variables[] = {
    {"Page#", "Page#", "Número da página atual.", "[Page#]", 0},
    {"TotalPages#", "TotalPages#", "Total de páginas do relatório.", "[TotalPages#]", 0},
    {"Date", "Date", "Data atual.", "[Date]", 0},
    {"Time", "Time", "Hora atual.", "[Time]", 0},
    {"Line#", "Line#", "Número da linha na banda de dados (recomeça a cada grupo).", "[Line#]", 0},
};

QTreeWidgetItem* entryItem(QTreeWidgetItem* parent, const Entry& e, DesignerItemKind kind)
{
    auto* item = new QTreeWidgetItem(parent, {QString::fromUtf8(e.name)});
    // The info text is the declaration, a line break, then the description. It is also used as the
    // tooltip.
    const QString info = QString::fromUtf8(e.declaration) + QLatin1Char('\n') + QString::fromUtf8(e.description);
    item->setData(0, ItemKindRole, kind);
    item->setData(0, ItemNameRole, QString::fromUtf8(e.name));
    item->setData(0, ItemInfoRole, info);
    item->setData(0, ItemInsertRole, QString::fromUtf8(e.insert));
    item->setData(0, ItemCursorBackRole, e.cursorBack);
    item->setToolTip(0, info);
    return item;
}

} // namespace

QString aggregateCategory()
{
    return QStringLiteral("Agregados");
}

QString systemVariableCategory()
{
    return QStringLiteral("Variáveis do sistema");
}

void fillFunctionTree(QTreeWidget* tree, const script::Scope* scope)
{
    tree->clear();
    // The aggregates always come first and the system variables second. With a null scope the tree
    // stops after these two.
    auto* aggregateTop = new QTreeWidgetItem(tree, {aggregateCategory()});
    for (const Entry& e : aggregates)
        entryItem(aggregateTop, e, FunctionItem);
    auto* variableTop = new QTreeWidgetItem(tree, {systemVariableCategory()});
    for (const Entry& e : variables)
        entryItem(variableTop, e, VariableItem);
    if (!scope)
        return;
    for (const QString& category : scope->categories()) {
        auto* top = new QTreeWidgetItem(tree, {category});
        for (const script::Function* f : scope->functionsOf(category)) {
            auto* item = new QTreeWidgetItem(top, {f->declaration.name});
            const QString info = f->declaration.text + QLatin1Char('\n') + f->description;
            const bool parameters = !f->declaration.parameters.isEmpty();
            item->setData(0, ItemKindRole, FunctionItem);
            item->setData(0, ItemNameRole, f->declaration.name);
            item->setData(0, ItemInfoRole, info);
            item->setData(0, ItemInsertRole, QLatin1Char('[') + f->declaration.name + QStringLiteral("()]"));
            // A function with parameters leaves the cursor between the parentheses of "[Name()]".
            // One without parameters leaves it after the closing bracket.
            item->setData(0, ItemCursorBackRole, parameters ? 2 : 0);
            item->setToolTip(0, info);
        }
    }
}

// ------------------------------------------------------------------ data tree

DesignerDataTree::DesignerDataTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("designerDataTree"));
    setHeaderHidden(true);
    setDragEnabled(true);
    // Items can be dragged out of the tree, but nothing can be dropped on it.
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void DesignerDataTree::setDataSets(const QVector<DesignerDataSet>& dataSets)
{
    // Clears the previous lines, so each call replaces the whole tree.
    clear();
    for (const DesignerDataSet& ds : dataSets) {
        auto* top = new QTreeWidgetItem(this, {ds.name});
        top->setData(0, ItemKindRole, DataSetItem);
        top->setData(0, ItemDataSetRole, ds.name);
        // Dataset lines cannot be dragged; only field lines can, and dragData skips anything else.
        top->setFlags(top->flags() & ~Qt::ItemIsDragEnabled);
        for (const QString& f : ds.fields) {
            auto* item = new QTreeWidgetItem(top, {f});
            item->setData(0, ItemKindRole, FieldItem);
            item->setData(0, ItemNameRole, f);
            item->setData(0, ItemDataSetRole, ds.name);
            item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
        }
        top->setExpanded(true);
    }
}

QTreeWidgetItem* DesignerDataTree::dataSetItem(const QString& dataSet) const
{
    // Matches the shown text, ignoring case, and returns the first match or nullptr.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->text(0).compare(dataSet, Qt::CaseInsensitive) == 0)
            return topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* DesignerDataTree::fieldItem(const QString& dataSet, const QString& field) const
{
    QTreeWidgetItem* top = dataSetItem(dataSet);
    // Field names must match exactly, case included. An unknown dataset yields nullptr.
    for (int k = 0; top && k < top->childCount(); ++k)
        if (top->child(k)->text(0) == field)
            return top->child(k);
    return nullptr;
}

QStringList DesignerDataTree::mimeTypes() const
{
    // The only type this tree offers in a drag.
    return {DesignerCanvas::fieldMimeType()};
}

QMimeData* DesignerDataTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // Qt calls this when a drag starts; it builds the same data as dragData.
    return dragData(items);
}

QMimeData* DesignerDataTree::dragData(const QList<QTreeWidgetItem*>& items) const
{
    // The first field among the items is used and every other item is ignored, so a drag carries
    // one field at most.
    for (QTreeWidgetItem* item : items) {
        if (!item || item->data(0, ItemKindRole).toInt() != FieldItem)
            continue;
        auto* mime = new QMimeData;
        const QString ds = item->data(0, ItemDataSetRole).toString();
        const QString field = item->data(0, ItemNameRole).toString();
        mime->setData(DesignerCanvas::fieldMimeType(), DesignerCanvas::fieldMimeData(ds, field));
        // The text form quotes the field, so the dataset Orders with the field Total gives
        // [Orders."Total"].
        mime->setText(QStringLiteral("[%1.\"%2\"]").arg(ds, field));
        return mime;
    }
    return nullptr;
}

// ------------------------------------------------------------------ function panel

DesignerFunctionPanel::DesignerFunctionPanel(const script::Scope* scope, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("designerFunctions"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Has no parent until the layout below reparents it to the panel.
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("designerFunctionTree"));
    m_tree->setHeaderHidden(true);
    fillFunctionTree(m_tree, scope);
    m_info = new QLabel;
    // Plain text shows the descriptions literally, without reading them as markup.
    m_info->setTextFormat(Qt::PlainText);
    m_info->setObjectName(QStringLiteral("designerFunctionInfo"));
    m_info->setWordWrap(true);
    m_info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_info->setMinimumHeight(80);
    m_info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_info);
    // Category lines carry no info, so choosing one clears the label.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { m_info->setText(item ? item->data(0, ItemInfoRole).toString() : QString()); });
}

QTreeWidgetItem* DesignerFunctionPanel::item(const QString& category, const QString& name) const
{
    // Category and name both match exactly, case included, and the first hit in tree order is
    // returned.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        if (top->text(0) != category)
            continue;
        for (int k = 0; k < top->childCount(); ++k)
            if (top->child(k)->text(0) == name)
                return top->child(k);
    }
    return nullptr;
}

QString DesignerFunctionPanel::info() const
{
    return m_info->text();
}

} // namespace platform::report
