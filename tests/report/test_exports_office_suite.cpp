// The document exports of a real report (grouped, six pages, chart, barcodes, formatted text,
// check boxes, a gradient) opened in LibreOffice Writer and Impress: converted to PDF there,
// every word of the program's own PDF is found, on as many pages of the report's size, and in
// the file no text lies under a filled shape or a picture.
#include "support/TestSupport.h"
#include "QaReport.h"
#include "ReaderSupport.h"

#include "platform/report/export/DocxExport.h"
#include "platform/report/export/OdtExport.h"
#include "platform/report/export/PdfExport.h"
#include "platform/report/export/PptxExport.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/RtfExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace platform;
using namespace platform::report;

namespace {

// The text is split on runs of whitespace into a set, so word order and repeats do not matter. A
// word counts as shown if it appears anywhere at least once.
QSet<QString> wordsOf(const QString& text)
{
    QSet<QString> out;
    for (const QString& w : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        out.insert(w);
    return out;
}

// Builds a rectangle from the reader's x, y, w and h keys; a missing key reads as 0.
QRectF rectOf(const QJsonObject& o)
{
    return QRectF(o.value(QStringLiteral("x")).toDouble(), o.value(QStringLiteral("y")).toDouble(),
                  o.value(QStringLiteral("w")).toDouble(), o.value(QStringLiteral("h")).toDouble());
}

} // namespace

class TestExportsOfficeSuite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Brazilian Portuguese is set as the default locale before any test runs, so the report's
    // number and date formatting is the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void inLibreOffice()
    {
        // Without the converter or the PDF text tool the test is skipped rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("LibreOffice or pdftotext is not installed");
        const PreparedReport report = qareport::salesReport();
        QVERIFY(report.pages.size() >= 5);
        const QString folder = testsupport::tempFolder();
        // The words of the program's PDF; the documents hold charts as pictures, so their words
        // are not counted.
        PreparedReport withoutCharts = report;
        // Charts are removed only from the copy that produces the reference PDF. The documents
        // below are rendered from the full report, with its charts.
        for (PreparedPage& page : withoutCharts.pages)
            page.charts.clear();
        PdfExport::write(withoutCharts, folder + QStringLiteral("programa.pdf"));
        const QSet<QString> expected = wordsOf(testsupport::pdfText(folder + QStringLiteral("programa.pdf")));
        // Two words known to be in the report confirm that the reference PDF's text was extracted
        // at all.
        QVERIFY(expected.contains(QStringLiteral("17470")));
        QVERIFY(expected.contains(QStringLiteral("Produto")));

        const QStringList formats{QStringLiteral("docx"), QStringLiteral("rtf"), QStringLiteral("odt"), QStringLiteral("pptx")};
        // Every file converted at once, each by its own LibreOffice with its own profile.
        std::vector<std::unique_ptr<QProcess>> office;
        for (const QString& format : formats) {
            const QString file = folder + QStringLiteral("vendas.") + format;
            const QByteArray bytes = format == QLatin1String("docx")   ? DocxExport().render(report)
                                     : format == QLatin1String("rtf")  ? RtfExport().render(report)
                                     : format == QLatin1String("odt")  ? OdtExport().render(report)
                                                                       : PptxExport().render(report);
            writeExportFile(file, bytes);
            const QString out = folder + format;
            auto p = std::make_unique<QProcess>();
            // Each soffice gets its own user profile directory, so the four instances can convert
            // at the same time. Each also gets its own output folder, where the PDF is named
            // vendas.pdf.
            p->start(QStringLiteral("soffice"),
                     {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("perfil-") + format,
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                      QStringLiteral("--outdir"), out, file});
            office.push_back(std::move(p));
        }
        for (size_t i = 0; i < office.size(); ++i) {
            // Each conversion gets up to 240 seconds. A late one is killed and given 5 seconds to
            // end before the test fails naming its format.
            if (!office[i]->waitForFinished(240000)) {
                office[i]->kill();
                office[i]->waitForFinished(5000);
                QFAIL(qPrintable(QStringLiteral("LibreOffice did not convert the %1 file in time").arg(formats[int(i)])));
            }
        }
        for (const QString& format : formats) {
            const QString pdf = folder + format + QStringLiteral("/vendas.pdf");
            QVERIFY2(QFile::exists(pdf), qPrintable(format));
            const QSet<QString> shown = wordsOf(testsupport::pdfText(pdf));
            QStringList missing;
            // Every reference word missing from the converted PDF is collected, so one failure
            // lists all of them.
            for (const QString& w : expected)
                if (!shown.contains(w))
                    missing << w;
            QVERIFY2(missing.isEmpty(), qPrintable(format + QStringLiteral(": ") + missing.join(QLatin1Char(' '))));
            // As many pages as the report, of its size (A4 portrait).
            const QString info = testsupport::programOutput(QStringLiteral("pdfinfo"), {pdf});
            // The page count must match the report exactly, and the page size pdfinfo reports must
            // be within 1.5 pt of A4 portrait (595 x 842).
            QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(report.pages.size()))),
                     qPrintable(format + QStringLiteral(":\n") + info));
            const QRegularExpressionMatch size =
                QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
            QVERIFY2(size.hasMatch(), qPrintable(format + QStringLiteral(":\n") + info));
            QVERIFY2(qAbs(size.captured(1).toDouble() - 595) < 1.5 && qAbs(size.captured(2).toDouble() - 842) < 1.5,
                     qPrintable(format + QStringLiteral(": ") + size.captured(0)));
        }

        // In the files themselves: every text above the filled shapes and pictures under it, and
        // each barcode one picture (not a shape per bar).
        for (const QString& format : formats) {
            // read_documents.py returns, for each page, the drawn items with their kind,
            // rectangle, z order and fill. Its page count must equal the report's.
            const QJsonArray pages =
                readExported(QStringLiteral("read_documents.py"), format, folder + QStringLiteral("vendas.") + format)
                    .value(QStringLiteral("pages"))
                    .toArray();
            QCOMPARE(pages.size(), report.pages.size());
            for (int p = 0; p < pages.size(); ++p) {
                const QJsonArray items = pages[p].toArray();
                int shapes = 0, texts = 0;
                for (const QJsonValue& t : items) {
                    const QJsonObject text = t.toObject();
                    if (text.value(QStringLiteral("kind")).toString() != QLatin1String("text")) {
                        ++shapes;
                        continue;
                    }
                    ++texts;
                    // The text's rectangle is shrunk by 1 on each side, so a shape that only
                    // touches its edge does not count. A text at (10,10,100,14) is tested as
                    // (11,11,98,12).
                    const QRectF place = rectOf(text).adjusted(1, 1, -1, -1);
                    for (const QJsonValue& o : items) {
                        const QJsonObject other = o.toObject();
                        const QString kind = other.value(QStringLiteral("kind")).toString();
                        // Pictures and rects with a fill can hide a text. Unfilled rects and other
                        // shapes cannot.
                        const bool opaque = kind == QLatin1String("picture") ||
                                            (kind == QLatin1String("rect") && !other.value(QStringLiteral("fill")).isNull());
                        if (opaque && rectOf(other).intersects(place))
                            QVERIFY2(other.value(QStringLiteral("z")).toDouble() < text.value(QStringLiteral("z")).toDouble(),
                                     qPrintable(QStringLiteral("%1 page %2: a %3 over \"%4\"")
                                                    .arg(format)
                                                    .arg(p + 1)
                                                    .arg(kind, text.value(QStringLiteral("paragraphs")).toArray().isEmpty()
                                                                   ? QString()
                                                                   : QString::fromUtf8(QJsonDocument(text).toJson()).left(200))));
                    }
                }
                // A page of 27 rows with their barcodes, frames and lines stays a few hundred drawings.
                QVERIFY2(shapes < 300, qPrintable(QStringLiteral("%1 page %2: %3 drawings").arg(format).arg(p + 1).arg(shapes)));
                // The word processor opens a text box at a cost that grows with their number: the
                // texts side by side on a line share one.
                if (format == QLatin1String("docx") || format == QLatin1String("rtf")) {
                    // Tops are keyed in hundredths of a point, so texts on the same line fall on
                    // one key. The number of text boxes may not exceed the number of distinct
                    // tops.
                    QSet<int> lines;
                    for (const TextItem& t : report.pages[p].texts)
                        lines.insert(qRound(t.rect.top() * 100));
                    for (const RichTextItem& t : report.pages[p].richTexts)
                        lines.insert(qRound(t.rect.top() * 100));
                    QVERIFY2(texts <= lines.size(),
                             qPrintable(QStringLiteral("%1 page %2: %3 text boxes for %4 lines")
                                            .arg(format)
                                            .arg(p + 1)
                                            .arg(texts)
                                            .arg(lines.size())));
                }
            }
        }
        // A separate script reads the DOCX sections in points. There must be one per page, and the
        // first must be 595 x 842.
        const QJsonArray sections = readExported(QStringLiteral("read_docx_sections.py"), QStringLiteral("docx"),
                                                 folder + QStringLiteral("vendas.docx"))
                                        .value(QStringLiteral("sections"))
                                        .toArray();
        QCOMPARE(sections.size(), report.pages.size());
        QCOMPARE(qRound(sections[0].toArray()[0].toDouble()), 595);
        QCOMPARE(qRound(sections[0].toArray()[1].toDouble()), 842);
    }
};

QTEST_MAIN(TestExportsOfficeSuite)
#include "test_exports_office_suite.moc"
