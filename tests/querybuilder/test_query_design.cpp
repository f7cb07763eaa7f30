// Designs to SQL texts on each database, and the schema text that carries a design.
#include "platform/core/Exception.h"
#include "platform/querybuilder/QueryDesign.h"
#include "platform/querybuilder/SchemaText.h"

#include "support/TestSupport.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace platform::querybuilder;
using platform::DatabaseKind;

// Lets QueryDesign be used as a column type in the data functions below.
Q_DECLARE_METATYPE(platform::querybuilder::QueryDesign)

namespace {

// Sales with customer and seller, as the builder would place them.
QueryDesign salesDesign()
{
    // VENDAS is table 0 and CLIENTES table 1; the link goes VENDAS.CLIENTE_ID to CLIENTES.ID as an
    // inner join. Fields follow the order of ticking: field 0 is NOME, field 1 is VALOR.
    QueryDesign d;
    d.addTable(QString(), QStringLiteral("VENDAS"), QPoint(20, 20));
    d.addTable(QString(), QStringLiteral("CLIENTES"), QPoint(240, 40));
    d.addLink(0, QStringLiteral("CLIENTE_ID"), 1, QStringLiteral("ID"));
    d.setColumnChecked(1, QStringLiteral("NOME"), true);
    d.setColumnChecked(0, QStringLiteral("VALOR"), true);
    return d;
}

// The design is taken by value, so each data row gets its own changed copy and salesDesign's
// result is never shared.
QueryDesign withField(QueryDesign d, int field, const std::function<void(DesignField&)>& change)
{
    change(d.fields[field]);
    return d;
}

} // namespace

class TestQueryDesign : public QObject {
    Q_OBJECT
private slots:
    void quoting_data();
    void quoting();
    void generation_data();
    void generation();
    void joinPlacement_data();
    void joinPlacement();
    void designEditing();
    void everyDesignRuns_data();
    void everyDesignRuns();
    void schemaRoundTrip_data();
    void schemaRoundTrip();
    void schemaRejects_data();
    void schemaRejects();
};

void TestQueryDesign::quoting_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quoted");
    const int lite = int(DatabaseKind::SQLite), pg = int(DatabaseKind::PostgreSQL), ms = int(DatabaseKind::SqlServer);
    QTest::newRow("plain sqlite") << lite << "VENDAS" << "VENDAS";
    QTest::newRow("plain lower pg") << pg << "vendas" << "vendas";
    // PostgreSQL folds unquoted names to lower case, so any upper-case letter needs quotes to keep
    // its case. SQLite and SQL Server leave plain names bare whatever their case.
    QTest::newRow("upper case pg folds") << pg << "VENDAS" << "\"VENDAS\"";
    QTest::newRow("mixed case pg") << pg << "Vendas" << "\"Vendas\"";
    QTest::newRow("plain ms") << ms << "Vendas" << "Vendas";
    QTest::newRow("blank sqlite") << lite << "Valor Total" << "\"Valor Total\"";
    QTest::newRow("blank ms") << ms << "Valor Total" << "[Valor Total]";
    QTest::newRow("accents pg") << pg << "preço" << "\"preço\"";
    QTest::newRow("accents ms") << ms << "Descrição" << "[Descrição]";
    // Reserved words are quoted whatever their case.
    QTest::newRow("reserved sqlite") << lite << "ORDER" << "\"ORDER\"";
    QTest::newRow("reserved any case") << ms << "user" << "[user]";
    QTest::newRow("reserved pg") << pg << "group" << "\"group\"";
    // A quote character inside a name is doubled, in brackets as well as in double quotes.
    QTest::newRow("quote inside") << lite << "a\"b" << "\"a\"\"b\"";
    QTest::newRow("bracket inside ms") << ms << "a]b" << "[a]]b]";
    // A leading digit or a hyphen needs quotes; a leading underscore does not.
    QTest::newRow("leading digit") << lite << "1ano" << "\"1ano\"";
    QTest::newRow("underscore") << pg << "_id_2" << "_id_2";
    QTest::newRow("hyphen") << ms << "a-b" << "[a-b]";
    // keywords of one database quoted on every one
    QTest::newRow("sqlite keyword nothing") << lite << "nothing" << "\"nothing\"";
    QTest::newRow("sqlite keyword materialized pg") << pg << "materialized" << "\"materialized\"";
    QTest::newRow("sqlite keyword ties ms") << ms << "TIES" << "[TIES]";
    QTest::newRow("pg keyword numeric") << lite << "NUMERIC" << "\"NUMERIC\"";
    QTest::newRow("pg keyword array") << pg << "array" << "\"array\"";
    QTest::newRow("ms keyword") << lite << "try_convert" << "\"try_convert\"";
}

