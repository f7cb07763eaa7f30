// The demo builder makes a database that the program opens through its data-link file.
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

class TestDemo : public QObject {
    Q_OBJECT
private slots:
    void buildsAnOpenableDemo()
    {
        const QString dest = testsupport::tempFolder() + QStringLiteral("demo");
        QProcess p;
        p.start(QStringLiteral("bash"), {testsupport::sourcePath(QStringLiteral("demo/build_demo.sh")), dest, QStringLiteral("2000")});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

        QFile udl(dest + QStringLiteral("/DEMO.UDL"));
        QVERIFY(udl.open(QIODevice::ReadOnly));
        QVERIFY(udl.read(2) == QByteArray("\xFF\xFE", 2)); // UTF-16LE with its mark, as Windows writes it
        QSettings ini(dest + QStringLiteral("/gerador-relatorios.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Geral/Administrador")).toString(), QStringLiteral("01"));

        Connection conn;
        conn.setConnectionString(QStringLiteral("File Name=") + dest + QStringLiteral("/DEMO.UDL"));
        conn.open();
        Query q(&conn, QStringLiteral("Qry"));
        Provider prov(&q, QStringLiteral("P"));
        ClientDataSet cds(QStringLiteral("CD"));
        cds.setProvider(&prov);
        auto count = [&](const QString& sql) {
            cds.close();
            cds.dataRequest(sql);
            cds.open();
            return cds.fieldCount() == 0 ? -1 : cds.field(0)->asInteger();
        };
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM VENDAS")), 2000);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT CODFILIAL) FROM TBUSUARIOSSENHAS")), 2);
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM CONFIG_GERADOR_RELATORIO")) > 0);
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM CONFIG_GERADOR_CUBO WHERE CGC_SQL IS NOT NULL")) > 0);
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL WHERE CONFR_TELA = 'VENDAS'")) > 0);
        // Every report of the calling screen has its template; the first in name order (the one
        // mode "ID" outputs) is filtered by the text column CLIENTE.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL WHERE CONFR_ARQUIVO IS NULL")), 0);
        cds.close();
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
        QCOMPARE(cds.fieldByName(QStringLiteral("VALOR"))->asFloat(), 246.74);
        QVERIFY(QFile::exists(dest + QStringLiteral("/VENDAS.SQL")));
    }
};

QTEST_MAIN(TestDemo)
#include "test_demo.moc"
