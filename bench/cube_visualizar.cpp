// Visualizar of a cube of 1,000,000 sales on SQLite, as a whole: notice, working copy, query,
// load, layout and the first paint of the pivot grid, measured through the cube window itself.
// The cube, its query and its layout are those of the pivot benchmark (cube_pivot), which this
// program runs over the same database right after, so that both figures come from one run.
//
//   cube_visualizar [DB] [ROWS]     (DB is made with ROWS sales when it does not exist)
#include "common/UFerramentas.h"
#include "cubes/UntCuboDecisao.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Environment.h"
#include "platform/cube/Cube.h"
#include "platform/cube/Slice.h"
#include "platform/cube/widgets/PivotGrid.h"
#include "platform/ui/ScriptedInteraction.h"
#include "shell/UVariaveis.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

// This is the same query cube_pivot runs, so both programs build the same cube from the same
// table.
const char* kSql = "SELECT V.*, substr(V.PRODUTO, 1, 1) AS CAT FROM VENDAS V";

// On failure, the helper prints the SQL and the driver error to stderr and returns false; each
// caller decides whether to stop.
bool exec(QSqlQuery& q, const QString& sql)
{
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// The sales of the pivot benchmark: 500 customers, 200 products in 10 categories (first letter
// A to J), 5 regions, 50 sellers drawn apart from the region, QTD 1 to 50, VALOR in cents.
bool criarVendas(QSqlDatabase& db, int linhas)
{
    QSqlQuery q(db);
    if (!exec(q, QStringLiteral("CREATE TABLE VENDAS (ID INTEGER PRIMARY KEY, DATA TEXT, CLIENTE TEXT, PRODUTO TEXT, "
                                "REGIAO TEXT, VENDEDOR TEXT, QTD INTEGER, VALOR REAL)")))
        return false;
    const QStringList regioes = {"Norte", "Nordeste", "Centro-Oeste", "Sudeste", "Sul"};
    const QStringList tipos = {"Alimentos", "Bebidas", "Casa", "Decoração", "Eletro", "Ferragens", "Games",
                               "Higiene", "Informática", "Jardim"};
    // The fixed seed makes a newly created database hold the same rows on every run with the same
    // count.
    QRandomGenerator rnd(20240101);
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO VENDAS VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDate inicio(2023, 1, 1);
    for (int i = 1; i <= linhas; ++i) {
        const int cliente = rnd.bounded(500);
        const int produto = rnd.bounded(200);
        const int qtd = 1 + rnd.bounded(50);
        q.addBindValue(i);
        q.addBindValue(inicio.addDays(rnd.bounded(730)).toString(Qt::ISODate));
        // Customer numbers that are multiples of 7, including 0, are named "Armazém", and all
        // others "Cliente": 14 gives "Armazém 014", 15 gives "Cliente 015".
        q.addBindValue(QStringLiteral("%1 %2").arg(cliente % 7 ? QStringLiteral("Cliente") : QString::fromUtf8("Armazém"))
                           .arg(cliente, 3, 10, QLatin1Char('0')));
        // Products take type produto % 10 and their own number padded to three digits, so 23 gives
        // "Decoração 023", whose first letter becomes CAT.
        q.addBindValue(QStringLiteral("%1 %2").arg(tipos.at(produto % 10)).arg(produto, 3, 10, QLatin1Char('0')));
        q.addBindValue(regioes.at(rnd.bounded(5)));
        // The seller is drawn separately from the region, from "Vendedor 00" to "Vendedor 49".
        q.addBindValue(QStringLiteral("Vendedor %1").arg(rnd.bounded(50), 2, 10, QLatin1Char('0')));
        q.addBindValue(qtd);
        // 100 + bounded(9900) lies between 100 and 9999, so the unit price runs from 1.00 to 99.99
        // and VALOR is QTD times it.
        q.addBindValue(qtd * (100 + rnd.bounded(9900)) / 100.0);
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    // The function's result is whether the commit succeeded.
    return db.commit();
}

// The benchmark layout: rows REGIAO then VENDEDOR, columns CAT, SUM(VALOR) and COUNT, REGIAO
// subtotals and every total.
QByteArray layoutBenchmark()
{
    // The cube here carries only the four field definitions and no rows; it exists so a Slice can
    // be arranged and its layoutText serialised for the catalogue blob.
    platform::cube::Cube cubo;
    cubo.setRows({{QStringLiteral("REGIAO"), platform::DataType::String, {}},
                  {QStringLiteral("VENDEDOR"), platform::DataType::String, {}},
                  {QStringLiteral("CAT"), platform::DataType::String, {}},
                  {QStringLiteral("VALOR"), platform::DataType::Float, {}}});
    platform::cube::Slice fatia(&cubo);
    fatia.clear();
    fatia.moveField(QStringLiteral("REGIAO"), platform::cube::Area::Rows);
    fatia.moveField(QStringLiteral("VENDEDOR"), platform::cube::Area::Rows);
    fatia.moveField(QStringLiteral("CAT"), platform::cube::Area::Columns);
    fatia.setTotals(QStringLiteral("VENDEDOR"), false);
    fatia.addMeasure(QStringLiteral("VALOR"), platform::cube::Aggregate::Sum);
    fatia.addMeasure(QString(), platform::cube::Aggregate::Count);
    return fatia.layoutText().toUtf8();
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is used only when none is set, so the program can still run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The temporary folder holds the data-link file, the pivot CSV and, by default, the database;
    // all of it is deleted when main returns, so the default database is rebuilt on every run.
    QTemporaryDir temp;
    const QString banco = QFileInfo(args.value(1, temp.path() + QStringLiteral("/VENDAS_1M.DB"))).absoluteFilePath();
    const int linhas = args.value(2, QStringLiteral("1000000")).toInt();

    // The program folder: the data-link file and the cube catalogue beside the sales.
    const QString pasta = temp.path() + u'/';
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("preparo"));
        // Existence is checked before open, because opening creates the file. Only a new file gets
        // sales, so an existing database keeps its own row count whatever ROWS is.
        const bool novo = !QFileInfo::exists(banco);
        db.setDatabaseName(banco);
        if (!db.open() || (novo && !criarVendas(db, linhas)))
            return 1;
        QSqlQuery q(db);
        // The catalogue table is dropped and recreated each run, so it holds exactly the one entry
        // inserted below.
        exec(q, QStringLiteral("DROP TABLE IF EXISTS CONFIG_GERADOR_CUBO"));
        if (!exec(q, QStringLiteral("CREATE TABLE CONFIG_GERADOR_CUBO (CGC_CODIGO_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "CGC_CODIGO_ESTRUTURADO VARCHAR(20), CGC_NIVEL INTEGER, CGC_NOME_CUBO VARCHAR(100), "
                                    "CGC_DESCRICAO TEXT, CGC_NOME_ARQUIVO VARCHAR(255), CGC_ARQUIVO BLOB, "
                                    "CGC_ACESSOS_USUARIO TEXT, CGC_SQL TEXT, CGC_SQL_SCHEMA TEXT, CGC_FILTROS_SQL TEXT, "
                                    "CGC_USUARIO_CRIACAO_ID VARCHAR(20), CGC_DT_CRIACAO TIMESTAMP, "
                                    "CGC_USUARIO_ALTERACAO_ID VARCHAR(20))")))
            return 1;
        // The single entry has code '01', level 1, name 'Vendas', the benchmark SQL, the file name
        // BENCH.MDS, the serialised layout as its file contents and an access string.
        q.prepare(QStringLiteral("INSERT INTO CONFIG_GERADOR_CUBO (CGC_CODIGO_ESTRUTURADO, CGC_NIVEL, CGC_NOME_CUBO, "
                                 "CGC_SQL, CGC_NOME_ARQUIVO, CGC_ARQUIVO, CGC_ACESSOS_USUARIO) "
                                 "VALUES ('01', 1, 'Vendas', ?, 'BENCH.MDS', ?, '00001=V')"));
        q.addBindValue(QString::fromLatin1(kSql));
        q.addBindValue(layoutBenchmark());
        if (!q.exec())
            return 1;
        // This prints the actual row count, which differs from ROWS when the database already
        // existed.
        q.exec(QStringLiteral("SELECT COUNT(*) FROM VENDAS"));
        q.next();
        std::printf("{\"rows\":%lld}\n", q.value(0).toLongLong());
    }
    // The connection is removed only after the scope closes, once the db and query handles using
    // it are destroyed.
    QSqlDatabase::removeDatabase(QStringLiteral("preparo"));
    QFile udl(pasta + QStringLiteral("BENCH.UDL"));
    udl.open(QIODevice::WriteOnly);
    // The data-link file is one [oledb] section naming the SQLite provider and the database path,
    // with CRLF line ends.
    udl.write(QStringLiteral("[oledb]\r\nProvider=SQLite;Data Source=%1\r\n").arg(banco).toUtf8());
    udl.close();

    platform::ui::ScriptedInteraction seam; // nothing may wait for a person
    // The program folder and the shell globals are set before CriarForm, so the data module finds
    // BENCH.UDL in that folder when its connection opens.
    platform::setProgramFolder(pasta);
    LimparVariaveis();
    ModoExecucao = QStringLiteral("C");
    CodigoFilial = QStringLiteral("01");
    CodigoUsuario = QStringLiteral("01");
    ArquivoConexao = QStringLiteral("BENCH.UDL");
    EstadoConexao = 1;
    CriarForm(ClienteDMGeradorRelatorios);
    ClienteDMGeradorRelatorios->Conexao->open();

    auto* janela = new TFormCuboDecisao();
    janela->show();
    app.processEvents();
    // The menu text is the catalogue entry's code and name, "01" and "Vendas", joined by " - ".
    janela->SelecionarMenu(QStringLiteral("01 - Vendas"));
    janela->View_Menus->currentItem()->setSelected(true);

    QElapsedTimer relogio;
    relogio.start();
    // The timed span is the click handler plus the first grab of the grid view.
    janela->BtnVisualizarClick();
    janela->MDGrid->view()->grab(); // the first paint of the grid
    const double visualizar = relogio.nsecsElapsed() / 1e9;
    // The cell count is the grid model's rows times its columns.
    const int celulas = janela->MDGrid->model()->rowCount() * janela->MDGrid->model()->columnCount();
    // Any message captured by the interaction seam, or a cube left inactive, counts as failure;
    // the captured texts are joined by '|'.
    if (!seam.messages().isEmpty() || !janela->MDCube->active()) {
        std::fprintf(stderr, "Visualizar failed: %s\n", qPrintable(seam.texts().join(QLatin1Char('|'))));
        return 1;
    }
    std::printf("{\"visualizar_s\":%.3f,\"cube_rows\":%d,\"grid_cells\":%d}\n", visualizar, janela->MDCube->rowCount(),
                celulas);
    // Flushing here writes the measurement out before the child run, which may take minutes.
    std::fflush(stdout);
    // The window is deleted before the data module it uses is released.
    delete janela;
    LiberarForm(ClienteDMGeradorRelatorios);

    // The pivot benchmark over the same database, in the same run.
    const QString pivo = QCoreApplication::applicationDirPath() + QStringLiteral("/cube_pivot");
    if (!QFileInfo::exists(pivo)) {
        std::printf("{\"cube_pivot\":\"not built\"}\n");
        return 0;
    }
    QProcess processo;
    processo.start(pivo, {banco, temp.path() + QStringLiteral("/pivot.csv")});
    // The wait lasts 600000 ms, that is ten minutes; if the child has not finished by then, the
    // program exits with 1.
    if (!processo.waitForFinished(600000))
        return 1;
    const QByteArray saida = processo.readAllStandardOutput();
    std::printf("%s", saida.constData());
    double pivot = 0;
    // The JSON line with query_s and pivot_s gives the comparable figure, query plus load plus
    // pivot: for example, 3.0 s here against 2.0 s there prints a ratio of 1.50.
    for (const QByteArray& linha : saida.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(linha).object();
        if (o.contains(QStringLiteral("pivot_s")) && o.contains(QStringLiteral("query_s")))
            pivot = o.value(QStringLiteral("query_s")).toDouble() + o.value(QStringLiteral("load_s")).toDouble() +
                    o.value(QStringLiteral("pivot_s")).toDouble();
    }
    // If no such line was parsed, pivot stays 0 and no ratio is printed.
    if (pivot > 0)
        std::printf("{\"visualizar_s\":%.3f,\"cube_pivot_s\":%.3f,\"ratio\":%.2f}\n", visualizar, pivot,
                    visualizar / pivot);
    return 0;
}