void TestQueryDesign::quoting()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, quoted);
    QCOMPARE(SqlDialect(DatabaseKind(kind)).quote(name), quoted);
}

void TestQueryDesign::generation_data()
{
    QTest::addColumn<QueryDesign>("design");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("sql");
    const int lite = int(DatabaseKind::SQLite), pg = int(DatabaseKind::PostgreSQL), ms = int(DatabaseKind::SqlServer);

    QueryDesign one;
    one.addTable(QString(), QStringLiteral("VENDAS"));
    // A table with no ticked column selects every column, and a design with no tables gives an
    // empty text.
    QTest::newRow("table alone: every column") << one << lite << "SELECT\n  *\nFROM VENDAS";
    QTest::newRow("empty design") << QueryDesign() << lite << "";

    QTest::newRow("inner join sqlite") << salesDesign() << lite
                                       << "SELECT\n  CLIENTES.NOME,\n  VENDAS.VALOR\nFROM VENDAS\n"
                                          "  INNER JOIN CLIENTES ON VENDAS.CLIENTE_ID = CLIENTES.ID";
    QTest::newRow("inner join pg quotes upper case")
        << salesDesign() << pg
        << "SELECT\n  \"CLIENTES\".\"NOME\",\n  \"VENDAS\".\"VALOR\"\nFROM \"VENDAS\"\n"
           "  INNER JOIN \"CLIENTES\" ON \"VENDAS\".\"CLIENTE_ID\" = \"CLIENTES\".\"ID\"";
    QTest::newRow("inner join ms") << salesDesign() << ms
                                   << "SELECT\n  CLIENTES.NOME,\n  VENDAS.VALOR\nFROM VENDAS\n"
                                      "  INNER JOIN CLIENTES ON VENDAS.CLIENTE_ID = CLIENTES.ID";

    // Summing field 1 makes field 0 a grouped column; an alias with a blank is quoted in each
    // dialect's own style.
    QueryDesign sum = withField(salesDesign(), 1, [](DesignField& f) {
        f.aggregate = Aggregate::Sum;
        f.alias = QStringLiteral("Valor Total");
    });
    QTest::newRow("sum with group by and alias with a blank")
        << sum << lite
        << "SELECT\n  CLIENTES.NOME,\n  SUM(VENDAS.VALOR) AS \"Valor Total\"\nFROM VENDAS\n"
           "  INNER JOIN CLIENTES ON VENDAS.CLIENTE_ID = CLIENTES.ID\nGROUP BY CLIENTES.NOME";
    QTest::newRow("sum alias ms") << sum << ms
                                  << "SELECT\n  CLIENTES.NOME,\n  SUM(VENDAS.VALOR) AS [Valor Total]\nFROM VENDAS\n"
                                     "  INNER JOIN CLIENTES ON VENDAS.CLIENTE_ID = CLIENTES.ID\nGROUP BY CLIENTES.NOME";

    QueryDesign accents = withField(salesDesign(), 0, [](DesignField& f) { f.alias = QStringLiteral("Razão Social"); });
    QTest::newRow("alias with accents pg")
        << accents << pg
        << "SELECT\n  \"CLIENTES\".\"NOME\" AS \"Razão Social\",\n  \"VENDAS\".\"VALOR\"\nFROM \"VENDAS\"\n"
           "  INNER JOIN \"CLIENTES\" ON \"VENDAS\".\"CLIENTE_ID\" = \"CLIENTES\".\"ID\"";
    // A lower-case alias with no special characters stays bare even on PostgreSQL.
    QueryDesign plainAlias = withField(salesDesign(), 0, [](DesignField& f) { f.alias = QStringLiteral("cliente"); });
    QTest::newRow("plain alias unquoted") << plainAlias << pg
                                          << "SELECT\n  \"CLIENTES\".\"NOME\" AS cliente,\n  \"VENDAS\".\"VALOR\"\nFROM \"VENDAS\"\n"
                                             "  INNER JOIN \"CLIENTES\" ON \"VENDAS\".\"CLIENTE_ID\" = \"CLIENTES\".\"ID\"";

    // A criterion on a plain field goes to WHERE and one on an aggregate goes to HAVING. Each is
    // written after the field's expression and wrapped in parentheses.
    QueryDesign counts = salesDesign();
    counts.fields[1].aggregate = Aggregate::Count;
    counts.fields[1].criterion = QStringLiteral("> 2");
    counts.fields[0].sort = SortOrder::Ascending;
    counts.fields[0].criterion = QStringLiteral("LIKE 'A%'");
    QTest::newRow("criteria in WHERE and HAVING, order")
        << counts << lite
        << "SELECT\n  CLIENTES.NOME,\n  COUNT(VENDAS.VALOR)\nFROM VENDAS\n"
           "  INNER JOIN CLIENTES ON VENDAS.CLIENTE_ID = CLIENTES.ID\n"
           "WHERE (CLIENTES.NOME LIKE 'A%')\nGROUP BY CLIENTES.NOME\nHAVING (COUNT(VENDAS.VALOR) > 2)\n"
           "ORDER BY CLIENTES.NOME";

    // DATA is ticked as field 2 and hidden: it is left out of the SELECT list but still filters,
    // groups and sorts. A criterion with no operator gets "= " put in front.
    QueryDesign hidden = salesDesign();
    hidden.setColumnChecked(0, QStringLiteral("DATA"), true);
    hidden.fields[2].visible = false;
    hidden.fields[2].sort = SortOrder::Descending;
    hidden.fields[2].criterion = QStringLiteral("'2024-01-01'");
    hidden.fields[1].aggregate = Aggregate::Max;
    QTest::newRow("hidden field: criterion with '=' put in front, sorted, grouped")
        << hidden << lite
        << "SELECT\n  CLIENTES.NOME,\n  MAX(VENDAS.VALOR)\nFROM VENDAS\n"
           "  INNER JOIN CLIENTES ON VENDAS.CLIENTE_ID = CLIENTES.ID\n"
           "WHERE (VENDAS.DATA = '2024-01-01')\nGROUP BY CLIENTES.NOME, VENDAS.DATA\nORDER BY VENDAS.DATA DESC";

    // With NOME removed, every field is an aggregate, so there is no GROUP BY. ORDER BY repeats
    // the aggregate expression, and the join to CLIENTES stays even though none of its columns are
    // shown.
    QueryDesign aggs = salesDesign();
    aggs.fields.removeFirst();
    for (Aggregate a : {Aggregate::Avg, Aggregate::Min})
        aggs.fields.append(DesignField{0, QStringLiteral("VALOR"), true, QString(), a, QString(), SortOrder::None});
    aggs.fields[0].aggregate = Aggregate::Sum;
    aggs.fields[2].sort = SortOrder::Descending;
    QTest::newRow("aggregates only: no GROUP BY")
        << aggs << ms
        << "SELECT\n  SUM(VENDAS.VALOR),\n  AVG(VENDAS.VALOR),\n  MIN(VENDAS.VALOR)\nFROM VENDAS\n"
           "  INNER JOIN CLIENTES ON VENDAS.CLIENTE_ID = CLIENTES.ID\nORDER BY MIN(VENDAS.VALOR) DESC";

    // Removing VALOR leaves only NOME to select.
    QueryDesign distinct = salesDesign();
    distinct.distinct = true;
    distinct.fields.removeLast();
    QTest::newRow("distinct") << distinct << lite
                              << "SELECT DISTINCT\n  CLIENTES.NOME\nFROM VENDAS\n"
                                 "  INNER JOIN CLIENTES ON VENDAS.CLIENTE_ID = CLIENTES.ID";

    // The second placing of the same table gets the alias PESSOAS_2, written with AS in the join
    // and used to qualify its columns.
    QueryDesign twice;
    twice.addTable(QString(), QStringLiteral("PESSOAS"));
    twice.addTable(QString(), QStringLiteral("PESSOAS"));
    twice.addLink(0, QStringLiteral("CHEFE_ID"), 1, QStringLiteral("ID"), JoinKind::Left);
    twice.setColumnChecked(0, QStringLiteral("NOME"), true);
    twice.setColumnChecked(1, QStringLiteral("NOME"), true);
    twice.fields[1].alias = QStringLiteral("Chefe");
    QTest::newRow("same table twice: second alias")
        << twice << pg
        << "SELECT\n  \"PESSOAS\".\"NOME\",\n  \"PESSOAS_2\".\"NOME\" AS \"Chefe\"\nFROM \"PESSOAS\"\n"
           "  LEFT JOIN \"PESSOAS\" AS \"PESSOAS_2\" ON \"PESSOAS\".\"CHEFE_ID\" = \"PESSOAS_2\".\"ID\"";

    // The aggregate that carries a criterion is still selected, so the list is not empty. The
    // hidden plain NOME adds no GROUP BY.
    QueryDesign allHidden = salesDesign();
    allHidden.fields[0].visible = false;
    allHidden.fields[1].visible = false;
    allHidden.fields[1].aggregate = Aggregate::Sum;
    allHidden.fields[1].criterion = QStringLiteral("> 100");
    QTest::newRow("every field hidden, criterion on an aggregate: selects the aggregate")
        << allHidden << lite
        << "SELECT\n  SUM(VENDAS.VALOR)\nFROM VENDAS\n  INNER JOIN CLIENTES ON VENDAS.CLIENTE_ID = CLIENTES.ID\n"
           "HAVING (SUM(VENDAS.VALOR) > 100)";

    // Ticking VALOR again adds no field, so the fields are NOME, VALOR as MAX, VENDEDORES.NOME,
    // then the appended SUM of VALOR and SUM of DESCONTO.
    QueryDesign sameName = salesDesign();
    sameName.addTable(QString(), QStringLiteral("VENDEDORES"));
    sameName.addLink(0, QStringLiteral("VENDEDOR_ID"), 2, QStringLiteral("ID"));
    sameName.setColumnChecked(2, QStringLiteral("NOME"), true);
    sameName.setColumnChecked(0, QStringLiteral("VALOR"), true);
    sameName.fields.append(DesignField{0, QStringLiteral("VALOR"), true, QString(), Aggregate::Sum, QString(), SortOrder::None});
    sameName.fields.append(DesignField{0, QStringLiteral("DESCONTO"), true, QString(), Aggregate::Sum, QString(), SortOrder::None});
    sameName.fields[1].aggregate = Aggregate::Max;
    // PostgreSQL names an unaliased aggregate column after its function, so the second SUM gets
    // SUM_DESCONTO while MAX and the first SUM keep no alias. The second NOME gets its table's
    // name in front.
    QTest::newRow("same output names get their own, pg")
        << sameName << pg
        << "SELECT\n  \"CLIENTES\".\"NOME\",\n  MAX(\"VENDAS\".\"VALOR\"),\n  \"VENDEDORES\".\"NOME\" AS \"VENDEDORES_NOME\",\n"
           "  SUM(\"VENDAS\".\"VALOR\"),\n  SUM(\"VENDAS\".\"DESCONTO\") AS \"SUM_DESCONTO\"\nFROM \"VENDAS\"\n"
           "  INNER JOIN \"CLIENTES\" ON \"VENDAS\".\"CLIENTE_ID\" = \"CLIENTES\".\"ID\"\n"
           "  INNER JOIN \"VENDEDORES\" ON \"VENDAS\".\"VENDEDOR_ID\" = \"VENDEDORES\".\"ID\"\n"
           "GROUP BY \"CLIENTES\".\"NOME\", \"VENDEDORES\".\"NOME\"";
    // SQLite names an unaliased expression by its text, so only the second NOME needs an alias.
    QTest::newRow("same output names get their own, sqlite")
        << sameName << lite
        << "SELECT\n  CLIENTES.NOME,\n  MAX(VENDAS.VALOR),\n  VENDEDORES.NOME AS VENDEDORES_NOME,\n"
           "  SUM(VENDAS.VALOR),\n  SUM(VENDAS.DESCONTO)\nFROM VENDAS\n"
           "  INNER JOIN CLIENTES ON VENDAS.CLIENTE_ID = CLIENTES.ID\n"
           "  INNER JOIN VENDEDORES ON VENDAS.VENDEDOR_ID = VENDEDORES.ID\n"
           "GROUP BY CLIENTES.NOME, VENDEDORES.NOME";

    // With no links the tables are cross joined. Columns are qualified by table name alone, and
    // each part of a schema-qualified name is quoted only if it needs it.
    QueryDesign schemas;
    schemas.addTable(QStringLiteral("vendas"), QStringLiteral("itens"));
    schemas.addTable(QStringLiteral("Estoque"), QStringLiteral("Itens Ativos"));
    schemas.setColumnChecked(1, QStringLiteral("código"), true);
    QTest::newRow("schemas and names with blanks: cross join without links, pg")
        << schemas << pg
        << "SELECT\n  \"Itens Ativos\".\"código\"\nFROM vendas.itens\n  CROSS JOIN \"Estoque\".\"Itens Ativos\"";
    QTest::newRow("schemas ms") << schemas << ms
                                << "SELECT\n  [Itens Ativos].[código]\nFROM vendas.itens\n  CROSS JOIN Estoque.[Itens Ativos]";
}

