/*
 * Tests the report data module's output components: the QuotedStr script function its report
 * offers, the settings of its report, designer and export filters, and two runs that prepare a
 * template and export it to a file. init builds a fresh module for each test, after pointing the
 * program folder at a temporary folder and setting the shell's connection variables; cleanup
 * deletes it and clears the folder. The two tests that read data first call makeDatabase, which
 * writes a SQLite file and the data-link file that ArquivoConexao names into that folder. They
 * expect the module's connection to stay closed until a template's query needs it.
 */
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Environment.h"
#include "platform/core/TextDecoding.h"
#include "platform/report/preview/PreviewWindow.h"
#include "platform/report/TemplateFile.h"
#include "platform/script/ScriptError.h"
#include "platform/ui/ScriptedInteraction.h"
#include "shell/UVariaveis.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace platform;
using namespace platform::report;
using platform::script::Value;

namespace {

// A SQLite database with the system's tables and two cubes, named by a data-link file.
void makeDatabase(const QString& folder)
{
    const QString name = QStringLiteral("components-setup");
    {
        // The connection lives in this inner block, so no QSqlDatabase handle is still alive when
        // removeDatabase runs below; Qt warns if a removed connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folder + QStringLiteral("GERADOR.DB"));
        QVERIFY(db.open());
        // The shared DDL script is run statement by statement, because one QSqlQuery::exec takes a
        // single statement.
        QFile f(testsupport::sourcePath(QStringLiteral("demo/ddl/sqlite.sql")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString stmt;
        // Lines are added to stmt until one ends in a semicolon, so a statement written over
        // several lines runs as one exec; lines starting with -- are dropped before they reach it.
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            if (line.trimmed().startsWith(QLatin1String("--")))
                continue;
            stmt += line + QLatin1Char('\n');
            if (line.trimmed().endsWith(QLatin1Char(';'))) {
                QSqlQuery q(db);
                // The driver's error text is printed if a DDL statement fails, which names the
                // statement's problem in the test log.
                QVERIFY2(q.exec(stmt), qPrintable(q.lastError().text()));
                // Clearing after each exec starts the next statement empty; without it every exec
                // would repeat the statements before it.
                stmt.clear();
            }
        }
        QSqlQuery q(db);
        // Two cubes with codes '01' and '02'. Their names carry accented letters, and the second
        // carries an apostrophe written as '' inside the SQL literal, so the tests below see
        // quoting and Windows-1252 output on real data.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO CONFIG_GERADOR_CUBO (CGC_CODIGO_ESTRUTURADO, CGC_NOME_CUBO) "
                                      "VALUES ('01', 'Vendas por região')")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO CONFIG_GERADOR_CUBO (CGC_CODIGO_ESTRUTURADO, CGC_NOME_CUBO) "
                                      "VALUES ('02', 'Estoque d''água')")));
        db.close();
    }
    // Removing the named connection lets the next test's makeDatabase register the same name
    // again.
    QSqlDatabase::removeDatabase(name);
    // The data-link file names GERADOR.DB with no folder, the file created above in the same
    // folder; init sets ArquivoConexao to TESTE.UDL, the name this file is written under.
    const QString udl = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                       "Provider=SQLite;Data Source=GERADOR.DB\r\n");
    QFile f(folder + QStringLiteral("TESTE.UDL"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Written as UTF-8; the lines are separated by CR LF.
    f.write(udl.toUtf8());
}

} // namespace

