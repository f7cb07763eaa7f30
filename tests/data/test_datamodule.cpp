#include "data/UntClienteDMGeradorRelatorios.h"

#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/ui/ScriptedInteraction.h"
#include "shell/UVariaveis.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace platform;

namespace {

// Runs a SQL script (statements separated by ';' at line ends).
void runScript(QSqlDatabase& db, const QString& file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QString stmt;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        stmt += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(stmt), qPrintable(q.lastError().text() + stmt));
            stmt.clear();
        }
    }
}

// A UTF-16LE data-link file with its BOM and the two header lines, as Windows writes it.
void writeUdl(const QString& path, const QString& initString)
{
    const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n") +
                         initString + QStringLiteral("\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestDataModule : public QObject {
    Q_OBJECT
    QString m_folder;
    QString m_db;
    ui::ScriptedInteraction* m_ui = nullptr;

private slots:
    void init()
    {
        m_ui = new ui::ScriptedInteraction();
        m_folder = testsupport::tempFolder();
        m_db = m_folder + QStringLiteral("GERADOR.DB");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dm-setup"));
            db.setDatabaseName(m_db);
            QVERIFY(db.open());
            runScript(db, testsupport::sourcePath(QStringLiteral("demo/ddl/sqlite.sql")));
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO CONFIG_GERADOR_CUBO (CGC_CODIGO_ESTRUTURADO, CGC_NOME_CUBO, "
                                          "CGC_USUARIO_CRIACAO_ID) VALUES ('01', 'Vendas', '03')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("dm-setup"));
        writeUdl(m_folder + QStringLiteral("TESTE.UDL"), QStringLiteral("Provider=SQLite;Data Source=GERADOR.DB"));
        setProgramFolder(m_folder);
        LimparVariaveis();
        EstadoConexao = 1;
        ArquivoConexao = QStringLiteral("TESTE.UDL");
        CodigoUsuario = QStringLiteral("07");
        setCurrentDateTime(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
    }
    void cleanup()
    {
        delete ClienteDMGeradorRelatorios;
        ClienteDMGeradorRelatorios = nullptr;
        delete m_ui;
        setProgramFolder(QString());
        setCurrentDateTime(QDateTime());
    }

    void connectsThroughTheDataLinkFileOnce()
    {
        ClienteDMGeradorRelatorios = new TClienteDMGeradorRelatorios();
        auto* dm = ClienteDMGeradorRelatorios;
        QVERIFY(!dm->Conexao->connected());
        dm->Conexao->open();
        QVERIFY(dm->Conexao->connected());
        QCOMPARE(EstadoConexao, 2);
        QCOMPARE(dm->Conexao->connectionString(), QStringLiteral("File Name=") + m_folder + QStringLiteral("TESTE.UDL"));
        // After a window disconnects, the next read reopens with the string built before.
        dm->Conexao->close();
        FecharConsultas(dm);
        ArquivoConexao = QStringLiteral("OUTRO.UDL");
        dm->CDGeradorCubo->close();
        dm->CDGeradorCubo->dataRequest(QStringLiteral("SELECT * FROM CONFIG_GERADOR_CUBO"));
        dm->CDGeradorCubo->open();
        QVERIFY(dm->Conexao->connected());
        QCOMPARE(dm->CDGeradorCubo->recordCount(), 1);
        QVERIFY(dm->Conexao->connectionString().endsWith(QStringLiteral("TESTE.UDL")));
        QVERIFY(dm->QryGeradorCubo->isActive());
        FecharConsultas(dm);
        QVERIFY(!dm->QryGeradorCubo->isActive());
        QCOMPARE(dm->CDGeradorCubo->recordCount(), 1); // client datasets keep their rows
    }

    void missingDataLinkFileShowsTheNoticeAndAborts()
    {
        ArquivoConexao = QStringLiteral("NAOEXISTE.UDL");
        ClienteDMGeradorRelatorios = new TClienteDMGeradorRelatorios();
        QVERIFY_THROWS_EXCEPTION(SilentAbort, ClienteDMGeradorRelatorios->Conexao->open());
        QCOMPARE(m_ui->messages().size(), 1);
        const QString text = m_ui->messages().first().text;
        QVERIFY(text.startsWith(QStringLiteral("Não foi possível estabelecer a conexão com o banco de dados \n"
                                               "\"Arquivo de conexão não encontrado!\".\n")));
        QVERIFY(text.contains(QStringLiteral("NAOEXISTE.UDL")));
        QCOMPARE(m_ui->messages().first().title, QStringLiteral("Aviso"));
    }

    void auditColumnsOnInsertAndEdit()
    {
        ClienteDMGeradorRelatorios = new TClienteDMGeradorRelatorios();
        auto* cd = ClienteDMGeradorRelatorios->CDGeradorCubo;
        cd->dataRequest(QStringLiteral("SELECT * FROM CONFIG_GERADOR_CUBO WHERE CGC_CODIGO_ID IS NULL"));
        cd->open();
        cd->append();
        QCOMPARE(cd->fieldByName(QStringLiteral("CGC_USUARIO_CRIACAO_ID"))->asString(), QStringLiteral("07"));
        QCOMPARE(cd->fieldByName(QStringLiteral("CGC_DT_CRIACAO"))->asDateTime(), QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
        cd->fieldByName(QStringLiteral("CGC_NOME_CUBO"))->setAsString(QStringLiteral("Estoque"));
        cd->post();
        // inserted and edited again before the save: both creation columns and the altering user
        cd->edit();
        cd->post();
        QCOMPARE(cd->fieldByName(QStringLiteral("CGC_USUARIO_ALTERACAO_ID"))->asString(), QStringLiteral("07"));
        QCOMPARE(cd->applyUpdates(0), 0);
        QVERIFY(!cd->fieldByName(QStringLiteral("CGC_CODIGO_ID"))->isNull());
        // an edit of an existing row leaves the creating user alone
        cd->close();
        cd->dataRequest(QStringLiteral("SELECT * FROM CONFIG_GERADOR_CUBO WHERE CGC_NOME_CUBO = 'Vendas'"));
        cd->open();
        cd->edit();
        cd->post();
        QCOMPARE(cd->applyUpdates(0), 0);
        QSqlQuery q(ClienteDMGeradorRelatorios->Conexao->database());
        QVERIFY(q.exec(QStringLiteral("SELECT CGC_USUARIO_CRIACAO_ID, CGC_USUARIO_ALTERACAO_ID FROM CONFIG_GERADOR_CUBO "
                                      "WHERE CGC_NOME_CUBO = 'Vendas'")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("03"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("07"));
    }
};

QTEST_MAIN(TestDataModule)
#include "test_datamodule.moc"
