// How long LibreOffice takes to open the document exports of a six-page report with a barcode
// on every row (and a chart, check boxes, a gradient and formatted text): each file converted to
// PDF by LibreOffice headless, with a profile of its own made beforehand. The formats take
// turns (DOCX, RTF, ODT, DOCX, ...) so that a busy machine slows them alike; the medians and
// their ratios to ODT are printed.
// Usage: document_open [FOLDER [ROUNDS]] (a temporary folder and 3 rounds by default).
#include "tests/report/QaReport.h"

#include "platform/report/export/DocxExport.h"
#include "platform/report/export/OdtExport.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/RtfExport.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace platform::report;

namespace {

// Seconds LibreOffice took to convert the file (-1 when it failed or took over two minutes).
double convert(const QString& folder, const QString& file)
{
    QProcess office;
    QElapsedTimer timer;
    timer.start();
    office.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/perfil"),
                                             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                             QStringLiteral("--outdir"), folder + QStringLiteral("/pdf"), file});
    if (!office.waitForFinished(120000)) {
        office.kill();
        office.waitForFinished(5000);
        return -1;
    }
    return office.exitCode() == 0 ? timer.nsecsElapsed() / 1e9 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const PreparedReport report = qareport::salesReport();
    int shapes = 0;
    for (const PreparedPage& p : report.pages)
        shapes += int(p.rects.size() + p.lines.size());
    std::printf("report: %d pages, %d frames and lines as prepared\n", int(report.pages.size()), shapes);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"docx", DocxExport().render(report)}, {"rtf", RtfExport().render(report)}, {"odt", OdtExport().render(report)}};
    // The first run makes the profile; it is not counted.
    writeExportFile(folder + QStringLiteral("/aquece.odt"), files[2].bytes);
    convert(folder, folder + QStringLiteral("/aquece.odt"));
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int n = int(sizeof files / sizeof files[0]);
    std::vector<std::vector<double>> seconds(n);
    for (int f = 0; f < n; ++f)
        writeExportFile(folder + QStringLiteral("/vendas.") + QString::fromLatin1(files[f].name), files[f].bytes);
    for (int round = 0; round < rounds; ++round)
        for (int f = 0; f < n; ++f)
            seconds[f].push_back(convert(folder, folder + QStringLiteral("/vendas.") + QString::fromLatin1(files[f].name)));
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() || v.front() < 0 ? -1.0 : v[v.size() / 2];
    };
    const double odt = median(seconds[2]);
    for (int f = 0; f < n; ++f) {
        const double m = median(seconds[f]);
        std::printf("%-5s %8lld bytes  opened and converted in %6.2f s (median of %d)  %.2f x ODT\n", files[f].name,
                    static_cast<long long>(files[f].bytes.size()), m, rounds, odt > 0 && m >= 0 ? m / odt : -1.0);
    }
    return 0;
}
