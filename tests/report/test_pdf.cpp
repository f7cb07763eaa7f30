/*
 * Checks the report platform's PDF export end to end: a prepared report is written through
 * PdfExport, then read back with the poppler tools (pdftotext, pdffonts, pdfinfo) and with qpdf to
 * check its text, embedded fonts, document information, compression and page background. Other
 * slots run ReportEngine over in-memory SQLite databases and export the result. Some paint pages
 * with PagePainter onto QImage and count pixels, and one probes when TextLayoutCache keeps a
 * layout and what metrics it returns. initTestCase skips every slot when pdftotext cannot be
 * found. The helpers in the anonymous namespace build the shared sample report and count
 * background fills.
 */
#include "support/TestSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/export/PdfExport.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/TemplateFile.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QDialog>
#include <QLineEdit>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTextLayout>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

// Defined before any qpdf header because those headers read it to decide how their PointerHolder
// type is declared.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <memory>

using namespace platform;
using namespace platform::report;

namespace {


// Builds a two-page report that several slots share. Each page is 595.3 by 841.9 points and holds
// five texts, one line and one filled rectangle. Text i uses font i, so each of the five FontSpecs
// is used. Every text ends in " p1" or " p2", so output from pdftotext shows which page a string
// came from.
PreparedReport sampleReport()
{
    PreparedReport r;
    r.title = QStringLiteral("Teste");
    // The third FontSpec field is the one that makes the Times entry bold: textAndEmbeddedFonts
    // expects LiberationSerif-Bold among the embedded fonts.
    r.fonts << FontSpec{QStringLiteral("Arial"), 10} << FontSpec{QStringLiteral("Times New Roman"), 12, true}
            << FontSpec{QStringLiteral("Courier New"), 9} << FontSpec{QStringLiteral("Verdana"), 8}
            << FontSpec{QStringLiteral("Tahoma"), 8, false, true};
    const QStringList words = {QStringLiteral("Relatório de Vendas"), QStringLiteral("Ação Çedilha Times"),
                               QStringLiteral("Courier 1.234,56"), QStringLiteral("Verdana São Paulo"),
                               QStringLiteral("Tahoma itálico")};
    for (int p = 0; p < 2; ++p) {
        PreparedPage page;
        page.size = QSizeF(595.3, 841.9);
        for (int i = 0; i < words.size(); ++i) {
            TextItem t;
            // Rows sit 20 points apart and are 16 tall, so the first row covers y 30 to 46;
            // paintsOnImages counts dark pixels in exactly that band.
            t.rect = QRectF(30, 30 + i * 20, 400, 16);
            t.text = words[i] + QStringLiteral(" p%1").arg(p + 1);
            t.font = i;
            page.texts << t;
        }
        page.lines << LineItem{QPointF(30, 200), QPointF(500, 200), 0.5, Qt::black};
        // The fill covers x 30 to 130 and y 220 to 260, so the point (50, 240) sampled in
        // paintsOnImages lands inside it.
        page.rects << RectItem{QRectF(30, 220, 100, 40), QColor(200, 200, 255), Qt::black, 1};
        r.pages << page;
    }
    return r;
}

// Number of pages whose content starts by filling the whole sheet (the page background).
int pageFills(const QString& file)
{
    // Opens the written file with qpdf rather than a poppler tool, because the check needs each
    // page's raw content operators and not its extracted text.
    QPDF pdf;
    pdf.processFile(QFile::encodeName(file).constData());
    int fills = 0;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        Pl_Buffer buffer("content");
        // Writes a page's content stream into the buffer, so content split over several streams is
        // checked as one piece.
        page.pipeContents(&buffer);
        // The unique_ptr takes ownership of the Buffer that getBuffer hands back, so it is freed
        // at the end of each loop pass.
        std::unique_ptr<Buffer> data(buffer.getBuffer());
        const QByteArray content(reinterpret_cast<const char*>(data->getBuffer()), int(data->getSize()));
        // Before anything else is drawn: a rectangle of the sheet's size, filled.
        static const QRegularExpression sheet(QStringLiteral("^(?:[^\\n]*\\n){0,12}?[^\\n]*\\b0 0 595\\.\\d+ 84[12](?:\\.\\d+)? re\\s*\\n?\\s*f\\b"));
        if (sheet.match(QString::fromLatin1(content)).hasMatch())
            ++fills;
    }
    return fills;
}

} // namespace

