// The per-screen report window over a PostgreSQL server of the test's own that is stopped,
// restarted and stopped mid-save while the window stays open: the next command reconnects,
// a failure names what failed, nothing half-written stays, and the notice never outlives a command.
#include "common/UntAvisoMsg.h"
#include "platform/ui/ScriptedInteraction.h"
#include "reports/UntMasterConfigRelatorios.h"
#include "support/OwnPgServer.h"
#include "test_cad_fixture.h"

#include <QElapsedTimer>
#include <QtTest>

using platform::ui::ModalResult;
using platform::ui::ScriptedInteraction;
using Recorded = ScriptedInteraction::Recorded;

namespace {

// True only while the notice form AvisoF exists and is on screen. A null AvisoF counts as hidden,
// so the check can run before any notice was created.
bool AvisoVisivel()
{
    return AvisoF && AvisoF->isVisible();
}

// Notes whether the notice was still on screen when a box opened.
struct VigiaAviso : ScriptedInteraction {
    // Sticky flag: each override ORs in the current state, so one box that saw the notice keeps it
    // true. Each instance made in init starts false.
    bool avisoNaCaixa = false;
    // Samples the notice before delegating, so the flag reflects the moment the box is requested.
    // The scripted base then records the request and returns its scripted answer.
    ModalResult message(const platform::ui::MessageRequest& pedido) override
    {
        avisoNaCaixa = avisoNaCaixa || AvisoVisivel();
        return ScriptedInteraction::message(pedido);
    }
    // Same sampling for untitled boxes; the base records the text.
    void plainMessage(const QString& texto) override
    {
        avisoNaCaixa = avisoNaCaixa || AvisoVisivel();
        ScriptedInteraction::plainMessage(texto);
    }
    // Error boxes are sampled too, so a failure shown by any of the three box kinds is covered.
    void errorBox(const QString& texto) override
    {
        avisoNaCaixa = avisoNaCaixa || AvisoVisivel();
        ScriptedInteraction::errorBox(texto);
    }
};

} // namespace

