// The PDF writer: document information and compression as its settings, fonts embedded as
// subsets, texts where the painter puts them, objects drawn with QPainter kept as vectors;
// checked with pdfinfo, pdftotext, pdffonts, pdftoppm and the PDF library.
#include "support/TestSupport.h"

#include "platform/report/PagePainter.h"
#include "platform/report/export/PdfExport.h"

#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QtTest>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

using namespace platform::report;

namespace {

QString infoField(const QString& file, const QString& name)
{
    const QString info = testsupport::programOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file});
    // The pattern is built from the field name, so "Title" becomes ^Title:[ \t]*(.*)$ and, with
    // MultilineOption, captures the rest of that one line after pdfinfo's padding; a field pdfinfo
    // does not print gives an empty string, which the tests compare against empty settings.
    const QRegularExpression re(QStringLiteral("^%1:[ \\t]*(.*)$").arg(name), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(info);
    return m.hasMatch() ? m.captured(1) : QString();
}

QByteArray readAll(const QString& file)
{
    QFile f(file);
    // An unreadable file yields an empty array, so byte checks fail by comparison instead of
    // stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What "qpdf --check" looks at: the file opens without repairs, every stream decodes and the
// whole document can be written again, all with no warning.
QString libraryCheck(const QString& file)
{
    try {
        QPDF pdf;
        // Warnings are silenced only from printing; anyWarnings below still counts them, so a
        // repaired file is still reported.
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(file).constData());
        // Decoding every stream with the generalized filters makes a broken Flate stream throw
        // here instead of going unnoticed.
        for (QPDFObjectHandle& o : pdf.getAllObjects())
            if (o.isStream())
                o.getStreamData(qpdf_dl_generalized);
        // Writing the whole document into a discarding pipeline exercises every object without
        // producing a file.
        Pl_Discard discard;
        QPDFWriter w(pdf);
        w.setOutputPipeline(&discard);
        w.write();
        if (pdf.anyWarnings())
            return QStringLiteral("warnings: %1").arg(pdf.getWarnings().size());
    } catch (const std::exception& e) {
        // Opening, decoding or writing errors arrive as exceptions and become the returned
        // message; an empty result means no problem was found.
        return QString::fromLocal8Bit(e.what());
    }
    return QString();
}

PreparedReport report(int pages)
{
    PreparedReport r;
    // The title mixes an accented letter, parentheses and a backslash, so the document information
    // must be escaped or hex-encoded to come back unchanged.
    r.title = QString::fromUtf8("Relatório (teste) \\ final");
    r.fonts << FontSpec{QStringLiteral("Arial"), 10};
    for (int p = 0; p < pages; ++p) {
        PreparedPage page;
        page.size = QSizeF(595.3, 841.9);
        for (int i = 0; i < 30; ++i) {
            TextItem t;
            t.rect = QRectF(40, 40 + i * 20, 500, 16);
            // The last item of a three-page report reads "Linha 30 da página 3 — São João";
            // exportedDocuments looks for exactly that line, and its dash lies outside Latin-1.
            t.text = QStringLiteral("Linha %1 da página %2 — São João").arg(i + 1).arg(p + 1);
            page.texts << t;
        }
        r.pages << page;
    }
    return r;
}

// Every printable Latin-1 character, in fonts whose glyph numbers include the bytes that a
// PDF string must escape.
PreparedReport latin1Report()
{
    PreparedReport r;
    r.title = QStringLiteral("Latin-1");
    // The boolean flags select the faces that everyCharacterAndSubsetFonts later expects from
    // pdffonts: a bold serif for the second font and an italic monospace for the third.
    r.fonts << FontSpec{QStringLiteral("Arial"), 9} << FontSpec{QStringLiteral("Times New Roman"), 9, true}
            << FontSpec{QStringLiteral("Courier New"), 9, false, true} << FontSpec{QStringLiteral("Verdana"), 9};
    PreparedPage page;
    page.size = QSizeF(595, 842);
    for (int f = 0; f < r.fonts.size(); ++f)
        for (int row = 0; row < 4; ++row) {
            QString line;
            // Rows 0 to 2 take 24 characters each (0x21–0x38, 0x39–0x50, 0x51–0x68); row 3 stops
            // at 0x7E after 22 and then gets the 64 letters 0xC0–0xFF.
            for (int c = 0x21 + row * 24; c < 0x21 + (row + 1) * 24 && c < 0x7F; ++c)
                line += QChar(c);
            if (row == 3)
                for (int c = 0xC0; c <= 0xFF; ++c)
                    line += QChar(c);
            TextItem t;
            // Sixteen items, four per font, 18 points apart: the last (font 3, row 3) sits at y 30
            // + 15 × 18 = 300.
            t.rect = QRectF(30, 30 + (f * 4 + row) * 18, 540, 14);
            t.text = line;
            // Index into r.fonts, so each group of four rows uses one font.
            t.font = f;
            page.texts << t;
        }
    r.pages << page;
    return r;
}

