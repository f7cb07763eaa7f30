#pragma once
#include "platform/querybuilder/QueryBuilderEngine.h"
#include "platform/querybuilder/QueryDesign.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace platform::querybuilder {

class DesignArea;
class SqlTextEditor;

// The builder's window: the database's tables to add to the design area, each placed table
// with its columns to tick, links between columns, the fields grid (alias, aggregate, criterion,
// sort), the SQL page and the result page. Every action has a handler here so that it can be
// driven without the mouse.
class QueryBuilderWindow : public QDialog {
    Q_OBJECT
public:
    QueryBuilderWindow(QueryBuilderEngine* engine, const QString& sqlText, const QString& schema,
                       QWidget* parent = nullptr);
    ~QueryBuilderWindow() override;

    // What went wrong while opening (already worded for the user); empty when nothing did.
    QStringList openingProblems() const { return m_problems; }

    // What OK gives back (see QueryBuilderDialog).
    QString resultSqlText() const;
    QString resultSchema() const;
    // The SQL text of the current design ("" for an empty design).
    QString generatedSql() const;
    const QueryDesign& design() const { return m_design; }
    bool designChanged() const; // beyond table positions
    DatabaseKind databaseKind() const;

    // ---- actions
    // Places a table of the catalogue by its display name ("VENDAS", "vendas.itens"); -1 when unknown.
    int addTable(const QString& displayName);
    int addTable(const QString& schema, const QString& name);
    void addSelectedTable(); // the table list's current item
    void removeTable(int table);
    void moveTable(int table, const QPoint& position);
    void setColumnChecked(int table, const QString& column, bool checked);
    // Links two columns; -1 when a column is unknown.
    int addLink(int fromTable, const QString& fromColumn, int toTable, const QString& toColumn,
                JoinKind kind = JoinKind::Inner);
    void setLinkKind(int link, JoinKind kind);
    void removeLink(int link);
    void setFieldVisible(int field, bool visible);
    void setFieldAlias(int field, const QString& alias);
    void setFieldAggregate(int field, Aggregate aggregate);
    void setFieldCriterion(int field, const QString& criterion);
    void setFieldSort(int field, SortOrder sort);
    void moveField(int field, int to);
    void removeField(int field);
    void setDistinct(bool on);
    // Shows a page: 0 design, 1 SQL, 2 result (the result page runs the query).
    void showPage(int page);
    // Runs the SQL text on the connection and shows its first rows; false when it failed
    // (the error is shown on the page).
    bool runQuery();

    // ---- widgets
    QTabWidget* tabs() const { return m_tabs; }
    QListWidget* tableList() const { return m_tableList; }
    DesignArea* designArea() const { return m_area; }
    QTableWidget* fieldGrid() const { return m_grid; }
    QCheckBox* distinctBox() const { return m_distinct; }
    SqlTextEditor* sqlView() const { return m_sqlView; }
    QLabel* sqlNote() const { return m_sqlNote; }
    QTableWidget* resultGrid() const { return m_result; }
    QLabel* resultStatus() const { return m_resultStatus; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    static constexpr int kPreviewRows = 100;

private:
    void buildUi();
    void loadCatalogue();
    void loadSchema(const QString& schema);
    void pruneStale();
    const CatalogueTable* catalogueTable(int table) const;
    void changed();       // after any change of the design
    void refreshGrid();
    void refreshSql();
    void gridItemChanged(int row, int column);

    QueryBuilderEngine* m_engine;
    QString m_originalSql;
    QString m_originalSchema;
    QueryDesign m_baseline;
    QueryDesign m_design;
    QList<CatalogueTable> m_catalogue;
    bool m_catalogueRead = false;
    QStringList m_problems;
    bool m_refreshing = false;

    QTabWidget* m_tabs = nullptr;
    QListWidget* m_tableList = nullptr;
    DesignArea* m_area = nullptr;
    QTableWidget* m_grid = nullptr;
    QCheckBox* m_distinct = nullptr;
    SqlTextEditor* m_sqlView = nullptr;
    QLabel* m_sqlNote = nullptr;
    QTableWidget* m_result = nullptr;
    QLabel* m_resultStatus = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace platform::querybuilder
