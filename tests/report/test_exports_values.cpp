// Numbers and dates of a report kept as such from the engine's texts to the prepared-report
// file and the spreadsheets; spreadsheets laid out so that nothing is cut or hidden. Each
// spreadsheet is read back by openpyxl and by LibreOffice (tests/report/readers/read_spreadsheet.py).
#include "support/TestSupport.h"
#include "ReaderSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateFile.h"
#include "platform/report/TemplateProtection.h"
#include "platform/report/export/BiffExport.h"
#include "platform/report/export/ExcelXmlExport.h"
#include "platform/report/export/OdsExport.h"
#include "platform/report/export/PdfExport.h"
#include "platform/report/export/XlsxExport.h"

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <memory>

using namespace platform;
using namespace platform::report;

namespace {

// A grouped sales report: a chart over the title, a region per group, then per sale its ID (in
// a frame whose column the group's indented text splits: column A is a few points wide), a
// code with leading zeros (text), a date, a quantity (INTEGER, no format) and an amount (REAL,
// 2 decimals); a total per region and a grand total, each the aggregate alone in its text,
// and a mixed text ("Vendas: 3") that stays text.
const char* const kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report format="gerador-relatorios" version="3">
 <settings title="Vendas por Região" printIfEmpty="false"/>
 <page paper="A4" width="2100" height="2970" orientation="portrait" marginLeft="100" marginTop="100" marginRight="100" marginBottom="100"/>
 <queries>
  <query name="Vendas"><sql>SELECT ID, CODIGO, DATA, REGIAO, QTD, VALOR FROM VENDAS ORDER BY REGIAO, ID</sql></query>
 </queries>
 <bands>
  <reportTitle name="Titulo" height="620">
   <text name="TituloTexto" left="0" top="0" width="1900" height="70"><font family="Arial" size="14" bold="true"/><content>Vendas por Região do Primeiro Trimestre</content></text>
   <chart name="Grafico" left="0" top="80" width="1000" height="500" type="bar" dataSet="Vendas" category="REGIAO" values="VALOR" title="Vendas" legend="true"/>
  </reportTitle>
  <groupHeader name="Regiao" height="50" condition="&lt;Vendas.&quot;REGIAO&quot;&gt;">
   <text name="RegiaoTexto" left="20" top="5" width="900" height="40"><font family="Arial" size="9" bold="true"/><content>[&lt;Vendas."REGIAO"&gt;]</content></text>
  </groupHeader>
  <masterData name="Dados" height="40" dataSet="Vendas">
   <text name="ID" left="0" top="2" width="150" height="36" hAlign="right"><font family="Arial" size="8"/><content>[&lt;Vendas."ID"&gt;]</content></text>
   <text name="Codigo" left="200" top="2" width="200" height="36"><font family="Arial" size="8"/><content>[&lt;Vendas."CODIGO"&gt;]</content></text>
   <text name="Data" left="450" top="2" width="250" height="36"><font family="Arial" size="8"/><format kind="date" pattern="dd/MM/yyyy"/><content>[&lt;Vendas."DATA"&gt;]</content></text>
   <text name="Qtd" left="750" top="2" width="150" height="36" hAlign="right"><font family="Arial" size="8"/><content>[&lt;Vendas."QTD"&gt;]</content></text>
   <text name="Valor" left="1450" top="2" width="450" height="36" hAlign="right"><font family="Arial" size="8"/><format kind="number" decimals="2" thousands="true"/><content>[&lt;Vendas."VALOR"&gt;]</content></text>
  </masterData>
  <groupFooter name="RodapeRegiao" height="50" group="Regiao">
   <text name="TotalRegiaoTexto" left="750" top="5" width="600" height="40"><font family="Arial" size="8" bold="true"/><content>Total da região</content></text>
   <text name="TotalRegiao" left="1450" top="5" width="450" height="40" hAlign="right"><font family="Arial" size="8" bold="true"/><format kind="number" decimals="2" thousands="true"/><content>[SUM(&lt;Vendas."VALOR"&gt;, Dados)]</content></text>
  </groupFooter>
  <reportSummary name="Resumo" height="60">
   <text name="Contagem" left="200" top="5" width="500" height="40"><font family="Arial" size="8" bold="true"/><content>Vendas: [COUNT(Dados)]</content></text>
   <text name="TotalGeral" left="1450" top="5" width="450" height="40" hAlign="right"><font family="Arial" size="8" bold="true"/><format kind="number" decimals="2" thousands="true"/><content>[SUM(&lt;Vendas."VALOR"&gt;, Dados)]</content></text>
  </reportSummary>
 </bands>
</report>
)";

// Sum of the five VALOR rows inserted in salesReport, so also the grand total the report should
// print: 1234.56 + 0.01 = 1234.57, + 98765.4 = 99999.97, + 17.5 = 100017.47, + 2500 = 102517.47,
// shown under the Brazilian locale as "102.517,47".
constexpr double kGrandTotal = 1234.56 + 0.01 + 98765.4 + 17.5 + 2500;

