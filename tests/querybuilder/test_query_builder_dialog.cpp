// The builder dialog driven offscreen through its window's actions, on SQLite and PostgreSQL.
#include "platform/dataset/Connection.h"
#include "platform/querybuilder/DesignArea.h"
#include "platform/querybuilder/QueryBuilderDialog.h"
#include "platform/querybuilder/QueryBuilderEngine.h"
#include "platform/querybuilder/QueryBuilderWindow.h"
#include "platform/querybuilder/SchemaText.h"
#include "platform/querybuilder/SqlTextEditor.h"
#include "platform/ui/ScriptedInteraction.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

using namespace platform::querybuilder;
using platform::ui::ScriptedInteraction;

namespace {

// Returns a connection string for an empty database, or an empty string when no PostgreSQL server
// is configured or the database cannot be made; callers treat empty as a reason to skip. The
// SQLite path always returns a string.
QString newDatabase(const QString& backend)
{
    if (backend == QLatin1String("sqlite")) {
        const QString file = testsupport::tempFolder() + QStringLiteral("qb.db");
        // Removing the file first means tables created by an earlier run are not there, so the
        // CREATE TABLE statements in Shop::setUp do not fail.
        QFile::remove(file);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("qb-create"));
            db.setDatabaseName(file);
            db.open();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("qb-create"));
        return QStringLiteral("Provider=SQLite;Data Source=") + file;
    }
    testsupport::PgServer pg;
    if (!testsupport::pgServer(&pg))
        return QString();
    const QString name = testsupport::createPgDatabase(QStringLiteral("grqb"));
    if (name.isEmpty())
        return QString();
    // Host and port go into the data source separated by a comma.
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1,%2;Initial Catalog=%3;User ID=%4")
        .arg(pg.host)
        .arg(pg.port)
        .arg(name, pg.user);
}

// Opens the connection on every call, then runs one statement. A failure ends the whole run with
// qFatal, because every later check depends on this setup.
void exec(platform::Connection& c, const QString& sql)
{
    c.open();
    QSqlQuery q(c.database());
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Customers and their sales; one table name and one column name with blanks and accents.
struct Shop {
    // Declared before engine, so it is destroyed after the engine that holds its address.
    platform::Connection conn;
    std::unique_ptr<QueryBuilderEngine> engine;
    bool setUp(const QString& backend)
    {
        const QString cs = newDatabase(backend);
        if (cs.isEmpty())
            return false;
        conn.setConnectionString(cs);
        exec(conn, QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER PRIMARY KEY, NOME VARCHAR(40), UF CHAR(2))"));
        exec(conn, QStringLiteral("CREATE TABLE VENDAS (ID INTEGER PRIMARY KEY, CLIENTE_ID INTEGER, VALOR NUMERIC(12,2))"));
        exec(conn, QStringLiteral("CREATE TABLE \"Itens da Venda\" (\"Código\" INTEGER, \"Preço Unitário\" NUMERIC(12,2))"));
        // The view keeps only sales above 100; catalogue expects it to be listed with the " (V)"
        // mark.
        exec(conn, QStringLiteral("CREATE VIEW VW_GRANDES AS SELECT ID, VALOR FROM VENDAS WHERE VALOR > 100"));
        exec(conn, QStringLiteral("INSERT INTO CLIENTES VALUES (1, 'Ana', 'SP'), (2, 'Bruno', 'RJ'), (3, 'Célia', 'SP')"));
        // Per customer: Ana has 10.50 + 200 = 210.5, Bruno has 30 + 5 + 1 = 36, and Célia has no
        // sales, so a left join gives her a NULL total.
        exec(conn, QStringLiteral("INSERT INTO VENDAS VALUES (1, 1, 10.50), (2, 1, 200), (3, 2, 30), (4, 2, 5), (5, 2, 1)"));
        exec(conn, QStringLiteral("INSERT INTO \"Itens da Venda\" VALUES (7, 1.25)"));
        // The engine keeps a pointer to conn, so a Shop must not be copied or moved once setUp has
        // run.
        engine = std::make_unique<QueryBuilderEngine>(&conn);
        return true;
    }
    // PostgreSQL folds unquoted names to lower case, so tables created above without quotes are
    // found there as lower case. Names created with quotes, such as "Itens da Venda", keep their
    // case and are passed as written.
    QString table(const QString& name) const
    {
        return conn.kind() == platform::DatabaseKind::PostgreSQL ? name.toLower() : name;
    }
    QString column(const QString& name) const { return table(name); }
};

// Runs the dialog; `drive` acts on the window, then OK (true) or Cancel (false).
bool run(QueryBuilderDialog& dialog, ScriptedInteraction& ui, const std::function<bool(QueryBuilderWindow*)>& drive)
{
    // The handler is called for the modal named QueryBuilderWindow. It drives the window, presses
    // OK or Cancel, and returns the result code that this click set. Any other dialog reaching it
    // is rejected.
    ui.onModalNamed(QStringLiteral("QueryBuilderWindow"), [&](QDialog* d) {
        auto* w = qobject_cast<QueryBuilderWindow*>(d);
        if (!w)
            return int(QDialog::Rejected);
        if (drive(w))
            w->okButton()->click();
        else
            w->cancelButton()->click();
        return d->result();
    });
    return dialog.execute();
}

// Previews up to 1000 rows and turns each value into text, writing NULL out in full so that a null
// value and an empty string compare differently.
QList<QStringList> rows(QueryBuilderEngine& e, const QString& sql)
{
    QList<QStringList> out;
    // Each QVariantList is one row, with one value per result column.
    for (const QVariantList& r : e.preview(sql, 1000).rows) {
        QStringList l;
        for (const QVariant& v : r)
            l.append(v.isNull() ? QStringLiteral("NULL") : v.toString());
        out.append(l);
    }
    return out;
}

// Builds "customers with their sales total" in a window.
void buildTotals(QueryBuilderWindow* w, const Shop& s)
{
    // In an empty window the first two tables are placed as indexes 0 and 1, and the first link as
    // index 0.
    const int c = w->addTable(s.table(QStringLiteral("CLIENTES")));
    const int v = w->addTable(s.table(QStringLiteral("VENDAS")));
    QVERIFY(c == 0 && v == 1);
    // A left join keeps Célia in the result even though she has no sales.
    QCOMPARE(w->addLink(c, s.column(QStringLiteral("ID")), v, s.column(QStringLiteral("CLIENTE_ID")), JoinKind::Left), 0);
    w->setColumnChecked(c, s.column(QStringLiteral("NOME")), true);
    w->setColumnChecked(v, s.column(QStringLiteral("VALOR")), true);
    // Field 1 is VALOR, the second column ticked. Summing it turns NOME into a grouped column.
    w->setFieldAggregate(1, Aggregate::Sum);
    w->setFieldAlias(1, QStringLiteral("Total Vendido"));
    // Sorting on NOME orders the rows Ana, Bruno, Célia, as buildRunAndRoundTrip and resultPage
    // expect.
    w->setFieldSort(0, SortOrder::Ascending);
}

} // namespace

class TestQueryBuilderDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<JoinKind>(); }
    void backends_data();
    // Only these two slots run on both backends; every other slot uses SQLite alone.
    void catalogue_data() { backends_data(); }
    void catalogue();
    void buildRunAndRoundTrip_data() { backends_data(); }
    void buildRunAndRoundTrip();
    void typedSqlKept();
    void staleSchema();
    void unreadableSchema();
    void resultPage();
    void gridAndAreaHandlers();
    void catalogueTexts();
    void catalogueReadAtEachOpening();
};

void TestQueryBuilderDialog::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("pg");
}

void TestQueryBuilderDialog::catalogue()
{
    QFETCH(QString, backend);
    Shop s;
    // Only the PostgreSQL row can reach this skip, since the SQLite path of setUp always succeeds.
    if (!s.setUp(backend))
        QSKIP("PostgreSQL is not configured");
    const QList<CatalogueTable>& tables = s.engine->tables();
    QStringList names;
    for (const CatalogueTable& t : tables)
        names.append(t.displayName() + (t.view ? QStringLiteral(" (V)") : QString()));
    // Sorting without regard to case gives the same order on both backends, for example clientes,
    // Itens da Venda, vendas, vw_grandes on PostgreSQL.
    names.sort(Qt::CaseInsensitive);
    QCOMPARE(names, QStringList({s.table(QStringLiteral("CLIENTES")), QStringLiteral("Itens da Venda"),
                                 s.table(QStringLiteral("VENDAS")), s.table(QStringLiteral("VW_GRANDES")) + " (V)"}));
    const CatalogueTable* itens = s.engine->findTable(QString(), QStringLiteral("Itens da Venda"));
    QVERIFY(itens);
    QCOMPARE(itens->columns.size(), 2);
    QCOMPARE(itens->columns[0].name, QStringLiteral("Código"));
    QCOMPARE(itens->columns[1].name, QStringLiteral("Preço Unitário"));
    // The type is checked by containment because the backends report it in different forms, for
    // example with or without the precision.
    QVERIFY2(itens->columns[1].type.contains(QStringLiteral("NUMERIC"), Qt::CaseInsensitive), qPrintable(itens->columns[1].type));
    const CatalogueTable* clientes = s.engine->findTable(QString(), s.table(QStringLiteral("CLIENTES")));
    QVERIFY(clientes);
    QStringList cols;
    for (const CatalogueColumn& c : clientes->columns)
        cols.append(c.name);
    // Columns come back in the order they were declared.
    QCOMPARE(cols, QStringList({s.column("ID"), s.column("NOME"), s.column("UF")}));
}

