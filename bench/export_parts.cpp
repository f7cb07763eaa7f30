// Writes the office documents of a real report (six pages: texts, formatted text, a chart,
// barcodes, a gradient, frames, lines and a picture on every page) into a folder, one file
// per format, to compare what two builds put inside them (bench/compare_parts.sh).
//
//   export_parts FOLDER
#include "platform/report/export/DocxExport.h"
#include "platform/report/export/OdsExport.h"
#include "platform/report/export/OdtExport.h"
#include "platform/report/export/PptxExport.h"
#include "platform/report/export/XlsxExport.h"
#include "tests/report/QaReport.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

using namespace platform::report;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // charts are drawn by a widgets library
    if (argc != 2) {
        std::fprintf(stderr, "usage: export_parts FOLDER\n");
        return 2;
    }
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    PreparedReport report = qareport::salesReport();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter(&logo).fillRect(5, 5, 30, 10, Qt::darkGreen);
    report.images << logo;
    for (PreparedPage& page : report.pages)
        page.images << ImageItem{QRectF(500, 20, 60, 30), int(report.images.size() - 1)};

    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("vendas.docx"), DocxExport().render(report)},
        {QStringLiteral("vendas.odt"), OdtExport().render(report)},
        {QStringLiteral("vendas.ods"), OdsExport().render(report)},
        {QStringLiteral("vendas.pptx"), PptxExport().render(report)},
        {QStringLiteral("vendas.xlsx"), XlsxExport().render(report)},
    };
    for (const auto& f : files) {
        QFile out(folder + QLatin1Char('/') + f.first);
        if (!out.open(QIODevice::WriteOnly) || out.write(f.second) != f.second.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
        std::printf("%s %lld bytes, %d pages\n", qPrintable(f.first), static_cast<long long>(f.second.size()),
                    int(report.pages.size()));
    }
    return 0;
}
