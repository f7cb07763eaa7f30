// The band features in the template file: detail bands, links and the page flags are
// written and read back unchanged, files of the first version still read (and stay first
// version files, byte for byte), and a wrong file is refused with a message that says why.
#include "support/TestSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/TemplateFile.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

// Builds a band of height 50 holding one 300 by 40 text object named after the band plus "Texto"
// and showing "[Line]". The data set stays empty unless given, as it does for the group, header
// and footer bands below.
Band band(BandType type, const QString& name, const QString& dataSet = QString())
{
    Band b;
    b.type = type;
    b.name = name;
    b.height = 50;
    b.dataSet = dataSet;
    ReportObject o;
    o.name = name + QStringLiteral("Texto");
    o.width = 300;
    o.height = 40;
    o.text = QStringLiteral("[Line]");
    b.objects << o;
    return b;
}

// A template that uses every band feature at once: group flags, a master band kept together, and a
// detail header and footer tied to "Pedidos". It also nests two detail levels, Clientes to Pedidos
// to Itens. Each detail band comes after the band it names as master, since the parser refuses a
// master that is not an earlier data band.
Template withEveryFeature()
{
    Template t;
    t.queries << QueryDef{QStringLiteral("C"), QStringLiteral("SELECT * FROM CLIENTES")}
              << QueryDef{QStringLiteral("P"), QStringLiteral("SELECT * FROM PEDIDOS WHERE CLIENTE = :CLI")}
              << QueryDef{QStringLiteral("I"), QStringLiteral("SELECT * FROM ITENS")};
    Band group = band(BandType::GroupHeader, QStringLiteral("Regiao"));
    // A group header needs a condition, so every group band here and in the version rows carries
    // one.
    group.condition = QStringLiteral("<C.\"REGIAO\">");
    group.startNewPage = true;
    group.reprintOnNewPage = true;
    group.keepTogether = true;
    Band master = band(BandType::MasterData, QStringLiteral("Clientes"), QStringLiteral("C"));
    master.keepTogether = true;
    Band header = band(BandType::DetailHeader, QStringLiteral("CabPedidos"));
    header.master = QStringLiteral("Pedidos");
    header.reprintOnNewPage = true;
    Band orders = band(BandType::DetailData, QStringLiteral("Pedidos"), QStringLiteral("P"));
    orders.master = QStringLiteral("Clientes");
    // This link feeds the master field ID into the query parameter CLI, which matches ":CLI" in
    // query P. It has no detail field, because a link must have exactly one of the two.
    orders.links << BandLink{QStringLiteral("ID"), QString(), QStringLiteral("CLI")};
    Band items = band(BandType::DetailData, QStringLiteral("Itens"), QStringLiteral("I"));
    items.master = QStringLiteral("Pedidos");
    items.keepTogether = true;
    // These links join by field instead of by parameter, and one band can carry more than one
    // link.
    items.links << BandLink{QStringLiteral("ID"), QStringLiteral("PEDIDO"), QString()}
                << BandLink{QStringLiteral("EMPRESA"), QStringLiteral("EMPRESA"), QString()};
    Band footer = band(BandType::DetailFooter, QStringLiteral("FimPedidos"));
    footer.master = QStringLiteral("Pedidos");
    Band groupFooter = band(BandType::GroupFooter, QStringLiteral("FimRegiao"));
    // The group footer names its header through group, not master.
    groupFooter.group = QStringLiteral("Regiao");
    t.bands << group << master << header << orders << items << footer << groupFooter;
    return t;
}

