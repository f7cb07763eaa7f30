#pragma once
#include "platform/report/Template.h"

#include <QDialog>
#include <QPair>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;

namespace platform::report {

// A column of a query's result: its name and the caption of its kind ("Texto", "Inteiro", ...).
using QueryColumn = QPair<QString, QString>;

// Runs a query on a connection and returns the columns of its result. With `schemaOnly`
// the query is first asked for its columns without rows (falling back to running it).
// Throws platform::Exception with the database's message.
QVector<QueryColumn> queryColumns(const QSqlDatabase& db, const QString& sql, bool schemaOnly = false);

// The editor of the template's own queries: a list of named SQL queries; the chosen
// one's name and SQL text; "Executar" runs it on the report's connection and lists its
// columns. OK checks the names (given, unique, one word, not a dataset of the program).
class DesignerQueryEditor : public QDialog {
    Q_OBJECT
public:
    // `connection` opens the report's connection on demand (it may throw platform::Exception).
    DesignerQueryEditor(const QVector<QueryDef>& queries, std::function<QSqlDatabase()> connection,
                        const QStringList& reservedNames, QWidget* parent = nullptr);

    QVector<QueryDef> queries() const;
    int currentQuery() const;
    void setCurrentQuery(int index);

    // The buttons' handlers.
    void addQuery();
    void removeQuery();
    bool runQuery(); // false when it failed (the message was shown)
    void accept() override;

    QListWidget* queryList() const { return m_list; }
    QLineEdit* nameEdit() const { return m_name; }
    QPlainTextEdit* sqlEdit() const { return m_sql; }
    QTableWidget* columnTable() const { return m_columns; }
    QStringList columnNames() const;

private:
    void store();   // the edits into the current query
    void load(int index);
    void warn(const QString& text);

    QVector<QueryDef> m_queries;
    int m_current = -1;
    std::function<QSqlDatabase()> m_connection;
    QStringList m_reserved;
    bool m_loading = false;

    QListWidget* m_list;
    QLineEdit* m_name;
    QPlainTextEdit* m_sql;
    QTableWidget* m_columns;
    QLabel* m_status;
};

} // namespace platform::report