void TestQueryDesign::generation()
{
    QFETCH(QueryDesign, design);
    QFETCH(int, kind);
    QFETCH(QString, sql);
    QCOMPARE(generateSql(design, DatabaseKind(kind)), sql);
}

void TestQueryDesign::joinPlacement_data()
{
    // Tables A(0), B(1), C(2); links given as (from, to, kind); the FROM part expected.
    QTest::addColumn<QList<QList<int>>>("links");
    // Each link joins column X at both ends, or X to Y when both ends are the same table.
    QTest::addColumn<QString>("from");
    QTest::newRow("left join from the first table")
        << QList<QList<int>>{{0, 1, int(JoinKind::Left)}} << "FROM A\n  LEFT JOIN B ON A.X = B.X\n  CROSS JOIN C";
    QTest::newRow("right join")
        << QList<QList<int>>{{0, 1, int(JoinKind::Right)}} << "FROM A\n  RIGHT JOIN B ON A.X = B.X\n  CROSS JOIN C";
    // Tables stay in design order, so a link drawn from B to A keeps its ON sides as drawn but
    // flips the join kind.
    QTest::newRow("left link drawn from the later table turns to RIGHT")
        << QList<QList<int>>{{1, 0, int(JoinKind::Left)}} << "FROM A\n  RIGHT JOIN B ON B.X = A.X\n  CROSS JOIN C";
    QTest::newRow("right link drawn from the later table turns to LEFT")
        << QList<QList<int>>{{1, 0, int(JoinKind::Right)}} << "FROM A\n  LEFT JOIN B ON B.X = A.X\n  CROSS JOIN C";
    // C is linked to A, so C is joined right after A, ahead of B; B then joins through C.
    QTest::newRow("chain through the last table")
        << QList<QList<int>>{{2, 1, int(JoinKind::Inner)}, {0, 2, int(JoinKind::Inner)}}
        << "FROM A\n  INNER JOIN C ON A.X = C.X\n  INNER JOIN B ON C.X = B.X";
    // Both links that reach C go into C's single ON, joined with AND.
    QTest::newRow("two links to one table share its ON")
        << QList<QList<int>>{{0, 1, int(JoinKind::Inner)}, {1, 2, int(JoinKind::Inner)}, {0, 2, int(JoinKind::Inner)}}
        << "FROM A\n  INNER JOIN B ON A.X = B.X\n  INNER JOIN C ON B.X = C.X AND A.X = C.X";
    // A link from a table to itself cannot be a join, so it becomes a WHERE condition.
    QTest::newRow("link on one table goes to WHERE")
        << QList<QList<int>>{{0, 0, int(JoinKind::Inner)}, {0, 1, int(JoinKind::Inner)}, {0, 2, int(JoinKind::Inner)}}
        << "FROM A\n  INNER JOIN B ON A.X = B.X\n  INNER JOIN C ON A.X = C.X\nWHERE (A.X = A.Y)";
}