void TestQueryBuilderDialog::buildRunAndRoundTrip()
{
    QFETCH(QString, backend);
    Shop s;
    if (!s.setUp(backend))
        QSKIP("PostgreSQL is not configured");
    ScriptedInteraction ui;
    QueryBuilderDialog dialog(s.engine.get());
    QVERIFY(run(dialog, ui, [&](QueryBuilderWindow* w) {
        buildTotals(w, s);
        return true;
    }));
    // A clean build and OK must show no message box.
    QVERIFY(ui.messages().isEmpty());
    const QString sql = dialog.sqlText();
    const QString schema = dialog.schema();
    QVERIFY(sql.contains(QStringLiteral("GROUP BY")));
    // The schema text begins with its format name and version on a line of its own.
    QVERIFY(schema.startsWith(QStringLiteral("GR-QUERY-DESIGN 1\n")));
    // The generated text runs: every customer (left join) with the sum of their sales.
    QCOMPARE(rows(*s.engine, sql), (QList<QStringList>{{"Ana", "210.5"}, {"Bruno", "36"}, {"Célia", "NULL"}}));

    // The same SQL and schema given back: the window opens on the design and OK without a change
    // gives back both exactly.
    QueryDesign seen;
    // The same dialog opened again starts from the SQL and schema it stored on the last OK.
    QVERIFY(run(dialog, ui, [&](QueryBuilderWindow* w) {
        seen = w->design();
        return true;
    }));
    // The window shows exactly the design that the stored schema reads back to.
    QVERIFY(seen == readSchemaText(schema));
    QCOMPARE(dialog.sqlText(), sql);
    QCOMPARE(dialog.schema(), schema);

    // Changed and cancelled: both unchanged.
    QVERIFY(!run(dialog, ui, [&](QueryBuilderWindow* w) {
        w->setDistinct(true);
        return false;
    }));
    QCOMPARE(dialog.sqlText(), sql);
    QCOMPARE(dialog.schema(), schema);

    // A criterion on the aggregate goes to HAVING; the new text runs.
    QVERIFY(run(dialog, ui, [&](QueryBuilderWindow* w) {
        // Field 1 is the SUM, so its criterion filters groups: Ana's 210.5 passes and Bruno's 36
        // does not.
        w->setFieldCriterion(1, QStringLiteral("> 50"));
        return true;
    }));
    QVERIFY(dialog.sqlText().contains(QStringLiteral("HAVING")));
    QCOMPARE(rows(*s.engine, dialog.sqlText()), (QList<QStringList>{{"Ana", "210.5"}}));

    // Names with blanks and accents, quoted, run.
    dialog.setSqlText(QString());
    dialog.setSchema(QString());
    QVERIFY(run(dialog, ui, [&](QueryBuilderWindow* w) {
        const int t = w->addTable(QStringLiteral("Itens da Venda"));
        w->setColumnChecked(t, QStringLiteral("Preço Unitário"), true);
        // The alias holds a blank and accents; the preview's column name checks that it reaches
        // the result set unchanged. The criterion > 1 keeps the one price, 1.25.
        w->setFieldAlias(0, QStringLiteral("Preço à vista"));
        w->setFieldCriterion(0, QStringLiteral("> 1"));
        return true;
    }));
    QCOMPARE(rows(*s.engine, dialog.sqlText()), (QList<QStringList>{{"1.25"}}));
    QCOMPARE(s.engine->preview(dialog.sqlText(), 1).columns, QStringList{QStringLiteral("Preço à vista")});
}

