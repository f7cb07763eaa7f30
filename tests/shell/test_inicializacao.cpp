/*
 * Runs IniciarSistema with parameter lists in the order mode, branch, user, data-link file, SQL
 * file, screen, key field, print type, PDF path, run flag and program, and checks the messages
 * shown, the window dispatched and how start-up ends. initTestCase writes a data-link file for an
 * SQLite database, an SQL file and a script into a temporary program folder, and replaces each
 * mode's window with a lambda that records a letter in m_despachos. Each row clears the stored
 * variables first and records every message box through a ScriptedInteraction. cleanupTestCase
 * puts the default windows back.
 */
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Environment.h"
#include "platform/ui/ScriptedInteraction.h"
#include "shell/UVariaveis.h"
#include "shell/app/UntDespacho.h"
#include "shell/app/UntPrincipal.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QtTest>

using platform::ui::ScriptedInteraction;

namespace {

// Expected message texts, compared exactly against what the start-up shows.
const QString kParametros = QString::fromUtf8("É preciso informar os parâmetros de acesso e de configuração do sistema!");
const QString kSQL = QString::fromUtf8("É preciso informar o arquivo com a consulta SQL!");
const QString kTipo = QString::fromUtf8("É preciso informar o tipo de impressão!");
const QString kPDF = QString::fromUtf8("É preciso informar o caminho do arquivo onde o pdf será salvo!");
const QString kPrograma = QString::fromUtf8("É preciso informar o caminho do programa que será executado!");
// The connection failure text; the message shown adds the cause after it.
const QString kConexao = QString::fromUtf8("Ocorreu um erro ao conectar com o banco de dados!\nContate o Administrador do Sistema.\n\n");

// Writes the file whole, replacing any file already at that path.
void escrever(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

} // namespace

// The start-up reads and writes global variables, so each slot resets them with LimparVariaveis
// before calling it.
class TestInicializacao : public QObject {
    Q_OBJECT
    QString m_pasta;
    // Letters recorded by the replaced windows, in call order; compared joined by commas.
    QStringList m_despachos;

private Q_SLOTS:
    void initTestCase()
    {
        m_pasta = testsupport::tempFolder();
        platform::setProgramFolder(m_pasta);
        // The data-link file the good rows use: an embedded database in the program folder.
        escrever(m_pasta + "BANCO.UDL",
                 QByteArray("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                            "Provider=SQLite;Data Source=") + (m_pasta + "banco.db").toUtf8() + "\r\n");
        // An empty database file, so the data-link file points at a file that exists.
        escrever(m_pasta + "banco.db", "");
        escrever(m_pasta + "consulta.sql", "SELECT 1");
        // The program the run-after rows name; only its existence is relied on.
        escrever(m_pasta + "posterior.sh", "#!/bin/sh\n");
        // The mode windows are replaced so that no real window opens; each lambda records which
        // one was chosen.
        JanelasDosModos& j = JanelasModos();
        j.geradorRelatorios = [this] { m_despachos << "G"; };
        j.configRelatorios = [this] { m_despachos << "T"; };
        j.cuboDecisao = [this] { m_despachos << "C"; };
        // Records the text passed to the report generation and reports success.
        j.gerarRelatorio = [this](const QString& texto) {
            m_despachos << "ID:" + texto;
            return true;
        };
    }
    // Restores the default windows taken from JanelasPadrao.
    void cleanupTestCase() { JanelasModos() = JanelasPadrao(); }

    void sequencia_data()
    {
        QTest::addColumn<QStringList>("parametros");
        QTest::addColumn<QStringList>("mensagens"); // texts shown, in order ("conexao" = the connection message)
        QTest::addColumn<bool>("fimNormal");
        QTest::addColumn<QString>("despacho");

        // The file exists as BANCO.UDL; lower-case names still work because the stored name is
        // upper-cased.
        const QString udl = "banco.udl"; // any case: the stored name is upper-cased
        const QString sql = "consulta.sql";
        // Missing or blank items among the first four give the parameters message and no window.
        QTest::newRow("no parameters") << QStringList{} << QStringList{kParametros} << false << "";
        QTest::newRow("mode missing") << QStringList{"", "01", "01", udl} << QStringList{kParametros} << false << "";
        QTest::newRow("branch blank") << QStringList{"G", "  ", "01", udl} << QStringList{kParametros} << false << "";
        QTest::newRow("user missing") << QStringList{"G", "01"} << QStringList{kParametros} << false << "";
        QTest::newRow("udl blank") << QStringList{"G", "01", "01", "\t "} << QStringList{kParametros} << false << "";
        // The mode letter is upper-cased, so g opens the G window.
        QTest::newRow("g lower case") << QStringList{"g", "01", "01", udl} << QStringList{} << false << "G";
        // Mode G does not check items 5 to 11, even when they would be wrong for ID.
        QTest::newRow("G ignores 5-11") << QStringList{"G", "01", "01", udl, "x", "y", "z", "1", "", "S", ""}
                                        << QStringList{} << false << "G";
        QTest::newRow("C") << QStringList{"c", "01", "01", udl} << QStringList{} << false << "C";
        // An unknown mode shows no message and opens no window.
        QTest::newRow("other mode") << QStringList{"X", "01", "01", udl} << QStringList{} << false << "";
        // The mode is not trimmed: 'G ' matches no mode.
        QTest::newRow("G with trailing blank") << QStringList{"G ", "01", "01", udl} << QStringList{} << false << "";
        // Mode T also needs the SQL file and a non-blank screen.
        QTest::newRow("T no sql") << QStringList{"T", "01", "01", udl} << QStringList{kParametros} << false << "";
        QTest::newRow("T no screen") << QStringList{"T", "01", "01", udl, sql, " "} << QStringList{kParametros}
                                     << false << "";
        QTest::newRow("T sql missing") << QStringList{"T", "01", "01", udl, "outra.sql", "TELA"}
                                       << QStringList{kSQL} << false << "";
        // The key field is optional for T.
        QTest::newRow("T without key column") << QStringList{"T", "01", "01", udl, sql, "TELA"} << QStringList{}
                                              << false << "T";
        // For ID a print type is required, and with the SQL file present its absence gives the
        // type message.
        QTest::newRow("ID no type") << QStringList{"ID", "01", "01", udl, sql, "TELA", "K"} << QStringList{kTipo}
                                    << false << "";
        // The SQL file is checked before the print type.
        QTest::newRow("ID sql missing before type") << QStringList{"ID", "01", "01", udl, "x.sql", "TELA"}
                                                    << QStringList{kSQL} << false << "";
        // Type 2 needs a PDF path.
        QTest::newRow("ID type 2 no path") << QStringList{"ID", "01", "01", udl, sql, "TELA", "K", "2"}
                                           << QStringList{kPDF} << false << "";
        // A lower-case s as run flag still asks for a program, and a program that does not exist
        // is refused the same way.
        QTest::newRow("ID run s no program") << QStringList{"ID", "01", "01", udl, sql, "TELA", "K", "1", "", "s"}
                                             << QStringList{kPrograma} << false << "";
        QTest::newRow("ID run S program missing")
            << QStringList{"ID", "01", "01", udl, sql, "TELA", "K", "1", "", "S", "/nao/existe"}
            << QStringList{kPrograma} << false << "";
        // With run flag N the program is not checked, and type 2 passes the PDF text to report
        // generation.
        QTest::newRow("ID run N program not looked at")
            << QStringList{"ID", "01", "01", udl, sql, "TELA", "K", "2", "/tmp/r.pdf", "N", "/nao/existe"}
            << QStringList{} << false << QString::fromUtf8("ID:Gerando relatório PDF!");
        QTest::newRow("ID printer with program")
            << QStringList{"ID", "01", "01", udl, sql, "TELA", "", "1", "", "s", "posterior.sh"} << QStringList{}
            << false << QString::fromUtf8("ID:Gerando relatório para impressora!");
        QTest::newRow("ID screen") << QStringList{"ID", "01", "01", udl, sql, "TELA", "", "3"} << QStringList{}
                                   << false << QString::fromUtf8("ID:Gerando relatório para tela!");
        // A print type of 4 shows nothing and dispatches nothing.
        QTest::newRow("ID type 4") << QStringList{"ID", "01", "01", udl, sql, "TELA", "", "4"} << QStringList{}
                                   << false << "";
        // The only row where start-up ends as FimNormal: the data-link file is missing, so no
        // connection is made.
        QTest::newRow("connection fails") << QStringList{"G", "01", "01", "NAOEXISTE.UDL"}
                                          << QStringList{"conexao"} << true << "";
    }

    void sequencia()
    {
        QFETCH(QStringList, parametros);
        QFETCH(QStringList, mensagens);
        QFETCH(bool, fimNormal);
        QFETCH(QString, despacho);

        // Clears the stored variables left by the previous row.
        LimparVariaveis();
        m_despachos.clear();
        // Records every message shown during the call instead of opening a box.
        ScriptedInteraction seam;
        const FimInicializacao fim = IniciarSistema(parametros);

        QCOMPARE(fim == FimInicializacao::FimNormal, fimNormal);
        QCOMPARE(m_despachos.join(","), despacho);
        // EstadoConexao is 2 when the row expects no message or the connection failure, and 1 when
        // a parameter message is shown.
        QCOMPARE(EstadoConexao, mensagens.isEmpty() || mensagens.first() == "conexao" ? 2 : 1);
        // The report client is freed on every path, including the refusals and the failed
        // connection.
        QVERIFY(ClienteDMGeradorRelatorios == nullptr); // freed on every path

        const QStringList vistas = seam.texts();
        if (mensagens == QStringList{"conexao"}) {
            // The data-link file is missing: the connection string cannot be set. First the notice
            // in the "Aviso" box, then the start-up's message with the silent abort's text.
            QCOMPARE(vistas.size(), 2);
            QCOMPARE(seam.messages().at(0).title, QStringLiteral("Aviso"));
            QVERIFY2(vistas.first().startsWith(QString::fromUtf8(
                         "Não foi possível estabelecer a conexão com o banco de dados \n\"Arquivo de conexão não encontrado!\".\n")),
                     qPrintable(vistas.first()));
            // The second text is the connection message followed by the abort's text as the cause.
            QCOMPARE(vistas.last(), kConexao + "Operation aborted");
            QVERIFY2(vistas.last().startsWith(kConexao), qPrintable(vistas.last()));
            QVERIFY(vistas.last().size() > kConexao.size()); // the cause follows
        } else {
            // Every other row expects the exact list of texts, in order, and no other box.
            QCOMPARE(vistas, mensagens);
            // The start-up's messages are plain boxes.
            for (const auto& m : seam.messages())
                QVERIFY(m.type == ScriptedInteraction::Recorded::Type::Plain);
        }
    }

    void valoresGuardados()
    {
        LimparVariaveis();
        ScriptedInteraction seam;
        // Values with lower-case letters, an accented branch, a user with a trailing blank, and a
        // seventh item.
        IniciarSistema({"t", QString::fromUtf8("filial ção"), "u1 ", "banco.udl", "consulta.sql", "tela", "campo"});
        QCOMPARE(ModoExecucao, QStringLiteral("T"));
        // Upper-casing changes only a–z, so ç and ã stay lower-case while the o after them is
        // raised.
        QCOMPARE(CodigoFilial, QString::fromUtf8("FILIAL çãO")); // a-z only
        QCOMPARE(CodigoUsuario, QStringLiteral("U1 "));          // not trimmed
        // The file names are stored upper-cased, like the other text items.
        QCOMPARE(ArquivoConexao, QStringLiteral("BANCO.UDL"));
        QCOMPARE(ArquivoSQL, QStringLiteral("CONSULTA.SQL"));
        QCOMPARE(NomeTela, QStringLiteral("TELA"));
        QCOMPARE(CampoChave, QStringLiteral("CAMPO"));
        QVERIFY(TipoImpressao.isEmpty()); // mode T reads 5 to 7 only
    }
};

QTEST_MAIN(TestInicializacao)
#include "test_inicializacao.moc"
