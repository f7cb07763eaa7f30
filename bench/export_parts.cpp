// Writes the office documents of a real report (five pages: texts, formatted text, a chart,
// barcodes, a gradient, frames, lines and a picture on every page) and of a long one (200
// pages of 200 texts, 40 frames, 40 lines and a formatted text) into a folder, one file per
// format, to compare what two builds put inside them (bench/compare_parts.sh). A page of
// texts that XML must escape or leave out is exported too, and saved as a prepared report
// (an input of the document exports' fuzz corpus).
//
//   export_parts FOLDER
#include "platform/report/PreparedReportFile.h"
#include "platform/report/export/BiffExport.h"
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

// Builds three prepared reports, renders each one to several office formats in memory, and writes
// one file per format into FOLDER. It returns 2 on wrong usage, 1 at the first file that cannot be
// opened or fully written, and 0 otherwise.
int main(int argc, char** argv)
{
    // A QT_QPA_PLATFORM value that is already set is kept; otherwise the offscreen platform lets
    // QApplication start without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // charts are drawn by a widgets library
    if (argc != 2) {
        std::fprintf(stderr, "usage: export_parts FOLDER\n");
        return 2;
    }
    // The default locale is set before any report is built or rendered, so any formatting that
    // uses the default locale sees Brazilian Portuguese.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    PreparedReport report = qareport::salesReport();
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter(&logo).fillRect(5, 5, 30, 10, Qt::darkGreen);
    // The logo is appended last, so its index is report.images.size() - 1 (index 2 if the report
    // held two pictures before), and every page points at that index.
    report.images << logo;
    for (PreparedPage& page : report.pages)
        page.images << ImageItem{QRectF(500, 20, 60, 30), int(report.images.size() - 1)};

    // Each of the 200 pages gets 40 rows of one frame, one line and five texts, which makes 200
    // texts per page.
    PreparedReport pages;
    pages.title = QStringLiteral("Páginas");
    pages.fonts << FontSpec{QStringLiteral("Liberation Sans"), 9} << FontSpec{QStringLiteral("DejaVu Serif"), 11, true};
    for (int p = 0; p < 200; ++p) {
        PreparedPage page;
        page.size = QSizeF(595, 842);
        for (int row = 0; row < 40; ++row) {
            // Rows step by 19 and frames are 18 high, so they never overlap; each row's line lies
            // at 56 + row * 19, the frame's bottom edge (38 + 18 = 56 on row 0).
            page.rects.append(RectItem{QRectF(28, 38 + row * 19, 560, 18), QColor(240, 240, 255), QColor(0, 0, 128), 0.5});
            page.lines.append(LineItem{QPointF(28, 56 + row * 19), QPointF(588, 56 + row * 19), 0.5, Qt::gray});
            for (int c = 0; c < 5; ++c) {
                TextItem t;
                // The fractional steps give non-whole coordinates; row 39, column 4 lands at x
                // 471.2, y 784.9.
                t.rect = QRectF(30 + c * 110.3, 40 + row * 19.1, 105, 14);
                // QString::number ignores the locale, so p 0, row 1, column 2 gives 1 * 1.25 + 2 =
                // "3.25" with a dot.
                t.text = c == 0 ? QStringLiteral("Cliente nº %1 & \"filhos\"").arg(p * 40 + row)
                                : QString::number((p * 40 + row) * 1.25 + c, 'f', 2);
                // The font index alternates 0 and 1 in a checkerboard, matching the two entries
                // added to pages.fonts.
                t.font = (row + c) % 2;
                t.color = c == 4 ? QColor(192, 0, 0) : QColor(Qt::black);
                t.alignment = c == 0 ? int(Qt::AlignLeft | Qt::AlignTop) : int(Qt::AlignRight | Qt::AlignVCenter);
                page.texts.append(t);
            }
        }
        page.richTexts.append(RichTextItem{QRectF(30, 800, 500, 30),
                                           QStringLiteral("<p align=\"center\"><b>Total</b> da página %1 "
                                                          "<span style=\"color:#c00000\">1.234,50</span></p>")
                                               .arg(p + 1)});
        pages.pages.append(page);
    }

    // Pages of pictures only: a gradient and the logo; the sales report's first page once more.
    PreparedPage pictured;
    pictured.size = QSizeF(595, 842);
    pictured.gradients << GradientItem{QRectF(40, 40, 300, 100), QColor(255, 0, 0), QColor(0, 0, 255), 0};
    pictured.images << ImageItem{QRectF(100, 300, 60, 30), 0};
    // The first insert puts the picture page at index 100 of 200, the append makes 202 pages, and
    // the sales page inserted at 1 shifts the picture pages to 101 and 202, for 203 pages in all.
    pages.pages.insert(100, pictured);
    pages.pages.append(pictured);
    pages.pages.insert(1, report.pages.first());
    // The picture page's index 0 and the sales page's logo index both refer into this copied list.
    pages.images = report.images;

    PreparedReport texts;
    texts.title = QStringLiteral("Textos <&> \"hostis\"");
    texts.fonts << FontSpec{QStringLiteral("Fonte \"<&>\" 'x'"), 9, false, true, true, true}
                << FontSpec{QStringLiteral("Liberation Sans"), 10.5, true};
    PreparedPage hostile;
    hostile.size = QSizeF(842, 595);
    const QStringList samples{
        QStringLiteral("A & B <c> \"d\" 'e'"),
        QStringLiteral("tab\tCR\rLF\nCRLF\r\nfim"),
        QStringLiteral("controle ") + QChar(1) + QChar(0x1F) + QChar(0) + QStringLiteral(" fim"),
        QStringLiteral("não caracteres ") + QChar(0xFFFE) + QChar(0xFFFF),
        QStringLiteral("par ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" e solto ") + QChar(0xDC00),
        QStringLiteral("Ação São Paulo – 1ª € ©"),
        QStringLiteral("\n\nlinhas vazias\n\n"),
        QString(QLatin1Char(' ')),
    };
    for (int i = 0; i < samples.size(); ++i) {
        TextItem t;
        // Odd samples sit in a second column at x 420; eight samples end at y 230, above the rich
        // text at y 300.
        t.rect = QRectF(20 + (i % 2) * 400, 20 + i * 30, 380, 28);
        t.text = samples[i];
        t.font = i % 2;
        // The color scales with i; i = 2 gives rgb(2, 4, 6), and i = 0 gives black.
        t.color = QColor::fromRgb(QRgb(0x10203 * i));
        // Samples 0, 3 and 6 are justified and bottom-aligned; the rest are centered both ways.
        t.alignment = i % 3 == 0 ? int(Qt::AlignJustify | Qt::AlignBottom) : int(Qt::AlignHCenter | Qt::AlignVCenter);
        hostile.texts << t;
    }
    hostile.richTexts << RichTextItem{QRectF(20, 300, 500, 80),
                                      QStringLiteral("<p>linha 1<br/>linha 2 &amp; &lt;3&gt; \"x\"</p><p align=\"right\">"
                                                     "<span style=\"font-family:'A&amp;B'\">fonte</span> ") +
                                          QString::fromUcs4(U"\U0001F600") + QStringLiteral("</p>")};
    // The bars step by 2.5 with widths alternating 1 and 2, filled black, with an invalid second
    // color and a zero width.
    for (int i = 0; i < 12; ++i) // a barcode's bars
        hostile.rects << RectItem{QRectF(20 + i * 2.5, 420, 1 + i % 2, 40), Qt::black, QColor(), 0};
    // The line runs from right to left.
    hostile.lines << LineItem{QPointF(800, 500), QPointF(20, 560), 0.25, QColor(1, 2, 3)};
    ChartItem chart;
    chart.rect = QRectF(560, 300, 160, 110);
    chart.title = QStringLiteral("Vendas <&>");
    chart.categories = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    chart.series = QStringList{QStringLiteral("2026")};
    // One series over two categories, one of its values negative.
    chart.values = {{1.5, -2}};
    hostile.charts << chart;
    texts.pages << hostile << pictured;
    texts.images = report.images;

    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Every document is rendered before any file is written; this list fixes the order of output
    // and of the printed sizes.
    const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("vendas.docx"), DocxExport().render(report)},
        {QStringLiteral("vendas.odt"), OdtExport().render(report)},
        {QStringLiteral("vendas.ods"), OdsExport().render(report)},
        {QStringLiteral("vendas.pptx"), PptxExport().render(report)},
        {QStringLiteral("vendas.xlsx"), XlsxExport().render(report)},
        {QStringLiteral("vendas.xls"), BiffExport().render(report)},
        {QStringLiteral("paginas.docx"), DocxExport().render(pages)},
        {QStringLiteral("paginas.odt"), OdtExport().render(pages)},
        {QStringLiteral("paginas.ods"), OdsExport().render(pages)},
        {QStringLiteral("textos.docx"), DocxExport().render(texts)},
        {QStringLiteral("textos.odt"), OdtExport().render(texts)},
        {QStringLiteral("textos.ods"), OdsExport().render(texts)},
        {QStringLiteral("textos.rpp"), serializePreparedReport(texts)},
    };
    for (const auto& f : files) {
        QFile out(folder + QLatin1Char('/') + f.first);
        // A short write counts as a failure, and files already written stay in the folder.
        if (!out.open(QIODevice::WriteOnly) || out.write(f.second) != f.second.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
        std::printf("%s %lld bytes\n", qPrintable(f.first), static_cast<long long>(f.second.size()));
    }
    return 0;
}
