// report_pdf DB OUT.pdf [--template FILE] [--create] [--rows N] [--engine-only | --floor-only | --rounds K]
//
// Prepares the benchmark report (bench/report_pdf.fr3) over the SQLite database DB and
// writes OUT.pdf, printing one JSON line with the phase times. Then draws the same
// layout with a hand-written QPdfWriter loop (the floor) into OUT.floor.pdf and prints
// pages per second of both and their ratio. When DB does not exist (or with --create)
// the reference database is created first: 20,000 rows, or N rows (N / 40 customers).
//
// --engine-only: this process only loads the template, prepares and writes OUT.pdf the way
//   the program's unattended output does (its own font configuration, pages drawn as soon as
//   they are final), then prints one JSON line.
// --floor-only: this process only draws the floor into OUT.floor.pdf and prints one JSON line.
// --rounds K: runs K engine-only and K floor-only processes in turn and prints the best
//   wall time and peak memory of each, with their ratios.
#include "platform/core/Allocator.h"
#include "platform/report/export/PdfExport.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/TemplateFile.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <ctime>
#include <sys/resource.h>

using namespace platform::report;

namespace {

const char* benchSql = "SELECT ID, DATA, CLIENTE, PRODUTO, QTD, VALOR FROM VENDAS ORDER BY CLIENTE, DATA, ID";

// The query the floor reads. Ordering by CLIENTE first keeps each customer's rows together, and
// the floor's group break depends on that because it compares each row's CLIENTE with the previous
// row's.
double cpuSeconds()
{
    // Reads the POSIX per-process CPU clock, which counts every thread of this process.
    // Subtracting two readings gives the CPU cost of the work done between them.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

long peakRssKb()
{
    // ru_maxrss is the highest resident set size so far, reported in kilobytes on Linux. It never
    // decreases, so each reading covers everything the process has done up to that point.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

bool createDatabase(QSqlDatabase& db, int rows = 20000, int customers = 500)
{
    // Rebuilds VENDAS from scratch. On the first failing statement it prints the driver error and
    // returns false; otherwise it returns the result of the commit. Because the generator seed is
    // fixed, the same rows and customers counts always produce the same data.
    QSqlQuery q(db);
    // The drop's result is not checked; only the CREATE decides whether to continue.
    q.exec(QStringLiteral("DROP TABLE IF EXISTS VENDAS"));
    if (!q.exec(QStringLiteral("CREATE TABLE VENDAS (ID INTEGER PRIMARY KEY, DATA TEXT, CLIENTE TEXT, PRODUTO TEXT, "
                               "REGIAO TEXT, VENDEDOR TEXT, QTD INTEGER, VALOR REAL)"))) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return false;
    }
    const QStringList produtos = {"Parafuso sextavado", "Porca M8", "Arruela lisa", "Chave de fenda", "Alicate universal",
                                  "Martelo de unha", "Trena 5 m", "Nível de bolha", "Serrote", "Furadeira 600 W",
                                  "Broca 8 mm", "Lixa 120", "Fita isolante", "Cabo flexível 2,5", "Disjuntor 20 A",
                                  "Tomada dupla", "Interruptor simples", "Lâmpada LED 9 W", "Luva de raspa",
                                  "Óculos de proteção", "Cola instantânea", "Silicone incolor", "Tinta acrílica 3,6 L",
                                  "Rolo de lã", "Pincel 2\"", "Escada 5 degraus", "Carrinho de mão", "Enxada",
                                  "Mangueira 20 m", "Cadeado 40 mm"};
    const QStringList regioes = {"Norte", "Nordeste", "Centro-Oeste", "Sudeste", "Sul"};
    const QStringList vendedores = {"Ana", "Bruno", "Carla", "Diego", "Elisa", "Fábio", "Gisele", "Hugo", "Iara", "João"};
    const QStringList prefixos = {"Comercial", "Distribuidora", "Mercado", "Ferragens", "Construtora", "Loja", "Armazém",
                                  "Casa", "Depósito", "Atacado"};
    const QStringList nomes = {"Aurora", "Bandeirantes", "Cruzeiro", "Dourado", "Estrela", "Fênix", "Guarani", "Horizonte",
                               "Ipê", "Jequitibá", "Litoral", "Mantiqueira", "Nascente", "Oeste", "Pioneira",
                               "Quaresmeira", "Recanto", "Serrana", "Tropical", "União", "Vale", "Xingu", "Yara",
                               "Zênite", "Araucária"};
    QStringList clientes;
    // The prefix changes with every customer, the name changes every ten customers, and the
    // 1-based index is zero-padded to at least three digits. For example, i = 12 gives "Mercado
    // Bandeirantes 013 Ltda", since 12 % 10 = 2, (12 / 10) % 25 = 1 and 12 + 1 = 13.
    for (int i = 0; i < customers; ++i)
        clientes << QStringLiteral("%1 %2 %3 Ltda")
                        .arg(prefixos[i % prefixos.size()], nomes[(i / prefixos.size()) % nomes.size()])
                        .arg(i + 1, 3, 10, QLatin1Char('0'));
    std::mt19937 rng(20240101);
    // pick(n) returns a value in [0, n) by taking the generator's output modulo n. Draws happen in
    // a fixed order, so reordering the bind calls below changes the generated data even though the
    // seed stays the same.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // All inserts share one transaction, so SQLite commits once instead of once per row.
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO VENDAS VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDate start(2024, 1, 1);
    for (int id = 1; id <= rows; ++id) {
        const int qtd = 1 + pick(20);
        // pick(50000) yields 0 to 49999 hundredths, so the unit price runs from 1.50 to 501.49 in
        // steps of one cent.
        const double price = 1.5 + pick(50000) / 100.0;
        q.addBindValue(id);
        q.addBindValue(start.addDays(pick(366)).toString(Qt::ISODate));
        // The first `customers` rows go to each customer in turn, so every customer has at least
        // one sale whenever rows >= customers. Later rows pick a customer at random. With main's
        // customers = rows / 40 this always holds.
        q.addBindValue(clientes[id <= customers ? id - 1 : pick(customers)]);
        q.addBindValue(produtos[pick(produtos.size())]);
        q.addBindValue(regioes[pick(regioes.size())]);
        q.addBindValue(vendedores[pick(vendedores.size())]);
        q.addBindValue(qtd);
        // VALOR is rounded to cents. For example, qtd 3 at price 12.34 gives qRound(3702.0) / 100
        // = 37.02.
        q.addBindValue(qRound(qtd * price * 100) / 100.0);
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    return db.commit();
}

QString templatePath(const QString& given)
{
    // An explicit --template path wins. Otherwise report_pdf.fr3 is looked up in the directory of
    // this source file, as recorded in __FILE__ when it was compiled.
    if (!given.isEmpty())
        return given;
    QFileInfo source(QStringLiteral(__FILE__));
    QString path = source.dir().filePath(QStringLiteral("report_pdf.fr3"));
    if (source.isRelative()) // compiled from the build folder with a relative path
        path = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(path);
    return path;
}

// ------------------------------------------------------------------ the floor

struct Row {
    // One query row already formatted for drawing. value keeps the numeric VALOR so group and
    // grand totals are summed from numbers rather than from formatted text.
    QString id, data, cliente, produto, qtd, valor;
    QString clienteKey;
    double value;
};

// The benchmark layout drawn by hand, exactly as fixed in points: baselines from band tops.
double floorRun(QSqlDatabase& db, const QString& out, int* pagesOut, double* cpu)
{
    // The timed span includes running the query and reading every row, not only drawing. It
    // returns wall seconds, and hands back the page count and CPU seconds through the two
    // pointers.
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuSeconds();
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    QSqlQuery q(db);
    // Forward-only reading lets the driver avoid keeping rows already passed; the loop copies
    // every row into rows anyway before the layout starts.
    q.setForwardOnly(true);
    q.exec(QString::fromLatin1(benchSql));
    QVector<Row> rows;
    while (q.next()) {
        Row r;
        r.id = q.value(0).toString();
        // ISO dates become dd/MM/yyyy, so 2024-03-05 becomes 05/03/2024. The Brazilian locale
        // below turns 1234.5 into "1.234,50".
        r.data = QDate::fromString(q.value(1).toString(), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
        r.cliente = q.value(2).toString();
        r.produto = q.value(3).toString();
        r.qtd = q.value(4).toString();
        r.value = q.value(5).toDouble();
        r.valor = br.toString(r.value, 'f', 2);
        rows.append(r);
    }

    // Points per millimetre, about 2.835. The writer runs at 72 dpi, so one device unit is one
    // point and millimetre positions convert with a single multiply.
    const double mm = 72.0 / 25.4;
    // On A4, which is 297 mm tall, bottom sits 10 mm above the page edge. The footer occupies the
    // 14 points just above it, so footerTop is about 813.54 - 14 = 799.54 points.
    const double left = 10 * mm, top = 10 * mm, bottom = 287 * mm;
    const double footerH = 14, footerTop = bottom - footerH;
    enum Kind { Title, GroupHeader, Detail, GroupFooter, Summary };
    struct Band {
        Kind kind;
        int row;
        double subtotal;
    };
    // Sequence of bands, then pagination.
    QVector<Band> seq;
    // This builds the same band order as a grouped report: one title, then for each customer a
    // header, its detail rows and a footer carrying that customer's running subtotal, and finally
    // a summary holding the grand total.
    seq.append({Title, 0, 0});
    double total = 0, group = 0;
    for (int i = 0; i < rows.size(); ++i) {
        // A new group starts at the first row and wherever CLIENTE differs from the previous row.
        // Its footer is appended at the row whose successor differs, or at the last row.
        if (i == 0 || rows[i].cliente != rows[i - 1].cliente) {
            seq.append({GroupHeader, i, 0});
            group = 0;
        }
        seq.append({Detail, i, 0});
        group += rows[i].value;
        total += rows[i].value;
        if (i + 1 == rows.size() || rows[i + 1].cliente != rows[i].cliente)
            seq.append({GroupFooter, i, group});
    }
    seq.append({Summary, 0, total});
    // Fixed band heights in points, shared by pagination and by the baseline offsets used when
    // drawing.
    auto height = [](Kind k) {
        switch (k) {
        case Title: return 30.0;
        case GroupHeader: return 14.0;
        case Detail: return 11.0;
        case GroupFooter: return 14.0;
        case Summary: return 20.0;
        }
        return 0.0;
    };
    QVector<double> y(seq.size());
    QVector<int> page(seq.size());
    // Every band gets its top y and its page before anything is drawn. The footer prints "page n
    // of total", so the total page count must be known before the first page is finished.
    int pages = 1;
    double cursor = top;
    for (int i = 0; i < seq.size(); ++i) {
        const double h = height(seq[i].kind);
        // The title is placed only on page 1 and never triggers a break. The cursor then moves 16
        // points past the title's 30-point height.
        if (seq[i].kind == Title) {
            y[i] = cursor;
            page[i] = 1;
            cursor += h + 16; // title, then the page header
            continue;
        }
        // Bands are never split. A band whose bottom would pass footerTop moves to a new page,
        // starting 16 points below top, under the page header rule. For example, an 11-point
        // detail at cursor 790 would end at 801, which is past 799.54, so it starts the next page
        // at about 44.35.
        if (cursor + h > footerTop) {
            ++pages;
            cursor = top + 16;
        }
        y[i] = cursor;
        page[i] = pages;
        cursor += h;
    }

    // At 72 dpi one device unit is one point, so the layout numbers are used directly. Zero
    // margins put the origin at the page corner, matching the left and top offsets computed above.
    QPdfWriter writer(out);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    QFont regular(QStringLiteral("Liberation Sans"));
    regular.setPointSizeF(8);
    QFont bold = regular;
    bold.setBold(true);
    QFont title = bold;
    title.setPointSizeF(14);
    // The metrics are built for the writer device so that measured widths match the drawn text.
    // They are used for right alignment and for centring the footer.
    const QFontMetricsF fmRegular(regular, &writer), fmBold(bold, &writer);
    // Draws s so that it ends x millimetres from the left margin, by starting at that edge minus
    // the text's advance.
    auto right = [&](const QFontMetricsF& fm, double x, double base, const QString& s) {
        p.drawText(QPointF(left + x * mm - fm.horizontalAdvance(s), base), s);
    };
    // Drawn on every page. ID, Qtd and Valor are right-aligned to the same edges as the detail
    // columns, and the rule at top + 16 is where continuation pages start placing bands.
    auto pageHeader = [&]() {
        const double base = top + 11;
        p.setFont(bold);
        right(fmBold, 12, base, QStringLiteral("ID"));
        p.drawText(QPointF(left + 15 * mm, base), QStringLiteral("Data"));
        p.drawText(QPointF(left + 33 * mm, base), QStringLiteral("Cliente"));
        p.drawText(QPointF(left + 85 * mm, base), QStringLiteral("Produto"));
        right(fmBold, 140, base, QStringLiteral("Qtd"));
        right(fmBold, 190, base, QStringLiteral("Valor"));
        p.setPen(QPen(Qt::black, 0.5));
        p.drawLine(QPointF(left, top + 16), QPointF(left + 190 * mm, top + 16));
    };
    auto pageFooter = [&](int n) {
        p.setFont(regular);
        const QString s = QStringLiteral("Página %1 de %2").arg(n).arg(pages);
        // The footer text is centred within the 190 mm text width, 10 points below footerTop,
        // using the page total from the pagination pass.
        p.drawText(QPointF(left + (190 * mm - fmRegular.horizontalAdvance(s)) / 2, footerTop + 10), s);
    };
    // Whenever a band belongs to a later page, the current page gets its footer, a new page starts
    // and the header is redrawn. The last page's footer is drawn after the loop.
    int current = 1;
    pageHeader();
    for (int i = 0; i < seq.size(); ++i) {
        if (page[i] != current) {
            pageFooter(current);
            writer.newPage();
            ++current;
            pageHeader();
        }
        const Band& b = seq[i];
        switch (b.kind) {
        case Title:
            p.setFont(title);
            p.drawText(QPointF(left, y[i] + 20), QStringLiteral("Relatório de Vendas por Cliente"));
            break;
        case GroupHeader:
            p.setFont(bold);
            p.drawText(QPointF(left, y[i] + 10), QStringLiteral("Cliente: ") + rows[b.row].cliente);
            break;
        case Detail: {
            const Row& r = rows[b.row];
            const double base = y[i] + 8;
            p.setFont(regular);
            right(fmRegular, 12, base, r.id);
            p.drawText(QPointF(left + 15 * mm, base), r.data);
            p.drawText(QPointF(left + 33 * mm, base), r.cliente);
            p.drawText(QPointF(left + 85 * mm, base), r.produto);
            right(fmRegular, 140, base, r.qtd);
            right(fmRegular, 190, base, r.valor);
            break;
        }
        case GroupFooter:
        case Summary: {
            // The summary baseline sits 14 points down its 20-point band; group footers sit 10
            // points down their 14-point band.
            const double base = y[i] + (b.kind == Summary ? 14 : 10);
            p.setFont(bold);
            p.drawText(QPointF(left + 85 * mm, base),
                       b.kind == Summary ? QStringLiteral("Total geral") : QStringLiteral("Total do cliente"));
            right(fmBold, 190, base, br.toString(b.subtotal, 'f', 2));
            break;
        }
        }
    }
    pageFooter(current);
    // end() completes the PDF file, so the returned time includes writing it out.
    p.end();
    *pagesOut = pages;
    *cpu = cpuSeconds() - cpuStart;
    return timer.nsecsElapsed() / 1e9;
}

// Engine-only and floor-only processes in turn; the best of each, as whole processes.
int runRounds(const QString& self, const QString& db, const QString& out, const QString& templateFile, int rounds)
{
    // One entry per mode, in the same order as modes: index 0 is the engine and index 1 is the
    // floor. The times start huge so the first run replaces them, and rss 0 means no value has
    // been read yet.
    struct Best {
        double wall = 1e30, cpu = 1e30, renderPerPage = 1e30;
        long rss = 0;
        int pages = 0;
    } best[2];
    const char* modes[2] = {"--engine-only", "--floor-only"};
    for (int r = 0; r < rounds; ++r)
        for (int m = 0; m < 2; ++m) {
            // The parent has already created the database before runRounds runs, so each child
            // finds an existing file. --rows and --create are not passed on.
            QStringList args{db, out, QString::fromLatin1(modes[m])};
            if (!templateFile.isEmpty())
                args << QStringLiteral("--template") << templateFile;
            QProcess child;
            // Children write their errors straight to this process's stderr, while stdout is
            // captured to read their JSON line.
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QElapsedTimer t;
            t.start();
            child.start(self, args);
            // Each child gets at most an hour. A timeout or a non-zero exit aborts all remaining
            // rounds and returns 1.
            if (!child.waitForFinished(3600 * 1000) || child.exitCode() != 0) {
                std::fprintf(stderr, "%s %s failed\n", qPrintable(self), modes[m]);
                return 1;
            }
            // This wall time covers the whole child process, including start-up, application setup
            // and opening the database. It is therefore not the wall_s the child reports.
            const double wall = t.nsecsElapsed() / 1e9;
            // The last stdout line is taken as the JSON result. The remaining fields are read from
            // it by name.
            const QByteArray line = child.readAllStandardOutput().trimmed().split('\n').last();
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            Best& b = best[m];
            b.wall = qMin(b.wall, wall);
            b.cpu = qMin(b.cpu, o.value(QStringLiteral("cpu_s")).toDouble());
            // Only engine lines carry render_ms_per_page, so the floor's value stays at its
            // initial huge value and is never printed.
            if (o.contains(QStringLiteral("render_ms_per_page")))
                b.renderPerPage = qMin(b.renderPerPage, o.value(QStringLiteral("render_ms_per_page")).toDouble());
            // Peak memory: the smallest peak of the runs (the same work each time).
            const long rss = long(o.value(QStringLiteral("peak_rss_kb")).toDouble());
            b.rss = b.rss == 0 ? rss : qMin(b.rss, rss);
            // Pages come from the latest run, since every run does the same work.
            b.pages = o.value(QStringLiteral("pages")).toInt();
            // Adding 2 to the mode string drops its leading "--" in the progress line.
            std::printf("round %d %s: %.3f s wall, %s\n", r + 1, modes[m] + 2, wall, line.constData());
            std::fflush(stdout);
        }
    std::printf("best of %d, whole processes: engine %.3f s wall (%.3f s CPU, %d pages, %.3f ms/page drawing, peak %ld KiB); "
                "floor %.3f s wall (%.3f s CPU, %d pages, peak %ld KiB)\n",
                rounds, best[0].wall, best[0].cpu, best[0].pages, best[0].renderPerPage, best[0].rss, best[1].wall,
                best[1].cpu, best[1].pages, best[1].rss);
    // A ratio above 1 means the engine took longer, or used more peak memory, than the floor.
    std::printf("ratio engine/floor: wall %.2f, CPU %.2f, peak memory %.2f\n", best[0].wall / best[1].wall,
                best[0].cpu / best[1].cpu, double(best[0].rss) / double(best[1].rss));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The engine runs with the fonts of the program's unattended outputs (its own font configuration,
    // the report fonts only); the floors keep the system's.
    bool engineRun = true;
    // Raw argv is scanned before the application object exists. Any --floor-only or --rounds makes
    // this a non-engine run, and a FONTCONFIG_FILE already set in the environment is left in
    // charge.
    for (int i = 1; i < argc; ++i)
        engineRun = engineRun && std::strcmp(argv[i], "--floor-only") != 0 && std::strcmp(argv[i], "--rounds") != 0;
    if (engineRun && qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        useFontConfiguration(QStringLiteral(GR_FONT_CONFIG));
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QStringList args = app.arguments().mid(1);
    QString templateFile;
    bool create = false, engineOnly = false, floorOnly = false;
    int rows = 20000, rounds = 0;
    // Each recognised option is removed as it is consumed, and i steps back so the next item isn't
    // skipped; only positional arguments remain. A value-taking option is consumed only when a
    // value follows it. A value of 0, a negative number or a non-number becomes 1.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--template") && i + 1 < args.size()) {
            templateFile = args[i + 1];
            args.remove(i, 2);
            --i;
        } else if (args[i] == QLatin1String("--rows") && i + 1 < args.size()) {
            rows = qMax(1, args[i + 1].toInt());
            args.remove(i, 2);
            --i;
        } else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) {
            rounds = qMax(1, args[i + 1].toInt());
            args.remove(i, 2);
            --i;
        } else if (args[i] == QLatin1String("--create")) {
            create = true;
            args.remove(i--);
        } else if (args[i] == QLatin1String("--engine-only")) {
            engineOnly = true;
            args.remove(i--);
        } else if (args[i] == QLatin1String("--floor-only")) {
            floorOnly = true;
            args.remove(i--);
        }
    }
    // Exactly DB and OUT must remain. Unknown options, and a trailing --rows or --rounds with no
    // value, count as extra arguments and lead to the usage message.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: report_pdf DB OUT.pdf [--template FILE] [--create] [--rows N] "
                             "[--engine-only | --floor-only | --rounds K]\n");
        return 2;
    }
    if (!floorOnly)
        platform::tuneAllocator(); // as the program does at start-up; the floor stays a plain program
    const QString dbPath = args[0], out = args[1];
    // Existence is checked before opening, because opening a missing SQLite file creates it empty,
    // after which it could no longer be told apart from an existing database.
    const bool exists = QFile::exists(dbPath);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(dbPath);
    if (!db.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    if (!exists || create) {
        // One customer per 40 rows, with a minimum of one: 20,000 rows gives 500 customers, and 30
        // rows gives 1.
        if (!createDatabase(db, rows, qMax(1, rows / 40)))
            return 1;
        std::fprintf(stderr, "created %s\n", qPrintable(dbPath));
    }
    registerReportFonts();
    QString floorOut = out;
    // A trailing .pdf is removed regardless of case before adding the suffix. "out/Vendas.PDF"
    // becomes "out/Vendas.floor.pdf", and "x" becomes "x.floor.pdf".
    floorOut.replace(QRegularExpression(QStringLiteral("\\.pdf$"), QRegularExpression::CaseInsensitiveOption), QString());
    floorOut += QStringLiteral(".floor.pdf");
    if (rounds > 0)
        return runRounds(app.applicationFilePath(), dbPath, out, templateFile, rounds);
    if (floorOnly) {
        QElapsedTimer t;
        t.start();
        int pages = 0;
        double cpu = 0;
        floorRun(db, floorOut, &pages, &cpu);
        // wall_s is measured from the start of this branch, while cpu_s is the process's total CPU
        // time so far, start-up included.
        std::printf("{\"mode\":\"floor\", \"wall_s\":%.4f, \"cpu_s\":%.4f, \"pages\":%d, \"peak_rss_kb\":%ld}\n",
                    t.nsecsElapsed() / 1e9, cpuSeconds(), pages, peakRssKb());
        return 0;
    }
    if (engineOnly) {
        try {
            QElapsedTimer t;
            t.start();
            const QString path = templatePath(templateFile);
            ReportEngine engine;
            engine.setTemplate(loadTemplate(path), path);
            engine.setConnection(db);
            PdfSettings settings;
            std::unique_ptr<PdfDocumentWriter> writer;
            QElapsedTimer draw;
            qint64 drawing = 0;
            // The callback runs for each page as soon as it is final. The writer is created on the
            // first page so it can take the report title, so a report with no pages produces no
            // file. Only the time spent inside addPage counts as drawing, so prepare_s = wall -
            // render leaves drawing out.
            const PreparedReport report = engine.prepare([&](const PreparedReport& r, int page) {
                draw.start();
                if (!writer) {
                    settings.title = r.title;
                    writer = std::make_unique<PdfDocumentWriter>(out, settings);
                }
                writer->addPage(r, page);
                drawing += draw.nsecsElapsed();
            });
            // finish() is timed as drawing too.
            draw.start();
            if (writer)
                writer->finish();
            drawing += draw.nsecsElapsed();
            const double wall = t.nsecsElapsed() / 1e9, render = drawing / 1e9;
            // Pages per second are divided by at least one page, so an empty report still prints a
            // finite value.
            std::printf("{\"mode\":\"engine\", \"wall_s\":%.4f, \"cpu_s\":%.4f, \"prepare_s\":%.4f, \"render_s\":%.4f, "
                        "\"render_ms_per_page\":%.3f, \"pages\":%d, \"peak_rss_kb\":%ld}\n",
                        wall, cpuSeconds(), wall - render, render, 1000 * render / qMax(1, int(report.pages.size())),
                        int(report.pages.size()), peakRssKb());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }

    try {
        QElapsedTimer t;
        t.start();
        const double cpu0 = cpuSeconds();
        const QString path = templatePath(templateFile);
        const Template tmpl = loadTemplate(path);
        const double load = t.nsecsElapsed() / 1e9;

        t.restart();
        ReportEngine engine;
        engine.setTemplate(tmpl, path);
        engine.setConnection(db);
        const PreparedReport report = engine.prepare();
        const double prepare = t.nsecsElapsed() / 1e9;
        // The peak is read after prepare and before rendering, so the report can show the prepare
        // peak next to the end-of-run peak.
        const long rssPrepared = peakRssKb();

        t.restart();
        PdfExport::write(report, out);
        const double render = t.nsecsElapsed() / 1e9;
        // The engine's CPU time covers load, prepare and render, and stops before the floor runs.
        const double engineCpu = cpuSeconds() - cpu0;
        std::printf("{\"load_s\":%.4f, \"prepare_s\":%.4f, \"render_s\":%.4f, \"pages\":%d}\n", load, prepare, render,
                    int(report.pages.size()));
        std::fflush(stdout);

        int floorPages = 0;
        // Twice, the best one counts (the first run also pays for warming up).
        double floorCpu = 0, floorCpu2 = 0;
        // Both runs write the same floor file, and the second one also overwrites floorPages.
        double floor = floorRun(db, floorOut, &floorPages, &floorCpu);
        const double floor2 = floorRun(db, floorOut, &floorPages, &floorCpu2);
        floor = qMin(floor, floor2);
        floorCpu = qMin(floorCpu, floorCpu2);

        const double engineTotal = prepare + render;
        // Engine throughput counts prepare and render only; loading the template is left out.
        const double enginePps = report.pages.size() / engineTotal;
        const double floorPps = floorPages / floor;
        std::printf("engine: %d pages in %.3f s (prepare %.3f + render %.3f) = %.1f pages/s; peak RSS after prepare %ld KiB, "
                    "at end %ld KiB\n",
                    int(report.pages.size()), engineTotal, prepare, render, enginePps, rssPrepared, peakRssKb());
        std::printf("floor (hand-written QPdfWriter loop): %d pages in %.3f s = %.1f pages/s\n", floorPages, floor,
                    floorPps);
        std::printf("ratio engine/floor (pages per second): %.2f\n", enginePps / floorPps);
        std::printf("CPU time: engine %.3f s (%.1f pages/s), floor %.3f s (%.1f pages/s), ratio %.2f\n", engineCpu,
                    report.pages.size() / engineCpu, floorCpu, floorPages / floorCpu,
                    (report.pages.size() / engineCpu) / (floorPages / floorCpu));

        // The same pages again with every text already shaped: what the PDF writer itself costs.
        t.restart();
        PdfExport::write(report, floorOut + QStringLiteral(".again.pdf"));
        std::printf("render again with shaped texts cached: %.3f s\n", t.nsecsElapsed() / 1e9);
        // The extra file exists only for this timing and is deleted right after.
        QFile::remove(floorOut + QStringLiteral(".again.pdf"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