class TestOutputComponents : public QObject {
    Q_OBJECT
    QString m_folder;
    // Records and answers the user interaction the code under test raises during one test; created
    // in init and deleted in cleanup.
    ui::ScriptedInteraction* m_ui = nullptr;

private Q_SLOTS:
    void init()
    {
        // Created before the module below is built.
        m_ui = new ui::ScriptedInteraction();
        m_folder = testsupport::tempFolder();
        // makeDatabase writes its files into this temporary folder, and ArquivoConexao below names
        // the data-link file without a folder.
        setProgramFolder(m_folder);
        // Called before the two assignments below, so the module is built with these values rather
        // than with whatever the variables held before.
        LimparVariaveis();
        EstadoConexao = 1;
        ArquivoConexao = QStringLiteral("TESTE.UDL");
        // The module is created after the variables above are set, and cleanup deletes it, so each
        // test works on a new one.
        ClienteDMGeradorRelatorios = new TClienteDMGeradorRelatorios();
    }
    void cleanup()
    {
        delete ClienteDMGeradorRelatorios;
        // Reset to null so no later code reaches a deleted module through the global.
        ClienteDMGeradorRelatorios = nullptr;
        delete m_ui;
        // An empty folder clears the setting made in init.
        setProgramFolder(QString());
    }