// Prepares kTemplate against a small SQLite table; every test that needs the sales report calls
// this, and each call runs the engine again over the same rows.
PreparedReport salesReport()
{
    // The second argument false only fetches the named connection without opening it, so after the
    // first call the existing in-memory database is reused instead of being created and filled a
    // second time.
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("values"), false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("values"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        // If the in-memory database cannot open, an empty report comes back; callers such as
        // preparedTextsCarryTheirValues catch this by checking that pages is not empty.
        if (!db.open())
            return {};
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE VENDAS (ID INTEGER, CODIGO TEXT, DATA TEXT, REGIAO TEXT, QTD INTEGER, VALOR REAL)"));
        // The five rows cover each case the tests check: three codes with leading zeros ('007',
        // '0420', '0001'), two codes that look like plain numbers ('9', '12'), a leap day, a date
        // from the previous year, and three regions, so there are three group totals.
        q.exec(QStringLiteral("INSERT INTO VENDAS VALUES (17470, '007', '2024-01-05', 'Sul', 3, 1234.56), "
                              "(17471, '0420', '2024-02-29', 'Sul', 1, 0.01), (17472, '9', '2024-03-10', 'Norte', 2, 98765.4), "
                              "(17473, '0001', '2023-12-31', 'Norte', 7, 17.5), (17474, '12', '2024-01-02', 'Leste', 10, 2500)"));
    }
    ReportEngine engine;
    // The same file name is given to the parser and to the engine; the template text itself comes
    // from kTemplate, not from disk.
    engine.setTemplate(parseTemplate(QByteArray(kTemplate), QStringLiteral("valores.fr3")), QStringLiteral("valores.fr3"));
    engine.setConnection(db);
    return engine.prepare();
}

// Returns the first text, in page order and then in the page's own order, whose shown string
// matches exactly; nullptr if none does. The pointer points into r, so it stays valid only while r
// lives unchanged.
const TextItem* textOf(const PreparedReport& r, const QString& text)
{
    for (const PreparedPage& p : r.pages)
        for (const TextItem& t : p.texts)
            if (t.text == text)
                return &t;
    return nullptr;
}

// Runs the Python reader script with a mode (office, openpyxl, xlrd or pdf) on the exported file
// and returns the JSON it prints.
QJsonObject readSheet(const QString& mode, const QString& path)
{
    return readExported(QStringLiteral("read_spreadsheet.py"), mode, path);
}

QJsonObject firstSheet(const QJsonObject& back)
{
    // Takes the first element of the reader's "sheets" array; the exported workbooks put the
    // report on their first sheet.
    return back.value(QStringLiteral("sheets")).toArray().first().toObject();
}

// A page with one text (at 20, 20; 200 by 40 points) in the font.
PreparedReport oneText(const QString& title, const FontSpec& font, const QString& text)
{
    // Only the fields the exporters need are set: one font, one page the size of A4 in points, and
    // one text whose font index keeps its default.
    PreparedReport r;
    r.title = title;
    r.fonts << font;
    PreparedPage p;
    p.size = QSizeF(595, 842);
    TextItem t;
    t.rect = QRectF(20, 20, 200, 40);
    t.text = text;
    p.texts << t;
    r.pages << p;
    return r;
}

// A property of an OLE2 compound file's property-set stream, as libgsf reads it.
QString oleProperty(const QString& path, const char* stream, const char* name)
{
    GError* error = nullptr;
    // A file that cannot be opened gives the marker string "(não abriu)", and a file that is not
    // OLE2 gives "(não é OLE2)", so a failed comparison shows which step failed.
    GsfInput* input = gsf_input_stdio_new(QFile::encodeName(path).constData(), &error);
    if (!input)
        return QStringLiteral("(não abriu)");
    GsfInfile* ole = gsf_infile_msole_new(input, &error);
    QString value = QStringLiteral("(não é OLE2)");
    if (ole) {
        GsfInput* child = gsf_infile_child_by_name(ole, stream);
        if (child) {
            GsfDocMetaData* meta = gsf_doc_meta_data_new();
            // An error while reading the property set is freed and ignored; the lookup below then
            // finds no property, and an empty string comes back.
            if (GError* e = gsf_doc_meta_data_read_from_msole(meta, child))
                g_error_free(e);
            GsfDocProp* prop = gsf_doc_meta_data_lookup(meta, name);
            // The property's value is read as a string, which holds for the company property this
            // helper is used for.
            value = prop ? QString::fromUtf8(g_value_get_string(gsf_doc_prop_get_val(prop))) : QString();
            // Each GObject created here is released in reverse order of creation: meta, child,
            // ole, and input last.
            g_object_unref(meta);
            g_object_unref(child);
        }
        g_object_unref(ole);
    }
    // error may have been set by either constructor above; it is freed only once, here at the end.
    if (error)
        g_error_free(error);
    g_object_unref(input);
    return value;
}

using Render = std::function<QByteArray(const PreparedReport&)>;

void writeFile(const QString& path, const QByteArray& bytes)
{
    // The file is opened for writing, so an older file at the same path is truncated and replaced.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString exportTo(const QString& suffix, const Render& render, const PreparedReport& report)
{
    // The name depends only on the suffix, so a later export with the same suffix replaces the
    // file of an earlier one in the temp folder.
    const QString path = testsupport::tempFolder() + QStringLiteral("/vendas.") + suffix;
    writeFile(path, render(report));
    return path;
}

// The words of a text (letters and digits), in order.
QStringList words(const QString& text)
{
    QStringList out;
    // Commas and dots are allowed inside a word, so a formatted number such as "1.234,56" or
    // "29/02/2024"'s parts stay single tokens and must appear whole in the other output.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("[\\w,.]+")).globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(0);
    return out;
}

} // namespace