// Each private slot is one QtTest case; the _data slots supply rows to the slot of the same name
// without that suffix.
class TestPdf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A QSKIP in initTestCase skips the whole class, because every export check reads the file
    // back with the poppler tools.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils missing");
    }

    void fontMapping_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("arial") << "Arial" << "Liberation Sans";
        QTest::newRow("times") << "Times New Roman" << "Liberation Serif";
        // Written in lower case to show that the mapping ignores case.
        QTest::newRow("courier") << "courier new" << "Liberation Mono";
        QTest::newRow("verdana") << "Verdana" << "DejaVu Sans";
        QTest::newRow("tahoma") << "Tahoma" << "DejaVu Sans";
        // A family with no mapping comes back unchanged.
        QTest::newRow("other") << "DejaVu Serif" << "DejaVu Serif";
    }
    void fontMapping()
    {
        QFETCH(QString, family);
        QFETCH(QString, resolved);
        QCOMPARE(resolveFontFamily(family), resolved);
        const QFont f = reportFont(FontSpec{family, 10});
        // QFontInfo reports the font actually matched, so this also fails when the substitute
        // family is not installed.
        QCOMPARE(QFontInfo(f).family(), resolved);
    }

    void textAndEmbeddedFonts()
    {
        const QString file = testsupport::tempFolder() + QStringLiteral("/fonts.pdf");
        PdfExport::write(sampleReport(), file);
        // With "-" as the output name, pdftotext writes to standard output; -layout keeps each
        // text's words together on one line.
        const QString text = testsupport::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Relatório de Vendas p1")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Ação Çedilha Times p2")));
        QVERIFY(text.contains(QStringLiteral("Courier 1.234,56 p1")));
        QVERIFY(text.contains(QStringLiteral("Verdana São Paulo p2")));
        // pdftotext ends each page with a form feed, so finding one shows that the pages were
        // written as separate pages.
        QVERIFY(text.contains(QStringLiteral("\f"))); // two pages

        const QString fonts = testsupport::programOutput(QStringLiteral("pdffonts"), {file});
        // mid(2) drops the two header lines that pdffonts prints, its column titles and the dashes
        // under them, leaving one line per font.
        const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        // The five FontSpecs resolve to four families, since Verdana and Tahoma both map to DejaVu
        // Sans, so at least four fonts are expected.
        QVERIFY2(lines.size() >= 4, qPrintable(fonts));
        for (const QString& l : lines)
            QVERIFY2(l.contains(QStringLiteral(" yes ")), qPrintable(l)); // "emb" column
        QVERIFY(fonts.contains(QStringLiteral("LiberationSans")));
        QVERIFY(fonts.contains(QStringLiteral("LiberationSerif-Bold")));
        QVERIFY(fonts.contains(QStringLiteral("LiberationMono")));
        QVERIFY(fonts.contains(QStringLiteral("DejaVuSans")));

        const QString info = testsupport::programOutput(QStringLiteral("pdfinfo"), {file});
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))));
        // pdfinfo rounds the page size of 595.3 by 841.9 points to whole points.
        QVERIFY2(info.contains(QStringLiteral("595 x 842 pts")), qPrintable(info));
    }

    // The filter's settings reach the document: information texts, stream compression and the
    // page background.
    void documentSettings_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<bool>("background");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("creator");
        QTest::newRow("filter defaults") << true << false << QString::fromUtf8("Gerador de Relatórios") << QString()
                                         << QString::fromUtf8("Gerador de Relatórios");
        QTest::newRow("plain streams, background, every text")
            << false << true << QString::fromUtf8("Ana Lúcia") << QString::fromUtf8("Vendas de março")
            << QString::fromUtf8("Sistema Ação");
        // Empty texts are expected back as empty, which the field lambda below also returns when
        // pdfinfo prints no such line.
        QTest::newRow("compressed, background, no texts") << true << true << QString() << QString() << QString();
        QTest::newRow("plain streams, no background") << false << false << QString() << QStringLiteral("Resumo")
                                                      << QString();
    }
    void documentSettings()
    {
        QFETCH(bool, compressed);
        QFETCH(bool, background);
        QFETCH(QString, author);
        QFETCH(QString, subject);
        QFETCH(QString, creator);
        PdfExport pdf;
        // Both set to false so run() shows no dialog or progress window and writes straight to
        // fileName.
        pdf.showDialog = false;
        pdf.showProgress = false;
        pdf.compressed = compressed;
        pdf.background = background;
        pdf.author = author;
        pdf.subject = subject;
        pdf.creator = creator;
        pdf.fileName = testsupport::tempFolder() + QStringLiteral("/settings.pdf");
        pdf.run(sampleReport());

        const QString info = testsupport::programOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf.fileName});
        // Takes the rest of the line after "Name:" with the pattern anchored at a line start, so
        // "Title" cannot match inside another field. An absent line gives an empty string.
        auto field = [&](const QString& name) {
            const QRegularExpression re(QStringLiteral("^%1:[ \\t]*(.*)$").arg(name), QRegularExpression::MultilineOption);
            const QRegularExpressionMatch m = re.match(info);
            return m.hasMatch() ? m.captured(1).trimmed() : QString();
        };
        // The title is not set on the filter; it comes from the report's own title, "Teste".
        QCOMPARE(field(QStringLiteral("Title")), QStringLiteral("Teste"));
        QCOMPARE(field(QStringLiteral("Author")), author);
        QCOMPARE(field(QStringLiteral("Subject")), subject);
        QCOMPARE(field(QStringLiteral("Creator")), creator);
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))));

        QFile file(pdf.fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The filter name appears in the raw bytes exactly when some stream is compressed, so
        // plain output must not contain it at all.
        QCOMPARE(bytes.contains("/FlateDecode"), compressed);
        const QString text = testsupport::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf.fileName, QStringLiteral("-")});
        // Text on the second page must still be readable whether or not the streams are
        // compressed.
        QVERIFY2(text.contains(QStringLiteral("Relatório de Vendas p2")), qPrintable(text));

        // The page's own first operation fills the whole sheet when the background is on.
        QCOMPARE(pageFills(pdf.fileName), background ? 2 : 0);
    }

    // A text taller than a page goes on over the next pages: pdftotext finds every word once,
    // in order, then the band below it.
    void tallTextKeepsEveryWord()
    {
        // 2500 numbered words, far more than one page holds at 9 points, so the prepared text has
        // to carry on over later pages.
        QStringList words;
        for (int i = 1; i <= 2500; ++i)
            words << QStringLiteral("palavra%1").arg(i);
        Template t;
        // The query returns a single row whose column T holds every word separated by single
        // spaces.
        t.queries << QueryDef{QStringLiteral("Q"), QStringLiteral("SELECT '%1' AS T").arg(words.join(QLatin1Char(' ')))};
        Band data;
        data.type = BandType::MasterData;
        data.dataSet = QStringLiteral("Q");
        data.height = 100;
        ReportObject o;
        // Shows column T of data set Q; the quotes around T stay as written in the template
        // expression.
        o.text = QStringLiteral("[<Q.\"T\">]");
        o.width = 1900;
        o.height = 50;
        o.font.size = 9;
        o.wordWrap = true;
        // growToFit lets the object grow past its 50 units to fit the whole text; the summary copy
        // below turns it off.
        o.growToFit = true;
        data.objects << o;
        Band summary;
        summary.type = BandType::ReportSummary;
        summary.height = 80;
        ReportObject end = o;
        end.text = QStringLiteral("Fim do relatório");
        end.growToFit = false;
        summary.objects << end;
        Band footer;
        footer.type = BandType::PageFooter;
        footer.height = 80;
        ReportObject page = end;
        // [Page#] expands to the page number, so each footer reads "Rodapé N" for page N.
        page.text = QStringLiteral("Rodapé [Page#]");
        footer.objects << page;
        t.bands << data << summary << footer;

        // A named connection, so this in-memory database stays apart from the default connection
        // and from the "demo" one.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tall"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        ReportEngine engine;
        engine.setTemplate(t);
        engine.setConnection(db);
        const PreparedReport report = engine.prepare();
        // At least three pages show that the text broke over more than one page boundary.
        QVERIFY(report.pages.size() >= 3);
        const QString file = testsupport::tempFolder() + QStringLiteral("/tall.pdf");
        PdfExport::write(report, file);
        // Without -layout, pdftotext gives words in reading order, which the ordered comparison
        // below relies on.
        const QString text = testsupport::programOutput(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        QStringList found;
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("palavra\\d+")).globalMatch(text);
        while (it.hasNext())
            found << it.next().captured(0);
        // Comparing the whole list proves that each word appears exactly once and in order: a word
        // lost or repeated at a page break changes the list.
        QCOMPARE(found, words);
        // The summary band must come after the last word of the grown text.
        QVERIFY(text.indexOf(QStringLiteral("Fim do relatório")) > text.lastIndexOf(QStringLiteral("palavra2500")));
        // SkipEmptyParts drops the empty piece after the last form feed, so index p is page p.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        for (int p = 0; p < report.pages.size(); ++p) {
            // Nothing is drawn over the page footer: it is the last text of its page.
            const QString pageText = pages.value(p).trimmed();
            QVERIFY2(pageText.endsWith(QStringLiteral("Rodapé %1").arg(p + 1)), qPrintable(pageText.right(80)));
        }
    }

    // The sample templates prepared over a small VENDAS table and written as PDF.
    void demoTemplatesToPdf_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        // Expected values assume Brazilian formatting: the three VALOR rows sum to 1234.56 + 0.01
        // + 1234.56 = 2469.13, shown as "2.469,13".
        QTest::newRow("lista") << "LISTA_VENDAS.FR3"
                               << QStringList{"Lista de Vendas", "Vendas: 3", "Total geral: 2.469,13", "Página 1 de 1"};
        // Two of the three rows belong to "Comercial Ação Ltda", hence "2 vendas". The date
        // '2024-01-05' appears as "05/01/2024" in day/month/year order.
        QTest::newRow("por cliente") << "VENDAS_POR_CLIENTE.FR3"
                                     << QStringList{"Vendas por Cliente", "Cliente: Comercial Ação Ltda",
                                                    "Total do cliente (2 vendas)", "1.234,56", "05/01/2024"};
        QTest::newRow("tela") << "DADOS_TELA.FR3" << QStringList{"Relatório da Tela", "Registros: 3", "Total: 2.469,13"};
    }
    void demoTemplatesToPdf()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        // Sets the default locale before preparing, so numbers and dates come out in the Brazilian
        // forms listed in the data.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // Passing false returns the connection without opening it. It is valid only if an earlier
        // data row added it, so the table is created and filled once.
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("demo"), false);
        if (!db.isValid()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo"));
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE VENDAS (ID INTEGER, DATA TEXT, CLIENTE TEXT, PRODUTO TEXT, "
                                          "REGIAO TEXT, VENDEDOR TEXT, QTD INTEGER, VALOR REAL)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO VENDAS VALUES (1, '2024-01-05', 'Comercial Ação Ltda', 'Porca', "
                                          "'Sul', 'Ana', 3, 1234.56), (2, '2024-01-07', 'Comercial Ação Ltda', "
                                          "'Trena', 'Sul', 'Ana', 1, 0.01), (3, '2024-01-06', 'Zeta', 'Lixa', 'Norte', "
                                          "'Hugo', 2, 1234.56)")));
        }
        const QString path = testsupport::sourcePath(QStringLiteral("demo/templates/") + file);
        // Adds a data set named "DadosRelatorio" over the same VENDAS query, registered through
        // addDataSet below next to the template's own queries.
        SqlQueryReportData screen(QStringLiteral("DadosRelatorio"), QStringLiteral("SELECT * FROM VENDAS"), db);
        ReportEngine engine;
        // The template's path is passed along with the loaded template itself.
        engine.setTemplate(loadTemplate(path), path);
        engine.setConnection(db);
        engine.addDataSet(&screen);
        const PreparedReport report = engine.prepare();
        const QString pdf = testsupport::tempFolder() + QStringLiteral("/") + file + QStringLiteral(".pdf");
        PdfExport::write(report, pdf);
        const QString text = testsupport::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        for (const QString& e : expected)
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in:\n") + text));
        // At least one bold Arial, mapped to Liberation Sans Bold, must reach the file as a font.
        QVERIFY(testsupport::programOutput(QStringLiteral("pdffonts"), {pdf}).contains(QStringLiteral("LiberationSans-Bold")));
    }

    void filterDialogAndErrors()
    {
        // ScriptedInteraction takes over modal dialogs while it is in scope; modalWindows() lists
        // the dialogs it has seen.
        ui::ScriptedInteraction seam;
        PdfExport pdf;
        // Cancelled dialog: silent end, nothing written.
        pdf.fileName = testsupport::tempFolder() + QStringLiteral("/cancel.pdf");
        // With no onModal handler installed, the export dialog does not come back accepted, and
        // run() ends with SilentAbort.
        QVERIFY_THROWS_EXCEPTION(SilentAbort, pdf.run(sampleReport()));
        QVERIFY(!QFile::exists(pdf.fileName));
        // Exactly one dialog was opened before the abort.
        QCOMPARE(seam.modalWindows().size(), 1);

        // Accepted dialog: the name typed there is used.
        const QString typed = testsupport::tempFolder() + QStringLiteral("/typed.pdf");
        // The handler fills the dialog's line edit named "fileName" and accepts, so the file must
        // appear at the typed path and not the earlier one.
        seam.onModal([&](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("fileName"))->setText(typed);
            return int(QDialog::Accepted);
        });
        pdf.run(sampleReport());
        QVERIFY(QFile::exists(typed));

        // No dialog, no file name; a folder that does not exist.
        pdf.showDialog = false;
        pdf.fileName.clear();
        // With no dialog to ask for a name, an empty file name must raise Exception.
        QVERIFY_THROWS_EXCEPTION(Exception, pdf.run(sampleReport()));
        pdf.fileName = QStringLiteral("/nonexistent-folder/x.pdf");
        try {
            pdf.run(sampleReport());
            QFAIL("no error");
        } catch (const Exception& e) {
            // The error for a folder that does not exist must name the path it could not write.
            QVERIFY(e.message().contains(QStringLiteral("/nonexistent-folder/x.pdf")));
        }
    }

    // The painter draws the same layout on a raster device as it writes to the PDF.
    void paintsOnImages()
    {
        PreparedReport r = sampleReport();
        // The 600 by 850 image is a little larger than the 595.3 by 841.9 point page, so the whole
        // page fits at one pixel per point.
        QImage img(600, 850, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        // Sets the painter up for 72 dpi, so page points map to pixels about one to one, as the
        // pixel positions below assume.
        PagePainter::beginPage(p, 72);
        PagePainter().drawPage(p, r, 0);
        p.end();
        int dark = 0;
        // Scans the first text row, y 30 to 46 and x 30 to 200; more than 50 dark pixels show that
        // the text was drawn there.
        for (int y = 30; y < 46; ++y)
            for (int x = 30; x < 200; ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    ++dark;
        QVERIFY(dark > 50);
        // An exact colour match shows that the rectangle's fill is drawn unblended at its page
        // position.
        QCOMPARE(img.pixel(50, 240), QColor(200, 200, 255).rgb());
    }

    // Underline and strike-out lines run under and through the text itself, on a picture as in the PDF.
    void textLinesUnderTheText()
    {
        PreparedReport r;
        // The fifth FontSpec field underlines the first font and the sixth strikes out the second,
        // as the slot's checks assume.
        r.fonts << FontSpec{QStringLiteral("Arial"), 20, false, false, true} << FontSpec{QStringLiteral("Arial"), 20, false, false, false, true};
        PreparedPage page;
        page.size = QSizeF(300, 200);
        for (int i = 0; i < 2; ++i) {
            TextItem t;
            t.rect = QRectF(100, 40 + i * 80, 190, 30);
            t.text = QStringLiteral("Sublinhado");
            t.font = i;
            page.texts << t;
        }
        r.pages << page;
        QImage img(300, 200, QImage::Format_RGB32);
        // 2835 dots per metre is about 72 dpi, so one page point is about one pixel without
        // calling beginPage.
        img.setDotsPerMeterX(2835);
        img.setDotsPerMeterY(2835);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            PagePainter().drawPage(p, r, 0);
        }
        // A row of dark pixels across the text's width: under the letters, and through them.
        auto fullRow = [&](int from, int to) {
            for (int y = from; y < to; ++y) {
                int dark = 0;
                for (int x = 102; x < 190; ++x)
                    dark += qGray(img.pixel(x, y)) < 128;
                if (dark > 80)
                    return true;
            }
            return false;
        };
        // The first text spans y 40 to 70; an underline is looked for from 14 points below its top
        // down to its bottom.
        QVERIFY(fullRow(40 + 14, 40 + 30));
        // The second text spans y 120 to 150; the strike-out is looked for in its upper middle, 4
        // to 20 points below its top.
        QVERIFY(fullRow(120 + 4, 120 + 20));
        // The area above and to the left of the texts must stay pure white, so nothing is drawn
        // outside them.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                QCOMPARE(img.pixel(x, y), qRgb(255, 255, 255));
    }

    // A text wider than its object does not spill over its neighbours.
    void overflowingTextIsClipped()
    {
        PreparedReport r;
        r.fonts << FontSpec{QStringLiteral("Arial"), 10};
        PreparedPage page;
        page.size = QSizeF(200, 100);
        TextItem t;
        // The object is 30 points wide, from x 10 to 40; eighteen W's at 10 points run far past
        // that.
        t.rect = QRectF(10, 10, 30, 14);
        t.text = QStringLiteral("WWWWWWWWWWWWWWWWWW");
        page.texts << t;
        r.pages << page;
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        PagePainter().drawPage(p, r, 0);
        p.end();
        int inside = 0, outside = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                if (qGray(img.pixel(x, y)) < 160)
                    (x <= 41 ? inside : outside)++;
        QVERIFY(inside > 20);
        QCOMPARE(outside, 0);
    }

    void layoutCacheReusesShaping()
    {
        TextLayoutCache cache;
        const FontSpec f{QStringLiteral("Arial"), 8};
        // A text met once is shaped and passes; from its second time on it is kept.
        const double once = cache.layout(QStringLiteral("Total do cliente"), f, -1).width;
        QCOMPARE(cache.size(), 0);
        const auto& a = cache.layout(QStringLiteral("Total do cliente"), f, -1);
        const auto* first = &a;
        const double w = a.width;
        // The kept layout must give the same width as the first layout, which was not kept.
        QCOMPARE(w, once);
        QVERIFY(w > 40 && w < 70);
        // The third request returns the same object by address, proving reuse rather than a new
        // layout.
        QCOMPARE(&cache.layout(QStringLiteral("Total do cliente"), f, -1), first);
        QCOMPARE(cache.size(), 1);
        // "12345" is met for the first time, so it is shaped but not kept and the size stays 1.
        QVERIFY(cache.layout(QStringLiteral("12345"), f, -1).width > 10);
        QCOMPARE(cache.size(), 1);
        // Design metrics: width scales with the size exactly.
        const double w16 = cache.layout(QStringLiteral("Total do cliente"), FontSpec{QStringLiteral("Arial"), 16}, -1).width;
        // At 16 points the width must be twice the 8 point width within 0.1%, which holds only
        // with design metrics and no hinting.
        QVERIFY2(qAbs(w16 - 2 * w) < 0.001 * w16, qPrintable(QStringLiteral("%1 %2").arg(w).arg(w16)));
        // Word wrap breaks into lines that fit.
        const auto& wrapped = cache.layout(QStringLiteral("um dois três quatro cinco seis sete oito"), f, 40);
        QVERIFY(wrapped.lines.size() > 2);
        for (const auto& l : wrapped.lines)
            QVERIFY(l.width <= 40.01);
        QVERIFY(wrapped.height > 2 * a.height);
        // One line of Latin text is shaped without the full layout, to the same metrics.
        {
            // A 1 by 1 device at 2835 dots per metre, about 72 dpi, gives QTextLayout the same
            // resolution as the page.
            QImage device(1, 1, QImage::Format_ARGB32);
            device.setDotsPerMeterX(2835);
            device.setDotsPerMeterY(2835);
            // s ends in an em dash, which is outside Latin-1, while latin has only Latin-1
            // characters; both must match the reference.
            const QString s = QStringLiteral("Armazém Araucária 247 Ltda — fim");
            const QString latin = QStringLiteral("Armazém Araucária 247 Ltda");
            for (const QString& t : {s, latin}) {
                // The reference is laid out at 80 points, ten times the cache's 8 points, so its
                // metrics are divided by 10 below.
                QTextLayout tl(t, reportFont(FontSpec{QStringLiteral("Arial"), 80}), &device);
                QTextOption option;
                option.setUseDesignMetrics(true);
                tl.setTextOption(option);
                tl.beginLayout();
                QTextLine line = tl.createLine();
                tl.endLayout();
                const auto& cached = cache.layout(t, f, -1);
                QVERIFY(qAbs(cached.width - line.naturalTextWidth() / 10) < 0.01);
                QVERIFY2(qAbs(cached.height - line.height() / 10) < 0.01, qPrintable(QStringLiteral("%1 %2 %3").arg(t).arg(cached.height).arg(line.height())));
                QVERIFY(qAbs(cached.ascent - line.ascent() / 10) < 0.01);
            }
        }
        // Explicit line breaks without word wrap.
        const auto& three = cache.layout(QStringLiteral("a\nb\r\nc"), f, -1);
        QCOMPARE(three.lines.size(), 3);
        QVERIFY(qAbs(three.height - 3 * a.height) < 0.01);
        QVERIFY(three.lines[2].top > three.lines[1].top);
    }
};

QTEST_MAIN(TestPdf)
#include "test_pdf.moc"