void TestQueryDesign::joinPlacement()
{
    QFETCH(QList<QList<int>>, links);
    QFETCH(QString, from);
    QueryDesign d;
    for (const char* t : {"A", "B", "C"})
        d.addTable(QString(), QString::fromLatin1(t));
    for (const QList<int>& l : links)
        d.links.append(DesignLink{l[0], QStringLiteral("X"), l[1], l[0] == l[1] ? QStringLiteral("Y") : QStringLiteral("X"),
                                  JoinKind(l[2])});
    const QString sql = generateSql(d, DatabaseKind::SQLite);
    QCOMPARE(sql, QStringLiteral("SELECT\n  *\n") + from);
}

void TestQueryDesign::designEditing()
{
    QueryDesign d = salesDesign();
    d.addTable(QString(), QStringLiteral("VENDEDORES"));
    d.addLink(0, QStringLiteral("VENDEDOR_ID"), 2, QStringLiteral("ID"));
    d.setColumnChecked(2, QStringLiteral("NOME"), true);
    // The same link drawn again, either way round, is not added twice.
    QCOMPARE(d.addLink(2, QStringLiteral("ID"), 0, QStringLiteral("VENDEDOR_ID")), 1);
    QCOMPARE(d.links.size(), 2);
    // Ticking twice keeps one field; unticking removes it.
    d.setColumnChecked(0, QStringLiteral("VALOR"), true);
    QCOMPARE(d.fields.size(), 3);
    // Removing the customers table takes its link and field and renumbers the later table.
    d.removeTable(1);
    QCOMPARE(d.tables.size(), 2);
    QCOMPARE(d.links.size(), 1);
    QCOMPARE(d.links[0].toTable, 1);
    QCOMPARE(d.fields.size(), 2);
    QCOMPARE(d.fields[1].table, 1);
    QCOMPARE(generateSql(d, DatabaseKind::SQLite),
             QStringLiteral("SELECT\n  VENDAS.VALOR,\n  VENDEDORES.NOME\nFROM VENDAS\n"
                            "  INNER JOIN VENDEDORES ON VENDAS.VENDEDOR_ID = VENDEDORES.ID"));
    // Aliases compare without regard to case.
    d.addTable(QString(), QStringLiteral("vendas"));
    QCOMPARE(d.tables.last().alias, QStringLiteral("vendas_2"));
}

