// The pass after the PDF writer: document information appended as an incremental update, or the
// file written again with plain streams; checked with pdfinfo, pdftotext and the PDF library.
#include "support/TestSupport.h"

#include "platform/report/export/PdfExport.h"
#include "platform/report/export/PdfFileUpdate.h"
#include "platform/report/export/StoredDeflate.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// Defined before any qpdf header because those headers read it to decide how their PointerHolder
// type is declared.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <stdexcept>
#include <thread>
#include <zlib.h>

using namespace platform::report;

namespace {


// Runs pdfinfo with UTF-8 output and returns the rest of the "Name:" line, or an empty string when
// there is none. Unlike the lambda in test_pdf.cpp it does not trim, so trailing spaces count in
// the comparisons.
QString infoField(const QString& file, const QString& name)
{
    const QString info = testsupport::programOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file});
    const QRegularExpression re(QStringLiteral("^%1:[ \\t]*(.*)$").arg(name), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(info);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Gives an empty array when the file cannot be opened, so later checks fail instead of throwing.
QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What "qpdf --check" looks at: the file opens without repairs, every stream decodes and the
// whole document can be written again, all with no warning.
QString libraryCheck(const QString& file)
{
    try {
        QPDF pdf;
        // Warnings are counted after the write instead of being printed as they occur.
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(file).constData());
        for (QPDFObjectHandle& o : pdf.getAllObjects())
            if (o.isStream())
                o.getStreamData(qpdf_dl_generalized);
        Pl_Discard discard;
        QPDFWriter w(pdf);
        // Writing to a discarding pipeline only checks that the whole document can be written
        // again; the output is not kept.
        w.setOutputPipeline(&discard);
        w.write();
        if (pdf.anyWarnings())
            return QStringLiteral("warnings: %1").arg(pdf.getWarnings().size());
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    // An empty string means the file passed every check.
    return QString();
}

PreparedReport report(int pages)
{
    PreparedReport r;
    // The parentheses and backslash in the title exercise the escaping in PDF literal strings.
    r.title = QString::fromUtf8("Relatório (teste) \\ final");
    r.fonts << FontSpec{QStringLiteral("Arial"), 10};
    for (int p = 0; p < pages; ++p) {
        PreparedPage page;
        page.size = QSizeF(595.3, 841.9);
        // Thirty lines per page with an em dash and accents, so each page holds text outside
        // ASCII.
        for (int i = 0; i < 30; ++i) {
            TextItem t;
            t.rect = QRectF(40, 40 + i * 20, 500, 16);
            t.text = QStringLiteral("Linha %1 da página %2 — São João").arg(i + 1).arg(p + 1);
            page.texts << t;
        }
        r.pages << page;
    }
    return r;
}

// A small hand-made PDF with one Flate stream whose length is a separate object, as the writer
// makes them.
QByteArray handMadePdf(const QByteArray& streamBytes, bool validXref = true)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    auto object = [&](const QByteArray& body) {
        offsets << pdf.size();
        // The object number is the count after appending, so objects are numbered 1 to 6 in the
        // order written: 1 is the information dictionary and 6 the stream length.
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<<\n/Title (Velho)\n>>");
    object("<<\n/Type /Catalog\n/Pages 3 0 R\n>>");
    object("<<\n/Type /Pages\n/Kids [4 0 R]\n/Count 1\n>>");
    object("<<\n/Type /Page\n/Parent 3 0 R\n/Contents 5 0 R\n/MediaBox [0 0 200 200]\n>>");
    object("<<\n/Length 6 0 R\n/Filter /FlateDecode\n>>\nstream\n" + streamBytes + "\nendstream");
    object(QByteArray::number(streamBytes.size()));
    const int xref = pdf.size();
    // The table covers objects 0 to 6, with the usual free entry for object 0 before the six
    // in-use ones.
    pdf += "xref\n0 7\n0000000000 65535 f \n";
    for (int o : offsets)
        pdf += QByteArray::number(validXref ? o : o + 3).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<<\n/Size 7\n/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray deflate(const QByteArray& plain)
{
    // compressBound gives zlib's upper bound for the output; the array is cut to the length
    // compress reports.
    uLongf n = compressBound(uLong(plain.size()));
    QByteArray out(int(n), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()));
    out.resize(int(n));
    return out;
}

QByteArray uncompressed(const QByteArray& pdf, const PdfDocumentInfo& info = PdfDocumentInfo())
{
    QByteArray out;
    // Collects every chunk the rewrite hands to its sink into one array.
    writePdfUncompressed(pdf.constData(), pdf.size(), info, [&](const char* b, qint64 n) { out.append(b, int(n)); });
    return out;
}

// The contents of every stream of a file, in order.
QList<QByteArray> streamsOf(const QByteArray& pdf)
{
    QList<QByteArray> out;
    // Finds only streams whose dictionary closes on the line just before "stream"; 10 is the
    // length of the searched text.
    for (qsizetype at = pdf.indexOf(">>\nstream\n"); at >= 0; at = pdf.indexOf(">>\nstream\n", at)) {
        at += 10;
        const qsizetype end = pdf.indexOf("endstream", at);
        if (end < 0)
            break;
        // The bytes kept run up to "endstream", including the line end before it.
        out << pdf.mid(at, end - at);
        at = end;
    }
    return out;
}

// Two pages of repeated lines straight through the PDF writer.
QByteArray writerOutput()
{
    // The writer and painter are scoped inside the block so painting ends and the document is
    // complete before the buffer is read.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        QPainter p(&writer);
        for (int page = 0; page < 2; ++page) {
            if (page > 0)
                writer.newPage();
            for (int i = 0; i < 40; ++i)
                p.drawText(QPointF(40, 40 + i * 15), QStringLiteral("Linha repetida número %1").arg(i % 4));
        }
    }
    return buffer.data();
}

} // namespace

