// The demo builder makes a database that the program opens through its data-link file.
#include "platform/cube/Cube.h"
#include "platform/cube/Slice.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Connection.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Query.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

using namespace platform;

// Runs the demo build script into a temporary folder and then reads the result through the same
// Connection, Query, Provider and ClientDataSet chain the dataset tests use.
class TestDemo : public QObject {
    Q_OBJECT
private slots:
    void buildsAnOpenableDemo()
    {
        const QString dest = testsupport::tempFolder() + QStringLiteral("demo");
        QProcess p;
        // The last argument is the number of VENDAS rows to generate; the VENDAS count checked
        // below expects the same 2000.
        p.start(QStringLiteral("bash"), {testsupport::sourcePath(QStringLiteral("demo/build_demo.sh")), dest, QStringLiteral("2000")});
        // With the 120000 ms limit, a script that hangs or fails to start fails here before its
        // exit code is read.
        QVERIFY(p.waitForFinished(120000));
        // The script's standard error becomes the failure message.
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

        QFile udl(dest + QStringLiteral("/DEMO.UDL"));
        QVERIFY(udl.open(QIODevice::ReadOnly));
        QVERIFY(udl.read(2) == QByteArray("\xFF\xFE", 2)); // UTF-16LE with its mark, as Windows writes it
        // In IniFormat, the key "Geral/Administrador" is key Administrador inside group Geral.
        QSettings ini(dest + QStringLiteral("/gerador-relatorios.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Geral/Administrador")).toString(), QStringLiteral("01"));