    // The function name is looked up without regard to case. Each inner quote is doubled and the
    // whole is wrapped in quotes: a''b has two quotes, which become four, giving 'a''''b'; the
    // empty text gives ''.
    void quotedStr_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("result");
        QTest::newRow("inner quote") << "QuotedStr" << "O'Brien" << "'O''Brien'";
        QTest::newRow("empty") << "QuotedStr" << "" << "''";
        QTest::newRow("upper") << "QUOTEDSTR" << "Vendas" << "'Vendas'";
        QTest::newRow("lower") << "quotedstr" << "a''b" << "'a''''b'";
    }
    // Called as a script function of the report, in any letter case.
    void quotedStr()
    {
        QFETCH(QString, name);
        QFETCH(QString, argument);
        QFETCH(QString, result);
        Report& r = *ClienteDMGeradorRelatorios->frxReport1;
        // The call goes through the report's script scope by the row's name, in the row's letter
        // case.
        QCOMPARE(r.scope().call(name, {Value::fromText(argument)}).toText(), result);
    }

    void quotedStrRegistrationAndHandler()
    {
        Report& r = *ClienteDMGeradorRelatorios->frxReport1;
        // The lookup uses the lower-case name and is expected to find the function declared as
        // QuotedStr.
        const script::Function* f = r.scope().find(QStringLiteral("quotedstr"));
        QVERIFY(f);
        // Declaration, category and description are the texts the module registers, compared
        // exactly.
        QCOMPARE(f->declaration.text, QStringLiteral("function QuotedStr(const S: string): string"));
        QCOMPARE(f->category, QStringLiteral("Minhas Funções"));
        QCOMPARE(f->description, QStringLiteral("Retorna uma String entre aspas."));
        QVERIFY(r.scope().categories().contains(QStringLiteral("Minhas Funções")));
        // A number is converted to text; a null value cannot be and fails the call.
        QCOMPARE(r.scope().call(QStringLiteral("QuotedStr"), {Value::fromInteger(12)}).toText(), QStringLiteral("'12'"));
        // A null argument raises ScriptError from the call instead of returning a value.
        QVERIFY_THROWS_EXCEPTION(script::ScriptError, r.scope().call(QStringLiteral("QuotedStr"), {Value::null()}));
        // Other names reaching the handler give nothing.
        QVERIFY(ClienteDMGeradorRelatorios->frxReport1UserFunction(QStringLiteral("OUTRA"), {Value::fromText(QStringLiteral("x"))})
                    .isNull());
    }

    // The components' settings the system relies on.
    void settings()
    {
        // Each check reads the module's own component objects.
        auto* dm = ClienteDMGeradorRelatorios;
        // Printing of empty reports is expected to be off both on the report and in its current
        // template's settings.
        QVERIFY(!dm->frxReport1->printIfEmpty);
        QVERIFY(!dm->frxReport1->reportTemplate().settings.printIfEmpty);
        // The report is expected to point at the module's PDF export, mail export and designer
        // settings objects, compared by pointer.
        QCOMPARE(dm->frxReport1->pdfExport(), dm->frxPDFExport1);
        QCOMPARE(dm->frxReport1->mailExport(), dm->frxMailExport1);
        QCOMPARE(dm->frxReport1->designerSettings(), dm->Designer);
        // The designer's default font and its template file extension, fr3.
        QCOMPARE(dm->Designer->defaultFont.family(), QStringLiteral("Arial"));
        QCOMPARE(dm->Designer->defaultFont.pixelSize(), 13);
        QCOMPARE(dm->Designer->templateExtension, QStringLiteral("fr3"));
        // The PDF export embeds fonts; the mail export shows its dialog.
        QVERIFY(dm->frxPDFExport1->embedFonts);
        QVERIFY(dm->frxMailExport1->showDialog);
        // Every filter serves the previews of the process; the e-mail export is left out of the menu.
        const QList<ExportFilter*> all = registeredExportFilters();
        // Every export filter registered in the process is counted, and the module's mail export
        // is among them.
        QCOMPARE(all.size(), 23);
        QVERIFY(all.contains(dm->frxMailExport1));
        // A preview over an empty prepared report is built just to count its export menu, one
        // entry fewer than the registered filters.
        PreviewWindow w(PreparedReport{});
        QCOMPARE(w.exportMenuActions().size(), 22);
        // The spreadsheet (BIFF) export's scale, tolerance, page fitting, picture output and
        // company text as the module sets them.
        QCOMPARE(dm->frxBIFFExport1->rowHeightScale, 1.0);
        QCOMPARE(dm->frxBIFFExport1->inaccuracy, 10.0);
        QVERIFY(!dm->frxBIFFExport1->fitToPages);
        QVERIFY(dm->frxBIFFExport1->pictures);
        QVERIFY(!dm->frxBIFFExport1->company.isEmpty());
    }

    // A catalogue template carries its own query, which runs on the module's connection,
    // opened on demand.
    void templateQueryOnTheConnection()
    {
        // The catalogue database and the data-link file must exist before prepare opens the
        // connection.
        makeDatabase(m_folder);
        auto* dm = ClienteDMGeradorRelatorios;
        // The connection is expected to be closed before any report runs.
        QVERIFY(!dm->Conexao->connected());
        Template t;
        // The template's own query is named Cubos and ordered by code, so the rows come out as
        // '01' and then '02'.
        t.queries << QueryDef{QStringLiteral("Cubos"),
                              QStringLiteral("SELECT CGC_NOME_CUBO FROM CONFIG_GERADOR_CUBO ORDER BY CGC_CODIGO_ESTRUTURADO")};
        Band b;
        b.type = BandType::MasterData;
        // The master band repeats once for each row of the Cubos query.
        b.dataSet = QStringLiteral("Cubos");
        b.height = 50;
        ReportObject o;
        // The bracketed expression calls QuotedStr on the field, so Estoque d'água prints as
        // 'Estoque d''água'.
        o.text = QStringLiteral("[QuotedStr(<Cubos.\"CGC_NOME_CUBO\">)]");
        o.width = 1500;
        o.height = 50;
        b.objects << o;
        t.bands << b;
        saveTemplate(t, m_folder + QStringLiteral("CUBOS.FR3"));
        // The template is saved to a file and loaded back, so the test goes through the file
        // format rather than through a template held in memory.
        QVERIFY(dm->frxReport1->loadFromFile(m_folder + QStringLiteral("CUBOS.FR3")));
        // Progress off, so prepare opens no progress window.
        dm->frxReport1->showProgress = false;
        // Preparing runs the template's query, which is expected to open the module's connection,
        // as the next line checks.
        QVERIFY2(dm->frxReport1->prepare(), qPrintable(dm->frxReport1->lastError()));
        QVERIFY(dm->Conexao->connected());
        // A fixed file name with the dialog and progress turned off, so the export writes without
        // asking.
        dm->frxCSVExport1->fileName = m_folder + QStringLiteral("CUBOS.CSV");
        dm->frxCSVExport1->showDialog = false;
        dm->frxCSVExport1->showProgress = false;
        QVERIFY(dm->frxReport1->exportTo(*dm->frxCSVExport1));
        QFile f(dm->frxCSVExport1->fileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The CSV file is read as Windows-1252. It holds one quoted name per row in code order,
        // with no header line, and each line ends in CR LF.
        QCOMPARE(fromWindows1252(f.readAll()),
                 QStringLiteral("'Vendas por região'\r\n'Estoque d''água'\r\n"));
    }
    // Per-screen templates see the calling screen's rows as "DadosRelatorio", under the
    // aliases the caller sets.
    void screenRowsAsDadosRelatorio()
    {
        // The module's connection reads this database when CDDadosRelatorios opens its query.
        makeDatabase(m_folder);
        auto* dm = ClienteDMGeradorRelatorios;
        // The module is expected to register DSDadosRelatorio on its report under the name
        // DadosRelatorio.
        QVERIFY(dm->DSDadosRelatorio);
        QCOMPARE(dm->DSDadosRelatorio->name(), QStringLiteral("DadosRelatorio"));
        QCOMPARE(dm->frxReport1->dataSet(QStringLiteral("DadosRelatorio")), dm->DSDadosRelatorio);
        // Closed before the query is changed, then opened again below, so the new SQL is what
        // runs.
        dm->CDDadosRelatorios->close();
        dm->CDDadosRelatorios->dataRequest(
            QStringLiteral("SELECT CGC_CODIGO_ESTRUTURADO, CGC_NOME_CUBO FROM CONFIG_GERADOR_CUBO ORDER BY 1"));
        dm->CDDadosRelatorios->open();
        // Each alias has the form field=alias; here every field keeps its own name, so the
        // template can address the columns by their SQL names.
        dm->DSDadosRelatorio->setFieldAliases(
            {QStringLiteral("CGC_CODIGO_ESTRUTURADO=CGC_CODIGO_ESTRUTURADO"), QStringLiteral("CGC_NOME_CUBO=CGC_NOME_CUBO")});
        Template t;
        Band b;
        b.type = BandType::MasterData;
        b.dataSet = QStringLiteral("DadosRelatorio");
        b.height = 50;
        ReportObject o;
        // Two fields separated by a space and printed unquoted: the row 02 prints as 02 Estoque
        // d'água.
        o.text = QStringLiteral("[<DadosRelatorio.\"CGC_CODIGO_ESTRUTURADO\">] [<DadosRelatorio.\"CGC_NOME_CUBO\">]");
        o.width = 1500;
        o.height = 50;
        b.objects << o;
        t.bands << b;
        saveTemplate(t, m_folder + QStringLiteral("TELA.FR3"));
        QVERIFY(dm->frxReport1->loadFromFile(m_folder + QStringLiteral("TELA.FR3")));
        dm->frxReport1->showProgress = false;
        QVERIFY2(dm->frxReport1->prepare(), qPrintable(dm->frxReport1->lastError()));
        // The plain-text export writes to a fixed file with its dialog and progress turned off.
        dm->frxSimpleTextExport1->fileName = m_folder + QStringLiteral("TELA.TXT");
        dm->frxSimpleTextExport1->showDialog = false;
        dm->frxSimpleTextExport1->showProgress = false;
        QVERIFY(dm->frxReport1->exportTo(*dm->frxSimpleTextExport1));
        QFile f(dm->frxSimpleTextExport1->fileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Code and name on each line, with the apostrophe kept single because no QuotedStr is
        // applied.
        QCOMPARE(fromWindows1252(f.readAll()), QStringLiteral("01 Vendas por região\r\n02 Estoque d'água\r\n"));
    }
};

// QTEST_MAIN supplies main() and the application object; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestOutputComponents)
#include "test_output_components.moc"
