// modo_id [EXECUTABLE] [--runs N] [--keep DIR]
//
// Mode "ID" print type "2" as a whole process, start to exit, the way the calling system runs it:
//  1. a one-page report (10 rows of the screen's query): the time beyond the run's own half-second
//     pause is what a batch of thousands of PDFs pays per file;
//  2. the 20,000-row benchmark layout (bench/report_pdf.fr3, reading the screen's rows) against
//     bench/report_pdf on the same database, measured in the same run (its load + prepare + render).
// EXECUTABLE defaults to ../bin/gerador-relatorios beside this program. Prints the medians of the
// wall time and of the CPU time (user + system) of each side. --keep DIR prepares the folder DIR and
// leaves it in place (to run the program there by hand).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

const QString kFonte = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/..");
const char* kConsulta = "SELECT ID, DATA, CLIENTE, PRODUTO, QTD, VALOR FROM VENDAS ORDER BY CLIENTE, DATA, ID";

QByteArray Ler(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arquivo));
        std::exit(1);
    }
    return f.readAll();
}

void Escrever(const QString& arquivo, const QByteArray& conteudo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(arquivo));
        std::exit(1);
    }
    f.write(conteudo);
}

// CPU seconds (user + system) of the children waited for so far.
double CpuFilhos()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Medida {
    double wall = 0, cpu = 0;
};

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The system's tables beside the 20,000 sales that report_pdf created, and the screen's one report.
void PrepararBanco(const QString& banco, const QByteArray& modelo, const QString& tela)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), tela);
    db.setDatabaseName(banco);
    if (!db.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        std::exit(1);
    }
    QString ddl;
    for (const QString& linha : QString::fromUtf8(Ler(kFonte + QStringLiteral("/demo/ddl/sqlite.sql"))).split(u'\n'))
        if (!linha.trimmed().startsWith(QLatin1String("--")))
            ddl += linha + u'\n';
    for (const QString& comando : ddl.split(u';'))
        if (!comando.trimmed().isEmpty())
            QSqlQuery(db).exec(comando); // VENDAS exists already: that one fails
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO CONFIG_REL (CONFR_TELA, CONFR_NOME_RELATORIO, CONFR_NOME_ARQUIVO, CONFR_ARQUIVO, "
                             "CONFR_CAMPO_CHAVE, CONFR_FILTRAR) VALUES (?, 'Bench', 'BENCH.FR3', ?, 'CLIENTE', 'N')"));
    q.addBindValue(tela);
    q.addBindValue(modelo);
    if (!q.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

// One run of mode "ID" type "2"; wall and CPU seconds from start to exit.
Medida RodarModoId(const QString& pasta, const QString& sql, const QString& tela, const QString& pdf)
{
    QFile::remove(pdf);
    QProcess p;
    p.setWorkingDirectory(pasta);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    const double cpu0 = CpuFilhos();
    QElapsedTimer t;
    t.start();
    p.start(pasta + QStringLiteral("/gerador-relatorios"),
            {QStringLiteral("ID"), QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("BENCH.UDL"), sql, tela,
             QStringLiteral("CLIENTE"), QStringLiteral("2"), pdf, QStringLiteral("N")});
    if (!p.waitForFinished(300000)) {
        p.kill();
        std::fprintf(stderr, "mode ID did not end\n");
        std::exit(1);
    }
    const Medida m{t.nsecsElapsed() / 1e9, CpuFilhos() - cpu0};
    if (p.exitCode() != 0 || !QFile::exists(pdf)) {
        std::fprintf(stderr, "mode ID failed (exit %d): %s\n", p.exitCode(), p.readAllStandardError().constData());
        std::exit(1);
    }
    return m;
}

// bench/report_pdf on the same database: its load + prepare + render seconds, wall and CPU.
Medida RodarReportPdf(const QString& programa, const QString& banco, const QString& pdf)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(programa, {banco, pdf});
    if (!p.waitForFinished(300000)) {
        p.kill();
        std::fprintf(stderr, "report_pdf did not end\n");
        std::exit(1);
    }
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression json(QStringLiteral("\"load_s\":([0-9.]+), \"prepare_s\":([0-9.]+), \"render_s\":([0-9.]+)"));
    const QRegularExpressionMatch m = json.match(saida);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "report_pdf gave no figures: %s\n", qPrintable(saida));
        std::exit(1);
    }
    const QRegularExpressionMatch cpu = QRegularExpression(QStringLiteral("CPU time: engine ([0-9.]+) s")).match(saida);
    if (!cpu.hasMatch()) {
        std::fprintf(stderr, "report_pdf gave no CPU figure: %s\n", qPrintable(saida));
        std::exit(1);
    }
    return {m.captured(1).toDouble() + m.captured(2).toDouble() + m.captured(3).toDouble(), cpu.captured(1).toDouble()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 5;
    const int i = args.indexOf(QStringLiteral("--runs"));
    if (i >= 0 && i + 1 < args.size()) {
        runs = std::max(1, args.at(i + 1).toInt());
        args.remove(i, 2);
    }
    QString manter;
    const int k = args.indexOf(QStringLiteral("--keep"));
    if (k >= 0 && k + 1 < args.size()) {
        manter = QDir(args.at(k + 1)).absolutePath();
        args.remove(k, 2);
    }
    const QString exe = args.isEmpty() ? app.applicationDirPath() + QStringLiteral("/../bin/gerador-relatorios") : args.at(0);
    const QString reportPdf = app.applicationDirPath() + QStringLiteral("/report_pdf");
    if (!QFile::exists(exe) || !QFile::exists(reportPdf)) {
        std::fprintf(stderr, "usage: modo_id [EXECUTABLE] [--runs N] [--keep DIR] (report_pdf beside this program)\n");
        return 2;
    }

    QTemporaryDir dir;
    if (!manter.isEmpty() && (QDir(manter).exists() || !QDir().mkpath(manter))) {
        std::fprintf(stderr, "--keep: %s exists already or cannot be created\n", qPrintable(manter));
        return 2;
    }
    const QString pasta = manter.isEmpty() ? dir.path() : manter;
    QFile::copy(exe, pasta + QStringLiteral("/gerador-relatorios"));
    QFile(pasta + QStringLiteral("/gerador-relatorios"))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Escrever(pasta + QStringLiteral("/BENCH.UDL"), "[oledb]\r\nProvider=SQLite;Data Source=BENCH.DB\r\n");
    const QString banco = pasta + QStringLiteral("/BENCH.DB");

    // The 20,000-row reference database, created by report_pdf itself; its first measure is a warm-up.
    RodarReportPdf(reportPdf, banco, pasta + QStringLiteral("/aquecimento.pdf"));

    // The one-page report: the screen's first 10 rows on the per-screen sample layout.
    PrepararBanco(banco, Ler(kFonte + QStringLiteral("/demo/templates/DADOS_TELA.FR3")), QStringLiteral("UMA"));
    Escrever(pasta + QStringLiteral("/UMA.SQL"),
             "SELECT ID, DATA, CLIENTE, PRODUTO, QTD, VALOR FROM VENDAS WHERE ID <= 10 ORDER BY ID\r\n");
    // The 20,000-row layout reading the screen's rows instead of its own query.
    QString grande = QString::fromUtf8(Ler(kFonte + QStringLiteral("/bench/report_pdf.fr3")));
    grande.remove(QRegularExpression(QStringLiteral("<queries>.*</queries>"), QRegularExpression::DotMatchesEverythingOption));
    grande.replace(QStringLiteral("Vendas."), QStringLiteral("DadosRelatorio."));
    grande.replace(QStringLiteral("dataSet=\"Vendas\""), QStringLiteral("dataSet=\"DadosRelatorio\""));
    PrepararBanco(banco, grande.toUtf8(), QStringLiteral("GRANDE"));
    Escrever(pasta + QStringLiteral("/GRANDE.SQL"), QByteArray(kConsulta) + "\r\n");

    const double pausa = 0.5;
    RodarModoId(pasta, QStringLiteral("UMA.SQL"), QStringLiteral("UMA"), pasta + QStringLiteral("/UMA.PDF")); // warm-up
    std::vector<double> uma, grandeId, referencia, umaCpu, grandeCpu, referenciaCpu;
    for (int r = 0; r < runs; ++r) {
        Medida m = RodarModoId(pasta, QStringLiteral("UMA.SQL"), QStringLiteral("UMA"), pasta + QStringLiteral("/UMA.PDF"));
        uma.push_back(m.wall);
        umaCpu.push_back(m.cpu);
        m = RodarModoId(pasta, QStringLiteral("GRANDE.SQL"), QStringLiteral("GRANDE"), pasta + QStringLiteral("/GRANDE.PDF"));
        grandeId.push_back(m.wall);
        grandeCpu.push_back(m.cpu);
        m = RodarReportPdf(reportPdf, banco, pasta + QStringLiteral("/referencia.pdf"));
        referencia.push_back(m.wall);
        referenciaCpu.push_back(m.cpu);
    }
    const double mUma = Mediana(uma), mGrande = Mediana(grandeId), mRef = Mediana(referencia);
    const double cUma = Mediana(umaCpu), cGrande = Mediana(grandeCpu), cRef = Mediana(referenciaCpu);
    double carga[3] = {0, 0, 0};
    if (getloadavg(carga, 3) < 0)
        carga[0] = carga[1] = carga[2] = -1;
    std::printf("runs: %d (medians); load average %.2f %.2f %.2f\n", runs, carga[0], carga[1], carga[2]);
    std::printf("one-page PDF, whole process: %.3f s; beyond the 0.5 s pause: %.0f ms (target <= 100 ms); "
                "CPU %.0f ms\n",
                mUma, (mUma - pausa) * 1000, cUma * 1000);
    std::printf("20,000 rows, whole process: %.3f s (%.3f s beyond the pause); CPU %.3f s\n", mGrande, mGrande - pausa,
                cGrande);
    std::printf("report_pdf on the same data (load + prepare + render): %.3f s; CPU %.3f s\n", mRef, cRef);
    std::printf("ratio mode ID beyond the pause / report_pdf: wall %.2f (target <= 1.10), CPU %.2f\n",
                (mGrande - pausa) / mRef, cGrande / cRef);
    return 0;
}