        Connection conn;
        // The connection is given only the data-link file, so opening it checks that the file
        // written by the script can be read.
        conn.setConnectionString(QStringLiteral("File Name=") + dest + QStringLiteral("/DEMO.UDL"));
        conn.open();
        Query q(&conn, QStringLiteral("Qry"));
        Provider prov(&q, QStringLiteral("P"));
        ClientDataSet cds(QStringLiteral("CD"));
        cds.setProvider(&prov);
        // Each call reuses the one dataset: it closes, sets the new request, reopens and reads the
        // first column of the first row. It returns -1 when the result has no columns, so a wrong
        // shape shows up as a failed comparison instead of an access through field(0).
        auto count = [&](const QString& sql) {
            cds.close();
            cds.dataRequest(sql);
            cds.open();
            return cds.fieldCount() == 0 ? -1 : cds.field(0)->asInteger();
        };
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VENDAS")), 2000);
        // The generated users must cover exactly two distinct CODFILIAL values.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT CODFILIAL) FROM TBUSUARIOSSENHAS")), 2);
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM CONFIG_GERADOR_RELATORIO")) > 0);
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM CONFIG_GERADOR_CUBO WHERE CGC_SQL IS NOT NULL")) > 0);
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL WHERE CONFR_TELA = 'VENDAS'")) > 0);
        // Every report of the calling screen has its template; the first in name order (the one
        // mode "ID" outputs) is filtered by the text column CLIENTE.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL WHERE CONFR_ARQUIVO IS NULL")), 0);
        cds.close();
        // After open, the current row is the first report by CONFR_NOME_RELATORIO, which is the
        // row the comment above describes.
        cds.dataRequest(QStringLiteral("SELECT CONFR_FILTRAR, CONFR_CAMPO_CHAVE FROM CONFIG_REL WHERE CONFR_TELA = "
                                       "'VENDAS' ORDER BY CONFR_NOME_RELATORIO"));
        cds.open();
        QCOMPARE(cds.fieldByName(QStringLiteral("CONFR_FILTRAR"))->asString(), QStringLiteral("S"));
        QCOMPARE(cds.fieldByName(QStringLiteral("CONFR_CAMPO_CHAVE"))->asString(), QStringLiteral("CLIENTE"));
        // The sample templates are stored in their catalogue entries under upper-case file names.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CONFIG_GERADOR_RELATORIO WHERE CGR_ARQUIVO IS NOT NULL "
                                      "AND CGR_NOME_ARQUIVO IN ('VENDAS_POR_CLIENTE.FR3', 'LISTA_VENDAS.FR3')")),
                 2);
        // the same rows every time
        cds.close();
        cds.dataRequest(QStringLiteral("SELECT CLIENTE, VALOR FROM VENDAS WHERE ID = 1"));
        cds.open();
        QCOMPARE(cds.fieldByName(QStringLiteral("CLIENTE"))->asString(), QStringLiteral("Padaria Dias Rezende 104"));
        // The value is compared exactly, so the generated value must read back as the same double.
        QCOMPARE(cds.fieldByName(QStringLiteral("VALOR"))->asFloat(), 246.74);
        QVERIFY(QFile::exists(dest + QStringLiteral("/VENDAS.SQL")));
    }

    // Every stored cube layout of the demo applies whole to its cube's query.
    void demoCubeLayoutsFitTheirQueries()
    {
        // A folder separate from the other test keeps the two builds from sharing an output.
        const QString dest = testsupport::tempFolder() + QStringLiteral("cubos");
        QProcess p;
        // Builds with 500 rows, the count each cube's query must return below.
        p.start(QStringLiteral("bash"), {testsupport::sourcePath(QStringLiteral("demo/build_demo.sh")), dest, QStringLiteral("500")});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        Connection conn;
        conn.setConnectionString(QStringLiteral("File Name=") + dest + QStringLiteral("/DEMO.UDL"));
        conn.open();
        Query q(&conn, QStringLiteral("Qry"));
        Provider prov(&q, QStringLiteral("P"));
        ClientDataSet cubos(QStringLiteral("CD"));
        cubos.setProvider(&prov);
        // Only cubes with a stored layout are read, and the final count expects exactly two of
        // them.
        cubos.dataRequest(QStringLiteral("SELECT CGC_NOME_CUBO, CGC_SQL, CGC_NOME_ARQUIVO, CGC_ARQUIVO FROM CONFIG_GERADOR_CUBO "
                                         "WHERE CGC_ARQUIVO IS NOT NULL"));
        cubos.open();
        // Uses its own chain so that running each cube's statement leaves the cursor over cubos,
        // which the loop is walking, untouched.
        Query qsql(&conn, QStringLiteral("QrySQL"));
        Provider psql(&qsql, QStringLiteral("PSQL"));
        ClientDataSet cdsql(QStringLiteral("CDSQL"));
        cdsql.setProvider(&psql);
        int layouts = 0;
        for (cubos.first(); !cubos.eof(); cubos.next()) {
            const QString nome = cubos.fieldByName(QStringLiteral("CGC_NOME_CUBO"))->asString();
            QVERIFY2(cubos.fieldByName(QStringLiteral("CGC_NOME_ARQUIVO"))->asString().endsWith(QLatin1String(".MDS")),
                     qPrintable(nome));
            // Only the request is set here; the cube's open must succeed on it.
            cdsql.dataRequest(cubos.fieldByName(QStringLiteral("CGC_SQL"))->asString());
            cube::Cube cubo;
            cubo.setDataSet(&cdsql);
            QVERIFY2(cubo.open(), qPrintable(nome));
            // Every cube's statement must see all 500 generated rows.
            QCOMPARE(cubo.rowCount(), 500);
            cube::Slice fatia(&cubo);
            QString erro;
            QStringList perdidos;
            // The layout counts as applied whole only when this returns true and the list it fills
            // is left empty, as the next check requires; the cube name prefixes each failure
            // message.
            QVERIFY2(fatia.applyLayoutText(cubos.fieldByName(QStringLiteral("CGC_ARQUIVO"))->asBytes(), &erro, &perdidos),
                     qPrintable(nome + QStringLiteral(": ") + erro));
            QVERIFY2(perdidos.isEmpty(), qPrintable(nome + QStringLiteral(": ") + perdidos.join(QLatin1Char(','))));
            // Each layout must place at least one field on the rows and at least one measure.
            QVERIFY(!fatia.fields(cube::Area::Rows).isEmpty());
            QVERIFY(fatia.measureCount() > 0);
            ++layouts;
        }
        // Exactly two stored layouts must have been checked.
        QCOMPARE(layouts, 2);
    }
};

QTEST_MAIN(TestDemo)
#include "test_demo.moc"