// Each test opens the window with Abrir and then disturbs the test's own server through m_pg
// (stop, start, stopLater) while the window stays open. The side connection named in
// m_banco.lateral seeds and counts CONFIG_REL apart from the window's own connection.
class TestFalhasServidor : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::OwnPgServer> m_pg;
    // Describes the database for the cadfixture helpers: the temp folder, the side connection's
    // name and the PostgreSQL flag, all set in initTestCase.
    cadfixture::Banco m_banco;
    // Created in init and deleted in cleanup for each test.
    VigiaAviso* m_seam = nullptr;
    // A QPointer, so if the window is already gone, data() is null and cleanup's delete does
    // nothing.
    QPointer<TFormMasterConfigRelatorios> m_janela;

    // The side connection that fills and checks the tables, opened again after each restart.
    void Lateral()
    {
        // The false argument fetches the named connection without opening it; the close and open
        // below are what reconnect.
        QSqlDatabase db = QSqlDatabase::database(m_banco.lateral, false);
        // Discards the handle broken by the stop before a new link is opened.
        db.close();
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    }

    // The default is "fast"; servidorReiniciado also passes "immediate". Stop and start must both
    // succeed, or the test fails with the server's error text. Afterwards the side connection is
    // reopened, because the restart broke it.
    void Reiniciar(const QString& modo = QStringLiteral("fast"))
    {
        QVERIFY2(m_pg->stop(modo), qPrintable(m_pg->error()));
        QVERIFY2(m_pg->start(), qPrintable(m_pg->error()));
        Lateral();
    }

    // Each row is for screen VENDAS with key CLIENTE, filter off and the same access string; rows
    // differ only in the report name. The layout bytes are a fixed minimal value.
    void Inserir(const QString& nome)
    {
        QSqlQuery q(QSqlDatabase::database(m_banco.lateral));
        q.prepare(QStringLiteral("INSERT INTO CONFIG_REL (CONFR_TELA, CONFR_NOME_RELATORIO, CONFR_NOME_ARQUIVO, "
                                 "CONFR_ARQUIVO, CONFR_CAMPO_CHAVE, CONFR_FILTRAR, CONFR_ACESSOS_USUARIO) "
                                 "VALUES ('VENDAS', ?, 'DADOS.FR3', ?, 'CLIENTE', 'N', '00001=ACELV')"));
        // Binds follow the two placeholders in order: report name, then layout bytes.
        q.addBindValue(nome);
        q.addBindValue(QByteArray("<modelo/>"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Counts through the fixture rather than the window, so the number reflects what the server
    // committed.
    int Contar() { return cadfixture::valor(&m_banco, QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL")).toInt(); }

    // The seam's recorded boxes as fixture strings; the assertions below expect forms such as
    // "Confirmação:…" or "plain:…".
    QStringList Mensagens() const { return cadfixture::mensagens(*m_seam); }

    // Moves the window's list dataset to the named report. Returns false when the dataset is
    // closed or no row matches, which callers assert against.
    bool Posicionar(const QString& nome)
    {
        platform::ClientDataSet* lista = ClienteDMGeradorRelatorios->CDConfigRelatorios;
        return lista->active() && lista->locate(QStringLiteral("CONFR_NOME_RELATORIO"), nome);
    }

    TFormMasterConfigRelatorios* Abrir()
    {
        // User "01" matches the Administrador=01 line that init writes to the configuration file.
        CodigoUsuario = QStringLiteral("01");
        // Kept in the QPointer so cleanup deletes it after every test.
        m_janela = new TFormMasterConfigRelatorios();
        return m_janela;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_pg = std::make_unique<testsupport::OwnPgServer>();
        // With no server of its own the whole case is skipped, not failed.
        if (!m_pg->start())
            QSKIP(qPrintable(QStringLiteral("no PostgreSQL server of the test's own: ") + m_pg->error()));
        m_banco.pasta = testsupport::tempFolder();
        m_banco.lateral = QStringLiteral("falhas-lateral");
        m_banco.postgres = true;
        // The side connection reaches the own server over QPSQL on its port as user postgres.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_banco.lateral);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_pg->port());
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(QStringLiteral("postgres"));
        QVERIFY(db.open());
        // Loads the demo schema into that database through the side connection.
        QVERIFY(cadfixture::executarScript(db, testsupport::sourcePath(QStringLiteral("demo/ddl/postgresql.sql"))));
        QFile udl(m_banco.pasta + QStringLiteral("TESTE.UDL"));
        QVERIFY(udl.open(QIODevice::WriteOnly));
        // Writes the UDL as an [oledb] header, a comment line and then the server's init string,
        // with CRLF line ends.
        udl.write(QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n%1\r\n")
                      .arg(m_pg->initString())
                      .toUtf8());
    }
    void init()
    {
        // servidorParadoAoGravar and servidorFora can leave the server stopped. init starts it
        // again and reopens the side connection before any table is touched.
        if (!m_pg->running()) {
            QVERIFY2(m_pg->start(), qPrintable(m_pg->error()));
            Lateral();
        }
        // The DEMORA trigger from servidorParadoAoGravar sleeps 5 seconds per insert. It is
        // dropped here, with IF EXISTS so a missing trigger is fine, before the seed inserts
        // below.
        cadfixture::executar(&m_banco, QStringLiteral("DROP TRIGGER IF EXISTS DEMORA ON CONFIG_REL"));
        cadfixture::iniciar(&m_banco);
        QFile ini(m_banco.pasta + ArquivoConfiguracao);
        // Truncate gives every test the same two-line configuration.
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Geral]\nAdministrador=01\n");
        ini.close();
        QFile sql(m_banco.pasta + QStringLiteral("VENDAS.SQL"));
        QVERIFY(sql.open(QIODevice::WriteOnly | QIODevice::Truncate));
        sql.write("SELECT * FROM VENDAS\r\n");
        sql.close();
        // Per-test globals: screen VENDAS, key CLIENTE and the VENDAS.SQL file written just above.
        ModoExecucao = QStringLiteral("T");
        ArquivoSQL = QStringLiteral("VENDAS.SQL");
        NomeTela = QStringLiteral("VENDAS");
        CampoChave = QStringLiteral("CLIENTE");
        // Any pause requested through the platform returns at once; cleanup restores the null
        // hook.
        platform::setPauseHook([](int) {});
        m_seam = new VigiaAviso();
        // Alfa and Bravo give the baseline of 2 rows that every test counts from.
        Inserir(QStringLiteral("Alfa"));
        Inserir(QStringLiteral("Bravo"));
    }
    void cleanup()
    {
        // The window is deleted before the seam that records its boxes.
        delete m_janela.data();
        delete m_seam;
        m_seam = nullptr;
        platform::setPauseHook(nullptr);
        Aguarde(QString(), false);
        cadfixture::encerrar();
    }
    void cleanupTestCase()
    {
        // Closed while the server still runs, before m_pg.reset() destroys the server object.
        QSqlDatabase::database(m_banco.lateral, false).close();
        m_pg.reset();
    }

    // The server restarts under the open window: Excluir and Duplicar run at once on a new link.
    void servidorReiniciado_data()
    {
        // Each row stops the server with that PostgreSQL shutdown mode. "fast" disconnects clients
        // and shuts down cleanly; "immediate" aborts at once.
        QTest::addColumn<QString>("modo");
        QTest::newRow("fast") << QStringLiteral("fast");
        QTest::newRow("immediate") << QStringLiteral("immediate");
    }
    // Trace: open with 2 rows and restart. Deleting Alfa with Yes gives only the confirmation box
    // and a count of 1. After a second restart, duplicating Bravo gives no box and a count of 2,
    // so each command must reconnect on its own.
    void servidorReiniciado()
    {
        QFETCH(QString, modo);
        TFormMasterConfigRelatorios* f = Abrir();
        QVERIFY(Posicionar(QStringLiteral("Alfa")));
        Reiniciar(modo);
        m_seam->answer(ModalResult::Yes);
        f->BtnExcluirClick();
        QCOMPARE(Mensagens(), QStringList({QString::fromUtf8("Confirmação:Deseja excluir o relatório [Alfa] ?")}));
        // 2 seeded rows minus Alfa = 1.
        QCOMPARE(Contar(), 1);
        Reiniciar(modo);
        // Drops Excluir's recorded confirmation so the next check sees only Duplicar's boxes.
        m_seam->clear();
        QVERIFY(Posicionar(QStringLiteral("Bravo")));
        f->SubMenuDuplicarClick();
        QVERIFY2(Mensagens().isEmpty(), qPrintable(Mensagens().join(u'|')));
        // Bravo plus its copy: 1 + 1 = 2.
        QCOMPARE(Contar(), 2);
        QVERIFY(!AvisoVisivel());
    }

    // The server stops while a trigger holds the INSERT of Duplicar: the message names the lost
    // link with the driver's text, the copy is wholly absent and the notice is gone.
    void servidorParadoAoGravar()
    {
        // A trigger function that sleeps 5 s inside each insert; with the trigger below it holds
        // Duplicar's INSERT open on the server.
        cadfixture::executar(&m_banco, QStringLiteral("CREATE OR REPLACE FUNCTION DEMORAR() RETURNS trigger AS $$ "
                                                      "BEGIN PERFORM pg_sleep(5); RETURN NEW; END $$ LANGUAGE plpgsql"));
        cadfixture::executar(&m_banco, QStringLiteral("CREATE TRIGGER DEMORA BEFORE INSERT ON CONFIG_REL FOR EACH ROW "
                                                      "EXECUTE FUNCTION DEMORAR()"));
        TFormMasterConfigRelatorios* f = Abrir();
        QVERIFY(Posicionar(QStringLiteral("Bravo")));
        // Stops the server 1.5 s from now, inside the 5 s sleep, so the link drops mid-insert.
        m_pg->stopLater(1500);
        QElapsedTimer relogio;
        relogio.start();
        f->SubMenuDuplicarClick();
        // The command must return within 30 s of the lost link instead of hanging.
        QVERIFY(relogio.elapsed() < 30000);
        const QStringList mensagens = Mensagens();
        // Exactly one box: the loss message, since Duplicar asks no confirmation.
        QCOMPARE(mensagens.size(), 1);
        const QString texto = mensagens.at(0);
        // A fixed first line ending in a newline, then the driver's text; one of the two libpq
        // phrasings must follow.
        QVERIFY2(texto.startsWith(QString::fromUtf8("plain:A conexão com o banco de dados foi perdida; a transação em "
                                                    "andamento foi desfeita.\n")),
                 qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("server closed the connection")) ||
                     texto.contains(QStringLiteral("terminating connection")),
                 qPrintable(texto));
        QVERIFY(!texto.contains(QStringLiteral("()")));
        QVERIFY(!AvisoVisivel());
        // The notice must have been hidden before the box opened, not only after it closed.
        QVERIFY(!m_seam->avisoNaCaixa);
        // Rolled back on both sides: no open transaction on the window's connection and no pending
        // changes in its list dataset.
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->inTransaction());
        QCOMPARE(ClienteDMGeradorRelatorios->CDConfigRelatorios->changeCount(), 0);
        QVERIFY2(m_pg->start(), qPrintable(m_pg->error()));
        Lateral();
        // Still 2: the interrupted copy was never committed.
        QCOMPARE(Contar(), 2);
        // The window works on: the next command reconnects.
        m_seam->clear();
        // Without the trigger the retry inserts at once, taking the count from 2 to 3.
        cadfixture::executar(&m_banco, QStringLiteral("DROP TRIGGER DEMORA ON CONFIG_REL"));
        QVERIFY(Posicionar(QStringLiteral("Bravo")));
        f->SubMenuDuplicarClick();
        QVERIFY2(Mensagens().isEmpty(), qPrintable(Mensagens().join(u'|')));
        QCOMPARE(Contar(), 3);
    }

    // With the server down, the commands whose first step is outside their own error handling
    // (Excluir sets the isolation level first) end with the refusal named, never an empty box,
    // and their notice hidden before the box.
    void servidorFora_data()
    {
        // The row value picks the command: 0 runs Excluir, 1 runs Duplicar.
        QTest::addColumn<int>("comando");
        QTest::newRow("Excluir") << 0;
        QTest::newRow("Duplicar") << 1;
    }
    void servidorFora()
    {
        QFETCH(int, comando);
        TFormMasterConfigRelatorios* f = Abrir();
        QVERIFY(Posicionar(QStringLiteral("Bravo")));
        // Default stop mode; init starts the server again for the next test.
        QVERIFY(m_pg->stop());
        // Yes answers Excluir's confirmation; Duplicar asks none, so the answer goes unused.
        m_seam->answer(ModalResult::Yes);
        if (comando == 0)
            f->BtnExcluirClick();
        else
            f->SubMenuDuplicarClick();
        QStringList mensagens = Mensagens();
        // With Excluir's confirmation removed, both rows are left with the single failure box.
        mensagens.removeAll(QString::fromUtf8("Confirmação:Deseja excluir o relatório [Bravo] ?"));
        QCOMPARE(mensagens.size(), 1);
        // The box must hold both the connection-failure prefix with its opening parenthesis and
        // the refusal line ending in a newline.
        QVERIFY2(mensagens.at(0).contains(QString::fromUtf8("Não foi possível conectar ao banco de dados (")) &&
                     mensagens.at(0).contains(QString::fromUtf8("O servidor de banco de dados recusou a conexão.\n")),
                 qPrintable(mensagens.at(0)));
        QVERIFY(!AvisoVisivel());
        QVERIFY(!m_seam->avisoNaCaixa);
        QVERIFY2(m_pg->start(), qPrintable(m_pg->error()));
        Lateral();
        // Still 2 rows: neither command changed anything while the server was down.
        QCOMPARE(Contar(), 2);
    }
};

QTEST_MAIN(TestFalhasServidor)
#include "test_falhas_servidor.moc"