// Every design the window allows, over tables and columns named with keywords of the
// databases, is SQL the database runs, and its output columns have names of their own.
void TestQueryDesign::everyDesignRuns_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("sqlite") << int(DatabaseKind::SQLite);
    QTest::newRow("postgresql") << int(DatabaseKind::PostgreSQL);
}

void TestQueryDesign::everyDesignRuns()
{
    QFETCH(int, kind);
    // The connection name carries the kind, so the two data rows never share a connection.
    const QString connection = QStringLiteral("designs-%1").arg(kind);
    {
        QSqlDatabase db;
        if (DatabaseKind(kind) == DatabaseKind::SQLite) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(QStringLiteral(":memory:"));
        } else {
            testsupport::PgServer pg;
            if (!testsupport::pgServer(&pg))
                QSKIP("no PostgreSQL server configured");
            const QString name = testsupport::createPgDatabase(QStringLiteral("designs"));
            QVERIFY(!name.isEmpty());
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(pg.host);
            db.setPort(pg.port);
            db.setUserName(pg.user);
            db.setDatabaseName(name);
        }
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // The table and two columns named with keywords force quoting on every generated text.
        for (const char* ddl : {"CREATE TABLE produto (id INTEGER, categoria_id INTEGER, nome VARCHAR(20), valor NUMERIC(12,2))",
                                "CREATE TABLE categoria (id INTEGER, nome VARCHAR(20))",
                                "CREATE TABLE \"nothing\" (produto_id INTEGER, \"nothing\" NUMERIC(12,2), \"do\" VARCHAR(5))",
                                "INSERT INTO categoria VALUES (1, 'Frutas')",
                                "INSERT INTO produto VALUES (1, 1, 'Maçã', 2.5)",
                                "INSERT INTO \"nothing\" VALUES (1, 3, 'x')"})
            QVERIFY2(q.exec(QString::fromUtf8(ddl)), qPrintable(q.lastError().text()));

        QueryDesign base;
        base.addTable(QString(), QStringLiteral("produto"));
        base.addTable(QString(), QStringLiteral("categoria"));
        base.addTable(QString(), QStringLiteral("nothing"));
        base.addLink(0, QStringLiteral("categoria_id"), 1, QStringLiteral("id"));
        base.addLink(2, QStringLiteral("produto_id"), 0, QStringLiteral("id"), JoinKind::Left);
        base.setColumnChecked(0, QStringLiteral("nome"), true);
        base.setColumnChecked(1, QStringLiteral("nome"), true);
        base.setColumnChecked(2, QStringLiteral("nothing"), true);
        // each field: shown or not, aggregated or not, with a criterion or not, sorted or not
        const Aggregate aggregates[] = {Aggregate::Count, Aggregate::Count, Aggregate::Sum};
        const char* criteria[][2] = {{"<> 'z'", "> 0"}, {"LIKE 'F%'", ">= 1"}, {"> 0", "> 1"}};
        int designs = 0;
        // Two DISTINCT settings times 4096 states give 8192 designs. Each field takes four bits of
        // states: 1 visible, 2 aggregated, 4 with a criterion, 8 sorted descending. For example,
        // 0x0A5 makes field 0 visible with <> 'z', field 1 hidden COUNT sorted descending, and
        // field 2 hidden and plain.
        for (int distinct = 0; distinct < 2; ++distinct)
            for (int states = 0; states < 16 * 16 * 16; ++states) {
                QueryDesign d = base;
                d.distinct = distinct;
                for (int f = 0; f < 3; ++f) {
                    const int st = (states >> (4 * f)) & 15;
                    DesignField& field = d.fields[f];
                    field.visible = st & 1;
                    field.aggregate = (st & 2) ? aggregates[f] : Aggregate::None;
                    field.criterion = (st & 4) ? QString::fromUtf8(criteria[f][(st & 2) ? 1 : 0]) : QString();
                    field.sort = (st & 8) ? SortOrder::Descending : SortOrder::None;
                }
                const QString sql = generateSql(d, DatabaseKind(kind));
                // Every generated text must run; on failure, the message shows the SQL with the
                // database's error.
                QVERIFY2(q.exec(sql), qPrintable(sql + QStringLiteral("\n") + q.lastError().text()));
                // A design with no visible field selects *, which repeats names such as id and
                // nome across tables, so the uniqueness check is skipped.
                if (sql.contains(QStringLiteral("\n  *\n")))
                    continue; // every column of every table: the tables' own names
                const QSqlRecord record = q.record();
                QSet<QString> names;
                // Names are upper-cased before the check, so two names that differ only in case
                // count as the same.
                for (int c = 0; c < record.count(); ++c)
                    names.insert(record.fieldName(c).toUpper());
                QVERIFY2(names.size() == record.count(), qPrintable(sql));
                ++designs;
            }
        // Only designs that passed the name check are counted, and they must be more than half of
        // the 8192.
        QVERIFY(designs > 4096);
    }
    // Runs after the scope has ended, so no QSqlDatabase or QSqlQuery still uses the connection.
    QSqlDatabase::removeDatabase(connection);
}

