#include "platform/report/designer/DesignerTextEditor.h"

#include "platform/report/designer/DesignerDataTree.h"

#include "platform/script/Scope.h"
#include "platform/widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace platform::report {

namespace {

constexpr int KindRole = ItemKindRole;
constexpr int NameRole = ItemNameRole;
constexpr int DataSetRole = ItemDataSetRole;

const char* const variables[] = {"Page#", "TotalPages#", "Date", "Time", "Line#"};

} // namespace

DesignerTextEditor::DesignerTextEditor(const QString& text, const QVector<DesignerDataSet>& dataSets,
                                       const script::Scope* scope, QWidget* parent)
    : QDialog(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("DesignerTextEditor"));
    setWindowTitle(QStringLiteral("Editor de Texto"));
    resize(820, 480);

    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal);
    m_edit = new QPlainTextEdit;
    m_edit->setObjectName(QStringLiteral("textEdit"));
    m_edit->setPlainText(text);
    m_edit->setTabChangesFocus(true);
    splitter->addWidget(m_edit);

    auto* tabs = new QTabWidget;
    m_data = new QTreeWidget;
    m_data->setObjectName(QStringLiteral("dataTree"));
    m_data->setHeaderHidden(true);
    for (const DesignerDataSet& ds : dataSets) {
        auto* top = new QTreeWidgetItem(m_data, {ds.name});
        for (const QString& f : ds.fields) {
            auto* item = new QTreeWidgetItem(top, {f});
            item->setData(0, KindRole, FieldItem);
            item->setData(0, NameRole, f);
            item->setData(0, DataSetRole, ds.name);
        }
        top->setExpanded(true);
    }
    auto* vars = new QTreeWidgetItem(m_data, {QStringLiteral("Variáveis do sistema")});
    for (const char* v : variables) {
        auto* item = new QTreeWidgetItem(vars, {QString::fromLatin1(v)});
        item->setData(0, KindRole, VariableItem);
        item->setData(0, NameRole, QString::fromLatin1(v));
    }
    tabs->addTab(m_data, QStringLiteral("Dados"));

    // The aggregates and the system variables, then the script functions, by category.
    m_functions = new DesignerFunctionPanel(scope);
    tabs->addTab(m_functions, QStringLiteral("Funções"));
    splitter->addWidget(tabs);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    auto* buttons = new QDialogButtonBox;
    auto* insert = buttons->addButton(QStringLiteral("Inserir"), QDialogButtonBox::ActionRole);
    insert->setObjectName(QStringLiteral("insertButton"));
    widgets::addOkCancel(this, buttons);
    layout->addWidget(buttons);
    connect(insert, &QPushButton::clicked, this, [this, tabs] {
        insertItem(tabs->currentIndex() == 0 ? m_data->currentItem() : m_functions->tree()->currentItem());
    });
    connect(m_data, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { insertItem(item); });
    connect(m_functions->tree(), &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { insertItem(item); });
    m_functions->tree()->expandAll();
    m_edit->setFocus();
}

QString DesignerTextEditor::text() const
{
    return m_edit->toPlainText();
}

void DesignerTextEditor::setText(const QString& text)
{
    m_edit->setPlainText(text);
}

QTreeWidget* DesignerTextEditor::functionTree() const
{
    return m_functions->tree();
}

QString DesignerTextEditor::functionInfo() const
{
    return m_functions->info();
}

void DesignerTextEditor::insertItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    switch (item->data(0, KindRole).toInt()) {
    case FieldItem:
        insertField(item->data(0, DataSetRole).toString(), item->data(0, NameRole).toString());
        break;
    case VariableItem: insertVariable(item->data(0, NameRole).toString()); break;
    case FunctionItem: {
        const QString text = item->data(0, ItemInsertRole).toString();
        if (text.isEmpty()) {
            insertFunction(item->data(0, NameRole).toString());
            break;
        }
        m_edit->insertPlainText(text);
        QTextCursor c = m_edit->textCursor();
        c.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, item->data(0, ItemCursorBackRole).toInt());
        m_edit->setTextCursor(c);
        m_edit->setFocus();
        break;
    }
    default: break;
    }
}

void DesignerTextEditor::insertField(const QString& dataSet, const QString& field)
{
    m_edit->insertPlainText(QStringLiteral("[%1.\"%2\"]").arg(dataSet, field));
    m_edit->setFocus();
}

void DesignerTextEditor::insertVariable(const QString& name)
{
    m_edit->insertPlainText(QLatin1Char('[') + name + QLatin1Char(']'));
    m_edit->setFocus();
}

void DesignerTextEditor::insertFunction(const QString& name)
{
    const script::Function* f = m_scope ? m_scope->find(name) : nullptr;
    const bool hasParameters = f && !f->declaration.parameters.isEmpty();
    m_edit->insertPlainText(QLatin1Char('[') + (f ? f->declaration.name : name) + QStringLiteral("()]"));
    if (hasParameters) {
        // The cursor waits between the parentheses for the arguments.
        QTextCursor c = m_edit->textCursor();
        c.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 2);
        m_edit->setTextCursor(c);
    }
    m_edit->setFocus();
}

} // namespace platform::report
