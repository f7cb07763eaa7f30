/*
 * Tests the reporting data module TClienteDMGeradorRelatorios against SQLite and, where a server
 * is configured, PostgreSQL. For each test, prepare builds a fresh database from the demo DDL
 * script and seeds three rows. It then writes a UTF-16LE data-link file naming that database and
 * sets the program globals (folder, connection state, connection file, user code and a fixed
 * clock). Only after that is the module constructed into the global ClienteDMGeradorRelatorios.
 * init gives each test a ScriptedInteraction whose recorded messages the tests inspect, and
 * cleanup deletes the module and the interaction and resets the folder and clock.
 */
#include "data/UntClienteDMGeradorRelatorios.h"

#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/ui/ScriptedInteraction.h"
#include "shell/UVariaveis.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace platform;

namespace {

// Runs a SQL script (statements end with ';' at the end of a line; "--" lines are comments).
bool runScript(QSqlDatabase& db, const QString& file)
{
    // Returns false only when the file cannot be opened; an empty file runs nothing and returns
    // true.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString stmt;
    // Lines accumulate with their newline until a trimmed line ends with ';', so "CREATE TABLE T
    // (", " A INT", ");" run together as one statement when the third line arrives. A "--" after
    // code on the same line is kept, and any text after the last ';' is never executed.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        stmt += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            QSqlQuery q(db);
            // Stops at the first failing statement after logging it with the driver's error;
            // statements already run stay applied.
            if (!q.exec(stmt)) {
                qWarning("%s: %s", qPrintable(stmt), qPrintable(q.lastError().text()));
                return false;
            }
            // Cleared only after a successful run, so the next statement starts empty.
            stmt.clear();
        }
    }
    return true;
}