// Tests for the step that runs after the PDF writer: text string encoding, trailer parsing, the
// incremental information update and the rewrite with plain streams.
class TestPdfFileUpdate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("poppler-utils missing");
    }

    void textStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << QStringLiteral("Vendas 2024") << QByteArray("(Vendas 2024)");
        // Parentheses and backslashes stay in a literal string, each escaped with a backslash.
        QTest::newRow("parentheses and backslash") << QStringLiteral("a (b) \\ c)") << QByteArray("(a \\(b\\) \\\\ c\\))");
        // Characters outside ASCII switch to hex UTF-16 with a leading FEFF: A is 0041, ç 00E7, ã
        // 00E3 and o 006F.
        QTest::newRow("accents as UTF-16") << QString::fromUtf8("Ação") << QByteArray("<FEFF004100E700E3006F>");
        // A line break also switches to the hex UTF-16 form even though it is ASCII.
        QTest::newRow("line break as UTF-16") << QStringLiteral("a\nb") << QByteArray("<FEFF0061000A0062>");
        QTest::newRow("empty") << QString() << QByteArray("()");
    }
    void textStrings()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(pdfTextString(text), expected);
    }

    // Every way the export ends: the fields pdfinfo reads, the text, the plain streams when asked,
    // and a file the PDF library opens without repairing it.
    void exportedDocuments_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("creator");
        QTest::addColumn<bool>("incremental");
        // The rows expect an appended update only when streams stay compressed and author or
        // subject is set; creator alone, or plain streams, leave a single section.
        QTest::newRow("update: accents and parentheses")
            << true << QString::fromUtf8("Ana (Lúcia) \\ Souza") << QString::fromUtf8("Vendas de março (2024)")
            << QStringLiteral("Sistema (v2) \\ teste") << true;
        QTest::newRow("update: subject only") << true << QString() << QStringLiteral("Resumo") << QString() << true;
        QTest::newRow("no pass") << true << QString() << QString() << QStringLiteral("Gerador") << false;
        QTest::newRow("plain streams, every text")
            << false << QString::fromUtf8("José \\ (Zé)") << QString::fromUtf8("Relatório ) solto")
            << QString::fromUtf8("Sistema Ação") << false;
        QTest::newRow("plain streams, no texts") << false << QString() << QString() << QString() << false;
    }
    void exportedDocuments()
    {
        QFETCH(bool, compressed);
        QFETCH(QString, author);
        QFETCH(QString, subject);
        QFETCH(QString, creator);
        QFETCH(bool, incremental);
        const QString file = testsupport::tempFolder() + QStringLiteral("/update.pdf");
        PdfSettings s;
        s.compressed = compressed;
        // report(1) is used only for its title, which is the same for any page count.
        s.title = report(1).title;
        s.author = author;
        s.subject = subject;
        s.creator = creator;
        PdfExport::write(report(3), file, s);

        QCOMPARE(infoField(file, QStringLiteral("Title")), s.title);
        QCOMPARE(infoField(file, QStringLiteral("Author")), author);
        QCOMPARE(infoField(file, QStringLiteral("Subject")), subject);
        QCOMPARE(infoField(file, QStringLiteral("Creator")), creator);
        // The producer set by Qt's writer is kept whichever way the export ends.
        QVERIFY(infoField(file, QStringLiteral("Producer")).startsWith(QStringLiteral("Qt ")));
        QCOMPARE(infoField(file, QStringLiteral("Pages")), QStringLiteral("3"));
        QVERIFY(!infoField(file, QStringLiteral("CreationDate")).isEmpty());
        const QByteArray bytes = readAll(file);
        QCOMPARE(bytes.contains("/FlateDecode"), compressed);
        // An update leaves the writer's file as it was and adds a section pointing back to it.
        QCOMPARE(bytes.contains("/Prev "), incremental);
        // An appended update ends in its own %%EOF after the writer's, so two markers appear.
        QCOMPARE(bytes.count("%%EOF"), incremental ? 2 : 1);
        const QString text = testsupport::programOutput(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        // The last line of the last page must still read correctly after the pass.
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
        // Only compression changes between the two files.
        s.compressed = false;
        PdfExport::write(report(2), b, s);
        QCOMPARE(testsupport::programOutput(QStringLiteral("pdftotext"), {b, QStringLiteral("-")}),
                 testsupport::programOutput(QStringLiteral("pdftotext"), {a, QStringLiteral("-")}));
        // The plain file is larger, so its streams were really written uncompressed.
        QVERIFY(readAll(b).size() > readAll(a).size());
    }

    // With the scope the writer stores its streams (the rewrite then gives the very same file);
    // another thread meanwhile still compresses.
    void storedStreamsWhileTheScopeLives()
    {
        // Written before the scope exists, so it gives the normal compressed size for comparison.
        const QByteArray packed = writerOutput();
        QByteArray stored, otherThread;
        {
            StoredDeflateScope scope;
            stored = writerOutput();
            // The other thread's output matches the normal size, so the scope affects only the
            // thread that created it.
            std::thread t([&] { otherThread = writerOutput(); });
            t.join();
        }
        // Stored output from this repetitive content is more than twice the compressed size.
        QVERIFY2(stored.size() > 2 * packed.size(), qPrintable(QStringLiteral("%1 / %2").arg(stored.size()).arg(packed.size())));
        // Stored streams are still labelled FlateDecode, so readers decode them as usual.
        QVERIFY(stored.contains("/FlateDecode"));
        QCOMPARE(otherThread.size(), packed.size());
        QCOMPARE(writerOutput().size(), packed.size()); // the scope is over
        PdfDocumentInfo info;
        info.title = QStringLiteral("Igual");
        const QList<QByteArray> plain = streamsOf(uncompressed(stored, info));
        // After the rewrite both files hold the same decoded streams, so stored and compressed
        // output differ only in how the bytes are packed.
        QCOMPARE(plain, streamsOf(uncompressed(packed, info)));
        // At least three streams: the content of each of the two pages and the font.
        QVERIFY(plain.size() >= 3); // two pages and the font
    }

    // A hand-made file: its stream decoded, the indirect length replaced, the information
    // object replaced in place, other objects as they were.
    void rewriteOfAHandMadeFile()
    {
        const QByteArray content = "0 0 m 100 100 l S\n";
        PdfDocumentInfo info;
        info.title = QStringLiteral("Novo (t)");
        const QByteArray out = uncompressed(handMadePdf(deflate(content)), info);
        QVERIFY(!out.contains("/FlateDecode"));
        // The length, first stored in object 6, must now be written directly in the dictionary as
        // the decoded size.
        QVERIFY(out.contains("/Length " + QByteArray::number(content.size()) + "\n>>\nstream\n" + content + "\nendstream"));
        // Object 1 keeps its number and holds the new title, with its parentheses escaped.
        QVERIFY(out.contains("1 0 obj\n<<\n/Title (Novo \\(t\\))\n>>\nendobj"));
        QVERIFY(!out.contains("Velho"));
        // Objects that need no change, such as the page, appear as they were.
        QVERIFY(out.contains("4 0 obj\n<<\n/Type /Page\n/Parent 3 0 R"));
        const QString file = testsupport::tempFolder() + QStringLiteral("/hand.pdf");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(out);
        f.close();
        const QString problem = libraryCheck(file);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The title written in place is the one pdfinfo reads back.
        QCOMPARE(infoField(file, QStringLiteral("Title")), info.title);
    }

    // A stream that does not decode is kept as it was; a file without a usable table is refused.
    void damagedInput_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QByteArray>("kept");
        const QByteArray good = deflate("0 0 m 1 1 l S\n");
        // Bytes that are not Flate data cannot be decoded, so they must pass through unchanged
        // with their filter name.
        QTest::newRow("not Flate data") << handMadePdf("xyz garbage") << false << QByteArray("xyz garbage");
        // Dropping the last 4 bytes cuts off the end of the Flate data; the stream must likewise
        // be kept as it was.
        QTest::newRow("Flate data cut short") << handMadePdf(good.left(good.size() - 4)) << false
                                              << good.left(good.size() - 4);
        QTest::newRow("empty") << QByteArray() << true << QByteArray();
        QTest::newRow("no startxref") << QByteArray("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n") << true << QByteArray();
        QByteArray farTable = handMadePdf(good);
        // 10 is the length of "startxref\n"; the 3 characters after it become 999999, an offset
        // past the end of this small file.
        farTable.replace(farTable.lastIndexOf("startxref\n") + 10, 3, "999999");
        QTest::newRow("table beyond the end") << farTable << true << QByteArray();
        QByteArray noTrailer = handMadePdf(good);
        // Renaming the keyword leaves the file with no trailer the parser can find.
        noTrailer.replace("trailer", "trailor");
        QTest::newRow("no trailer") << noTrailer << true << QByteArray();
        QByteArray noRoot = handMadePdf(good);
        noRoot.replace("/Root 2 0 R", "/Rooo 2 0 R");
        QTest::newRow("no root") << noRoot << true << QByteArray();
        QByteArray hugeCount = handMadePdf(good);
        // An entry count far larger than the file could hold must be refused instead of read.
        hugeCount.replace("xref\n0 7\n", "xref\n0 99999999\n");
        QTest::newRow("count larger than the file") << hugeCount << true << QByteArray();
    }
    void damagedInput()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(bool, refused);
        QFETCH(QByteArray, kept);
        if (refused) {
            // Every refused input must end in std::runtime_error.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, uncompressed(pdf));
            return;
        }
        const QByteArray out = uncompressed(pdf);
        QVERIFY(out.contains(kept));
        // An input that is not refused keeps its filter name, since its stream was not decoded.
        QVERIFY(out.contains("/FlateDecode"));
    }

    void trailers_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("root");
        // The writer's form, with a space before some line ends; root is kept as the reference
        // text "2 0 R".
        QTest::newRow("as the writer makes it")
            << QByteArray("0000002016323 00000 n \ntrailer\n<<\n/Size 1590 \n/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n2020595 \n%%EOF\n")
            << true << qint64(2020595) << qint64(1590) << QByteArray("2 0 R");
        // All on one line with no whitespace between entries and keys, which must parse the same
        // way.
        QTest::newRow("one line") << QByteArray("trailer<</Root 7 0 R/Size 9>>startxref 12%%EOF") << true << qint64(12)
                                  << qint64(9) << QByteArray("7 0 R");
        // Rows that fail expect startXref -1, size 0 and an empty root after the parse.
        QTest::newRow("root not a reference") << QByteArray("trailer\n<</Size 3/Root (x)>>\nstartxref\n5\n%%EOF") << false
                                              << qint64(-1) << qint64(0) << QByteArray();
        QTest::newRow("no size") << QByteArray("trailer\n<</Root 1 0 R>>\nstartxref\n5\n%%EOF") << false << qint64(-1)
                                 << qint64(0) << QByteArray();
        QTest::newRow("no startxref") << QByteArray("trailer\n<</Size 3/Root 1 0 R>>\n%%EOF") << false << qint64(-1)
                                      << qint64(0) << QByteArray();
        QTest::newRow("unclosed dictionary") << QByteArray("trailer\n<</Size 3/Root 1 0 R\nstartxref\n5\n") << false
                                             << qint64(-1) << qint64(0) << QByteArray();
    }
    void trailers()
    {
        QFETCH(QByteArray, tail);
        QFETCH(bool, ok);
        QFETCH(qint64, start);
        QFETCH(qint64, size);
        QFETCH(QByteArray, root);
        PdfTrailer t;
        // The fields are compared even when parsing fails, so a failed parse must leave them at
        // the values given in the data.
        QCOMPARE(parsePdfTrailer(tail, &t), ok);
        QCOMPARE(t.startXref, start);
        QCOMPARE(t.size, size);
        QCOMPARE(t.root, root);
    }
};

QTEST_MAIN(TestPdfFileUpdate)
#include "test_pdf_file_update.moc"