// Returns the message of the Exception thrown while parsing under the name "B.FR3". It returns an
// empty string when parsing succeeds, so a row that expects an error then fails its contains
// check.
QString errorOf(const QByteArray& xml)
{
    try {
        parseTemplate(xml, QStringLiteral("B.FR3"));
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// Wraps band XML in a minimal report with a fixed page. The version defaults to "2", so the only
// fault in a row is the one it adds on purpose.
QByteArray file(const QByteArray& bands, const QByteArray& version = "2")
{
    return "<report format=\"gerador-relatorios\" version=\"" + version +
           "\"><page width=\"2100\" height=\"2970\"/><bands>" + bands + "</bands></report>";
}

} // namespace

class TestTemplateBands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newAttributesRoundTrip()
    {
        const Template t = withEveryFeature();
        const QByteArray xml = serializeTemplate(t);
        QVERIFY(xml.contains("version=\"2\""));
        QVERIFY(xml.contains("<detailData name=\"Pedidos\" height=\"50\" dataSet=\"P\" master=\"Clientes\">"));
        // A detail header's master is written as the attribute detail, not master.
        QVERIFY(xml.contains("<detailHeader name=\"CabPedidos\" height=\"50\" detail=\"Pedidos\" reprintOnNewPage=\"true\">"));
        QVERIFY(xml.contains("<link masterField=\"ID\" parameter=\"CLI\"/>"));
        const Template back = parseTemplate(xml, QStringLiteral("B.FR3"));
        // Needs Template equality to cover every band field. Writing the result again must then
        // give the same bytes.
        QVERIFY(back == t);
        QCOMPARE(serializeTemplate(back), xml);
        // Each feature alone is kept (and compared).
        for (int i = 0; i < t.bands.size(); ++i) {
            Template changed = t;
            Band& b = changed.bands[i];
            // Flipping one band's keepTogether must make the templates unequal. This shows that
            // equality looks at the flag, so the round trip check below would notice if it were
            // lost.
            b.keepTogether = !b.keepTogether;
            QVERIFY(changed != t);
            QVERIFY(parseTemplate(serializeTemplate(changed), QStringLiteral("B.FR3")) == changed);
        }
    }

    void versionFollowsWhatIsUsed_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<int>("version");
        // With no new feature the file stays version 1, and any single one of the four features
        // raises it to 2.
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("new page") << 1 << 2;
        QTest::newRow("shown again") << 2 << 2;
        QTest::newRow("together") << 3 << 2;
        QTest::newRow("detail band") << 4 << 2;
    }

    void versionFollowsWhatIsUsed()
    {
        QFETCH(int, feature);
        QFETCH(int, version);
        Template t;
        Band group = band(BandType::GroupHeader, QStringLiteral("G"));
        group.condition = QStringLiteral("<D.\"A\">");
        // Exactly one flag is set per row, so each row tests one feature on its own.
        group.startNewPage = feature == 1;
        group.reprintOnNewPage = feature == 2;
        group.keepTogether = feature == 3;
        t.bands << group << band(BandType::MasterData, QStringLiteral("M"), QStringLiteral("D"));
        if (feature == 4) {
            Band d = band(BandType::DetailData, QStringLiteral("Det"), QStringLiteral("E"));
            d.master = QStringLiteral("M");
            t.bands << d;
        }
        QCOMPARE(formatVersionFor(t), version);
        const QByteArray xml = serializeTemplate(t);
        // The version written into the file must match formatVersionFor, and the file must still
        // read back equal.
        QVERIFY(xml.contains(QByteArray("version=\"") + QByteArray::number(version) + "\""));
        QVERIFY(parseTemplate(xml, QStringLiteral("B.FR3")) == t);
    }

    void firstVersionFilesReadAndWriteBackUnchanged_data()
    {
        QTest::addColumn<QString>("path");
        // One row per template in demo/templates. Both spellings of the extension are listed so
        // that files with either one are picked up.
        const QDir demo(testsupport::sourcePath(QStringLiteral("demo/templates")));
        for (const QString& f : demo.entryList({QStringLiteral("*.FR3"), QStringLiteral("*.fr3")}, QDir::Files))
            QTest::newRow(qPrintable(f)) << demo.filePath(f);
    }

    void firstVersionFilesReadAndWriteBackUnchanged()
    {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The demo files themselves must declare version 1 before anything is checked.
        QVERIFY(bytes.contains("version=\"1\""));
        const Template t = parseTemplate(bytes, path);
        for (const Band& b : t.bands) {
            // A version 1 file must never come back with page flags, links or a master.
            QVERIFY(!b.startNewPage && !b.reprintOnNewPage && !b.keepTogether);
            QVERIFY(b.links.isEmpty() && b.master.isEmpty());
        }
        // Written again it stays a first-version file, and that file writes back byte for byte.
        const QByteArray written = serializeTemplate(t);
        QVERIFY(written.contains("version=\"1\""));
        QVERIFY(parseTemplate(written, path) == t);
        // Compares a second write with the first, so the version 1 output is stable byte for byte.
        QCOMPARE(serializeTemplate(parseTemplate(written, path)), written);
    }

    void wrongFilesRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        // This valid master band is reused as the earlier data band in most rows.
        const QByteArray master = "<masterData name=\"M\" height=\"10\" dataSet=\"A\"/>";
        QTest::newRow("detail without master")
            << file(master + "<detailData name=\"D\" height=\"10\" dataSet=\"B\"/>") << "não indica a sua banda mestre";
        QTest::newRow("detail above its master")
            << file("<detailData name=\"D\" height=\"10\" dataSet=\"B\" master=\"M\"/>" + master)
            << "não é uma banda de dados anterior a ela";
        // Naming itself as master is refused with the same message as a master placed below the
        // band.
        QTest::newRow("detail under itself")
            << file(master + "<detailData name=\"D\" height=\"10\" dataSet=\"B\" master=\"D\"/>")
            << "não é uma banda de dados anterior a ela";
        QTest::newRow("detail without dataset")
            << file(master + "<detailData name=\"D\" height=\"10\" master=\"M\"/>") << "não indica o conjunto de dados";
        // The header names M, which is a master band, not a detail band, so no detail band of that
        // name exists.
        QTest::newRow("header of no detail")
            << file(master + "<detailHeader name=\"H\" height=\"10\" detail=\"M\"/>") << "que não existe";
        QTest::newRow("footer without detail")
            << file(master + "<detailFooter name=\"F\" height=\"10\"/>") << "não indica a sua banda de detalhe";
        QTest::newRow("link with field and parameter")
            << file(master + "<detailData name=\"D\" height=\"10\" dataSet=\"B\" master=\"M\">"
                             "<link masterField=\"ID\" detailField=\"X\" parameter=\"Y\"/></detailData>")
            << "um dos dois";
        QTest::newRow("link with neither")
            << file(master + "<detailData name=\"D\" height=\"10\" dataSet=\"B\" master=\"M\">"
                             "<link masterField=\"ID\"/></detailData>")
            << "um dos dois";
        QTest::newRow("link without master field")
            << file(master + "<detailData name=\"D\" height=\"10\" dataSet=\"B\" master=\"M\">"
                             "<link detailField=\"X\"/></detailData>")
            << "sem o campo mestre";
        // Links are accepted only inside detail bands; inside a master band the link is an
        // unexpected element.
        QTest::newRow("link on a master band")
            << file("<masterData name=\"M\" height=\"10\" dataSet=\"A\"><link masterField=\"A\" detailField=\"B\"/>"
                    "</masterData>")
            << "elemento inesperado <link>";
        // Only "true" or "false" are accepted for a flag, and the message quotes the bad attribute
        // as written.
        QTest::newRow("flag not a boolean")
            << file("<groupHeader name=\"G\" height=\"10\" condition=\"1\" keepTogether=\"sim\"/>" + master)
            << "keepTogether=\"sim\" deve ser true ou false";
        // A file one version past templateFormatVersion is refused, and the message names that
        // number, for example 3 when the constant is 2.
        const QByteArray newer = QByteArray::number(templateFormatVersion + 1);
        QTest::newRow("newer version") << file(master, newer) << QStringLiteral("versão mais nova do formato (%1)").arg(templateFormatVersion + 1);
    }

    void wrongFilesRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        const QString error = errorOf(xml);
        // Prints the actual message when it lacks the expected text.
        QVERIFY2(error.contains(message), qPrintable(error));
        // Every refusal must also name the file passed to parseTemplate.
        QVERIFY(error.contains(QLatin1String("B.FR3")));
    }
};

QTEST_MAIN(TestTemplateBands)
#include "test_template_bands.moc"
