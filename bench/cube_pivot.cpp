// Opening the benchmark cube (1,000,000 sales): query, load into the cube, pivot, and pivot again
// after moving fields. Its floor is the shared pivot_baseline program (SQLite C API into
// dictionary-coded columns), run beside it on the same data file: compare whole processes.
//
//   cube_pivot DB OUT.csv            the cube over the SQLite file DB; the pivot's cells to OUT.csv
//   cube_pivot --udl FILE OUT.csv    the same over the connection of a data-link file (PostgreSQL)
//   cube_pivot --create DB [ROWS]    builds the benchmark table VENDAS (1,000,000 rows)
//
// Prints one JSON line: query_s (connect and run the query), load_s (rows into the cube),
// pivot_s, total_s, relayout_s (best of five), cells, rows, grand_sum, peak_mb, and processor
// times (*_cpu_s), steadier than wall time on a busy machine.
#include "platform/core/Allocator.h"
#include "platform/cube/Cube.h"
#include "platform/cube/Slice.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace platform;
using namespace platform::cube;

namespace {

// CAT is the first character of PRODUTO; the ten category names begin with the distinct letters A
// to J, so CAT takes ten values.
const char* kSql = "SELECT V.*, substr(V.PRODUTO, 1, 1) AS CAT FROM VENDAS V";

// This is processor time for the whole process in seconds, so time spent waiting on a busy machine
// does not inflate it the way it inflates wall time.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// On Linux ru_maxrss is the peak resident size in kilobytes over the life of the process, so one
// reading at the end covers every phase.
long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Any existing file is deleted first, so each --create starts from an empty table. The function
// returns false if opening, CREATE or any INSERT fails, after printing the SQL error for the last
// two.
bool createDatabase(const QString& path, int rows)
{
    QFile::remove(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    {
        QSqlQuery q(db);
        // Journalling and synchronous writes are turned off to speed up the bulk insert; the file
        // is only benchmark data.
        q.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        if (!q.exec(QStringLiteral("CREATE TABLE VENDAS (ID INTEGER PRIMARY KEY, DATA TEXT, CLIENTE TEXT, PRODUTO TEXT, "
                                   "REGIAO TEXT, VENDEDOR TEXT, QTD INTEGER, VALOR REAL)"))) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return false;
        }
        const QStringList categorias = {"Alimentos", "Bebidas",    "Cosméticos",  "Decoração", "Eletrônicos",
                                        "Ferragens", "Games",      "Higiene",     "Iluminação", "Jardinagem"};
        QStringList produtos;
        // Products take category i % 10 and number i + 1 padded to three digits: i=0 gives
        // "Alimentos 001", i=13 gives "Bebidas 014".
        for (int i = 0; i < 200; ++i)
            produtos << QStringLiteral("%1 %2").arg(categorias[i % 10]).arg(i + 1, 3, 10, QLatin1Char('0'));
        const QStringList prefixos = {"Comercial", "Distribuidora", "Mercado", "Ferragens", "Construtora",
                                      "Loja",      "Armazém",       "Casa",    "Depósito",  "Atacado"};
        QStringList clientes;
        for (int i = 0; i < 500; ++i)
            clientes << QStringLiteral("%1 %2 Ltda").arg(prefixos[i % 10]).arg(i + 1, 3, 10, QLatin1Char('0'));
        const QStringList regioes = {"Norte", "Nordeste", "Centro-Oeste", "Sudeste", "Sul"};
        QStringList vendedores;
        for (int i = 0; i < 50; ++i)
            vendedores << QStringLiteral("Vendedor %1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // The fixed seed makes every --create with the same ROWS produce the same rows, so
        // grand_sum can be compared between runs.
        std::mt19937 rng(20240101);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        // All inserts run inside one transaction, committed after the last row.
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO VENDAS VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        const QDate start(2023, 1, 1);
        for (int id = 1; id <= rows; ++id) {
            const int qtd = 1 + pick(50);
            q.addBindValue(id);
            q.addBindValue(start.addDays(pick(730)).toString(Qt::ISODate));
            q.addBindValue(clientes[pick(500)]);
            q.addBindValue(produtos[pick(200)]);
            // every region/seller pair occurs: the first 250 rows walk them all
            q.addBindValue(regioes[id <= 250 ? (id - 1) % 5 : pick(5)]);
            // For example, id 7 gives region index 1 and seller index 1, and id 250 gives region 4
            // and seller 49.
            q.addBindValue(vendedores[id <= 250 ? (id - 1) / 5 : pick(50)]);
            q.addBindValue(qtd);
            // pick(99900) + 100 lies between 100 and 99999, so the unit price runs from 1.00 to
            // 999.99 and VALOR is QTD times that.
            q.addBindValue(qtd * (100 + pick(99900)) / 100.0);
            if (!q.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
                return false;
            }
        }
        db.commit();
    }
    db.close();
    return true;
}

// A field is quoted only when it holds a comma or a double quote, and inner quotes are doubled:
// a"b becomes "a""b".
QString csvText(const QString& s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')))
        return s;
    return QLatin1Char('"') + QString(s).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Every displayed cell and total of the pivot as CSV lines.
int writeCsv(const Cube& cube, const Slice& slice, const QString& path)
{
    QFile f(path);
    // If the output file cannot be opened, the function returns -1, and main reports that value as
    // cells.
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    QTextStream out(&f);
    out << "REGIAO,VENDEDOR,CAT,SUM,COUNT\n";
    const PivotResult& res = slice.result();
    // At a level beyond the line's depth, the line is a total there and prints "*". Otherwise the
    // ancestor at level + 1 gives a position p, and code[level + 1][p] indexes that field's
    // dimension values.
    auto label = [&](const PivotAxis& axis, const AxisLine& line, int level) {
        if (level >= line.depth)
            return QStringLiteral("*");
        const int p = axis.ancestor(line, level + 1);
        return csvText(cube.dimension(axis.fields[level]).values[axis.code[level + 1][p]].toString());
    };
    int cells = 0;
    for (const AxisLine& r : res.rows.lines)
        for (const AxisLine& c : res.columns.lines) {
            // Measure 0 is SUM(VALOR) and measure 1 is COUNT, in the order main adds them. A cell
            // whose count is null is skipped, so only filled cells and totals are written.
            const QVariant sum = res.value(r, c, 0);
            const QVariant count = res.value(r, c, 1);
            if (count.isNull())
                continue;
            out << label(res.rows, r, 0) << ',' << label(res.rows, r, 1) << ',' << label(res.columns, c, 0) << ','
                << QString::number(sum.toDouble(), 'f', 2) << ',' << qlonglong(count.toDouble()) << '\n';
            ++cells;
        }
    return cells;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tuneAllocator(); // as the program does at start-up
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QStringList args = app.arguments().mid(1);
    // --create is checked before the other forms, and ROWS defaults to 1,000,000.
    if (args.size() >= 2 && args[0] == QLatin1String("--create")) {
        const int rows = args.size() > 2 ? args[2].toInt() : 1000000;
        return createDatabase(args[1], rows) ? 0 : 1;
    }
    // The --udl form needs exactly three arguments; without it, exactly two are required.
    const bool udl = args.size() == 3 && args[0] == QLatin1String("--udl");
    if (args.size() != 2 && !udl) {
        std::fprintf(stderr, "usage: cube_pivot DB OUT.csv | cube_pivot --udl FILE OUT.csv | cube_pivot --create DB [ROWS]\n");
        return 2;
    }
    const QString dbPath = udl ? args[1] : args[0];
    const QString outPath = udl ? args[2] : args[1];
    if (!QFileInfo::exists(dbPath)) {
        std::fprintf(stderr, "%s: no such file (cube_pivot --create %s)\n", qPrintable(dbPath), qPrintable(dbPath));
        return 1;
    }

    QElapsedTimer t;
    t.start();
    const double cpuStart = cpuSeconds();
    Connection conn;
    // A data-link file is passed as File Name= with its absolute path; a bare database path
    // becomes a SQLite connection string.
    conn.setConnectionString(udl ? QStringLiteral("File Name=") + QFileInfo(dbPath).absoluteFilePath()
                                 : QStringLiteral("Provider=SQLite;Data Source=") + QFileInfo(dbPath).absoluteFilePath());
    conn.open();
    Query query(&conn, QStringLiteral("QrySQL"));
    query.setCommandTimeout(100);
    Provider provider(&query, QStringLiteral("PSQL"));
    ClientDataSet cds(QStringLiteral("CDSQL"));
    cds.setProvider(&provider);
    // query_s covers both connecting and this request through the Query, Provider and
    // ClientDataSet chain.
    cds.dataRequest(QString::fromLatin1(kSql));
    const double querySeconds = t.nsecsElapsed() / 1e9;

    t.restart();
    Cube cube;
    cube.setDataSet(&cds);
    // If the cube fails to open, its lastError text is printed and the program exits with status
    // 1.
    if (!cube.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(cube.lastError()));
        return 1;
    }
    const double loadSeconds = t.nsecsElapsed() / 1e9;

    t.restart();
    Slice slice(&cube);
    slice.moveField(QStringLiteral("REGIAO"), Area::Rows);
    slice.moveField(QStringLiteral("VENDEDOR"), Area::Rows);
    slice.moveField(QStringLiteral("CAT"), Area::Columns);
    slice.setTotals(QStringLiteral("VENDEDOR"), true);
    slice.addMeasure(QStringLiteral("VALOR"), Aggregate::Sum);
    slice.addMeasure(QString(), Aggregate::Count);
    // Because result() is called inside the timed span, pivot_s includes building the pivot and
    // not just the field moves.
    slice.result();
    const double pivotSeconds = t.nsecsElapsed() / 1e9;
    // The processor time for opening spans query, load and pivot; writing the CSV comes after it
    // and is not counted.
    const double openCpu = cpuSeconds() - cpuStart;
    const int cells = writeCsv(cube, slice, outPath);

    // The drag of a field, five times (back to the first layout in between, not timed): the best
    // counts, as a busy machine only ever adds time.
    double relayoutSeconds = 1e30, relayoutCpu = 1e30, firstRelayout = 0;
    for (int round = 0; round < 5; ++round) {
        // From the second round on, the first layout is restored and computed outside the timer,
        // so each timed round starts from the same state.
        if (round > 0) {
            slice.moveField(QStringLiteral("VENDEDOR"), Area::Rows);
            slice.moveField(QStringLiteral("CAT"), Area::Columns);
            slice.result();
        }
        t.restart();
        const double relayoutCpu0 = cpuSeconds();
        // Each timed relayout swaps the axes: CAT moves to rows and VENDEDOR to columns.
        slice.moveField(QStringLiteral("CAT"), Area::Rows);
        slice.moveField(QStringLiteral("VENDEDOR"), Area::Columns);
        slice.result();
        // The first round is also kept alone, as first_relayout_s, beside the best of the five.
        if (round == 0)
            firstRelayout = t.nsecsElapsed() / 1e9;
        relayoutSeconds = std::min(relayoutSeconds, t.nsecsElapsed() / 1e9);
        relayoutCpu = std::min(relayoutCpu, cpuSeconds() - relayoutCpu0);
    }
    const double peakMb = peakRssKb() / 1024.0;
    // total_s is query plus load plus pivot; the CSV and the relayouts are left out.
    const double total = querySeconds + loadSeconds + pivotSeconds;
    const int rowCount = cube.rowCount();
    // This reads measure 0, the VALOR sum, at AxisLine{0, 0} on both axes and reports it as
    // grand_sum.
    const double grand = slice.result().value(AxisLine{0, 0}, AxisLine{0, 0}, 0).toDouble();
    cube.close();

    std::printf("{\"query_s\":%.4f, \"load_s\":%.4f, \"pivot_s\":%.4f, \"total_s\":%.4f, \"relayout_s\":%.4f, "
                "\"cells\":%d, \"rows\":%d, \"grand_sum\":%.2f, \"peak_mb\":%.1f, \"open_cpu_s\":%.4f, "
                "\"relayout_cpu_s\":%.4f, \"first_relayout_s\":%.4f}\n",
                querySeconds, loadSeconds, pivotSeconds, total, relayoutSeconds, cells, rowCount, grand, peakMb, openCpu,
                relayoutCpu, firstRelayout);
    return 0;
}