void TestQueryDesign::schemaRoundTrip_data()
{
    QTest::addColumn<QueryDesign>("design");
    QTest::newRow("empty") << QueryDesign();
    QTest::newRow("sales") << salesDesign();
    QueryDesign all = salesDesign();
    all.distinct = true;
    all.tables[0].schema = QStringLiteral("vendas");
    // The largest coordinate is 1000000 (schemaRejects refuses 1000001), and negative values are
    // allowed.
    all.tables[1].position = QPoint(-30, 1000000);
    all.links[0].kind = JoinKind::Right;
    // Tab, a backslash followed by n, quotes and CR LF in the alias, along with a backslash in the
    // criterion, all go through the escaping.
    all.fields[0].alias = QStringLiteral("Razão\tSocial\\n \"x\"\r\n");
    all.fields[0].criterion = QStringLiteral("IN ('a\\b', 'c')");
    all.fields[0].visible = false;
    all.fields[1].aggregate = Aggregate::Avg;
    all.fields[1].sort = SortOrder::Descending;
    all.addTable(QString(), QStringLiteral("Tabela com espaço"));
    QTest::newRow("every setting, escapes") << all;
}

void TestQueryDesign::schemaRoundTrip()
{
    QFETCH(QueryDesign, design);
    const QString text = writeSchemaText(design);
    QVERIFY(text.startsWith(QStringLiteral("GR-QUERY-DESIGN 1\n")));
    const QueryDesign back = readSchemaText(text);
    // Reading gives back an equal design, and writing that again gives the same text.
    QVERIFY(back == design);
    QCOMPARE(writeSchemaText(back), text);
    // Line ends turned into CR LF by some tool still read.
    QString crlf = text;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QVERIFY(readSchemaText(crlf) == design);
}