// A page of every kind of item: plain ones and the ones drawn with QPainter.
PreparedReport drawings()
{
    PreparedReport r;
    r.title = QStringLiteral("Desenhos");
    r.fonts << FontSpec{QStringLiteral("Liberation Sans"), 10} << FontSpec{QStringLiteral("Arial"), 14, true, false, true};
    PreparedPage p;
    p.size = QSizeF(595, 842);
    // The two gradients differ in their last field; painterObjectsAsVectors expects exactly one
    // radial shading and at least one axial one in the file.
    p.gradients << GradientItem{QRectF(40, 40, 200, 100), QColor(255, 0, 0), QColor(0, 0, 255), 0};
    p.gradients << GradientItem{QRectF(40, 600, 200, 100), QColor(255, 255, 255), QColor(0, 128, 0), 3};
    p.rects << RectItem{QRectF(50, 160, 200, 80), QColor(255, 204, 0), QColor(0, 0, 255), 2};
    ChartItem chart;
    chart.rect = QRectF(300, 40, 250, 180);
    chart.title = QStringLiteral("Vendas por mês");
    chart.categories = QStringList{QStringLiteral("Jan"), QStringLiteral("Fev"), QStringLiteral("Mar")};
    chart.series = QStringList{QStringLiteral("Série 2026")};
    // One series with one value per category.
    chart.values = {{1, 2, 3}};
    p.charts << chart;
    p.richTexts << RichTextItem{QRectF(300, 260, 250, 60),
                                QStringLiteral("<p><b>Negrito</b> e <i>itálico</i> <span style=\"color:#ff0000\">vermelho</span></p>")};
    p.lines << LineItem{QPointF(40, 300), QPointF(500, 320), 1.5, QColor(0, 128, 0)};
    TextItem t;
    t.rect = QRectF(60, 170, 180, 14);
    t.text = QStringLiteral("Sobre o quadro");
    p.texts << t;
    t.rect = QRectF(60, 400, 300, 20);
    t.text = QStringLiteral("Sublinhado grande");
    t.font = 1;
    t.color = QColor(0, 0, 160);
    p.texts << t;
    // A transparent logo with a red diagonal: the alpha channel makes the PDF carry a transparency
    // mask besides the picture, which is why two images are counted later.
    QImage logo(16, 16, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    for (int i = 0; i < 16; ++i)
        logo.setPixel(i, i, qRgb(255, 0, 0));
    r.images << logo;
    // The 0 indexes r.images, and the 16-pixel picture is drawn at 32 by 32 points.
    p.images << ImageItem{QRectF(500, 400, 32, 32), 0};
    r.pages << p;
    return r;
}

QImage pdfPicture(const QString& file, int dpi)
{
    // With -singlefile pdftoppm writes only the first page, to the prefix plus ".png" with no page
    // number.
    const QString prefix = file + QStringLiteral(".page");
    testsupport::programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                                           QStringLiteral("-singlefile"), file, prefix});
    // Converting to RGB32 lets pixels be compared with the painted image; a failed run gives a
    // null image, which the size comparison then catches.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestPdfWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Every test depends on the poppler tools, so the whole case is skipped when pdfinfo
        // cannot be found.
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("poppler-utils missing");
    }

    void textStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        // Plain ASCII stays a literal string; parentheses and backslashes get a backslash, as the
        // next row shows.
        QTest::newRow("plain") << QStringLiteral("Vendas 2024") << QByteArray("(Vendas 2024)");
        QTest::newRow("parentheses and backslash") << QStringLiteral("a (b) \\ c)") << QByteArray("(a \\(b\\) \\\\ c\\))");
        // Any non-ASCII character switches the whole string to hex UTF-16 with the FEFF mark: A
        // 0041, ç 00E7, ã 00E3, o 006F.
        QTest::newRow("accents as UTF-16") << QString::fromUtf8("Ação") << QByteArray("<FEFF004100E700E3006F>");
        // A control character such as the line break also forces the hex form, 000A here.
        QTest::newRow("line break as UTF-16") << QStringLiteral("a\nb") << QByteArray("<FEFF0061000A0062>");
        QTest::newRow("empty") << QString() << QByteArray("()");
    }
    void textStrings()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(pdfTextString(text), expected);
    }

    // The settings reach the file in its one pass: the fields pdfinfo reads, the text, plain
    // streams when asked, and a file the PDF library opens without repairing it.
    void exportedDocuments_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("creator");
        QTest::newRow("accents and parentheses")
            << true << QString::fromUtf8("Ana (Lúcia) \\ Souza") << QString::fromUtf8("Vendas de março (2024)")
            << QStringLiteral("Sistema (v2) \\ teste");
        QTest::newRow("subject only") << true << QString() << QStringLiteral("Resumo") << QString();
        QTest::newRow("creator only") << true << QString() << QString() << QStringLiteral("Gerador");
        QTest::newRow("plain streams, every text")
            << false << QString::fromUtf8("José \\ (Zé)") << QString::fromUtf8("Relatório ) solto")
            << QString::fromUtf8("Sistema Ação");
        // With every field empty, pdfinfo must report each as missing or empty.
        QTest::newRow("plain streams, no texts") << false << QString() << QString() << QString();
    }
    void exportedDocuments()
    {
        QFETCH(bool, compressed);
        QFETCH(QString, author);
        QFETCH(QString, subject);
        QFETCH(QString, creator);
        const QString file = testsupport::tempFolder() + QStringLiteral("/document.pdf");
        PdfSettings s;
        s.compressed = compressed;
        // report() always sets the same title, so the one-page report's title equals that of the
        // three pages written.
        s.title = report(1).title;
        s.author = author;
        s.subject = subject;
        s.creator = creator;
        PdfExport::write(report(3), file, s);

        QCOMPARE(infoField(file, QStringLiteral("Title")), s.title);
        QCOMPARE(infoField(file, QStringLiteral("Author")), author);
        QCOMPARE(infoField(file, QStringLiteral("Subject")), subject);
        QCOMPARE(infoField(file, QStringLiteral("Creator")), creator);
        // The producer is fixed whatever the settings hold.
        QCOMPARE(infoField(file, QStringLiteral("Producer")), QString::fromUtf8("Gerador de Relatórios"));
        QCOMPARE(infoField(file, QStringLiteral("Pages")), QStringLiteral("3"));
        QVERIFY(!infoField(file, QStringLiteral("CreationDate")).isEmpty());
        const QByteArray bytes = readAll(file);
        // The filter name must appear exactly when compression is on, so plain output has no Flate
        // stream at all.
        QCOMPARE(bytes.contains("/FlateDecode"), compressed);
        // A single end-of-file marker shows that the file was written once, with no appended
        // update.
        QCOMPARE(bytes.count("%%EOF"), 1);
        const QString text = testsupport::programOutput(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        // On failure the first 300 characters of the extracted text are printed.
        QVERIFY2(text.contains(QString::fromUtf8("Linha 30 da página 3 — São João")), qPrintable(text.left(300)));
        const QString problem = libraryCheck(file);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // The same pages with plain streams hold the same text as compressed.
    void plainStreamsKeepTheText()
    {
        const QString a = testsupport::tempFolder() + QStringLiteral("/a.pdf");
        const QString b = testsupport::tempFolder() + QStringLiteral("/b.pdf");
        PdfSettings s;
        PdfExport::write(report(2), a, s);
        s.compressed = false;
        PdfExport::write(report(2), b, s);
        QCOMPARE(testsupport::programOutput(QStringLiteral("pdftotext"), {b, QStringLiteral("-")}),
                 testsupport::programOutput(QStringLiteral("pdftotext"), {a, QStringLiteral("-")}));
        // The uncompressed copy must be strictly larger, or compression did nothing.
        QVERIFY(readAll(b).size() > readAll(a).size());
    }

    // Every character comes back as it went in, in each font, and every font is embedded as a
    // subset (a tagged name, a program smaller than the font's own file).
    void everyCharacterAndSubsetFonts_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::newRow("compressed") << true;
        QTest::newRow("plain") << false;
    }
    void everyCharacterAndSubsetFonts()
    {
        QFETCH(bool, compressed);
        const PreparedReport r = latin1Report();
        const QString file = testsupport::tempFolder() + QStringLiteral("/latin1.pdf");
        PdfSettings s;
        s.compressed = compressed;
        PdfExport::write(r, file, s);
        // With -raw the text comes out in content order, so each TextItem should be one whole
        // line.
        const QString text = testsupport::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")});
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const TextItem& t : r.pages[0].texts)
            QVERIFY2(lines.contains(t.text), qPrintable(t.text + QStringLiteral(" not in:\n") + text));
        const QString fonts = testsupport::programOutput(QStringLiteral("pdffonts"), {file});
        // The first two lines of pdffonts are the column names and the dashes under them.
        const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        // One row per FontSpec: the report uses four fonts and draws nothing else.
        QCOMPARE(rows.size(), 4);
        for (const QString& row : rows) {
            // name type encoding emb sub uni
            QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+\\S+ .* yes yes yes ")).match(row).hasMatch(), qPrintable(row));
        }
        // The requested families are embedded under the names of the fonts actually found.
        QVERIFY(fonts.contains(QStringLiteral("+LiberationSerif-Bold ")));
        QVERIFY(fonts.contains(QStringLiteral("+LiberationMono-Italic ")));
        QVERIFY(fonts.contains(QStringLiteral("+DejaVuSans ")));
        const QString problem = libraryCheck(file);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // A size limit of 200000 bytes holds only when the four subsets are compressed.
        if (compressed) // four fonts of several hundred kilobytes each, subset
            QVERIFY2(readAll(file).size() < 200000, qPrintable(QString::number(readAll(file).size())));
    }

    // Each word ends where the painter's layout (kerning included) ends it.
    void textsWhereThePainterPutsThem()
    {
        PreparedReport r;
        r.title = QStringLiteral("Posições");
        r.fonts << FontSpec{QStringLiteral("Arial"), 11} << FontSpec{QStringLiteral("Times New Roman"), 23};
        PreparedPage page;
        page.size = QSizeF(595, 842);
        const QStringList words = {QStringLiteral("AVATAR"), QStringLiteral("Tápia"), QStringLiteral("WAVE"),
                                   QStringLiteral("LTda.")};
        for (int i = 0; i < 8; ++i) {
            TextItem t;
            // For i = 3 the box starts at x 200, y 170 and is right-aligned, so the word must end
            // at x 340.
            t.rect = QRectF(50 + (i % 2) * 150, 50 + i * 40, 140, 30);
            t.text = words[i % words.size()];
            // Items 0–3 use the 11-point font and 4–7 the 23-point one, so each word appears once
            // per font.
            t.font = i / 4;
            t.alignment = (i % 2 ? int(Qt::AlignRight) : int(Qt::AlignLeft)) | int(Qt::AlignTop);
            page.texts << t;
        }
        r.pages << page;
        const QString file = testsupport::tempFolder() + QStringLiteral("/positions.pdf");
        PdfExport::write(r, file);
        const QString html = testsupport::programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
        // Captures xMin, xMax and the word; pdftotext -bbox prints one element per word, and these
        // texts have no spaces.
        const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"[^>]*>([^<]+)</word>"));
        QRegularExpressionMatchIterator it = word.globalMatch(html);
        int i = 0;
        for (; it.hasNext(); ++i) {
            const QRegularExpressionMatch m = it.next();
            QVERIFY(i < page.texts.size());
            const TextItem& t = page.texts[i];
            // The bbox output is XHTML, so the expected word is escaped the same way.
            QCOMPARE(m.captured(3), t.text.toHtmlEscaped());
            // The expected width comes from the shared layout cache with the item's own font spec.
            const double width = TextLayoutCache::shared().layout(t.text, r.fonts[t.font], -1).width;
            const double left = (t.alignment & Qt::AlignRight) ? t.rect.right() - width : t.rect.left();
            // The start may be off by 0.6 points, but the end must match within 0.05.
            QVERIFY2(qAbs(m.captured(1).toDouble() - left) < 0.6, qPrintable(m.captured(0)));
            QVERIFY2(qAbs(m.captured(2).toDouble() - (left + width)) < 0.05,
                     qPrintable(QStringLiteral("%1: %2 instead of %3").arg(t.text).arg(m.captured(2)).arg(left + width)));
        }
        // Counting afterwards catches words that pdftotext did not find.
        QCOMPARE(i, page.texts.size());
    }

    // What QPainter draws goes in as vectors and text: the chart's and the formatted text's words
    // are found, the gradients are shadings, the page looks as the painter draws it on a picture.
    void painterObjectsAsVectors()
    {
        const PreparedReport r = drawings();
        const QString file = testsupport::tempFolder() + QStringLiteral("/drawings.pdf");
        PdfSettings s;
        // Plain streams leave nothing compressed for the byte searches below.
        s.compressed = false;
        PdfExport::write(r, file, s);
        const QString problem = libraryCheck(file);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QString text = testsupport::programOutput(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        for (const char* expected : {"Vendas por mês", "Série 2026", "Jan", "Negrito", "itálico", "vermelho",
                                     "Sobre o quadro", "Sublinhado grande"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + QStringLiteral(" not in:\n") + text));
        const QByteArray bytes = readAll(file);
        QVERIFY(bytes.count("/ShadingType 2") >= 1); // the chart may have gradients of its own
        QCOMPARE(bytes.count("/ShadingType 3"), 1);
        QCOMPARE(bytes.count("/Subtype /Image"), 2); // the picture and its transparency mask

        // Pictures at 72 dpi of the PDF and of the painter on an image: the same page.
        const QImage pdf = pdfPicture(file, 72);
        QImage painted(pdf.size(), QImage::Format_RGB32);
        // 2835 dots per metre is 72 dpi (72 / 0.0254 ≈ 2834.6), so one pixel is one point on both
        // pictures.
        painted.setDotsPerMeterX(2835); // 72 dpi, as the PDF's paint device
        painted.setDotsPerMeterY(2835);
        painted.fill(Qt::white);
        {
            QPainter p(&painted);
            PagePainter().drawPage(p, r, 0);
        }
        // At 72 dpi the 595 by 842 point page is 595 by 842 pixels.
        QCOMPARE(pdf.size(), QSize(595, 842));
        int different = 0, inked = 0;
        for (int y = 0; y < pdf.height(); ++y)
            for (int x = 0; x < pdf.width(); ++x) {
                const QRgb a = pdf.pixel(x, y), b = painted.pixel(x, y);
                if (b != qRgb(255, 255, 255))
                    ++inked;
                // A summed channel difference above 120 counts as different; smaller ones from
                // anti-aliasing are tolerated.
                if (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 120)
                    ++different;
            }
        // The page must be well inked for the comparison to mean anything; with 50000 inked pixels
        // fewer than 1000 may differ.
        QVERIFY(inked > 40000);
        QVERIFY2(different < inked / 50, qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(different).arg(inked)));
    }

    // A file that cannot be written leaves nothing behind and says why.
    void unwritableFolder()
    {
        // The folder does not exist, so the write must throw and leave no file at that path.
        const QString file = QStringLiteral("/nonexistent-folder/x.pdf");
        QVERIFY_THROWS_EXCEPTION(std::exception, PdfExport::write(report(1), file));
        QVERIFY(!QFile::exists(file));
    }
};

// QTEST_MAIN creates the application and runs every private slot in order.
QTEST_MAIN(TestPdfWriter)
#include "test_pdf_writer.moc"
