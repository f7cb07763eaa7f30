/*
 * Tests the CSV, plain-text and HTML export filters on a hand-built two-page prepared report, plus
 * the file dialog and the errors for a missing file name or folder. Each test holds a
 * ScriptedInteraction, turns off the dialog and progress (except fileDialog), runs a filter on
 * customers() and reads the file back with readFile. The fixture places texts at fixed
 * coordinates, and the expected output follows from them: texts with nearly the same top form a
 * row, and each distinct left edge, over both pages, forms a column.
 */
#include "support/TestSupport.h"

#include "platform/core/Exception.h"
#include "platform/core/TextDecoding.h"
#include "platform/report/export/CsvExport.h"
#include "platform/report/export/HtmlExport.h"
#include "platform/report/export/TextExport.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

// Each text gets a 100 by 14 box at the given position; the default alignment is left and top.
TextItem text(double x, double y, const QString& s, int align = Qt::AlignLeft | Qt::AlignTop)
{
    TextItem t;
    t.rect = QRectF(x, y, 100, 14);
    t.text = s;
    t.alignment = align;
    return t;
}

// Two pages: a title, a header row and rows of customer, city and amount (right-aligned).
PreparedReport customers()
{
    PreparedReport r;
    r.title = QStringLiteral("Clientes");
    r.fonts.append(FontSpec{QStringLiteral("Liberation Sans"), 10});
    // Right alignment for the amounts; the text export pads these on the left.
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    PreparedPage p1;
    p1.size = QSizeF(595, 842);
    // The title's left edge of 200 lies between Cidade (150) and Valor (300), so it forms a column
    // of its own: the CSV gets four columns, with the title in the third.
    p1.texts << text(200, 20, QStringLiteral("Relação de Clientes"));
    p1.texts << text(20, 50, QStringLiteral("Cliente")) << text(150, 50, QStringLiteral("Cidade"))
             << text(300, 50, QStringLiteral("Valor"), right);
    // The first row carries a semicolon and the second row carries double quotes, which make the
    // CSV export quote the field.
    p1.texts << text(20, 70, QStringLiteral("José; Filhos & Cia")) << text(150, 70, QStringLiteral("São Paulo"))
             << text(300, 70, QStringLiteral("1.234,50"), right);
    // A slightly different top (rounding of the layout) stays in the same row.
    p1.texts << text(20, 90, QStringLiteral("Padaria \"Pão Quente\"")) << text(150, 90.8, QStringLiteral("Curitiba"))
             << text(300, 90, QStringLiteral("€ 9,99"), right);
    // The blank text adds neither a row nor a column to the output.
    p1.texts << text(20, 110, QStringLiteral("   ")); // blank text: no row, no column
    // A horizontal rule, which the HTML export writes as a line element; it adds no row to the
    // CSV.
    p1.lines << LineItem{QPointF(20, 66), QPointF(400, 66)};
    PreparedPage p2 = PreparedPage();
    p2.size = QSizeF(595, 842);
    // The second page uses the Cliente and Valor columns, so its CSV row is Ótica Visão;;;10,00,
    // with empty fields for the columns it lacks.
    p2.texts << text(20, 50, QStringLiteral("Ótica Visão")) << text(300, 50, QStringLiteral("10,00"), right);
    r.pages << p1 << p2;
    return r;
}

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened gives an empty array, so a missing output fails the content
    // checks that follow.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestOutputExports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void csv()
    {
        // The filter's file requests and messages go to this object, as the fileDialog test shows.
        ui::ScriptedInteraction seam;
        const QString path = testsupport::tempFolder() + QStringLiteral("clientes.csv");
        CsvExport csv;
        csv.fileName = path;
        csv.showDialog = false;
        csv.showProgress = false;
        csv.run(customers());
        const QByteArray bytes = readFile(path);
        // Windows-1252: "ã" is one byte 0xE3, "€" is 0x80.
        QVERIFY(bytes.contains("S\xE3o Paulo"));
        // The bytes are checked before decoding, to prove the file is written in Windows-1252 and
        // not in UTF-8.
        QVERIFY(bytes.contains("\x80 9,99"));
        // The file ends with CR LF, so splitting on it leaves a last empty string, the QString()
        // at the end of the expected list.
        const QStringList lines = fromWindows1252(bytes).split(QStringLiteral("\r\n"));
        // Fields are separated by semicolons. A field that holds a semicolon or a quote is wrapped
        // in quotes, and its inner quotes are doubled: Padaria "Pão Quente" becomes "Padaria ""Pão
        // Quente""".
        QCOMPARE(lines, (QStringList{
                            QStringLiteral(";;Relação de Clientes;"),
                            QStringLiteral("Cliente;Cidade;;Valor"),
                            QStringLiteral("\"José; Filhos & Cia\";São Paulo;;1.234,50"),
                            QStringLiteral("\"Padaria \"\"Pão Quente\"\"\";Curitiba;;€ 9,99"),
                            QStringLiteral("Ótica Visão;;;10,00"),
                            QString()}));
    }

    void text()
    {
        ui::ScriptedInteraction seam;
        const QString path = testsupport::tempFolder() + QStringLiteral("clientes.txt");
        TextExport txt;
        txt.fileName = path;
        txt.showDialog = false;
        txt.showProgress = false;
        txt.run(customers());
        const QString out = fromWindows1252(readFile(path));
        // Pages are separated by a form feed, so two pages give two parts.
        const QStringList pages = out.split(QLatin1Char('\f'));
        QCOMPARE(pages.size(), 2);
        const QStringList lines = pages[0].split(QStringLiteral("\r\n"));
        // Columns line up; amounts right-aligned; no blank lines. The title, alone on its row, runs
        // over the columns after its own and does not widen it.
        QCOMPARE(lines.value(0), QString(21, QLatin1Char(' ')) + QStringLiteral("Relação de Clientes"));
        // Each column is as wide as its longest text plus one space. The longest Cliente text,
        // Padaria "Pão Quente", has 20 characters, so Cidade starts at 21. Cidade is 9 + 1 = 10
        // wide, and the right-aligned Valor is 8 wide, which pads Valor with three spaces.
        QCOMPARE(lines.value(1), QStringLiteral("Cliente              Cidade       Valor"));
        QCOMPARE(lines.value(2), QStringLiteral("José; Filhos & Cia   São Paulo 1.234,50"));
        QCOMPARE(lines.value(3), QStringLiteral("Padaria \"Pão Quente\" Curitiba    € 9,99"));
        QVERIFY(!out.contains(QStringLiteral("\r\n\r\n")));
        // The second page begins with its own text and not with an empty line.
        QVERIFY(pages[1].startsWith(QStringLiteral("Ótica Visão")));
    }

    void html()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        PreparedReport r = customers();
        // One 8 by 8 red image is stored once in the report and referenced by index 0 from both
        // pages.
        QImage logo(8, 8, QImage::Format_RGB32);
        logo.fill(Qt::red);
        r.images << logo;
        r.pages[0].images << ImageItem{QRectF(10, 10, 30, 30), 0};
        r.pages[1].images << ImageItem{QRectF(10, 10, 30, 30), 0};

        HtmlExport html;
        html.fileName = folder + QStringLiteral("clientes.html");
        html.showDialog = false;
        html.showProgress = false;
        html.run(r);
        const QString page = QString::fromUtf8(readFile(html.fileName));
        QVERIFY(page.contains(QStringLiteral("Padaria &quot;Pão Quente&quot;")));
        QVERIFY(page.contains(QStringLiteral("id=\"page2\"")));
        QVERIFY(page.contains(QStringLiteral("<line ")));
        // The picture is written once, as PNG, beside the page.
        QCOMPARE(page.count(QStringLiteral("src=\"clientes.files/img1.png\"")), 2);
        // The written PNG is decoded again and its pixel compared, which proves the file holds the
        // picture and not just a name.
        QImage back(folder + QStringLiteral("clientes.files/img1.png"), "PNG");
        QCOMPARE(back.pixelColor(1, 1), QColor(Qt::red));

        // Built with true, the export is expected to embed the image as a base64 data URI and to
        // create no .files folder beside the page.
        HtmlExport single(true);
        single.fileName = folder + QStringLiteral("unico.html");
        single.showDialog = false;
        single.showProgress = false;
        single.run(r);
        QVERIFY(QString::fromUtf8(readFile(single.fileName)).contains(QStringLiteral("src=\"data:image/png;base64,")));
        QVERIFY(!QDir(folder + QStringLiteral("unico.files")).exists());
    }

    // With the dialog the file is asked for, proposing the report's title; Cancel writes nothing.
    void fileDialog()
    {
        ui::ScriptedInteraction seam;
        const QString folder = testsupport::tempFolder();
        // showDialog keeps its default here, which makes the export ask for a file.
        CsvExport csv;
        csv.showProgress = false;
        csv.run(customers()); // cancelled
        QCOMPARE(seam.fileRequests().size(), 1);
        // The proposed file name is the report's title, Clientes, followed by the filter's csv
        // extension.
        QCOMPARE(seam.fileRequests()[0].fileName, QStringLiteral("Clientes.csv"));
        // The cancelled run has left no file at all in the folder.
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        // Scripts the answer to the next file request, so the second run writes the chosen file.
        seam.pickFile(folder + QStringLiteral("escolhido.csv"));
        csv.run(customers());
        QVERIFY(QFile::exists(folder + QStringLiteral("escolhido.csv")));
    }

    void errors()
    {
        ui::ScriptedInteraction seam;
        CsvExport csv;
        csv.showDialog = false;
        csv.showProgress = false;
        // Without a file name and with the dialog off, run throws Exception instead of writing.
        QVERIFY_THROWS_EXCEPTION(Exception, csv.run(customers())); // no file name
        // The folders falta/pasta do not exist; the exception's message is expected to contain the
        // full file name.
        csv.fileName = testsupport::tempFolder() + QStringLiteral("falta/pasta/x.csv");
        try {
            csv.run(customers());
            QFAIL("no error for a missing folder");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(csv.fileName), qPrintable(e.message()));
        }
    }
};

// QTEST_MAIN supplies main() and the application object; the moc include is needed for the
// Q_OBJECT class in this file.
QTEST_MAIN(TestOutputExports)
#include "test_output_exports.moc"
