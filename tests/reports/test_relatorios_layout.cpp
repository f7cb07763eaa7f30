/*
 * Checks the helpers that name, locate, write and read report layout files, plus the save-error
 * message and the SQL text helpers used with them. The slots are data-driven QtTest cases and are
 * independent, except that partesDoCaminho sets the global CaminhoRelatorios and clears it before
 * returning, so later slots see it empty. gravarLerArquivo writes into a fresh temporary folder
 * per data row and checks that the write leaves only the target file there.
 */
#include "common/URelatorioLayout.h"
#include "shell/UVariaveis.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Stored-layout file names and working copies.
class TestRelatoriosLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nomeEscolhido_data()
    {
        QTest::addColumn<QString>("escolhido");
        QTest::addColumn<QString>("extensao");
        QTest::addColumn<QString>("esperado");
        // Only the file name part is upper-cased and the folder keeps its case; the extension is
        // appended only when the path does not already hold it, and the pasta com .PDF row expects
        // a match inside the folder name to count too.
        QTest::newRow("sem extensão") << "/tmp/saida/relatorio" << ".PDF" << "/tmp/saida/RELATORIO.PDF";
        QTest::newRow("extensão minúscula") << "/tmp/saida/vendas.pdf" << ".PDF" << "/tmp/saida/VENDAS.PDF";
        QTest::newRow("extensão mista") << "/tmp/saida/vendas.Pdf" << ".PDF" << "/tmp/saida/VENDAS.PDF";
        QTest::newRow("pasta com .PDF") << "/tmp/x.pdf/vendas" << ".PDF" << "/tmp/x.pdf/VENDAS";
        QTest::newRow("pasta mantida") << "/home/Ana/Meus Docs/rel" << ".FR3" << "/home/Ana/Meus Docs/REL.FR3";
        QTest::newRow("fr3 no meio") << "/tmp/a.fr3.bak" << ".FR3" << "/tmp/A.FR3.BAK";
        // Upper-casing leaves the accented ó as it is, so the expected name is RELATóRIO rather
        // than a fully upper-cased form.
        QTest::newRow("acentos mantidos") << "/tmp/relatório" << ".FR3" << "/tmp/RELATóRIO.FR3";
        QTest::newRow("nome sem pasta") << "vendas" << ".FR3" << "VENDAS.FR3";
    }
    void nomeEscolhido()
    {
        QFETCH(QString, escolhido);
        QFETCH(QString, extensao);
        QFETCH(QString, esperado);
        QCOMPARE(NomeEscolhidoComExtensao(escolhido, extensao), esperado);
    }

    void partesDoCaminho()
    {
        QCOMPARE(ParteNomeArquivo(QStringLiteral("/a/b/REL.FR3")), QStringLiteral("REL.FR3"));
        // Both slash and backslash count as separators, so a Windows path yields its file name on
        // Linux too.
        QCOMPARE(ParteNomeArquivo(QStringLiteral("C:\\Sistema\\rel.fr3")), QStringLiteral("rel.fr3"));
        QCOMPARE(ParteNomeArquivo(QStringLiteral("REL.FR3")), QStringLiteral("REL.FR3"));
        QCOMPARE(PartePasta(QStringLiteral("/a/b/REL.FR3")), QStringLiteral("/a/b/"));
        // A bare name has no folder part, and the result is a null QString rather than "./".
        QCOMPARE(PartePasta(QStringLiteral("REL.FR3")), QString());
        // CaminhoCopiaTrabalho joins this global folder with the upper-cased file name part only,
        // whatever folder the input named.
        CaminhoRelatorios = QStringLiteral("/p/Usuarios/00001/Relatorios e Consultas/");
        QCOMPARE(CaminhoCopiaTrabalho(QStringLiteral("vendas.fr3")),
                 QStringLiteral("/p/Usuarios/00001/Relatorios e Consultas/VENDAS.FR3"));
        QCOMPARE(CaminhoCopiaTrabalho(QStringLiteral("C:\\x\\Vendas.fr3")),
                 QStringLiteral("/p/Usuarios/00001/Relatorios e Consultas/VENDAS.FR3"));
        CaminhoRelatorios.clear();
    }

    void gravarLerArquivo_data()
    {
        QTest::addColumn<bool>("duravel");
        QTest::newRow("forced to the disk") << true;
        QTest::newRow("working copy") << false;
    }
    void gravarLerArquivo()
    {
        QFETCH(bool, duravel);
        // Each data row gets its own nested subfolder so the final file listing sees only that
        // row's file.
        const QString pasta = testsupport::tempFolder() + (duravel ? QStringLiteral("a/b/") : QStringLiteral("c/d/"));
        CriarPastas(pasta);
        QVERIFY(QDir(pasta).exists());
        // The explicit length of 16 keeps the embedded NUL and the UTF-8 accent, so the round trip
        // is checked as raw bytes, not as text.
        const QByteArray conteudo("<?xml?>\0binário", 16);
        GravarConteudoArquivo(conteudo, pasta + QStringLiteral("REL.FR3"), duravel);
        // Read back with the name in another case: this file system is case-sensitive.
        QCOMPARE(LerConteudoArquivo(pasta + QStringLiteral("rel.fr3")), conteudo);
        QVERIFY(ArquivoExiste(pasta + QStringLiteral("Rel.Fr3")));
        // CaminhoExistente returns the spelling actually on disk, not the one asked for.
        QCOMPARE(CaminhoExistente(pasta + QStringLiteral("rel.FR3")), pasta + QStringLiteral("REL.FR3"));
        // Overwrites without asking.
        GravarConteudoArquivo(QByteArray("novo"), pasta + QStringLiteral("REL.FR3"), duravel);
        QCOMPARE(LerConteudoArquivo(pasta + QStringLiteral("REL.FR3")), QByteArray("novo"));
        // The written file must be readable by other users.
        QVERIFY(QFileInfo(pasta + QStringLiteral("REL.FR3")).permissions() & QFileDevice::ReadOther);
        // A missing parent folder makes the write throw; it does not create the folder.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 GravarConteudoArquivo("x", pasta + QStringLiteral("falta/REL.FR3"), duravel));
        QVERIFY_THROWS_EXCEPTION(std::exception, LerConteudoArquivo(pasta + QStringLiteral("NAO_EXISTE.FR3")));
        QVERIFY(!ArquivoExiste(pasta)); // a folder is not a file
        // Nothing left beside the file.
        QCOMPARE(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("REL.FR3")});
    }

    void mensagemGravacao()
    {
        QCOMPARE(MensagemErroGravacao(QStringLiteral("/x/R.FR3"), QStringLiteral("Permissão negada")),
                 QString::fromUtf8("Erro ao tentar salvar o arquivo no caminho: [/x/R.FR3] \nPermissão negada"));
    }

    void textoSql()
    {
        QCOMPARE(TextoSQL(QStringLiteral("01")), QStringLiteral("'01'"));
        QCOMPARE(TextoSQL(QStringLiteral("0'1")), QStringLiteral("'0''1'"));
        QCOMPARE(TextoSQL(QStringLiteral("01.%")), QStringLiteral("'01.%'"));
        QVERIFY(NumeroInteiro(QStringLiteral("12")));
        QVERIFY(NumeroInteiro(QStringLiteral("-3")));
        QVERIFY(!NumeroInteiro(QString()));
        QVERIFY(!NumeroInteiro(QStringLiteral("1 OR 1=1")));
        QVERIFY(!NumeroInteiro(QStringLiteral("1.5")));
    }
};

QTEST_MAIN(TestRelatoriosLayout)
#include "test_relatorios_layout.moc"