// A UTF-16LE data-link file with its BOM and the two header lines, as Windows writes it.
void writeUdl(const QString& path, const QString& initString)
{
    // Every line ends in "\r\n", including the init string itself.
    const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n") +
                         initString + QStringLiteral("\r\n");
    // The bytes are the FF FE mark, then each UTF-16 code unit low byte first: 'P' (0x0050)
    // becomes 50 00. Characters outside the BMP are already two QChar surrogates and are written
    // one unit at a time.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    QFile f(path);
    // A failed open writes nothing and reports nothing; the test then fails when the module tries
    // to connect.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace

// The column name "backend" is what PREPARE fetches, so the two macros must be used as a pair.
#define BACKENDS_DATA()                                   \
    QTest::addColumn<QString>("backend");                 \
    QTest::newRow("sqlite") << QStringLiteral("sqlite");  \
    QTest::newRow("postgresql") << QStringLiteral("pg")

// Only the PostgreSQL branch of prepare can return false, so only that row is skipped. The module
// is stored in the global as well as in dm because cleanup deletes it through the global.
#define PREPARE()                                                        \
    QFETCH(QString, backend);                                            \
    if (!prepare(backend))                                               \
        QSKIP("PostgreSQL not configured (GR_TEST_PG_HOST)");            \
    auto* dm = ClienteDMGeradorRelatorios = new TClienteDMGeradorRelatorios()

class TestDataModule : public QObject {
    Q_OBJECT
    QString m_folder;
    // Created in init and deleted in cleanup, so each test row starts with no recorded messages.
    ui::ScriptedInteraction* m_ui = nullptr;

    // The system's tables on a fresh database, a data-link file TESTE.UDL naming it in the
    // program folder, and the globals of a started program.
    bool prepare(const QString& backend)
    {
        // A new folder on every call, so every test row gets its own GERADOR.DB and TESTE.UDL.
        m_folder = testsupport::tempFolder();
        QString init;
        QSqlDatabase db;
        // This connection name is removed before prepare returns, so the next call can add it
        // again.
        const QString setup = QStringLiteral("dm-setup");
        if (backend == QLatin1String("sqlite")) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), setup);
            db.setDatabaseName(m_folder + QStringLiteral("GERADOR.DB"));
            init = QStringLiteral("Provider=SQLite;Data Source=GERADOR.DB");
        } else {
            testsupport::PgServer pg;
            // False when no server is configured; PREPARE turns this into a skip, not a failure.
            if (!testsupport::pgServer(&pg))
                return false;
            // An empty name means the database could not be created.
            const QString name = testsupport::createPgDatabase(QStringLiteral("grdm"));
            if (name.isEmpty())
                return false;
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), setup);
            db.setHostName(pg.host);
            db.setPort(pg.port);
            db.setUserName(pg.user);
            db.setDatabaseName(name);
            init = QStringLiteral("Provider=PostgreSQL;Data Source=%1,%2;Initial Catalog=%3;User ID=%4;Password=\"\"")
                       .arg(pg.host).arg(pg.port).arg(name, pg.user);
        }
        // The && skips the script when the open fails; the DDL file is chosen by the same backend
        // test as above.
        bool ok = db.open() &&
                  runScript(db, testsupport::sourcePath(backend == QLatin1String("sqlite") ? QStringLiteral("demo/ddl/sqlite.sql")
                                                                                       : QStringLiteral("demo/ddl/postgresql.sql")));
        if (ok) {
            QSqlQuery q(db);
            // The seeds are one cube 'Vendas' created by user '03', one CONFIG_REL row for screen
            // 'VENDAS' and one user '01'. Later counts of 1 and the preserved creating user '03'
            // depend on them.
            ok = q.exec(QStringLiteral("INSERT INTO CONFIG_GERADOR_CUBO (CGC_CODIGO_ESTRUTURADO, CGC_NOME_CUBO, "
                                       "CGC_USUARIO_CRIACAO_ID) VALUES ('01', 'Vendas', '03')")) &&
                 q.exec(QStringLiteral("INSERT INTO CONFIG_REL (CONFR_TELA, CONFR_NOME_RELATORIO) VALUES ('VENDAS', 'Lista')")) &&
                 q.exec(QStringLiteral("INSERT INTO TBUSUARIOSSENHAS (CODIGO, NOME, CODFILIAL) VALUES ('01', 'ANA', '01')"));
        }
        // The handle is closed and released before removeDatabase because Qt keeps and warns about
        // a connection while a QSqlDatabase copy of it still exists.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(setup);
        // A setup failure here ends the whole test run, unlike the false returns above, which only
        // skip.
        if (!ok)
            qFatal("cannot prepare the %s database", qPrintable(backend));
        writeUdl(m_folder + QStringLiteral("TESTE.UDL"), init);
        setProgramFolder(m_folder);
        LimparVariaveis();
        // Set to 1 here; the connection tests expect 2 once an open has been attempted.
        EstadoConexao = 1;
        ArquivoConexao = QStringLiteral("TESTE.UDL");
        // The user code and the clock set below are the values the audit test expects in the
        // creation and alteration columns.
        CodigoUsuario = QStringLiteral("07");
        setCurrentDateTime(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
        return true;
    }

    // Runs on the module's own connection, so it sees that connection's changes. It returns the
    // first column of the first row, or -1 when the query fails or yields no row, which keeps an
    // error apart from a count of zero.
    int count(TClienteDMGeradorRelatorios* dm, const QString& sql)
    {
        QSqlQuery q(dm->Conexao->database());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void init() { m_ui = new ui::ScriptedInteraction(); }
    // Runs after every test row even when it failed. The global is nulled so the next test's
    // module is not mistaken for this one.
    void cleanup()
    {
        delete ClienteDMGeradorRelatorios;
        ClienteDMGeradorRelatorios = nullptr;
        delete m_ui;
        setProgramFolder(QString());
        setCurrentDateTime(QDateTime());
    }

    // Checks the wiring: client dataset to provider to query, and the data source over its client
    // dataset. It also checks that the default SQL matches no rows, the timeouts (30 for
    // QryGeral2, 100 elsewhere), the connection settings, the 8 queries and 7 client datasets, and
    // that every dataset has both handlers.
    void componentsAndSettings()
    {
        QVERIFY(prepare(QStringLiteral("sqlite")));
        auto* dm = ClienteDMGeradorRelatorios = new TClienteDMGeradorRelatorios();
        QCOMPARE(dm->CDGeradorRelatorios->name(), QStringLiteral("CDGeradorRelatorios"));
        QCOMPARE(dm->CDGeradorRelatorios->provider(), dm->PGeradorRelatorios);
        QCOMPARE(dm->PGeradorRelatorios->dataSet(), dm->QryGeradorRelatorios);
        QCOMPARE(dm->DSConfigRelatorios->dataSet(), dm->CDConfigRelatorios);
        QCOMPARE(dm->QryGeradorRelatorios->sql(), QStringLiteral("SELECT * FROM CONFIG_GERADOR_RELATORIO WHERE CGR_CODIGO_ID IS NULL"));
        QCOMPARE(dm->QryUsuarios->sql(), QStringLiteral("SELECT * FROM TBUSUARIOSSENHAS WHERE CODIGO IS NULL"));
        QCOMPARE(dm->QryGeral2->commandTimeout(), 30);
        // QryGeral2 is excluded because it alone has the shorter timeout checked above.
        for (Query* q : dm->Consultas())
            if (q != dm->QryGeral2)
                QCOMPARE(q->commandTimeout(), 100);
        QCOMPARE(dm->Conexao->connectionTimeout(), 100);
        QCOMPARE(dm->Conexao->commandTimeout(), 100);
        QCOMPARE(dm->Conexao->isolationLevel(), IsolationLevel::ReadCommitted);
        QVERIFY(!dm->Conexao->keepConnection());
        QCOMPARE(dm->Consultas().size(), 8);
        QCOMPARE(dm->ConjuntosDados().size(), 7);
        for (ClientDataSet* cd : dm->ConjuntosDados()) {
            QVERIFY(cd->onReconcileError);
            QVERIFY(cd->provider()->onDataRequest);
        }
        // the destruction closes the connection
        dm->Conexao->open();
        // Left open on purpose so that cleanup's delete exercises the closing.
        QVERIFY(dm->Conexao->connected());
    }

    void connectsThroughTheDataLinkFileOnce_data() { BACKENDS_DATA(); }
    // The connection string is built from ArquivoConexao at the first open only. Renaming the
    // global afterwards changes nothing, and opening a client dataset on a closed connection
    // reconnects with the old string.
    void connectsThroughTheDataLinkFileOnce()
    {
        PREPARE();
        QVERIFY(!dm->Conexao->connected());
        dm->Conexao->open();
        QVERIFY(dm->Conexao->connected());
        QCOMPARE(EstadoConexao, 2);
        QCOMPARE(dm->Conexao->connectionString(), QStringLiteral("File Name=") + m_folder + QStringLiteral("TESTE.UDL"));
        // After a window disconnects, the next read reopens with the string built before.
        dm->Conexao->close();
        // Closes the module's queries, so the next open must go back through the provider and
        // reconnect.
        FecharConsultas(dm);
        ArquivoConexao = QStringLiteral("OUTRO.UDL");
        dm->CDGeradorCubo->close();
        // The request sets the SQL the provider will run; it has to come before open.
        dm->CDGeradorCubo->dataRequest(QStringLiteral("SELECT * FROM CONFIG_GERADOR_CUBO"));
        dm->CDGeradorCubo->open();
        QVERIFY(dm->Conexao->connected());
        QCOMPARE(dm->CDGeradorCubo->recordCount(), 1);
        QVERIFY(dm->Conexao->connectionString().endsWith(QStringLiteral("TESTE.UDL")));
        QVERIFY(dm->QryGeradorCubo->isActive());
        FecharConsultas(dm);
        QVERIFY(!dm->QryGeradorCubo->isActive());
        QCOMPARE(dm->CDGeradorCubo->recordCount(), 1); // client datasets keep their rows
        // A successful connection records no messages.
        QVERIFY(m_ui->messages().isEmpty());
    }

    // A missing file shows exactly one notice titled "Aviso" that names the file, then throws
    // SilentAbort. EstadoConexao still becomes 2 although nothing connected.
    void missingDataLinkFileShowsTheNoticeAndAborts()
    {
        QVERIFY(prepare(QStringLiteral("sqlite")));
        ArquivoConexao = QStringLiteral("NAOEXISTE.UDL");
        ClienteDMGeradorRelatorios = new TClienteDMGeradorRelatorios();
        QVERIFY_THROWS_EXCEPTION(SilentAbort, ClienteDMGeradorRelatorios->Conexao->open());
        QCOMPARE(m_ui->messages().size(), 1);
        const QString text = m_ui->messages().first().text;
        QVERIFY(text.startsWith(QStringLiteral("Não foi possível estabelecer a conexão com o banco de dados \n"
                                               "\"Arquivo de conexão não encontrado!\".\n")));
        QVERIFY(text.contains(QStringLiteral("NAOEXISTE.UDL")));
        QCOMPARE(m_ui->messages().first().title, QStringLiteral("Aviso"));
        QCOMPARE(EstadoConexao, 2);
    }

    // Each row gives an init string and a fragment the resulting exception message must contain;
    // every row includes a password the message must not reveal.
    void badDataLinkFilesFailTheOpeningWithTheirCause_data()
    {
        QTest::addColumn<QString>("init");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown provider") << "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=x.accdb;Password=Segredo1"
                                          << "Microsoft.ACE.OLEDB.12.0";
        QTest::newRow("malformed") << "Provider=SQLite;Data Source=\"GERADOR.DB;Password=Segredo1" << "aspas";
        QTest::newRow("wrong database file") << "Provider=SQLite;Data Source=OUTRO.DB;Password=Segredo1" << "OUTRO.DB";
    }
    void badDataLinkFilesFailTheOpeningWithTheirCause()
    {
        QFETCH(QString, init);
        QFETCH(QString, expected);
        QVERIFY(prepare(QStringLiteral("sqlite")));
        // Overwrites the good TESTE.UDL that prepare just wrote.
        writeUdl(m_folder + QStringLiteral("TESTE.UDL"), init);
        auto* dm = ClienteDMGeradorRelatorios = new TClienteDMGeradorRelatorios();
        // SilentAbort is caught first so that, should it derive from Exception, it still fails the
        // test instead of passing as an ordinary error.
        try {
            dm->Conexao->open();
            QFAIL("connected");
        } catch (const SilentAbort&) {
            QFAIL("silent abort");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            QVERIFY(!e.message().contains(QStringLiteral("Segredo1")));
        }
        // These failures travel only as exceptions; no notice is recorded.
        QVERIFY(m_ui->messages().isEmpty());
    }

    void auditColumnsOnInsertAndEdit_data() { BACKENDS_DATA(); }
    // A new cube row gets the creating user and date on append, with no altering user. Editing it
    // before the save also sets the altering user, and the key is filled in by the save. Editing
    // the seeded row keeps creator '03' and writes '07' as altering user.
    void auditColumnsOnInsertAndEdit()
    {
        PREPARE();
        auto* cd = dm->CDGeradorCubo;
        cd->dataRequest(QStringLiteral("SELECT * FROM CONFIG_GERADOR_CUBO WHERE CGC_CODIGO_ID IS NULL"));
        cd->open();
        cd->append();
        QCOMPARE(cd->fieldByName(QStringLiteral("CGC_USUARIO_CRIACAO_ID"))->asString(), QStringLiteral("07"));
        QCOMPARE(cd->fieldByName(QStringLiteral("CGC_DT_CRIACAO"))->asDateTime(), QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
        QVERIFY(cd->fieldByName(QStringLiteral("CGC_USUARIO_ALTERACAO_ID"))->isNull());
        cd->fieldByName(QStringLiteral("CGC_NOME_CUBO"))->setAsString(QStringLiteral("Estoque"));
        cd->post();
        // inserted and edited again before the save: both creation columns and the altering user
        cd->edit();
        cd->post();
        QCOMPARE(cd->fieldByName(QStringLiteral("CGC_USUARIO_ALTERACAO_ID"))->asString(), QStringLiteral("07"));
        // The return is compared as a count of failed changes: 0 here, 1 in
        // failedApplyGoesToTheReconcileDialog.
        QCOMPARE(cd->applyUpdates(0), 0);
        QVERIFY(!cd->fieldByName(QStringLiteral("CGC_CODIGO_ID"))->isNull());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM CONFIG_GERADOR_CUBO WHERE CGC_NOME_CUBO = 'Estoque' AND "
                                          "CGC_USUARIO_CRIACAO_ID = '07' AND CGC_USUARIO_ALTERACAO_ID = '07' AND "
                                          "CGC_DT_CRIACAO IS NOT NULL")), 1);
        // an edit of an existing row writes the altering user and leaves the creating user alone
        cd->close();
        cd->dataRequest(QStringLiteral("SELECT * FROM CONFIG_GERADOR_CUBO WHERE CGC_NOME_CUBO = 'Vendas'"));
        cd->open();
        cd->edit();
        cd->post();
        QCOMPARE(cd->applyUpdates(0), 0);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM CONFIG_GERADOR_CUBO WHERE CGC_NOME_CUBO = 'Vendas' AND "
                                          "CGC_USUARIO_CRIACAO_ID = '03' AND CGC_USUARIO_ALTERACAO_ID = '07'")), 1);
        // the other two tables
        dm->CDGeradorRelatorios->dataRequest(QStringLiteral("SELECT * FROM CONFIG_GERADOR_RELATORIO WHERE CGR_CODIGO_ID IS NULL"));
        dm->CDGeradorRelatorios->open();
        dm->CDGeradorRelatorios->append();
        QCOMPARE(dm->CDGeradorRelatorios->fieldByName(QStringLiteral("CGR_USUARIO_CRIACAO_ID"))->asString(), QStringLiteral("07"));
        dm->CDGeradorRelatorios->post();
        QCOMPARE(dm->CDGeradorRelatorios->applyUpdates(0), 0);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM CONFIG_GERADOR_RELATORIO WHERE CGR_USUARIO_CRIACAO_ID = '07'")), 1);
        dm->CDConfigRelatorios->dataRequest(QStringLiteral("SELECT * FROM CONFIG_REL"));
        dm->CDConfigRelatorios->open();
        dm->CDConfigRelatorios->edit();
        // For CONFIG_REL the altering user is already set by edit, before post.
        QCOMPARE(dm->CDConfigRelatorios->fieldByName(QStringLiteral("CONFR_USUARIO_ALTERACAO_ID"))->asString(), QStringLiteral("07"));
        dm->CDConfigRelatorios->post();
        QCOMPARE(dm->CDConfigRelatorios->applyUpdates(0), 0);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL WHERE CONFR_USUARIO_ALTERACAO_ID = '07'")), 1);
    }

    void updateTables_data() { BACKENDS_DATA(); }
    // The aliased SELECT below would hide the table from a name read out of the query text, so
    // saving it shows the handler's name is what the provider uses.
    void updateTables()
    {
        PREPARE();
        // CONFIG_REL and CONFIG_GERADOR_CUBO come from their table-name handlers, whatever the SQL;
        // the catalogue's from its query text.
        QString name;
        dm->PConfigRelatoriosGetTableName(*dm->PConfigRelatorios, name);
        QCOMPARE(name, QStringLiteral("CONFIG_REL"));
        dm->CDConfigRelatorios->dataRequest(QStringLiteral("SELECT R.* FROM CONFIG_REL R WHERE R.CONFR_TELA = 'VENDAS'"));
        dm->CDConfigRelatorios->open();
        dm->CDConfigRelatorios->edit();
        dm->CDConfigRelatorios->fieldByName(QStringLiteral("CONFR_FILTRAR"))->setAsString(QStringLiteral("S"));
        dm->CDConfigRelatorios->post();
        QCOMPARE(dm->CDConfigRelatorios->applyUpdates(0), 0);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL WHERE CONFR_FILTRAR = 'S'")), 1);
        QCOMPARE(dm->PGeradorRelatorios->resolveTableName(), QStringLiteral("CONFIG_GERADOR_RELATORIO"));
        QCOMPARE(dm->PGeradorCubo->resolveTableName(), QStringLiteral("CONFIG_GERADOR_CUBO"));
    }

    // The row is deleted behind the dataset, so the saved edit finds nothing to update and
    // applyUpdates counts one failure. The pending change survives, and refresh with it still
    // pending throws.
    void failedApplyGoesToTheReconcileDialog()
    {
        QVERIFY(prepare(QStringLiteral("sqlite")));
        auto* dm = ClienteDMGeradorRelatorios = new TClienteDMGeradorRelatorios();
        auto* cd = dm->CDGeradorCubo;
        cd->dataRequest(QStringLiteral("SELECT * FROM CONFIG_GERADOR_CUBO"));
        cd->open();
        dm->ExecutarSQL(QStringLiteral("DELETE FROM CONFIG_GERADOR_CUBO"));
        cd->edit();
        cd->fieldByName(QStringLiteral("CGC_NOME_CUBO"))->setAsString(QStringLiteral("Outro"));
        cd->post();
        QCOMPARE(cd->applyUpdates(0), 1);
        QCOMPARE(cd->changeCount(), 1); // the dialog's answer (Abort when not confirmed) keeps the change
        QVERIFY_THROWS_EXCEPTION(Exception, cd->refresh());
    }

    void executarSql_data() { BACKENDS_DATA(); }
    // With no transaction, ExecutarSQL commits on its own. After an "A" it commits the open
    // transaction, so 'X', 'Y' and 'Z' each stay: 3 rows once the seeded row is gone. The failing
    // DELETE records one plain message naming the table; the comparison ignores case because
    // PostgreSQL folds unquoted names to lower case.
    void executarSql()
    {
        PREPARE();
        dm->ExecutarSQL(QStringLiteral("DELETE FROM CONFIG_REL WHERE CONFR_TELA = 'VENDAS'"));
        QVERIFY(!dm->Conexao->inTransaction());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL")), 0);
        QVERIFY(m_ui->messages().isEmpty());
        // inside an open transaction: runs in it and commits it
        dm->ControlarTransacao(QStringLiteral("A"));
        QVERIFY(dm->Conexao->inTransaction());
        dm->ExecutarSQL(QStringLiteral("INSERT INTO CONFIG_REL (CONFR_TELA) VALUES ('X')"));
        QVERIFY(!dm->Conexao->inTransaction());
        dm->ControlarTransacao(QStringLiteral("R")); // nothing open: nothing happens
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL")), 1);
        // a failure rolls the transaction back and shows the error's text alone
        dm->ControlarTransacao(QStringLiteral("A"));
        dm->ExecutarSQL(QStringLiteral("INSERT INTO CONFIG_REL (CONFR_TELA) VALUES ('Y')"));
        dm->ControlarTransacao(QStringLiteral("A"));
        dm->ExecutarSQL(QStringLiteral("INSERT INTO CONFIG_REL (CONFR_TELA) VALUES ('Z')"));
        dm->ExecutarSQL(QStringLiteral("DELETE FROM TABELA_QUE_NAO_EXISTE"));
        QVERIFY(!dm->Conexao->inTransaction());
        QCOMPARE(m_ui->messages().size(), 1);
        QCOMPARE(m_ui->messages().first().type, ui::ScriptedInteraction::Recorded::Type::Plain);
        QVERIFY2(m_ui->messages().first().text.contains(QStringLiteral("tabela_que_nao_existe"), Qt::CaseInsensitive),
                 qPrintable(m_ui->messages().first().text));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL")), 3);
    }

    void controlarTransacao_data() { BACKENDS_DATA(); }
    // Only "A", "C" and "R" act, and they are case-sensitive: "a" merely opens the connection. A
    // second "A" keeps the one transaction, and "R" undoes the delete applied inside it, restoring
    // the count of 1. The last "C" finds nothing open, since ExecutarSQL has already committed.
    void controlarTransacao()
    {
        PREPARE();
        // any other code only opens the connection
        dm->ControlarTransacao(QStringLiteral("a"));
        QVERIFY(dm->Conexao->connected());
        QVERIFY(!dm->Conexao->inTransaction());
        dm->ControlarTransacao(QStringLiteral("C"));
        QVERIFY(!dm->Conexao->inTransaction());
        // a second "A" does nothing; "R" undoes an apply made inside
        dm->ControlarTransacao(QStringLiteral("A"));
        dm->ControlarTransacao(QStringLiteral("A"));
        auto* cd = dm->CDConfigRelatorios;
        cd->dataRequest(QStringLiteral("SELECT * FROM CONFIG_REL"));
        cd->open();
        cd->remove();
        QCOMPARE(cd->applyUpdates(0), 0);
        QVERIFY(dm->Conexao->inTransaction());
        dm->ControlarTransacao(QStringLiteral("R"));
        QVERIFY(!dm->Conexao->inTransaction());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL")), 1);
        dm->ControlarTransacao(QStringLiteral("A"));
        dm->ExecutarSQL(QStringLiteral("UPDATE CONFIG_REL SET CONFR_FILTRAR = 'N'"));
        dm->ControlarTransacao(QStringLiteral("C"));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL WHERE CONFR_FILTRAR = 'N'")), 1);
    }

    void secondRequestReplacesTheFirst_data() { BACKENDS_DATA(); }
    // A second dataRequest replaces the first query's SQL even though the first was never opened.
    // Only CODIGO comes back, so NOME is not a field at all.
    void secondRequestReplacesTheFirst()
    {
        PREPARE();
        auto* cd = dm->CDUsuarios;
        cd->dataRequest(QStringLiteral("SELECT NOME FROM TBUSUARIOSSENHAS WHERE CODFILIAL = '01' ORDER BY NOME"));
        cd->close();
        cd->dataRequest(QStringLiteral("SELECT CODIGO FROM TBUSUARIOSSENHAS"));
        QCOMPARE(dm->QryUsuarios->sql(), QStringLiteral("SELECT CODIGO FROM TBUSUARIOSSENHAS"));
        cd->open();
        QCOMPARE(cd->fieldCount(), 1);
        QCOMPARE(cd->fieldByName(QStringLiteral("CODIGO"))->asString(), QStringLiteral("01"));
        QVERIFY(!cd->findField(QStringLiteral("NOME")));
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDataModule)
#include "test_datamodule.moc"
