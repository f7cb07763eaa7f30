#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform::script {
class Scope;
}

namespace platform::report {

class DesignerFunctionPanel;

// A dataset as the designer offers it: the name templates use and its fields.
struct DesignerDataSet {
    QString name;
    QStringList fields;
};

// The editor of a text object: the text, with the datasets and their fields, the
// report's variables and the script functions by category (declaration and description
// of the chosen one); a double click, or "Inserir", puts the chosen item at the cursor.
class DesignerTextEditor : public QDialog {
    Q_OBJECT
public:
    DesignerTextEditor(const QString& text, const QVector<DesignerDataSet>& dataSets, const script::Scope* scope,
                       QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    // What a double click inserts (also used by tests).
    void insertField(const QString& dataSet, const QString& field);
    void insertVariable(const QString& name);
    void insertFunction(const QString& name);

    QTreeWidget* dataTree() const { return m_data; }
    QTreeWidget* functionTree() const;
    QPlainTextEdit* editor() const { return m_edit; }
    QString functionInfo() const; // what the information line shows

private:
    bool insideHere() const; // the cursor is inside an expression
    void insertItem(QTreeWidgetItem* item);

    QPlainTextEdit* m_edit;
    QTreeWidget* m_data;
    DesignerFunctionPanel* m_functions;
    const script::Scope* m_scope;
};

} // namespace platform::report
