/*
 * Checks that the template reader and writer keep every element and attribute of the format across
 * bytes and files, and that bad files are refused with messages naming the file and the fault.
 * fullTemplate builds a template using all of the format, with awkward text, negative lengths,
 * partial frames and a PNG; round trips compare it with itself, and writing the read copy must
 * reproduce the same bytes. Data-driven slots pair broken documents with the message fragment each
 * must produce, some with a line and column. Files are written to the test support temp folder and
 * read back with loadTemplate; errorOf turns a thrown Exception into its message.
 */
#include "support/TestSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/TemplateFile.h"
#include "BandFixture.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

QByteArray pngBytes()
{
    // The half-transparent fill gives the PNG an alpha channel; the round trip compares imageData
    // as bytes.
    QImage img(8, 4, QImage::Format_ARGB32);
    img.fill(QColor(10, 200, 30, 128));
    QByteArray bytes;
    // QBuffer writes straight into bytes, so no file is needed to get the PNG data.
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// A template that uses every element and attribute of the format.
Template fullTemplate()
{
    Template t;
    // Quotes, an ampersand and angle brackets must be escaped when written and restored when read.
    t.settings.title = QStringLiteral("Vendas \"especiais\" & <outras>");
    // In XML, literal newlines and tabs in an attribute read back as spaces, so these and the
    // trailing spaces must be written in a form that keeps them.
    t.settings.description = QStringLiteral("linha 1\nlinha 2\ttab  ");
    t.settings.printIfEmpty = true;
    t.page.paper = QStringLiteral("Carta");
    t.page.width = 2159;
    t.page.height = 2794;
    t.page.orientation = Orientation::Landscape;
    t.page.marginLeft = 150;
    t.page.marginTop = 75;
    t.page.marginRight = 0;
    t.page.marginBottom = 201;
    // The SQL mixes CRLF and LF line ends and includes < and > and quotes; the second query has an
    // empty text.
    t.queries << QueryDef{QStringLiteral("Vendas"), QStringLiteral("SELECT *\r\n  FROM VENDAS\nWHERE X < 3 AND Y > 'a'")}
              << QueryDef{QStringLiteral("Outra"), QString()};

    Band title = makeBand(BandType::ReportTitle, QStringLiteral("Titulo"), 120);
    ReportObject text;
    text.name = QStringLiteral("Memo1");
    // A negative left must be written and read back as it is.
    text.left = -5;
    text.top = 3;
    text.width = 1900;
    text.height = 60;
    // Leading and trailing spaces, a CR, and markup-like text must all come back unchanged, and
    // must not be read as markup.
    text.text = QStringLiteral("  Relatório [<Vendas.\"CLIENTE\">] \n\r\n [Page#] de [TotalPages#] <b>&amp;</b> ");
    text.font = Font{QStringLiteral("Times New Roman"), 9.5, true, true, true, true, QColor(1, 2, 3)};
    text.hAlign = HAlign::Justify;
    text.vAlign = VAlign::Bottom;
    text.wordWrap = true;
    text.growToFit = true;
    text.frame = Frame{true, false, true, true, 3, QColor(255, 0, 0)};
    // Alpha 100 checks that a fill's transparency is saved along with its colour.
    text.fill = QColor(0, 0, 255, 100);
    text.format.kind = DisplayFormat::Number;
    text.format.decimals = 3;
    text.format.thousands = false;
    title.objects << text;
    // The date object copies the text object and then clears its name, frame, fill and text, so
    // empty values must round trip as well.
    ReportObject date = text;
    date.name.clear();
    date.format = DisplayFormat{DisplayFormat::DateTime, 2, true, QStringLiteral("dd/MM/yyyy HH:mm")};
    date.frame = Frame();
    date.fill = QColor();
    date.text.clear();
    title.objects << date;
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.name = QStringLiteral("Linha");
    line.width = 1900;
    line.height = -10; // lines may go upwards
    // A frame width of 0 is a value the writer must keep.
    line.frame.width = 0;
    line.frame.color = QColor(0, 128, 0);
    title.objects << line;
    ReportObject rect;
    rect.kind = ObjectKind::Rectangle;
    rect.width = 100;
    rect.height = 50;
    rect.frame = Frame{true, true, true, true, 5, QColor(0, 0, 0)};
    rect.fill = QColor(250, 250, 0);
    title.objects << rect;
    ReportObject pic;
    pic.kind = ObjectKind::Picture;
    pic.name = QStringLiteral("Logo");
    pic.width = 300;
    pic.height = 150;
    pic.keepAspect = false;
    pic.imageData = pngBytes();
    title.objects << pic;
    t.bands << title;

    t.bands << makeBand(BandType::PageHeader, QStringLiteral("Cab"), 50);
    // roundTripKeepsEverything compares this band's condition on its own; it contains quotes and
    // ends with a newline.
    t.bands << makeBand(BandType::GroupHeader, QStringLiteral("G1"), 40, {}, QStringLiteral("<Vendas.\"CLIENTE\"> + '\"x\"'\n"));
    t.bands << makeBand(BandType::MasterData, QStringLiteral("Dados"), 39, QStringLiteral("Vendas"));
    // The footer names G1, which must exist; the reader refuses a footer whose group is not
    // declared.
    t.bands << makeBand(BandType::GroupFooter, QStringLiteral("R1"), 40, {}, {}, QStringLiteral("G1"));
    // A band with no name and a height of zero must still round trip.
    t.bands << makeBand(BandType::ReportSummary, QString(), 0);
    t.bands << makeBand(BandType::PageFooter, QStringLiteral("Rod"), 49);
    return t;
}

// errorOf returns an empty string when f does not throw, which makes the callers' contains()
// checks fail; other exception types are not caught.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestTemplate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsEverything()
    {
        const Template t = fullTemplate();
        const QByteArray xml = serializeTemplate(t);
        const Template back = parseTemplate(xml, QStringLiteral("x.fr3"));
        QCOMPARE(back.settings.description, t.settings.description);
        QCOMPARE(back.queries, t.queries);
        // The hardest fields are compared first, so a failure points at them before the full
        // equality below.
        QCOMPARE(back.bands[0].objects[0].text, t.bands[0].objects[0].text);
        QCOMPARE(back.bands[2].condition, t.bands[2].condition);
        QCOMPARE(back.bands[0].objects[4].imageData, t.bands[0].objects[4].imageData);
        QVERIFY(back == t);
        // Saving the reopened template gives the same bytes.
        QCOMPARE(serializeTemplate(back), xml);
        // Recognising a template from its first 200 bytes is enough to identify it from a prefix.
        QVERIFY(looksLikeTemplate(xml.left(200)));
    }

    // What the reader keeps of a format, also what its kind does not use, is written back.
    void formatRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("format");
        // Each row gives a format whose settings do not all apply to its kind; the reader keeps
        // them anyway, so they must come back.
        QTest::newRow("pattern without kind") << QByteArray("<format pattern=\"y\"/>");
        QTest::newRow("none with decimals") << QByteArray("<format kind=\"none\" decimals=\"0\" thousands=\"false\"/>");
        QTest::newRow("number with pattern") << QByteArray("<format kind=\"number\" decimals=\"3\" pattern=\"dd\"/>");
        QTest::newRow("date with decimals") << QByteArray("<format kind=\"date\" decimals=\"4\" pattern=\"dd/MM\"/>");
        QTest::newRow("time without thousands") << QByteArray("<format kind=\"time\" thousands=\"false\"/>");
        QTest::newRow("defaults") << QByteArray("<format/>");
    }
    void formatRoundTrip()
    {
        QFETCH(QByteArray, format);
        // The format is placed inside a minimal version 1 document with one text object.
        const QByteArray xml = "<report format=\"gerador-relatorios\" version=\"1\"><page width=\"2100\" height=\"2970\"/>"
                               "<bands><masterData height=\"40\" dataSet=\"D\"><text left=\"0\" top=\"0\" width=\"10\" "
                               "height=\"10\">" + format + "<content>[1]</content></text></masterData></bands></report>";
        const Template t = parseTemplate(xml, QStringLiteral("f.fr3"));
        const QByteArray saved = serializeTemplate(t);
        const Template back = parseTemplate(saved, QStringLiteral("f.fr3"));
        // The format is compared on its own first, so a failure shows it is the format and not
        // something else that was lost.
        QVERIFY(back.bands[0].objects[0].format == t.bands[0].objects[0].format);
        QVERIFY(back == t);
        QCOMPARE(serializeTemplate(back), saved);
    }

    void roundTripThroughFile()
    {
        const QString path = testsupport::tempFolder() + QStringLiteral("/REL_1.fr3");
        // fullTemplate is deterministic, so a second call gives an equal template to compare with.
        saveTemplate(fullTemplate(), path);
        QVERIFY(loadTemplate(path) == fullTemplate());
        // Saving over an existing file replaces it.
        Template changed = fullTemplate();
        // Removing the last band makes the new template differ, so a file that was not replaced
        // would fail the comparison.
        changed.bands.removeLast();
        saveTemplate(changed, path);
        QVERIFY(loadTemplate(path) == changed);
    }

    void shippedTemplatesRoundTrip_data()
    {
        QTest::addColumn<QString>("path");
        // Each shipped template is its own row, named after its file.
        QTest::newRow("bench") << testsupport::sourcePath(QStringLiteral("bench/report_pdf.fr3"));
        const QDir demo(testsupport::sourcePath(QStringLiteral("demo/templates")));
        for (const QString& f : demo.entryList({QStringLiteral("*.fr3")}, QDir::Files))
            QTest::newRow(qPrintable(f)) << demo.filePath(f);
    }
    void shippedTemplatesRoundTrip()
    {
        QFETCH(QString, path);
        const Template t = loadTemplate(path);
        // A template with no bands at all would pass the round trip trivially, so it is refused
        // here.
        QVERIFY(!t.bands.isEmpty());
        QVERIFY(parseTemplate(serializeTemplate(t), path) == t);
    }

    void defaultsOfAMinimalFile()
    {
        // Only required attributes are given; everything checked below comes from the reader's
        // defaults.
        const Template t = parseTemplate(
            "<report format=\"gerador-relatorios\" version=\"1\"><page width=\"2100\" height=\"2970\"/>"
            "<bands><masterData height=\"40\" dataSet=\"D\"><text left=\"0\" top=\"0\" width=\"10\" height=\"10\"/>"
            "</masterData></bands></report>",
            QStringLiteral("m.fr3"));
        QVERIFY(!t.settings.printIfEmpty);
        QCOMPARE(t.page.marginLeft, 0);
        QCOMPARE(t.bands.size(), 1);
        const ReportObject& o = t.bands[0].objects[0];
        QCOMPARE(o.font.family, QStringLiteral("Arial"));
        QCOMPARE(o.hAlign, HAlign::Left);
        QVERIFY(!o.wordWrap);
        // An invalid fill colour stands for no fill.
        QVERIFY(!o.fill.isValid());
    }

    void badFilesNameTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        const QByteArray head = "<report format=\"gerador-relatorios\" version=\"1\">";
        const QByteArray page = "<page width=\"2100\" height=\"2970\"/>";
        QTest::newRow("other engine's xml")
            << QByteArray("<?xml version=\"1.0\"?><layout version=\"5.1\"><sheet/></layout>")
            << "não é um relatório no formato deste programa";
        // The explicit length of 12 is needed because the literal contains a zero byte, which
        // would otherwise end it; the 12 bytes include the literal's terminating zero.
        QTest::newRow("binary") << QByteArray("\x1f\x8b\x08\x00garbage", 12) << "Erro ao ler o relatório";
        QTest::newRow("empty") << QByteArray() << "vazio";
        // The first 900 bytes of a valid file end in the middle of the document.
        QTest::newRow("truncated") << serializeTemplate(fullTemplate()).left(900) << "incompleto";
        QTest::newRow("newer version")
            << QByteArray("<report format=\"gerador-relatorios\" version=\"7\"/>") << "versão mais nova";
        QTest::newRow("no version") << QByteArray("<report format=\"gerador-relatorios\"/>") << "versão";
        QTest::newRow("unknown element") << head + page + "<bands><detail height=\"1\"/></bands></report>"
                                         << "elemento inesperado <detail>";
        QTest::newRow("bad length") << head + "<page width=\"21cm\" height=\"2970\"/></report>"
                                    << "width=\"21cm\" não é um número inteiro";
        // The margins of 1200 and 1000 add up to more than the width of 2100.
        QTest::newRow("bad margins")
            << head + "<page width=\"2100\" height=\"2970\" marginLeft=\"1200\" marginRight=\"1000\"/></report>"
            << "margens inválidos";
        QTest::newRow("bad bool") << head + page + "<bands><pageHeader height=\"1\"><text left=\"0\" top=\"0\" "
                                                   "width=\"1\" height=\"1\" wordWrap=\"sim\"/></pageHeader></bands></report>"
                                  << "wordWrap=\"sim\" deve ser true ou false";
        QTest::newRow("bad color") << head + page + "<bands><pageHeader height=\"1\"><rectangle left=\"0\" top=\"0\" "
                                                    "width=\"1\" height=\"1\"><fill color=\"azul\"/></rectangle>"
                                                    "</pageHeader></bands></report>"
                                   << "não é uma cor";
        QTest::newRow("colour of 12 bits a channel")
            << head + page + "<bands><pageHeader height=\"1\"><rectangle left=\"0\" top=\"0\" width=\"1\" height=\"1\">"
                             "<fill color=\"#80FF00200\"/></rectangle></pageHeader></bands></report>"
            << "color=\"#80FF00200\" não é uma cor";
        QTest::newRow("short colour") << head + page + "<bands><pageHeader height=\"1\"><line left=\"0\" top=\"0\" "
                                                       "width=\"1\" height=\"0\"><pen color=\"#F00\"/></line></pageHeader>"
                                                       "</bands></report>"
                                      << "color=\"#F00\" não é uma cor";
        QTest::newRow("master without dataset")
            << head + page + "<bands><masterData name=\"Dados\" height=\"1\"/></bands></report>"
            << "não indica o conjunto de dados";
        QTest::newRow("group without condition")
            << head + page + "<bands><groupHeader name=\"G\" height=\"1\"/></bands></report>" << "não tem condição";
        QTest::newRow("footer of unknown group")
            << head + page + "<bands><groupFooter name=\"R\" group=\"Nenhum\" height=\"1\"/></bands></report>"
            << "\"Nenhum\", que não existe";
        // A and a count as the same name, so band names are compared ignoring case.
        QTest::newRow("duplicate band names")
            << head + page + "<bands><pageHeader name=\"A\" height=\"1\"/><pageFooter name=\"a\" height=\"1\"/></bands></report>"
            << "duas bandas com o nome";
        // The base64 decodes to bytes that are neither a PNG nor a JPEG.
        QTest::newRow("bad picture") << head + page + "<bands><pageHeader height=\"1\"><picture left=\"0\" top=\"0\" "
                                                      "width=\"1\" height=\"1\"><image encoding=\"base64\">aGVsbG8=</image>"
                                                      "</picture></pageHeader></bands></report>"
                                     << "não é PNG nem JPEG";
        QTest::newRow("junk after root") << head + page + "</report><report/>" << "Erro ao ler o relatório";
        // the place of a fault is its own line and column (counted from 1), even far into the file
        const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        QTest::newRow("text saved in another encoding")
            << declaration + head + "\n" + page + "\n<bands><pageHeader name=\"Cabe\xe7" "alho\" height=\"1\"/></bands></report>"
            << "(linha 4, coluna 30): caractere que não é UTF-8";
        // pictures small in the file and huge once read: budgeted together, not one by one
        QImage huge(5600, 5600, QImage::Format_Mono);
        huge.fill(0);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        huge.save(&buffer, "PNG");
        QByteArray pictures = head + page + "<bands><pageHeader height=\"1\">";
        for (int i = 0; i < 5; ++i)
            pictures += "<picture left=\"0\" top=\"0\" width=\"1\" height=\"1\"><image encoding=\"base64\">" +
                        png.toBase64() + "</image></picture>";
        QTest::newRow("pictures past the budget") << pictures + "</pageHeader></bands></report>"
                                                  << "as figuras do relatório passam de 128 milhões de pontos";
        QTest::newRow("unknown element on its line")
            << declaration + head + "\n" + page + "\n<bands>\n  <detail height=\"1\"/>\n</bands></report>"
            << "(linha 5, coluna 23): elemento inesperado <detail>";
        // lengths whose sums would overflow
        QTest::newRow("huge margins")
            << head + "<page width=\"2100\" height=\"2970\" marginLeft=\"2000000000\" marginRight=\"2000000000\"/></report>"
            << "marginLeft=\"2000000000\" está fora da faixa";
        QTest::newRow("huge page") << head + "<page width=\"2100\" height=\"1000001\"/></report>"
                                   << "height=\"1000001\" está fora da faixa";
        // A band height of 2147483647 is the largest int, so any addition to it would overflow.
        QTest::newRow("huge band") << head + page + "<bands><pageHeader height=\"2147483647\"/></bands></report>"
                                   << "está fora da faixa";
        QTest::newRow("huge object") << head + page + "<bands><pageHeader height=\"1\"><line left=\"0\" top=\"0\" "
                                                      "width=\"-2000000000\" height=\"0\"/></pageHeader></bands></report>"
                                     << "width=\"-2000000000\" está fora da faixa";
        QTest::newRow("huge pen") << head + page + "<bands><pageHeader height=\"1\"><line left=\"0\" top=\"0\" "
                                                   "width=\"1\" height=\"0\"><pen width=\"1000001\"/></line></pageHeader>"
                                                   "</bands></report>"
                                  << "está fora da faixa";
    }
    void badFilesNameTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        // The content is written to a real file so that loadTemplate's message includes the path.
        const QString path = testsupport::tempFolder() + QStringLiteral("/RUIM.fr3");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const QString message = errorOf([&] { loadTemplate(path); });
        // The message must name the file as well as the fault.
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    void missingFileAndUnwritableFolder()
    {
        const QString missing = testsupport::tempFolder() + QStringLiteral("/NAO_EXISTE.fr3");
        QVERIFY(errorOf([&] { loadTemplate(missing); }).contains(missing));
        // The folder is assumed to be absent on the test machine, so saving there must fail and
        // name the path.
        const QString bad = QStringLiteral("/nonexistent-folder/X.fr3");
        QVERIFY(errorOf([&] { saveTemplate(fullTemplate(), bad); }).contains(bad));
    }
};

// QTEST_MAIN provides main(); the moc include is needed for the Q_OBJECT class declared in this
// .cpp file.
QTEST_MAIN(TestTemplate)
#include "test_template.moc"