void TestQueryBuilderDialog::typedSqlKept()
{
    Shop s;
    QVERIFY(s.setUp(QStringLiteral("sqlite")));
    ScriptedInteraction ui;
    QueryBuilderDialog dialog(s.engine.get());
    // The typed text has CR LF line ends, a comment, trailing blanks and blank lines, so any
    // rewriting of it would be noticed when it is compared.
    const QString typed = QStringLiteral("select *\r\n  from VENDAS -- à mão\r\n where VALOR > 1   \n\n");
    struct Case {
        const char* name;
        bool ok;
        std::function<void(QueryBuilderWindow*)> act;
    };
    // In every case the window either ends with no design or is cancelled, so the typed text must
    // come back unchanged and the schema must stay empty.
    const QList<Case> cases = {
        {"OK untouched", true, [](QueryBuilderWindow*) {}},
        {"Cancel untouched", false, [](QueryBuilderWindow*) {}},
        {"table added and removed", true, [](QueryBuilderWindow* w) { w->removeTable(w->addTable(QStringLiteral("VENDAS"))); }},
        {"table added, cancelled", false, [](QueryBuilderWindow* w) { w->addTable(QStringLiteral("VENDAS")); }},
        {"unknown table", true, [](QueryBuilderWindow* w) { QCOMPARE(w->addTable(QStringLiteral("NADA")), -1); }},
    };
    for (const Case& c : cases) {
        dialog.setSqlText(typed);
        dialog.setSchema(QString());
        QString shown;
        int page = -1;
        QCOMPARE(run(dialog, ui, [&](QueryBuilderWindow* w) {
                     shown = w->sqlView()->toPlainText();
                     page = w->tabs()->currentIndex();
                     c.act(w);
                     return c.ok;
                 }),
                 c.ok);
        QVERIFY2(dialog.sqlText() == typed, c.name);
        QVERIFY2(dialog.schema().isEmpty(), c.name);
        QCOMPARE(page, 1); // opens on the SQL page, showing the text
        // The SQL page shows the text with CR LF turned into LF, while the stored text keeps CR
        // LF.
        QCOMPARE(shown, QString(typed).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    // Building a design replaces the typed text.
    QVERIFY(run(dialog, ui, [](QueryBuilderWindow* w) {
        w->setColumnChecked(w->addTable(QStringLiteral("VENDAS")), QStringLiteral("ID"), true);
        return true;
    }));
    // Generated text puts each clause on its own line, indents columns by two blanks, and has no
    // trailing line end.
    QCOMPARE(dialog.sqlText(), QStringLiteral("SELECT\n  VENDAS.ID\nFROM VENDAS"));

    // Text edited by hand after the builder: kept with its schema until the design changes;
    // moving a table changes only the schema.
    const QString schema = dialog.schema();
    const QString edited = QStringLiteral("SELECT VENDAS.ID FROM VENDAS WHERE ID < 3");
    // The hand-edited text no longer matches what the stored schema generates; the window opens on
    // it and its note mentions the hand edit.
    dialog.setSqlText(edited);
    QString note;
    QVERIFY(run(dialog, ui, [&](QueryBuilderWindow* w) {
        note = w->sqlNote()->text();
        return true;
    }));
    QVERIFY2(note.contains(QStringLiteral("à mão")), qPrintable(note));
    QCOMPARE(dialog.sqlText(), edited);
    QCOMPARE(dialog.schema(), schema);
    // Moving a table changes only the layout, so the schema records the new position while the
    // edited SQL stays.
    QVERIFY(run(dialog, ui, [](QueryBuilderWindow* w) {
        w->moveTable(0, QPoint(300, 120));
        return true;
    }));
    QCOMPARE(dialog.sqlText(), edited);
    QVERIFY(dialog.schema() != schema);
    QCOMPARE(readSchemaText(dialog.schema()).tables[0].position, QPoint(300, 120));
    // A change that alters the query regenerates the text and drops the hand edit.
    QVERIFY(run(dialog, ui, [](QueryBuilderWindow* w) {
        w->setFieldSort(0, SortOrder::Descending);
        return true;
    }));
    QCOMPARE(dialog.sqlText(), QStringLiteral("SELECT\n  VENDAS.ID\nFROM VENDAS\nORDER BY VENDAS.ID DESC"));
    QVERIFY(ui.messages().isEmpty());
}

void TestQueryBuilderDialog::staleSchema()
{
    Shop s;
    QVERIFY(s.setUp(QStringLiteral("sqlite")));
    ScriptedInteraction ui;
    // A design over a table and a column that no longer exist.
    QueryDesign d;
    d.addTable(QString(), QStringLiteral("CLIENTES"));
    d.addTable(QString(), QStringLiteral("PEDIDOS_ANTIGOS"));
    d.addTable(QString(), QStringLiteral("VENDAS"));
    d.addLink(0, QStringLiteral("ID"), 1, QStringLiteral("CLIENTE_ID"));
    // This link is the only one whose tables and columns both exist, which is why one link
    // survives below.
    d.addLink(0, QStringLiteral("ID"), 2, QStringLiteral("CLIENTE_ID"));
    d.addLink(0, QStringLiteral("CODIGO_ANTIGO"), 2, QStringLiteral("ID"));
    d.setColumnChecked(0, QStringLiteral("NOME"), true);
    d.setColumnChecked(0, QStringLiteral("FONE"), true);
    d.setColumnChecked(1, QStringLiteral("TOTAL"), true);
    d.setColumnChecked(2, QStringLiteral("VALOR"), true);
    const QString schema = writeSchemaText(d);
    const QString sql = QStringLiteral("SELECT 1");
    QueryBuilderDialog dialog(s.engine.get());
    dialog.setSqlText(sql);
    dialog.setSchema(schema);
    QueryDesign opened;
    QVERIFY(run(dialog, ui, [&](QueryBuilderWindow* w) {
        opened = w->design();
        return true;
    }));
    // Exactly one warning lists what was dropped; NOME, which still exists, is not listed.
    QCOMPARE(ui.messages().size(), 1);
    const QString msg = ui.messages().first().text;
    QCOMPARE(ui.messages().first().title, QStringLiteral("Aviso"));
    QVERIFY2(msg.contains(QStringLiteral("não existe mais")), qPrintable(msg));
    QVERIFY(msg.contains(QStringLiteral("- tabela PEDIDOS_ANTIGOS")));
    QVERIFY(msg.contains(QStringLiteral("- coluna CLIENTES.FONE")));
    QVERIFY(msg.contains(QStringLiteral("- coluna CLIENTES.CODIGO_ANTIGO")));
    QVERIFY(!msg.contains(QStringLiteral("NOME")));
    // What still applies: two tables, one link, two fields.
    QCOMPARE(opened.tables.size(), 2);
    QCOMPARE(opened.links.size(), 1);
    QCOMPARE(opened.fields.size(), 2);
    QCOMPARE(generateSql(opened, platform::DatabaseKind::SQLite),
             QStringLiteral("SELECT\n  CLIENTES.NOME,\n  VENDAS.VALOR\nFROM CLIENTES\n"
                            "  INNER JOIN VENDAS ON CLIENTES.ID = VENDAS.CLIENTE_ID"));
    // OK without a change keeps both as given.
    QCOMPARE(dialog.sqlText(), sql);
    QCOMPARE(dialog.schema(), schema);
    // A change stores what applies.
    ui.clear();
    QVERIFY(run(dialog, ui, [&](QueryBuilderWindow* w) {
        w->setDistinct(true);
        return true;
    }));
    QVERIFY(readSchemaText(dialog.schema()).tables.size() == 2);
    QVERIFY(dialog.sqlText().startsWith(QStringLiteral("SELECT DISTINCT\n")));
    // The inner join gives the five sales as name and value pairs: Ana 10.50 and 200, Bruno 30, 5
    // and 1. All five pairs differ, so DISTINCT keeps five rows.
    QCOMPARE(rows(*s.engine, dialog.sqlText()).size(), 5); // distinct name and value pairs
}

void TestQueryBuilderDialog::unreadableSchema()
{
    Shop s;
    QVERIFY(s.setUp(QStringLiteral("sqlite")));
    ScriptedInteraction ui;
    QueryBuilderDialog dialog(s.engine.get());
    // A schema in another format cannot be read; the window opens with an empty design and shows
    // one message.
    const QString schema = QStringLiteral("<fqb>desenho de outro programa</fqb>");
    dialog.setSqlText(QStringLiteral("SELECT * FROM VENDAS"));
    dialog.setSchema(schema);
    // run returns true only if the drive function found the design empty.
    QVERIFY(run(dialog, ui, [](QueryBuilderWindow* w) {
        return w->design().isEmpty();
    }));
    QCOMPARE(ui.messages().size(), 1);
    QVERIFY(ui.messages().first().text.contains(QStringLiteral("não pôde ser lido")));
    // The message places the failure on the first line of the schema text, its header.
    QVERIFY(ui.messages().first().text.contains(QStringLiteral("linha 1")));
    // After OK, the unreadable schema and the SQL both come back as given.
    QCOMPARE(dialog.schema(), schema);
    QCOMPARE(dialog.sqlText(), QStringLiteral("SELECT * FROM VENDAS"));

    // Without a connection the window opens as text only, with a message.
    ui.clear();
    // Built without an engine, so there is no catalogue and the table list stays empty.
    QueryBuilderDialog none;
    none.setSqlText(QStringLiteral("SELECT 2"));
    QVERIFY(run(none, ui, [](QueryBuilderWindow* w) { return w->tableList()->count() == 0; }));
    QCOMPARE(ui.messages().size(), 1);
    QCOMPARE(none.sqlText(), QStringLiteral("SELECT 2"));
}

void TestQueryBuilderDialog::resultPage()
{
    Shop s;
    QVERIFY(s.setUp(QStringLiteral("sqlite")));
    ScriptedInteraction ui;
    // The window is built directly with empty SQL and schema, without a dialog around it.
    QueryBuilderWindow w(s.engine.get(), QString(), QString());
    // With nothing to run, runQuery returns false and the page's status says so.
    QVERIFY(!w.runQuery());
    QCOMPARE(w.resultStatus()->text(), QStringLiteral("Não há consulta para executar."));
    buildTotals(&w, s);
    // Page 1 is the SQL page, as typedSqlKept checks; page 2 holds the results.
    w.showPage(2); // showing the page runs the query
    QCOMPARE(w.resultGrid()->rowCount(), 3);
    QCOMPARE(w.resultGrid()->columnCount(), 2);
    QCOMPARE(w.resultGrid()->horizontalHeaderItem(1)->text(), QStringLiteral("Total Vendido"));
    QCOMPARE(w.resultGrid()->item(0, 0)->text(), QStringLiteral("Ana"));
    // Célia's NULL total appears as an empty cell.
    QCOMPARE(w.resultGrid()->item(2, 1)->text(), QString());
    QCOMPARE(w.resultStatus()->text(), QStringLiteral("3 linha(s)."));
    // More rows than the page shows.
    for (int i = 10; i < 10 + QueryBuilderWindow::kPreviewRows; ++i)
        exec(s.conn, QStringLiteral("INSERT INTO VENDAS VALUES (%1, 3, 1)").arg(i));
    QueryBuilderWindow all(s.engine.get(), QStringLiteral("SELECT * FROM VENDAS"), QString());
    QVERIFY(all.runQuery());
    QCOMPARE(all.resultGrid()->rowCount(), QueryBuilderWindow::kPreviewRows);
    QVERIFY(all.resultStatus()->text().contains(QStringLiteral("primeiras 100")));
    // Decimal numbers as the program shows them everywhere (pt-BR: decimal comma, no grouping).
    {
        // The default locale is put back right after runQuery, yet the cells read afterwards still
        // use the decimal comma, so the texts are formed while the query runs.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QueryBuilderWindow numbers(s.engine.get(), QStringLiteral("SELECT 246.74, 1234567.5, 7, 'a.b'"), QString());
        QVERIFY(numbers.runQuery());
        QLocale::setDefault(before);
        QCOMPARE(numbers.resultGrid()->item(0, 0)->text(), QStringLiteral("246,74"));
        // There is no thousands grouping. The integer 7 is shown as is, and the string 'a.b' is
        // not treated as a number.
        QCOMPARE(numbers.resultGrid()->item(0, 1)->text(), QStringLiteral("1234567,5"));
        QCOMPARE(numbers.resultGrid()->item(0, 2)->text(), QStringLiteral("7"));
        QCOMPARE(numbers.resultGrid()->item(0, 3)->text(), QStringLiteral("a.b"));
    }
    // A failing text shows the database's error on the page, with no message box.
    QueryBuilderWindow bad(s.engine.get(), QStringLiteral("SELECT * FROM NADA"), QString());
    // The database's error text names the missing table; the grid stays empty and no message box
    // is recorded.
    QVERIFY(!bad.runQuery());
    QVERIFY2(bad.resultStatus()->text().contains(QStringLiteral("NADA")), qPrintable(bad.resultStatus()->text()));
    QCOMPARE(bad.resultGrid()->rowCount(), 0);
    QVERIFY(ui.messages().isEmpty());
}

void TestQueryBuilderDialog::gridAndAreaHandlers()
{
    Shop s;
    QVERIFY(s.setUp(QStringLiteral("sqlite")));
    ScriptedInteraction ui;
    QueryBuilderWindow w(s.engine.get(), QString(), QString());
    // The table list adds the current table.
    const QList<QListWidgetItem*> found = w.tableList()->findItems(QStringLiteral("CLIENTES"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    // The add button adds the current item of the list, CLIENTES; VENDAS is added through the
    // window's method.
    w.tableList()->setCurrentItem(found.first());
    w.findChild<QPushButton*>(QStringLiteral("addTableButton"))->click();
    w.addTable(QStringLiteral("VENDAS"));
    QCOMPARE(w.designArea()->tableCount(), 2);

    // Clicking a column's tick box in the area ticks it (reported after the click).
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Maps a point in scene coordinates to viewport coordinates and clicks there.
    auto click = [&](const QPointF& scenePoint) {
        const QPoint p = w.designArea()->mapFromScene(scenePoint);
        QTest::mouseClick(w.designArea()->viewport(), Qt::LeftButton, {}, p);
    };
    click(w.designArea()->checkPoint(0, QStringLiteral("NOME")));
    // Polls for up to 2000 ms until the field appears.
    QTRY_COMPARE_WITH_TIMEOUT(w.design().fields.size(), 1, 2000);
    QCOMPARE(w.design().fields[0].column, QStringLiteral("NOME"));
    // Dragging a column onto another table's column links them.
    const QPoint from = w.designArea()->mapFromScene(w.designArea()->columnPoint(0, QStringLiteral("ID")));
    const QPoint to = w.designArea()->mapFromScene(w.designArea()->columnPoint(1, QStringLiteral("CLIENTE_ID")));
    QTest::mousePress(w.designArea()->viewport(), Qt::LeftButton, {}, from);
    // The move is sent by hand with the left button in the buttons state, so the area sees a drag
    // between the press and the release.
    QMouseEvent move(QEvent::MouseMove, to, w.designArea()->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w.designArea()->viewport(), &move);
    QTest::mouseRelease(w.designArea()->viewport(), Qt::LeftButton, {}, to);
    QTRY_COMPARE_WITH_TIMEOUT(w.design().links.size(), 1, 2000);
    // A link drawn with the mouse starts as an inner join, from the dragged column to the column
    // it was dropped on.
    QCOMPARE(w.design().links[0], (DesignLink{0, QStringLiteral("ID"), 1, QStringLiteral("CLIENTE_ID"), JoinKind::Inner}));
    QCOMPARE(w.designArea()->linkCount(), 1);
    QCOMPARE(w.designArea()->linkLabel(0), QStringLiteral("INNER"));
    w.setLinkKind(0, JoinKind::Right);
    QCOMPARE(w.designArea()->linkLabel(0), QStringLiteral("RIGHT"));

    // The grid edits the fields.
    w.setColumnChecked(1, QStringLiteral("VALOR"), true);
    QTableWidget* g = w.fieldGrid();
    QCOMPARE(g->rowCount(), 2);
    // Columns of the field grid as used here: 1 the column, 2 the visible box, 3 the alias, 4 the
    // aggregate list, 5 the criterion, 6 the sort list.
    g->item(1, 3)->setText(QStringLiteral("Valor Médio"));
    QTRY_COMPARE_WITH_TIMEOUT(w.design().fields[1].alias, QStringLiteral("Valor Médio"), 2000);
    qobject_cast<QComboBox*>(g->cellWidget(1, 4))->setCurrentIndex(3); // AVG
    QCOMPARE(w.design().fields[1].aggregate, Aggregate::Avg);
    g->item(0, 5)->setText(QStringLiteral("IN ('Ana', 'Bruno')"));
    QTRY_COMPARE_WITH_TIMEOUT(w.design().fields[0].criterion, QStringLiteral("IN ('Ana', 'Bruno')"), 2000);
    qobject_cast<QComboBox*>(g->cellWidget(0, 6))->setCurrentIndex(2); // descending
    QCOMPARE(w.design().fields[0].sort, SortOrder::Descending);
    g->item(0, 2)->setCheckState(Qt::Unchecked);
    QTRY_VERIFY_WITH_TIMEOUT(!w.design().fields[0].visible, 2000);
    g->item(0, 2)->setCheckState(Qt::Checked);
    QTRY_VERIFY_WITH_TIMEOUT(w.design().fields[0].visible, 2000);
    // Row 1, VALOR, becomes current; the up button swaps it with row 0.
    g->setCurrentCell(1, 1);
    w.findChild<QPushButton*>(QStringLiteral("fieldUpButton"))->click();
    QCOMPARE(w.design().fields[0].column, QStringLiteral("VALOR"));
    w.distinctBox()->setChecked(true);
    QVERIFY(w.design().distinct);
    // The SQL page follows the design.
    QCOMPARE(w.sqlView()->toPlainText(),
             QStringLiteral("SELECT DISTINCT\n  AVG(VENDAS.VALOR) AS \"Valor Médio\",\n  CLIENTES.NOME\nFROM CLIENTES\n"
                            "  RIGHT JOIN VENDAS ON CLIENTES.ID = VENDAS.CLIENTE_ID\n"
                            "WHERE (CLIENTES.NOME IN ('Ana', 'Bruno'))\nGROUP BY CLIENTES.NOME\nORDER BY CLIENTES.NOME DESC"));
    QVERIFY(w.runQuery());
    // The two groups are the customers kept by the IN criterion, Ana and Bruno.
    QCOMPARE(w.resultGrid()->rowCount(), 2);
    w.findChild<QPushButton*>(QStringLiteral("fieldRemoveButton"))->click(); // the current field: VALOR, moved up
    QCOMPARE(w.design().fields.size(), 1);
    QCOMPARE(w.design().fields[0].column, QStringLiteral("NOME"));
    // Delete in the grid removes the current field; in the area, the selected tables.
    w.setColumnChecked(0, QStringLiteral("UF"), true);
    w.fieldGrid()->setCurrentCell(1, 1);
    QTest::keyClick(w.fieldGrid(), Qt::Key_Delete);
    QCOMPARE(w.design().fields.size(), 1);
    QCOMPARE(w.design().fields[0].column, QStringLiteral("NOME"));
    // Clicking CLIENTES's title selects it; Delete in the area removes it together with its link,
    // and VENDAS becomes table 0.
    QTest::mouseClick(w.designArea()->viewport(), Qt::LeftButton, {},
                      w.designArea()->mapFromScene(w.designArea()->titlePoint(0)));
    QTest::keyClick(w.designArea(), Qt::Key_Delete);
    QTRY_COMPARE_WITH_TIMEOUT(w.design().tables.size(), 1, 2000);
    QCOMPARE(w.design().tables[0].name, QStringLiteral("VENDAS"));
    QCOMPARE(w.design().links.size(), 0);
    QCOMPARE(w.designArea()->tableCount(), 1);
    // Dragging a table by its title moves it in the design.
    const QPoint title = w.designArea()->mapFromScene(w.designArea()->titlePoint(0));
    const QPoint before = w.design().tables[0].position;
    QTest::mousePress(w.designArea()->viewport(), Qt::LeftButton, {}, title);
    // Four moves of (10, 5) add up to (40, 20), the exact offset the table's position must change
    // by.
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = title + QPoint(10 * step, 5 * step);
        QMouseEvent drag(QEvent::MouseMove, at, w.designArea()->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.designArea()->viewport(), &drag);
    }
    QTest::mouseRelease(w.designArea()->viewport(), Qt::LeftButton, {}, title + QPoint(40, 20));
    QTRY_COMPARE_WITH_TIMEOUT(w.design().tables[0].position, before + QPoint(40, 20), 2000);
    w.hide();
}

void TestQueryBuilderDialog::catalogueTexts()
{
    // SQL Server cannot run here: the text it would be sent.
    const QString ms = QueryBuilderEngine::catalogueSql(platform::DatabaseKind::SqlServer);
    QCOMPARE(ms, QStringLiteral("SELECT c.TABLE_SCHEMA, c.TABLE_NAME, CASE t.TABLE_TYPE WHEN 'VIEW' THEN 'V' ELSE 'T' END,\n"
                                "  c.COLUMN_NAME, c.DATA_TYPE\n"
                                "FROM INFORMATION_SCHEMA.COLUMNS c\n"
                                "  JOIN INFORMATION_SCHEMA.TABLES t\n"
                                "    ON t.TABLE_CATALOG = c.TABLE_CATALOG AND t.TABLE_SCHEMA = c.TABLE_SCHEMA\n"
                                "   AND t.TABLE_NAME = c.TABLE_NAME\n"
                                "ORDER BY c.TABLE_SCHEMA, c.TABLE_NAME, c.ORDINAL_POSITION"));
    QCOMPARE(QueryBuilderEngine::defaultSchema(platform::DatabaseKind::SqlServer), QStringLiteral("dbo"));
    QCOMPARE(QueryBuilderEngine::defaultSchema(platform::DatabaseKind::PostgreSQL), QStringLiteral("public"));
    // SQLite has no default schema, so the name is empty.
    QCOMPARE(QueryBuilderEngine::defaultSchema(platform::DatabaseKind::SQLite), QString());
}

void TestQueryBuilderDialog::catalogueReadAtEachOpening()
{
    Shop s;
    QVERIFY(s.setUp(QStringLiteral("sqlite")));
    ScriptedInteraction ui;
    QueryBuilderDialog dialog(s.engine.get());
    // NOVA does not exist yet: addTable returns -1, the drive function returns false and the
    // window is cancelled. After the table is created, the same dialog finds it on the next
    // opening.
    QVERIFY(!run(dialog, ui, [](QueryBuilderWindow* w) { return w->addTable(QStringLiteral("NOVA")) >= 0; }));
    exec(s.conn, QStringLiteral("CREATE TABLE NOVA (X INTEGER)"));
    QVERIFY(run(dialog, ui, [](QueryBuilderWindow* w) {
        w->setColumnChecked(w->addTable(QStringLiteral("NOVA")), QStringLiteral("X"), true);
        return true;
    }));
    QCOMPARE(dialog.sqlText(), QStringLiteral("SELECT\n  NOVA.X\nFROM NOVA"));
}

QTEST_MAIN(TestQueryBuilderDialog)
#include "test_query_builder_dialog.moc"
