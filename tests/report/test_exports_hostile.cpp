// Exports fed with hostile text from data and templates: nothing is fetched, no printer
// command and no markup of the text's own reaches the file.
#include "support/TestSupport.h"
#include "ReaderSupport.h"

#include "platform/report/export/DocumentItems.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/export/DocxExport.h"
#include "platform/report/export/Html4DivExport.h"
#include "platform/report/export/HtmlExport.h"
#include "platform/report/export/MatrixPrinterExport.h"
#include "platform/report/export/MatrixTextExport.h"
#include "platform/report/export/OdtExport.h"
#include "platform/report/export/PptxExport.h"
#include "platform/report/export/RtfExport.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QFile>
#include <QJsonArray>
#include <QUrl>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

PreparedReport oneText(const QString& text, const FontSpec& font = FontSpec{QStringLiteral("Liberation Sans"), 10})
{
    PreparedReport r;
    r.title = QStringLiteral("Clientes");
    r.fonts << font;
    PreparedPage page;
    page.size = QSizeF(595, 842);
    TextItem t;
    t.rect = QRectF(20, 20, 400, 14);
    t.text = text;
    page.texts << t;
    r.pages << page;
    return r;
}

} // namespace

class TestExportsHostile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A rich text naming a style sheet: the document exports never read it (a file read would
    // turn the text red here; /dev/zero would exhaust the memory).
    void richTextFetchesNothing()
    {
        // The style sheet is a real file in the test's temporary folder, so an export that did
        // follow the @import would find a red, bold rule and the checks below would see it.
        const QString css = testsupport::tempFolder() + QStringLiteral("vermelho.css");
        {
            QFile f(css);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("p { color: #ff0000; font-weight: bold }\n");
        }
        // QUrl::fromLocalFile turns the sheet's path into a well-formed file URL; arg puts that
        // URL in place of %1 inside the @import.
        const QString html = QStringLiteral("<html><head><style>@import url(\"%1\");</style></head>"
                                            "<body><p>texto</p></body></html>")
                                 .arg(QUrl::fromLocalFile(css).toString());
        // richParagraphs is checked on its own first: one paragraph with one run "texto", black
        // and not bold, is how the run looks when the imported sheet is ignored.
        const QVector<RichParagraph> paragraphs = richParagraphs(html);
        QCOMPARE(paragraphs.size(), 1);
        QCOMPARE(paragraphs[0].runs.size(), 1);
        QCOMPARE(paragraphs[0].runs[0].text, QStringLiteral("texto"));
        QCOMPARE(paragraphs[0].runs[0].color, QColor(Qt::black));
        QVERIFY(!paragraphs[0].runs[0].font.bold);

        // The plain text frame is left empty, so the only visible text in the report comes from
        // the rich text item.
        PreparedReport r = oneText(QString());
        r.pages[0].richTexts << RichTextItem{QRectF(20, 40, 300, 40), html};
        // Every document export takes the same road; the RTF shows it in plain bytes.
        const QByteArray rtf = RtfExport().render(r);
        QVERIFY(rtf.contains("texto"));
        // Pure red can enter the RTF colour table only through the imported rule, so its absence
        // shows the sheet was never read.
        QVERIFY(!rtf.contains("\\red255\\green0\\blue0"));
    }

    // Control characters of a value never reach the printer: only the exporter's own codes do.
    void matrixControlCodes_data()
    {
        // Each row pairs a hostile value with the lines the text export must print for it, as
        // split at CR LF.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("lines");
        // Escape characters are dropped while the printable characters around them stay, so
        // "ACME", ESC, "@", ESC, "E Ltda" prints as "ACME@E Ltda".
        QTest::newRow("ESC/P") << QStringLiteral("ACME\x1b@\x1b" "E Ltda") << QStringList{"ACME@E Ltda"};
        QTest::newRow("PJL") << QStringLiteral("\x1b%-12345X@PJL ENTER LANGUAGE=PCL") << QStringList{"%-12345X@PJL ENTER LANGUAGE=PCL"};
        // Form feed, bell and DEL are removed outright, leaving "abc".
        QTest::newRow("form feed and bell") << QStringLiteral("a\x0c\x07" "b\x7f" "c") << QStringList{"abc"};
        QTest::newRow("tab") << QStringLiteral("Rua\tA") << QStringList{"Rua A"};
        // All three line-end forms (CR LF, a lone CR and a lone LF) each start a new output line,
        // giving four lines.
        QTest::newRow("line ends") << QStringLiteral("um\r\ndois\rtres\nquatro")
                                   << QStringList{"um", "dois", "tres", "quatro"};
    }
    void matrixControlCodes()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, lines);
        const PreparedReport r = oneText(value);
        // The printer output may hold exactly one ESC, and it must be the leading reset; every
        // escape from the value itself has to be gone.
        const QByteArray esc = MatrixPrinterExport().render(r);
        QCOMPARE(esc.count('\x1b'), 1); // the reset
        QVERIFY(esc.startsWith("\x1b@"));
        const QByteArray text = MatrixTextExport().render(r);
        // The two reset bytes are skipped, then both outputs may hold only bytes from 0x20 up,
        // plus CR, LF and form feed. The uchar cast lets Windows-1252 letters above 0x7f pass. A
        // failure prints the offending byte's code.
        for (const QByteArray& bytes : {esc.mid(2), text})
            for (const char c : bytes)
                QVERIFY2(uchar(c) >= 0x20 || c == '\r' || c == '\n' || c == '\f', qPrintable(QString::number(c)));
        // The text export ends each line with CR LF and the page with a form feed, so the last
        // piece of the split holds only that form feed.
        QStringList got = QString::fromLatin1(text).split(QStringLiteral("\r\n"));
        got.removeLast(); // the form feed
        QCOMPARE(got, lines);
    }

    // A font family that tries to close the style attribute: kept to the characters a family
    // name holds, in both web exports; no attribute of its own.
    void htmlFontFamily()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        // The family tries to close the style attribute with a quote, add an onmouseover handler
        // and inject a background url. The expected name below keeps only its letters, digits and
        // spaces: "Arial\" onmouseover" becomes "Arial onmouseover".
        const PreparedReport r = oneText(QStringLiteral("Cliente"),
                                         FontSpec{QStringLiteral("Arial\" onmouseover=\"alert(1)'; background:url(x)}"), 10});
        HtmlExport html5;
        html5.fileName = folder + QStringLiteral("fonte5.html");
        html5.showDialog = false;
        html5.showProgress = false;
        html5.run(r);
        Html4DivExport html4;
        html4.fileName = folder + QStringLiteral("fonte4.html");
        html4.showDialog = false;
        html4.showProgress = false;
        html4.run(r);
        for (const QString& file : {html5.fileName, html4.fileName}) {
            // The reader script's result lists each element of the exported page with its
            // attributes and its parsed style declarations. An injected handler would show up as
            // an attribute whose name starts with "on".
            const QJsonArray elements = readExported(QStringLiteral("read_elements.py"), QStringLiteral("html"), file)
                                            .value(QStringLiteral("elements"))
                                            .toArray();
            QVERIFY(!elements.isEmpty());
            for (const QJsonValue& e : elements) {
                const QJsonObject attrs = e.toObject().value(QStringLiteral("attrs")).toObject();
                for (auto it = attrs.begin(); it != attrs.end(); ++it)
                    QVERIFY2(!it.key().startsWith(QLatin1String("on")), qPrintable(file + QLatin1Char(' ') + it.key()));
                const QJsonObject style = e.toObject().value(QStringLiteral("style")).toObject();
                QVERIFY2(!style.contains(QStringLiteral("background")), qPrintable(file));
                // Only elements that carry a font-family are compared, and the family must come
                // back as one single-quoted name with the hostile characters stripped.
                if (style.contains(QStringLiteral("font-family")))
                    QCOMPARE(style.value(QStringLiteral("font-family")).toString(),
                             QStringLiteral("'Arial onmouseoveralert1 backgroundurlx'"));
            }
        }
        // The HTML 4 export writes its styles to a separate sheet named after the page, so the
        // family is checked there too, and no url( may be left in the sheet to load anything.
        const QString css = QString::fromUtf8(readExportFile(folder + QStringLiteral("fonte4.css")));
        QVERIFY2(css.contains(QStringLiteral("font-family:'Arial onmouseoveralert1 backgroundurlx';")), qPrintable(css));
        QVERIFY(!css.contains(QStringLiteral("url(")));
    }
};

QTEST_MAIN(TestExportsHostile)
#include "test_exports_hostile.moc"
