/*
 * Edits the text of a report text object in a dialog: the text on the left, and on the right a tab
 * with the datasets' fields and the system variables, and a tab with the script functions. A
 * double click on an item, or "Inserir" with the current item of the tab shown, goes to
 * insertItem. insertItem dispatches on the item's kind role to insertField, insertVariable or
 * insertFunction, or it inserts the ready-made text the item carries. Each of them first checks
 * with insideExpression whether the cursor sits inside an open "[". If so, the item is written in
 * its inner form instead of as a bracketed expression of its own.
 */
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

// Short names for the item roles the data tree shares. Each leaf item keeps its kind and name
// under them, and a field also keeps its dataset.
constexpr int KindRole = ItemKindRole;
constexpr int NameRole = ItemNameRole;
constexpr int DataSetRole = ItemDataSetRole;

// The system variables listed under their own tree node. Each one goes in as "[name]", or as its
// bare name inside an expression.
const char* const variables[] = {"Page#", "TotalPages#", "Date", "Time", "Line#"};

// True when `pos` lies inside an expression: after a "[" not yet closed (brackets within
// quotes of the expression do not count).
bool insideExpression(const QString& text, int pos)
{
    // depth counts the "[" not yet closed. quote holds the quote character that is open, and is
    // null when none is. Quotes count only while depth > 0, so a quote in plain text does not hide
    // a later "[". Example: for `a [x "]"` with pos at the end, "[" makes depth 1, the quote
    // opens, "]" is skipped as quoted, and the quote closes, so the result is true.
    int depth = 0;
    QChar quote;
    // Only the characters before pos count. A pos past the end is clamped by the size test.
    for (int i = 0; i < pos && i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (depth > 0 && !quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (depth > 0 && (c == QLatin1Char('\'') || c == QLatin1Char('"'))) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']') && depth > 0) {
            --depth;
        }
    }
    return depth > 0;
}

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
    // Tab moves the focus out of the editor instead of typing a tab character.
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
    // The text gets three parts of any extra width and the tabs get two.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    auto* buttons = new QDialogButtonBox;
    auto* insert = buttons->addButton(QStringLiteral("Inserir"), QDialogButtonBox::ActionRole);
    insert->setObjectName(QStringLiteral("insertButton"));
    widgets::addOkCancel(this, buttons);
    layout->addWidget(buttons);
    // Tab 0 is the data tree. Any other tab means the function panel's tree. A null current item
    // is ignored by insertItem.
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
    // Items without a kind the switch knows insert nothing.
    switch (item->data(0, KindRole).toInt()) {
    case FieldItem:
        insertField(item->data(0, DataSetRole).toString(), item->data(0, NameRole).toString());
        break;
    case VariableItem: insertVariable(item->data(0, NameRole).toString()); break;
    case FunctionItem: {
        // A function entry may carry the exact text to insert and how many characters the cursor
        // then goes back. Without that text, the function is inserted by its name.
        QString text = item->data(0, ItemInsertRole).toString();
        if (text.isEmpty()) {
            insertFunction(item->data(0, NameRole).toString());
            break;
        }
        // within an expression the entry goes in without brackets of its own
        int back = item->data(0, ItemCursorBackRole).toInt();
        // Example: "[X()]" with back 2 leaves the cursor between the parentheses. Inside an
        // expression it becomes "X()" with back 1, because the closing bracket it skipped is gone.
        // qMax keeps back from going negative.
        if (insideHere() && text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
            text = text.mid(1, text.size() - 2);
            back = qMax(0, back - 1);
        }
        m_edit->insertPlainText(text);
        QTextCursor c = m_edit->textCursor();
        // The cursor moves back from the end of the inserted text.
        c.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, back);
        m_edit->setTextCursor(c);
        m_edit->setFocus();
        break;
    }
    default: break;
    }
}

bool DesignerTextEditor::insideHere() const
{
    // Uses the start of the selection, because insertPlainText replaces the selection and the new
    // text begins there.
    return insideExpression(m_edit->toPlainText(), m_edit->textCursor().selectionStart());
}

// A field or a variable is an expression of its own in the text ("[Vendas."VALOR"]", "[Page#]");
// inside one a field is a reference and a variable its bare name ("[SUM(<Vendas."VALOR">) / Page#]").
void DesignerTextEditor::insertField(const QString& dataSet, const QString& field)
{
    // The reference is dataSet."field", with the field quoted. It goes inside "<...>" within an
    // expression and inside "[...]" on its own.
    const QString reference = QStringLiteral("%1.\"%2\"").arg(dataSet, field);
    m_edit->insertPlainText(insideHere() ? QLatin1Char('<') + reference + QLatin1Char('>')
                                         : QLatin1Char('[') + reference + QLatin1Char(']'));
    m_edit->setFocus();
}

void DesignerTextEditor::insertVariable(const QString& name)
{
    m_edit->insertPlainText(insideHere() ? name : QLatin1Char('[') + name + QLatin1Char(']'));
    m_edit->setFocus();
}

void DesignerTextEditor::insertFunction(const QString& name)
{
    // A function found in the scope is written with its declared name. An unknown name, or no
    // scope, gives the name as given and leaves the cursor after the call.
    const script::Function* f = m_scope ? m_scope->find(name) : nullptr;
    const bool hasParameters = f && !f->declaration.parameters.isEmpty();
    const QString call = (f ? f->declaration.name : name) + QStringLiteral("()");
    const bool inside = insideHere();
    m_edit->insertPlainText(inside ? call : QLatin1Char('[') + call + QLatin1Char(']'));
    if (hasParameters) {
        // The cursor waits between the parentheses for the arguments.
        QTextCursor c = m_edit->textCursor();
        // Inside an expression the text ends with "()", so one step back lands between the
        // parentheses. On its own it ends with "()]", which needs two steps.
        c.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, inside ? 1 : 2);
        m_edit->setTextCursor(c);
    }
    m_edit->setFocus();
}

} // namespace platform::report