void TestQueryDesign::schemaRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // A valid header and DISTINCT record, as a prefix for later cases. The records that follow
    // must come in the order TABLE, LINK, FIELD.
    const QString h = QStringLiteral("GR-QUERY-DESIGN 1\nDISTINCT\t0\n");
    QTest::newRow("empty") << "" << "linha 1: texto vazio";
    QTest::newRow("other format") << "<xml/>" << "linha 1: não é um desenho";
    QTest::newRow("newer version") << "GR-QUERY-DESIGN 2\nDISTINCT\t0\n" << "versão 2 não suportada";
    QTest::newRow("no distinct") << "GR-QUERY-DESIGN 1\n" << "falta o registro DISTINCT";
    QTest::newRow("table before distinct") << "GR-QUERY-DESIGN 1\nTABLE\t\tA\tA\t0\t0\n" << "linha 2: falta o registro DISTINCT";
    // The LINK on the fourth line of the text names table 1, but only table 0 is placed.
    QTest::newRow("link to a table not placed") << h + "TABLE\t\tA\tA\t0\t0\nLINK\t0\tX\t1\tX\tINNER\n" << "linha 4: número fora da faixa";
    // FIELD needs 8 tab-separated parts, counting the record name: table, column, visible, alias,
    // aggregate, criterion and sort.
    QTest::newRow("field count") << h + "TABLE\t\tA\tA\t0\t0\nFIELD\t0\tX\t1\n" << "linha 4: 4 campos onde se esperavam 8";
    // Numbers with a leading zero are refused, and coordinates above 1000000 are out of range.
    QTest::newRow("number with leading zero") << h + "TABLE\t\tA\tA\t01\t0\n" << "número inválido";
    QTest::newRow("coordinate out of range") << h + "TABLE\t\tA\tA\t1000001\t0\n" << "fora da faixa";
    QTest::newRow("unknown escape") << h + "TABLE\t\tA\\x\tA\t0\t0\n" << "escape desconhecido";
    QTest::newRow("escape at the end") << h + "TABLE\t\tA\\\tA\t0\t0\n" << "escape incompleto";
    QTest::newRow("unknown join") << h + "TABLE\t\tA\tA\t0\t0\nLINK\t0\tX\t0\tY\tFULL\n" << "tipo de ligação desconhecido";
    QTest::newRow("unknown aggregate") << h + "TABLE\t\tA\tA\t0\t0\nFIELD\t0\tX\t1\t\tSTDEV\t\tNONE\n" << "agregação desconhecida";
    // Table aliases are compared without regard to case, so "a" repeats "A".
    QTest::newRow("repeated alias") << h + "TABLE\t\tA\tA\t0\t0\nTABLE\t\tB\ta\t0\t0\n" << "apelido de tabela repetido";
    QTest::newRow("records out of order") << h + "TABLE\t\tA\tA\t0\t0\nFIELD\t0\tX\t1\t\tNONE\t\tNONE\nLINK\t0\tX\t0\tY\tINNER\n"
                                          << "registro LINK fora de ordem";
    QTest::newRow("unknown record") << h + "VIEW\tx\n" << "registro desconhecido";
    QTest::newRow("bad flag") << "GR-QUERY-DESIGN 1\nDISTINCT\tS\n" << "indicador inválido";
}

void TestQueryDesign::schemaRejects()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // readSchemaText reports a damaged text by throwing platform::Exception, whose message starts
    // with a fixed prefix followed by the line number.
    try {
        readSchemaText(text);
        QFAIL("read a damaged text");
    } catch (const platform::Exception& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY(e.message().startsWith(QStringLiteral("Desenho da consulta ilegível, linha ")));
    }
}

QTEST_GUILESS_MAIN(TestQueryDesign)
#include "test_query_design.moc"
