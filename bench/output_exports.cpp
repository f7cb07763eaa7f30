// Exports a large prepared report (1000 pages of 40 rows by 5 columns, 200 000 texts) to
// every text-based format in memory (GIF: 10 pages, scaled to 1000). The baseline is the floor of any such export: every
// text appended once to one string and encoded.
#include "platform/core/TextDecoding.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/export/CsvExport.h"
#include "platform/report/export/DbfExport.h"
#include "platform/report/export/DocxExport.h"
#include "platform/report/export/ExcelXmlExport.h"
#include "platform/report/export/GifExport.h"
#include "platform/report/export/Html4DivExport.h"
#include "platform/report/export/HtmlExport.h"
#include "platform/report/export/MatrixPrinterExport.h"
#include "platform/report/export/MatrixTextExport.h"
#include "platform/report/export/OdsExport.h"
#include "platform/report/export/OdtExport.h"
#include "platform/report/export/PptxExport.h"
#include "platform/report/export/RtfExport.h"
#include "platform/report/export/TextExport.h"
#include "platform/report/export/XlsxExport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

using namespace platform::report;

int main(int argc, char** argv)
{
    // Pictures need the font database of a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    PreparedReport r;
    r.title = QStringLiteral("Vendas");
    r.fonts.append(FontSpec{QStringLiteral("Liberation Sans"), 9});
    for (int p = 0; p < 1000; ++p) {
        PreparedPage page;
        page.size = QSizeF(595, 842);
        for (int row = 0; row < 40; ++row)
            for (int c = 0; c < 5; ++c) {
                TextItem t;
                t.rect = QRectF(30 + c * 110, 40 + row * 19, 105, 14);
                t.text = c == 0 ? QStringLiteral("Cliente número %1").arg(p * 40 + row)
                                : QString::number((p * 40 + row) * 1.25 + c, 'f', 2);
                t.alignment = c == 0 ? int(Qt::AlignLeft | Qt::AlignTop) : int(Qt::AlignRight | Qt::AlignVCenter);
                page.texts.append(t);
            }
        r.pages.append(page);
    }

    QElapsedTimer timer;
    timer.start();
    QString all;
    for (const auto& page : r.pages)
        for (const auto& t : page.texts) {
            all += t.text;
            all += QLatin1Char(';');
        }
    const qint64 floorBytes = platform::toWindows1252(all).size();
    const double floorMs = timer.nsecsElapsed() / 1e6;

    auto measure = [&](const char* name, auto&& render) {
        QElapsedTimer t;
        t.start();
        const qint64 bytes = render();
        const double ms = t.nsecsElapsed() / 1e6;
        std::printf("%-12s %8.1f ms  %9lld bytes  %5.1fx the floor\n", name, ms, static_cast<long long>(bytes),
                    ms / floorMs);
    };
    std::printf("floor        %8.1f ms  %9lld bytes\n", floorMs, static_cast<long long>(floorBytes));
    measure("CSV", [&] { return CsvExport().render(r).size(); });
    measure("text", [&] { return TextExport().render(r).size(); });
    measure("HTML", [&] { return HtmlExport(true).render(r, QString(), nullptr).size(); });
    measure("HTML 4 div", [&] { return Html4DivExport().render(r, QStringLiteral("vendas")).page.size(); });
    measure("Excel XML", [&] { return ExcelXmlExport().render(r).size(); });
    measure("XLSX", [&] { return XlsxExport().render(r).size(); });
    measure("ODS", [&] { return OdsExport().render(r).size(); });
    measure("ODT", [&] { return OdtExport().render(r).size(); });
    measure("DOCX", [&] { return DocxExport().render(r).size(); });
    measure("PPTX", [&] { return PptxExport().render(r).size(); });
    measure("RTF", [&] { return RtfExport().render(r).size(); });
    measure("DBF", [&] { return DbfExport().render(r).size(); });
    measure("matrix text", [&] { return MatrixTextExport().render(r).size(); });
    measure("matrix ESC/P", [&] { return MatrixPrinterExport().render(r).size(); });
    measure("prepared", [&] { return serializePreparedReport(r).size(); });
    {
        // Pictures: 10 pages, the time scaled to 1000.
        PreparedReport ten = r;
        ten.pages.resize(10);
        QElapsedTimer t;
        t.start();
        qint64 bytes = 0;
        GifExport gif;
        for (int i = 0; i < ten.pages.size(); ++i)
            bytes += gif.renderPage(ten, i).size();
        const double ms = t.nsecsElapsed() / 1e6 * 100;
        std::printf("%-12s %8.1f ms  %9lld bytes  %5.1fx the floor (10 pages, x100)\n", "GIF", ms,
                    static_cast<long long>(bytes * 100), ms / floorMs);
    }
    {
        // Documents of pages with drawings: every row framed and underlined, and a formatted text.
        PreparedReport drawn = r;
        for (PreparedPage& page : drawn.pages) {
            for (int row = 0; row < 40; ++row) {
                page.rects.append(RectItem{QRectF(28, 38 + row * 19, 560, 18), QColor(240, 240, 255), QColor(0, 0, 128), 0.5});
                page.lines.append(LineItem{QPointF(28, 56 + row * 19), QPointF(588, 56 + row * 19), 0.5, Qt::gray});
            }
            page.richTexts.append(RichTextItem{QRectF(30, 800, 500, 30),
                                               QStringLiteral("<p align=\"center\"><b>Total</b> da página "
                                                              "<span style=\"color:#c00000\">1.234,50</span></p>")});
        }
        std::printf("pages with 40 frames, 40 lines and a rich text each:\n");
        measure("ODT", [&] { return OdtExport().render(drawn).size(); });
        measure("DOCX", [&] { return DocxExport().render(drawn).size(); });
        measure("PPTX", [&] { return PptxExport().render(drawn).size(); });
        measure("RTF", [&] { return RtfExport().render(drawn).size(); });
    }
    return 0;
}