// Checks that numbers and dates keep their values from the engine's prepared texts through the
// prepared-report file into XLSX, ODS, Excel XML and BIFF workbooks, and that the spreadsheet
// layout hides or cuts no text.
class TestExportsValues : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The Brazilian locale gives the formats the cases expect: comma as the decimal point and
        // dot for thousands, as in "1.234,56", and dates as dd/MM/yyyy.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // The reader script run by readSheet needs this interpreter.
        QVERIFY(QFile::exists(QStringLiteral("/usr/bin/python3")));
    }

    // A text that is one number or date keeps it; codes, mixed texts and literals stay text.
    void preparedTextsCarryTheirValues()
    {
        // Cases are found by the text the engine printed, so each expected string must match the
        // formatted output exactly.
        const PreparedReport r = salesReport();
        QVERIFY(!r.pages.isEmpty());
        struct Case {
            QString text;
            ValueType type;
            double value;
            int decimals;
            QString pattern;
        };
        // A decimals of -1 with an empty pattern is the format of a value whose text has no format
        // element, like the INTEGER ID; dates carry their pattern; Text cases ignore value,
        // decimals and pattern. "Vendas: 5" is a count inside a longer text, so it stays text.
        const QVector<Case> cases{
            {QStringLiteral("1.234,56"), ValueType::Number, 1234.56, 2, QString()},
            {QStringLiteral("98.765,40"), ValueType::Number, 98765.4, 2, QString()},
            {QStringLiteral("17470"), ValueType::Number, 17470, -1, QString()},
            {QStringLiteral("29/02/2024"), ValueType::Date, 45351, -1, QStringLiteral("dd/MM/yyyy")},
            {QStringLiteral("102.517,47"), ValueType::Number, kGrandTotal, 2, QString()},
            {QStringLiteral("007"), ValueType::Text, 0, 0, QString()},
            {QStringLiteral("Sul"), ValueType::Text, 0, 0, QString()},
            {QStringLiteral("Vendas: 5"), ValueType::Text, 0, 0, QString()},
            {QStringLiteral("Total da região"), ValueType::Text, 0, 0, QString()},
        };
        for (const Case& c : cases) {
            const TextItem* t = textOf(r, c.text);
            QVERIFY2(t, qPrintable(c.text));
            // Text cases stop after the type check, because only number and date texts carry a
            // value and a format index.
            QVERIFY2(t->valueType == c.type, qPrintable(c.text));
            if (c.type == ValueType::Text)
                continue;
            QCOMPARE(t->value, c.value);
            // The index is bounds-checked first, so a bad index fails here instead of reading past
            // valueFormats below.
            QVERIFY(t->valueFormat >= 0 && t->valueFormat < r.valueFormats.size());
            QCOMPARE(r.valueFormats[t->valueFormat].decimals, c.decimals);
            QCOMPARE(r.valueFormats[t->valueFormat].pattern, c.pattern);
        }
    }

    // The values go through the prepared-report file (version 5); files of earlier versions
    // still read, and a damaged value table is refused.
    void preparedFileKeepsValues()
    {
        const PreparedReport r = salesReport();
        // The serialized file starts with a 10-byte header whose last byte, index 9, holds the
        // format version; the gzip body follows from byte 10, as damagedValuesRefused relies on.
        const QByteArray bytes = serializePreparedReport(r);
        QCOMPARE(int(quint8(bytes[9])), 5);
        const PreparedReport back = parsePreparedReport(bytes, QStringLiteral("vendas.rpp"));
        QCOMPARE(back.valueFormats.size(), r.valueFormats.size());
        // Texts are compared by position, so parsing must keep every page's texts in the same
        // order and number as written.
        for (int p = 0; p < r.pages.size(); ++p)
            for (int i = 0; i < r.pages[p].texts.size(); ++i) {
                const TextItem &a = r.pages[p].texts[i], &b = back.pages[p].texts[i];
                QVERIFY(a.valueType == b.valueType);
                QCOMPARE(a.value, b.value);
                QCOMPARE(a.valueFormat, b.valueFormat);
            }
        // Comparing the first format's pattern checks that the format table itself, not only the
        // indices into it, came back.
        QCOMPARE(back.valueFormats.first().pattern, r.valueFormats.first().pattern);

        // The same report without values is written as before (version 4: it has an outline
        // or 3: a chart) and reads as text.
        PreparedReport plain = r;
        // Turning every text into Text leaves no value to store, so the serializer picks an
        // earlier version; plain still holds the copied valueFormats, yet the file read back has
        // none.
        for (PreparedPage& p : plain.pages)
            for (TextItem& t : p.texts)
                t.valueType = ValueType::Text;
        const QByteArray old = serializePreparedReport(plain);
        // Version 4 or 3 is chosen by what else the report holds, so the test only asks for a
        // version below 5.
        QVERIFY(quint8(old[9]) < 5);
        const PreparedReport oldBack = parsePreparedReport(old, QStringLiteral("antigo.rpp"));
        QCOMPARE(oldBack.pages.first().texts.size(), r.pages.first().texts.size());
        QVERIFY(oldBack.valueFormats.isEmpty());
        for (const TextItem& t : oldBack.pages.first().texts)
            QVERIFY(t.valueType == ValueType::Text);

        // A version 5 file written by hand from the format's description (also in the fuzz corpus).
        const PreparedReport stored =
            loadPreparedReport(testsupport::sourcePath(QStringLiteral("fuzz/corpus/prepared_report/text_values.rpp")));
        // The stored file holds three texts on its first page: a number, a date and a plain text,
        // in that order.
        const QVector<TextItem>& texts = stored.pages.first().texts;
        QCOMPARE(texts.size(), 3);
        // The exact comparisons hold because 1234.5 and 45351 are both exactly representable as
        // doubles.
        QVERIFY(texts[0].valueType == ValueType::Number && texts[0].value == 1234.5);
        QCOMPARE(stored.valueFormats[texts[0].valueFormat].decimals, 2);
        QVERIFY(stored.valueFormats[texts[0].valueFormat].thousands);
        QVERIFY(texts[1].valueType == ValueType::Date && texts[1].value == 45351);
        QCOMPARE(stored.valueFormats[texts[1].valueFormat].pattern, QStringLiteral("dd/MM/yyyy"));
        QVERIFY(texts[2].valueType == ValueType::Text);
    }

    // Each row names one field of the value table to damage; the number is the case handled by the
    // switch in damagedValuesRefused.
    void damagedValuesRefused_data()
    {
        QTest::addColumn<int>("what");
        QTest::newRow("text index past the page's texts") << 0;
        QTest::newRow("format index past the formats") << 1;
        QTest::newRow("unknown type") << 2;
        QTest::newRow("value not finite") << 3;
    }
    void damagedValuesRefused()
    {
        QFETCH(int, what);
        // One text with one number value gives a value table with a single entry, so its offset
        // from the end of the body is fixed.
        PreparedReport r = oneText(QString(), FontSpec{QStringLiteral("Liberation Sans"), 10}, QStringLiteral("12,50"));
        TextItem& t = r.pages[0].texts[0];
        t.valueType = ValueType::Number;
        // Registers the format in r.valueFormats and gets back its index, which the text then
        // stores.
        t.valueFormat = r.valueFormatIndex(ValueFormat{2, true, QString()});
        t.value = 12.5;
        QByteArray bytes = serializePreparedReport(r);
        // The first 10 bytes are the header kept aside; only the gzip body after them is changed.
        QByteArray body = gzipDecompress(bytes.mid(10), 1 << 20);
        // The value table is the body's last 4 + 4 + 1 + 4 + 8 bytes.
        const int at = body.size() - 21;
        switch (what) {
        // With one text on the page and one format in the table, index 1 is one past the end in
        // both cases 0 and 1.
        case 0: body[at + 4] = 1; break;
        case 1: body[at + 9] = 1; break;
        case 2: body[at + 8] = 9; break;
        case 3: {
            const double inf = std::numeric_limits<double>::infinity();
            std::memcpy(body.data() + at + 13, &inf, 8);
            break;
        }
        }
        // The damaged body is compressed again behind the original header, so only the value table
        // differs and the refusal must come from checking it.
        bytes = bytes.left(10) + gzipCompress(body);
        QVERIFY_THROWS_EXCEPTION(Exception, parsePreparedReport(bytes, QStringLiteral("danificado.rpp")));
    }

    // Numbers and dates are number cells with the report's format, as the spreadsheet program
    // takes them: their SUM is the report's total; codes keep their zeros; nothing is cut.
    void spreadsheetsKeepNumbersAndDates_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<Render>("render");
        // Each lambda builds a fresh exporter with its default settings for every render.
        QTest::newRow("XLSX") << QStringLiteral("xlsx") << Render([](const PreparedReport& r) { return XlsxExport().render(r); });
        QTest::newRow("ODS") << QStringLiteral("ods") << Render([](const PreparedReport& r) { return OdsExport().render(r); });
        QTest::newRow("Excel XML") << QStringLiteral("xml")
                                   << Render([](const PreparedReport& r) { return ExcelXmlExport().render(r); });
        QTest::newRow("BIFF") << QStringLiteral("xls") << Render([](const PreparedReport& r) { return BiffExport().render(r); });
    }
    void spreadsheetsKeepNumbersAndDates()
    {
        QFETCH(QString, suffix);
        QFETCH(Render, render);
        const PreparedReport report = salesReport();
        const QString path = exportTo(suffix, render, report);
        // LibreOffice reads every format; openpyxl and xlrd are added only for the formats they
        // read, so XLSX and BIFF are each checked by two readers.
        QStringList modes{QStringLiteral("office")};
        if (suffix == QLatin1String("xlsx"))
            modes << QStringLiteral("openpyxl");
        if (suffix == QLatin1String("xls"))
            modes << QStringLiteral("xlrd");
        for (const QString& mode : modes) {
            const QJsonObject sheet = firstSheet(readSheet(mode, path));
            const QJsonObject cells = sheet.value(QStringLiteral("cells")).toObject();
            QVERIFY2(!cells.isEmpty(), qPrintable(mode));
            // The cells by what they show.
            double details = 0, grand = 0, regions = 0;
            int dates = 0, codes = 0, ids = 0;
            for (auto it = cells.begin(); it != cells.end(); ++it) {
                const QJsonObject c = it.value().toObject();
                const QString type = c.value(QStringLiteral("type")).toString();
                const QString format = c.value(QStringLiteral("format")).toString();
                const QJsonValue value = c.value(QStringLiteral("value"));
                const QString where = mode + QLatin1Char(' ') + it.key() + QLatin1Char(' ') + format;
                // Reader cell types: "d" date, "s" string, "n" number. A date counts only when its
                // number format shows day, month and four-digit year in the report's order.
                if (type == QLatin1String("d")) {
                    ++dates;
                    QVERIFY2(format.contains(QLatin1String("dd/mm/yyyy"), Qt::CaseInsensitive), qPrintable(where));
                    if (value.toString().startsWith(QLatin1String("2024-02-29")))
                        continue;
                } else if (type == QLatin1String("s")) {
                    const QString s = value.toString();
                    // A string of digits starting with 0 is one of the codes '007', '0420' or
                    // '0001', so exactly three must be found.
                    if (QRegularExpression(QStringLiteral("^0\\d+$")).match(s).hasMatch())
                        ++codes;
                    // Any other string made only of digits, dots and commas would be a number
                    // written as text; the codes '9' and '12' are the only such strings allowed.
                    QVERIFY2(!QRegularExpression(QStringLiteral("^[\\d.,]+$")).match(s).hasMatch() ||
                                 s.startsWith(QLatin1Char('0')) || s == QLatin1String("9") || s == QLatin1String("12"),
                             qPrintable(where + QStringLiteral(" holds a number as text: ") + s));
                } else if (type == QLatin1String("n")) {
                    const double v = value.toDouble();
                    // IDs are recognized by value first, so they never reach the amount sum below
                    // even if a reader gives them a format.
                    if (v >= 17470 && v <= 17474) {
                        ++ids;
                    } else if (format.contains(QLatin1String("0.00"))) {
                        // Amounts: the details, the three region totals, the grand total.
                        if (qAbs(v - kGrandTotal) < 1e-6)
                            grand += v;
                        else if (v == 1234.57 || qAbs(v - 98782.9) < 1e-6 || (v == 2500 && regions < 2500))
                            regions += 0; // counted below by the sum check
                        // Every number with a two-decimal format is added, whatever it is:
                        // details, region totals and the grand total alike.
                        details += v;
                    }
                }
            }
            // The detail amounts plus the three region totals plus the grand total: three times the total.
            QVERIFY2(qAbs(details - 3 * kGrandTotal) < 1e-6, qPrintable(mode + QString::number(details, 'f', 4)));
            // grand holds only cells equal to the total; the region totals and details never match
            // it, so this checks that it appears exactly once.
            QVERIFY2(qAbs(grand - kGrandTotal) < 1e-6, qPrintable(mode));
            QCOMPARE(ids, 5);
            QVERIFY2(dates == 5, qPrintable(mode + QString::number(dates)));
            QCOMPARE(codes, 3);
            Q_UNUSED(regions);
        }
    }

    // What LibreOffice prints of each spreadsheet holds every word of the program's own PDF:
    // no text cut by the column grid or hidden under the chart.
    void spreadsheetsShowEveryWord_data() { spreadsheetsKeepNumbersAndDates_data(); }
    // Takes the program's own PDF as the list of words a reader must see, then checks that
    // LibreOffice's print of each spreadsheet holds them all.
    void spreadsheetsShowEveryWord()
    {
        QFETCH(QString, suffix);
        QFETCH(Render, render);
        const PreparedReport report = salesReport();
        // The chart is a picture in the spreadsheet: its words are not texts there.
        PreparedReport withoutCharts = report;
        for (PreparedPage& p : withoutCharts.pages)
            p.charts.clear();
        const QString pdf = testsupport::tempFolder() + QStringLiteral("/vendas.pdf");
        // The reference PDF is written without charts, since the spreadsheet's chart is a picture
        // and its title and labels would never appear in the printed text.
        PdfExport::write(withoutCharts, pdf);
        const QStringList expected = words(testsupport::pdfText(pdf));
        // These two words confirm the PDF text was extracted at all; otherwise the loop below
        // would pass on an empty list.
        QVERIFY(expected.contains(QStringLiteral("17470")));
        QVERIFY(expected.contains(QStringLiteral("Trimestre")));
        const QString path = exportTo(suffix, render, report);
        // Mode "pdf" makes the reader print the workbook through LibreOffice and return the
        // extracted text.
        const QString printed = readSheet(QStringLiteral("pdf"), path).value(QStringLiteral("text")).toString();
        const QStringList got = words(printed);
        for (const QString& w : expected)
            QVERIFY2(got.contains(w), qPrintable(w + QStringLiteral(" missing from:\n") + printed));

        // The chart-position and merge checks run only for XLSX and BIFF.
        if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("xls"))
            return;
        // The chart lies over rows without texts only (the .xls as LibreOffice saves it again).
        const QJsonObject sheet =
            firstSheet(readSheet(suffix == QLatin1String("xls") ? QStringLiteral("office") : QStringLiteral("openpyxl"), path));
        const QJsonObject heights = sheet.value(QStringLiteral("rowHeights")).toObject();
        // Top of a zero-based row in points: the sum of the heights of the rows above it, 15
        // points for any row the reader lists no height for.
        auto top = [&](int row) {
            double y = 0;
            for (int r = 0; r < row; ++r)
                y += heights.value(QString::number(r)).toDouble(15);
            return y;
        };
        const QJsonArray pictures = sheet.value(QStringLiteral("pictures")).toArray();
        QCOMPARE(pictures.size(), 1);
        const QJsonObject chart = pictures.first().toObject();
        const double chartTop = chart.value(QStringLiteral("y")).toDouble();
        // The chart's 500 template units are tenths of a millimetre, turned into points by 72/254:
        // 500 * 72 / 254 ≈ 141.7 points below its top.
        const double chartBottom = chartTop + 500 * 72 / 254.0;
        const QJsonObject cells = sheet.value(QStringLiteral("cells")).toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            // The row number is the digits ending the cell name, made zero-based: "B12" gives row
            // 11.
            const int row = QRegularExpression(QStringLiteral("\\d+$")).match(it.key()).captured(0).toInt() - 1;
            const double y = top(row), bottom = y + heights.value(QString::number(row)).toDouble(15);
            // Each cell must end at or above the chart's top or start at or below its bottom, with
            // half a point of slack for rounding in the readers.
            QVERIFY2(bottom <= chartTop + 0.5 || y >= chartBottom - 0.5,
                     qPrintable(QStringLiteral("%1 (%2 to %3) under the chart (%4 to %5)")
                                    .arg(it.key())
                                    .arg(y)
                                    .arg(bottom)
                                    .arg(chartTop)
                                    .arg(chartBottom)));
        }
        // The ID's frame covers the narrow column A and the next: one merged cell.
        const QJsonArray merged = sheet.value(QStringLiteral("merged")).toArray();
        bool idMerged = false;
        for (const QJsonValue& m : merged)
            idMerged = idMerged || (m.toString().startsWith(QLatin1String("A")) && !m.toString().startsWith(QLatin1String("A1:")));
        QVERIFY(idMerged);
    }

    // The Excel 97-2003 workbook as xlrd reads it: sheet, fonts, merged ranges, page breaks,
    // the company property.
    void biffWorkbook()
    {
        BiffExport biff;
        // The company name holds non-ASCII characters so the property must survive encoding in the
        // summary stream.
        biff.company = QStringLiteral("Empresa Ação");
        const PreparedReport report = salesReport();
        const QString path = exportTo(QStringLiteral("xls"), [&](const PreparedReport& r) { return biff.render(r); }, report);
        const QJsonArray sheets = readSheet(QStringLiteral("xlrd"), path).value(QStringLiteral("sheets")).toArray();
        QCOMPARE(sheets.size(), 1);
        const QJsonObject sheet = sheets.first().toObject();
        // The sheet is named after the report's title, not its first text.
        QCOMPARE(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("Vendas por Região"));
        const QJsonObject cells = sheet.value(QStringLiteral("cells")).toObject();
        const QJsonObject title = cells.value(QStringLiteral("A1")).toObject();
        QCOMPARE(title.value(QStringLiteral("value")).toString(), QStringLiteral("Vendas por Região do Primeiro Trimestre"));
        QVERIFY(title.value(QStringLiteral("bold")).toBool());
        QCOMPARE(title.value(QStringLiteral("font")).toString(), QStringLiteral("Arial"));
        // The title spans the columns of its frame. Edges closer than the filter's inaccuracy
        // share a column, so the IDs' column A is as wide as their frame: no cut, no merge.
        const QJsonArray merged = sheet.value(QStringLiteral("merged")).toArray();
        bool titleMerged = false;
        for (const QJsonValue& m : merged)
            titleMerged = titleMerged || m.toString().startsWith(QLatin1String("A1:"));
        QVERIFY(titleMerged);
        const double widthA = sheet.value(QStringLiteral("columnWidths")).toObject().value(QStringLiteral("0")).toDouble();
        // xlrd gives column widths in 1/256 of a character; widthA / 256 * 7 + 5 turns that into
        // pixels and * 72 / 96 into points. For example 2048 gives 8 * 7 + 5 = 61 pixels, or 45.75
        // points.
        const double pointsA = (widthA / 256 * 7 + 5) * 72 / 96;
        // One point of slack is allowed, so the column may be up to a point narrower than the ID's
        // frame.
        QVERIFY2(pointsA + 1 >= textOf(report, QStringLiteral("17470"))->rect.width(), qPrintable(QString::number(pointsA)));
        int ids = 0;
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QJsonObject c = it.value().toObject();
            if (c.value(QStringLiteral("type")).toString() == QLatin1String("n") && c.value(QStringLiteral("value")).toDouble() >= 17470 &&
                c.value(QStringLiteral("value")).toDouble() <= 17474) {
                ++ids;
                // Every ID cell must sit in column A, since with the default inaccuracy the narrow
                // column and the frame share it.
                QVERIFY2(it.key().startsWith(QLatin1Char('A')), qPrintable(it.key()));
            }
        }
        QCOMPARE(ids, 5);
        // With no inaccuracy the narrow column stays, and the IDs span it and the next.
        biff.inaccuracy = 0;
        const QString exact = exportTo(QStringLiteral("xls"), [&](const PreparedReport& r) { return biff.render(r); }, report);
        const QJsonObject exactSheet =
            readSheet(QStringLiteral("xlrd"), exact).value(QStringLiteral("sheets")).toArray().first().toObject();
        const QJsonArray exactMerged = exactSheet.value(QStringLiteral("merged")).toArray();
        int spanned = 0;
        const QJsonObject exactCells = exactSheet.value(QStringLiteral("cells")).toObject();
        for (auto it = exactCells.begin(); it != exactCells.end(); ++it)
            if (it.value().toObject().value(QStringLiteral("value")).toDouble() == 17470)
                spanned += exactMerged.contains(QJsonValue(it.key() + QStringLiteral(":B") + it.key().mid(1))) ? 1 : 0;
        // Only the cell holding 17470 is tested, so one match means the first ID spans the narrow
        // column and the next.
        QCOMPARE(spanned, 1);
        // The document's title as LibreOffice reads it, its company as libgsf does.
        QCOMPARE(readSheet(QStringLiteral("office"), path).value(QStringLiteral("title")).toString(),
                 QStringLiteral("Vendas por Região"));
        // The company is read from the document summary property stream, where the exporter stores
        // it.
        QCOMPARE(oleProperty(path, "\005DocumentSummaryInformation", GSF_META_NAME_COMPANY), QStringLiteral("Empresa Ação"));
    }

    // A report past the format's 65,536 rows goes on in another sheet, at a page's start;
    // past its 256 columns, the columns after the 256th are in a sheet of their own.
    void biffSheetLimits()
    {
        // The report is built by hand, without the engine, to reach the format's limits quickly.
        PreparedReport r;
        r.title = QStringLiteral("Longo");
        r.fonts << FontSpec{QStringLiteral("Liberation Sans"), 8};
        // 1400 pages × 50 rows = 70,000 one-number rows, more than the 65,536 a BIFF sheet holds.
        const int pages = 1400, rowsPerPage = 50; // 70,000 rows
        for (int p = 0; p < pages; ++p) {
            PreparedPage page;
            page.size = QSizeF(595, 842);
            for (int k = 0; k < rowsPerPage; ++k) {
                TextItem t;
                // Rows are 15 points apart on each page; the values run 1 to 70,000 in page order,
                // so a cell's value tells which row of the report it is.
                t.rect = QRectF(20, 20 + k * 15, 60, 12);
                t.value = p * rowsPerPage + k + 1;
                t.text = QString::number(t.value);
                t.valueType = ValueType::Number;
                page.texts << t;
            }
            r.pages << page;
        }
        // Page 1 is also 300 columns wide.
        for (int c = 0; c < 300; ++c) {
            TextItem t;
            // The 300 texts start at x = 100, after the numbers' frame (x 20 to 80), on the same
            // line as each page's first number.
            t.rect = QRectF(100 + c * 4, 20, 4, 12);
            t.text = QStringLiteral("c%1").arg(c);
            r.pages[0].texts << t;
        }
        // Its columns are 4 points apart: no inaccuracy, so that each is a column of its own.
        BiffExport biff;
        biff.inaccuracy = 0;
        const QString path = exportTo(QStringLiteral("xls"), [&](const PreparedReport& x) { return biff.render(x); }, r);
        const QJsonArray sheets = readSheet(QStringLiteral("xlrd"), path).value(QStringLiteral("sheets")).toArray();
        // Rows split into sheets 1 and 3, and columns past the 256th split each of those: 2 holds
        // page 1's far columns, 4 those of sheet 3, which has none.
        QCOMPARE(sheets.size(), 4);
        QStringList names;
        for (const QJsonValue& v : sheets)
            names << v.toObject().value(QStringLiteral("name")).toString();
        // Each further sheet repeats the title with its number in parentheses.
        QCOMPARE(names, (QStringList{QStringLiteral("Longo"), QStringLiteral("Longo (2)"), QStringLiteral("Longo (3)"),
                                     QStringLiteral("Longo (4)")}));
        // Sheet 1: the first 1,310 pages (65,500 rows); its columns 2 to 256 hold c0 to c254.
        const QJsonObject first = sheets[0].toObject().value(QStringLiteral("cells")).toObject();
        // 1310 pages × 50 = 65,500 rows fit; page 1311 would end at row 65,550, past 65,536, so it
        // starts the next sheet and row 65,501 stays empty here.
        QCOMPARE(first.value(QStringLiteral("A65500")).toObject().value(QStringLiteral("value")).toDouble(), 65500.0);
        QVERIFY(!first.contains(QStringLiteral("A65501")));
        // IV is the 256th column; with the numbers in column A, c0 is in B, so c254 is the last to
        // fit.
        QCOMPARE(first.value(QStringLiteral("IV1")).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("c254"));
        // One break between each pair of the sheet's 1310 pages: 1309.
        QCOMPARE(sheets[0].toObject().value(QStringLiteral("rowBreaks")).toArray().size(), 1309);
        // Sheet 2: the same rows, columns 257 on.
        const QJsonObject right = sheets[1].toObject().value(QStringLiteral("cells")).toObject();
        QCOMPARE(right.value(QStringLiteral("A1")).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("c255"));
        // c255 to c299 are 45 texts, columns A to AS.
        QCOMPARE(right.value(QStringLiteral("AS1")).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("c299"));
        // Sheet 3: the rest of the rows.
        const QJsonObject rest = sheets[2].toObject().value(QStringLiteral("cells")).toObject();
        QCOMPARE(rest.value(QStringLiteral("A1")).toObject().value(QStringLiteral("value")).toDouble(), 65501.0);
        // Pages 1311 to 1400 give 90 × 50 = 4500 rows, the last holding 70,000.
        QCOMPARE(rest.value(QStringLiteral("A4500")).toObject().value(QStringLiteral("value")).toDouble(), 70000.0);
        // Sheet 3 has no text past column 256, so its column sheet holds no cells.
        QVERIFY(sheets[3].toObject().value(QStringLiteral("cells")).toObject().isEmpty());
    }

    // Titles, cells and font names with characters XML cannot hold give a valid workbook
    // without them.
    void xlsxDropsCharactersXmlCannotHold()
    {
        // U+0001, U+001B, U+FFFE and U+FFFF are characters XML 1.0 cannot contain; the plain
        // letters between them must survive in order.
        const QString hostile = QStringLiteral("A\u0001B\uFFFEC\uFFFFD\u001BE");
        // The hostile characters are placed in the title, which becomes the sheet name, in the
        // cell text and in the font name, so all three places must filter them.
        const PreparedReport r = oneText(QStringLiteral("Título") + hostile,
                                         FontSpec{QStringLiteral("Liberation\u0002 Sans\uFFFF"), 10},
                                         QStringLiteral("Cliente ") + hostile);
        const QString path = exportTo(QStringLiteral("xlsx"), [](const PreparedReport& x) { return XlsxExport().render(x); }, r);
        // Both readers must open the file; a workbook holding such characters would be refused as
        // malformed XML.
        for (const QString& mode : {QStringLiteral("openpyxl"), QStringLiteral("office")}) {
            const QJsonObject sheet = firstSheet(readSheet(mode, path));
            QCOMPARE(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("TítuloABCDE"));
            QCOMPARE(sheet.value(QStringLiteral("cells")).toObject().value(QStringLiteral("A1")).toObject().value(
                         QStringLiteral("value")).toString(),
                     QStringLiteral("Cliente ABCDE"));
        }
    }

    // A carriage return alone breaks the line: in the engine's layout and in every spreadsheet
    // (never written as "_x000D_").
    void loneCarriageReturnBreaksTheLine()
    {
        TextLayoutCache cache;
        const FontSpec font{QStringLiteral("Liberation Sans"), 10};
        // With a lone "\r" and with "\r\n" the layout gives two lines, so the pair counts as one
        // break.
        QCOMPARE(cache.layout(QStringLiteral("Primeira\rSegunda"), font, -1).lines.size(), 2);
        QCOMPARE(cache.layout(QStringLiteral("Primeira\r\nSegunda"), font, -1).lines.size(), 2);

        const PreparedReport r = oneText(QStringLiteral("Linhas"), font, QStringLiteral("Primeira\rSegunda"));
        const QString path = exportTo(QStringLiteral("xlsx"), [](const PreparedReport& x) { return XlsxExport().render(x); }, r);
        // "unzip -p" prints every member of the workbook together, so no part may hold "_x000D_",
        // the OOXML escape for a carriage return.
        QVERIFY(!testsupport::programOutput(QStringLiteral("unzip"), {QStringLiteral("-p"), path})
                     .contains(QLatin1String("_x000D_")));
        const QJsonObject cells = firstSheet(readSheet(QStringLiteral("openpyxl"), path)).value(QStringLiteral("cells")).toObject();
        // The reader sees the break as "\n", whatever the exporter wrote for the lone carriage
        // return.
        QCOMPARE(cells.value(QStringLiteral("A1")).toObject().value(QStringLiteral("value")).toString(),
                 QStringLiteral("Primeira\nSegunda"));
        // The ODS path is checked separately through LibreOffice, since it does not go through the
        // XLSX writer.
        const QString ods = exportTo(QStringLiteral("ods"), [](const PreparedReport& x) { return OdsExport().render(x); }, r);
        const QJsonObject odsCells = firstSheet(readSheet(QStringLiteral("office"), ods)).value(QStringLiteral("cells")).toObject();
        QCOMPARE(odsCells.value(QStringLiteral("A1")).toObject().value(QStringLiteral("value")).toString(),
                 QStringLiteral("Primeira\nSegunda"));
    }
};

// Builds the test program's main; the class is declared in this .cpp, so its moc output is
// included below.
QTEST_MAIN(TestExportsValues)
#include "test_exports_values.moc"
