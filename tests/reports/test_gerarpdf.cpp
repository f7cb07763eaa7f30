// The unattended output: every failure row, the PDF of the first report with its key filter,
// the follow-up program and the trace of an engine failure, on SQLite and PostgreSQL.
#include "platform/ui/ScriptedInteraction.h"
#include "common/UCodigoEstruturado.h"
#include "reports/UntGerarPDF.h"
#include "platform/report/TemplateFile.h"
#include "platform/report/TemplateProtection.h"
#include "test_cad_fixture.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using platform::ui::ScriptedInteraction;
using Recorded = ScriptedInteraction::Recorded;

namespace {

// Bytes of the demo template from the source tree; the default layout for Inserir and the base for
// the template tests.
QByteArray Modelo()
{
    QFile f(testsupport::sourcePath(QStringLiteral("demo/templates/DADOS_TELA.FR3")));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Text of a PDF (pdftotext), empty when it cannot be read.
QString TextoPDF(const QString& arquivo)
{
    // pdftotext with "-layout" and "-" writes the text to standard output. After 30 s the process
    // is killed and whatever it printed is returned, so an unreadable file gives an empty string.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        p.kill();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs the function with standard error going to a file; returns what was written there.
QString CapturarErro(const std::function<void()>& f)
{
    // A fixed name in a temp folder, truncated on every call.
    const QString arquivo = testsupport::tempFolder() + QStringLiteral("stderr.txt");
    // Flushing before the swap keeps earlier buffered output out of the capture.
    std::fflush(stderr);
    // Saves descriptor 2, points it at the file and closes the spare descriptor. After f runs,
    // stderr is flushed again so f's buffered output reaches the file, then the saved descriptor
    // is restored.
    const int copia = dup(2);
    const int destino = ::open(arquivo.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(destino, 2);
    ::close(destino);
    f();
    std::fflush(stderr);
    dup2(copia, 2);
    ::close(copia);
    // Read back only after descriptor 2 is restored, so nothing further is appended.
    QFile lido(arquivo);
    lido.open(QIODevice::ReadOnly);
    return QString::fromLocal8Bit(lido.readAll());
}

// Records each new text of the status label as it is painted.
class Situacoes : public QObject {
public:
    // Painted texts with consecutive repeats collapsed: paints showing "A", "A", "B" record ["A",
    // "B"].
    QStringList textos;
    // Only Paint events of an object named "Msg" that is a QLabel are recorded. Returning false
    // lets every event through unchanged.
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Paint && objeto->objectName() == QLatin1String("Msg"))
            if (auto* rotulo = qobject_cast<QLabel*>(objeto); rotulo && (textos.isEmpty() || textos.last() != rotulo->text()))
                textos << rotulo->text();
        return false;
    }
};

} // namespace

// Every test runs for the SQLite and PostgreSQL rows of initTestCase_data. Each seeds VENDAS and
// CONFIG_REL through the side connection, calls GerarRelatorio, then checks the boxes, pauses,
// standard error, the PDF and the marker written by the follow-up script.
class TestGerarPDF : public QObject {
    Q_OBJECT

    cadfixture::Banco* m_banco = nullptr;
    // Replaced by a subclass in impressoraSemDialogo; deleted in cleanup in either case.
    ScriptedInteraction* m_seam = nullptr;
    // Each pause length requested during a run, filled by the hook set in init.
    QList<int> m_pausas;
    QString m_saida;   // folder of the run's outputs
    QString m_marcador; // written by the follow-up program

    // With comModelo false, file name and layout are bound as typed nulls: the "without layout"
    // case. With a layout the file name is the upper-cased report name plus ".FR3", e.g. "Compras"
    // becomes "COMPRAS.FR3". A failed insert ends the process through qFatal.
    void Inserir(const QString& nome, bool comModelo, const QString& filtrar = QStringLiteral("N"),
                 const QString& chave = QStringLiteral("CLIENTE"), const QByteArray& modelo = Modelo())
    {
        QSqlQuery q(QSqlDatabase::database(m_banco->lateral));
        q.prepare(QStringLiteral("INSERT INTO CONFIG_REL (CONFR_TELA, CONFR_NOME_RELATORIO, CONFR_NOME_ARQUIVO, "
                                 "CONFR_ARQUIVO, CONFR_CAMPO_CHAVE, CONFR_FILTRAR) VALUES ('VENDAS', ?, ?, ?, ?, ?)"));
        q.addBindValue(nome);
        // A typed null QVariant, so NULL is bound as a string or byte array value.
        q.addBindValue(comModelo ? QVariant(nome.toUpper() + QStringLiteral(".FR3")) : QVariant(QMetaType(QMetaType::QString)));
        q.addBindValue(comModelo ? QVariant(modelo) : QVariant(QMetaType(QMetaType::QByteArray)));
        q.addBindValue(chave);
        q.addBindValue(filtrar);
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }

    void EscreverSQL(const QByteArray& conteudo)
    {
        // Overwrites the screen's SQL file in the program folder named by the fixture.
        QFile f(m_banco->pasta + QStringLiteral("VENDAS.SQL"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }

    void Vendas()
    {
        cadfixture::executar(m_banco, QStringLiteral("DELETE FROM VENDAS"));
        // Rows 1 and 3 carry exactly "Ana d'Ávila"; row 5 differs only in letter case. The filter
        // tests rely on that: only Produto1 and Produto3 match.
        const char* clientes[] = {"Ana d'Ávila", "Bruno", "Ana d'Ávila", "Carla", "ana d'ávila"};
        for (int i = 0; i < 5; ++i) {
            QSqlQuery q(QSqlDatabase::database(m_banco->lateral));
            // IDs 1 to 5, product "Produto<ID>", every other column fixed.
            q.prepare(QStringLiteral("INSERT INTO VENDAS (ID, DATA, CLIENTE, PRODUTO, REGIAO, VENDEDOR, QTD, VALOR) "
                                     "VALUES (?, '2024-01-05', ?, ?, 'Sul', 'Ana', 1, 10.5)"));
            q.addBindValue(i + 1);
            q.addBindValue(QString::fromUtf8(clientes[i]));
            q.addBindValue(QStringLiteral("Produto%1").arg(i + 1));
            if (!q.exec())
                qFatal("%s", qPrintable(q.lastError().text()));
        }
    }

    QStringList Mensagens() const
    {
        QStringList textos;
        for (const Recorded& m : m_seam->messages())
            textos << (m.type == Recorded::Type::Message ? m.title + u':' : QStringLiteral("erro:")) + m.text;
        return textos;
    }

private Q_SLOTS:
    void initTestCase_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }
    void init()
    {
        QFETCH_GLOBAL(QString, backend);
        m_banco = cadfixture::banco(backend);
        // cadfixture::banco returns null for PostgreSQL when it is not configured, so that row is
        // skipped.
        if (!m_banco)
            QSKIP("PostgreSQL is not configured (GR_TEST_PG_HOST)");
        cadfixture::iniciar(m_banco);
        ClienteDMGeradorRelatorios->Conexao->open();
        Vendas();
        // Mode "ID" with print type "2" (PDF) is the unattended run every test starts from.
        ModoExecucao = QStringLiteral("ID");
        ArquivoSQL = QStringLiteral("VENDAS.SQL");
        NomeTela = QStringLiteral("VENDAS");
        CampoChave = QStringLiteral("NADA"); // not used in this mode
        TipoImpressao = QStringLiteral("2");
        m_saida = testsupport::tempFolder();
        // The PDF goes into a fresh temp folder per test, so leftovers never satisfy an existence
        // check.
        CaminhoPDF = m_saida + QStringLiteral("SAIDA.PDF");
        m_marcador = m_saida + QStringLiteral("marcador.txt");
        // The follow-up program: a script in the program folder that writes the marker file.
        QFile script(m_banco->pasta + QStringLiteral("DEPOIS.SH"));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script only writes "pronto" to the marker path; the marker's existence is the sole
        // sign the program ran.
        script.write(QStringLiteral("#!/bin/sh\necho pronto > '%1'\n").arg(m_marcador).toUtf8());
        script.close();
        // Adds the owner execute bit so the script can be started directly.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        ExecutarPrograma = QStringLiteral("S");
        CaminhoPrograma = QStringLiteral("DEPOIS.SH");
        EscreverSQL("SELECT ID, DATA, CLIENTE, PRODUTO, QTD, VALOR FROM VENDAS ORDER BY ID\r\n");
        m_pausas.clear();
        // Records each pause length instead of waiting.
        platform::setPauseHook([this](int ms) { m_pausas << ms; });
        m_seam = new ScriptedInteraction();
    }
    void cleanup()
    {
        delete m_seam;
        m_seam = nullptr;
        platform::setPauseHook(nullptr);
        if (m_banco)
            cadfixture::encerrar();
    }

    void falhas_data()
    {
        QTest::addColumn<QByteArray>("sql"); // "-": no SQL file
        QTest::addColumn<QStringList>("relatorios"); // name, "*" prefix: without layout
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("copiaBloqueada"); // a folder stands where the working copy goes
        // A valid query; rows using it fail later, at the report or copy step.
        const QByteArray bom = "SELECT ID, DATA, CLIENTE, PRODUTO, QTD, VALOR FROM VENDAS";
        QTest::newRow("sem arquivo SQL") << QByteArray("-") << QStringList({"Vendas"})
                                         << "É preciso informar o arquivo com a consulta SQL!" << false;
        QTest::newRow("arquivo SQL vazio") << QByteArray() << QStringList({"Vendas"}) << "É preciso informar a consulta SQL!" << false;
        QTest::newRow("tela sem relatório") << bom << QStringList() << "Não existe relatório para essa opção!" << false;
        // The first report in name order, Compras, has no layout; Vendas has one but is not tried.
        QTest::newRow("primeiro sem modelo") << bom << QStringList({"*Compras", "Vendas"})
                                             << "Não existem relatórios gerados!" << false;
        QTest::newRow("consulta com erro") << QByteArray("SELECT * FROM NAO_EXISTE") << QStringList({"Vendas"})
                                           << "Erro ao tentar carregar a consulta SQL! " << false;
        // "%1" becomes the copies folder in falhas; a directory of the same name blocks the copy.
        QTest::newRow("cópia de trabalho não gravada") << bom << QStringList({"Vendas"})
                                                       << "Erro ao tentar salvar o arquivo no caminho: [%1VENDAS.FR3] \n"
                                                       << true;
    }
    // For every row: GerarRelatorio returns false, one "Aviso" box with only Ok whose text starts
    // with the message, no PDF, a single 500 ms pause, a closed connection, no FormGerarPDF and no
    // follow-up program.
    void falhas()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QStringList, relatorios);
        QFETCH(QString, mensagem);
        QFETCH(bool, copiaBloqueada);
        CaminhoSistema = platform::programFolder();
        // The copies folder is cleared before and after each row, so one row's copy never affects
        // another.
        const QString pastaCopias = MontarCaminhoRelatorios();
        QDir(pastaCopias).removeRecursively();
        if (copiaBloqueada)
            QVERIFY(QDir().mkpath(pastaCopias + QStringLiteral("VENDAS.FR3")));
        if (mensagem.contains(QLatin1String("%1")))
            mensagem = mensagem.arg(pastaCopias);
        if (sql == "-")
            QFile::remove(m_banco->pasta + QStringLiteral("VENDAS.SQL"));
        else
            EscreverSQL(sql);
        for (const QString& r : relatorios)
            Inserir(r.startsWith(u'*') ? r.mid(1) : r, !r.startsWith(u'*'));
        QCOMPARE(GerarRelatorio(QString::fromUtf8("Gerando relatório PDF!")), false);
        QCOMPARE(m_seam->messages().size(), 1);
        QCOMPARE(m_seam->messages().at(0).title, QStringLiteral("Aviso"));
        QCOMPARE(m_seam->messages().at(0).buttons, QList<platform::ui::ModalResult>({platform::ui::ModalResult::Ok}));
        QVERIFY2(m_seam->messages().at(0).text.startsWith(mensagem), qPrintable(m_seam->messages().at(0).text));
        QVERIFY(!QFile::exists(CaminhoPDF));
        QCOMPARE(m_pausas, QList<int>({500}));
        QDir(pastaCopias).removeRecursively();
        // The window closed after the failure: the connection is disconnected.
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->connected());
        QVERIFY(FormGerarPDF == nullptr);
        // Gives a started script 300 ms to write the marker, so its absence shows the script never
        // ran.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(m_marcador)); // no follow-up program
    }

    void colunaChaveInexistente()
    {
        // Filter on with key column CODIGO, which the query does not return; the error box must
        // name the column.
        Inserir(QStringLiteral("Vendas"), true, QStringLiteral("S"), QStringLiteral("CODIGO"));
        GerarRelatorio(QString::fromUtf8("Gerando relatório PDF!"));
        QCOMPARE(m_seam->messages().size(), 1);
        QCOMPARE(m_seam->messages().at(0).type, Recorded::Type::Error);
        QVERIFY(m_seam->messages().at(0).text.contains(QStringLiteral("CODIGO")));
        QVERIFY(!QFile::exists(CaminhoPDF));
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->connected());
    }

    void pdfDoPrimeiroRelatorio_data()
    {
        QTest::addColumn<QString>("filtrar");
        QTest::addColumn<QStringList>("presentes");
        QTest::addColumn<QStringList>("ausentes");
        // With the filter on, only the rows whose client is exactly "Ana d'Ávila" (apostrophe
        // included) print; row 5, which differs in case, is left out.
        QTest::newRow("filtrado por texto com aspas") << "S" << QStringList({"Produto1", "Produto3"})
                                                     << QStringList({"Produto2", "Produto4", "Produto5"});
        QTest::newRow("sem filtro") << "N" << QStringList({"Produto1", "Produto2", "Produto5"}) << QStringList();
    }
    void pdfDoPrimeiroRelatorio()
    {
        QFETCH(QString, filtrar);
        QFETCH(QStringList, presentes);
        QFETCH(QStringList, ausentes);
        Inserir(QStringLiteral("Vendas"), false); // later in name order: not tried
        // Compras, the first report in name order, has a layout and is the one printed.
        Inserir(QStringLiteral("Compras"), true, filtrar);
        // The command line's path comes upper-cased: the real folder is found, the name is upper-case.
        CaminhoPDF = MaiusculasAscii(m_saida + QStringLiteral("saida.pdf"));
        // Standard error is captured because a successful run must write nothing there.
        const QString erro = CapturarErro([] { GerarRelatorio(QString::fromUtf8("Gerando relatório PDF!")); });
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        // A successful unattended run opens no modal window at all.
        QVERIFY(m_seam->modalWindows().isEmpty()); // no dialog, no preview
        const QString texto = TextoPDF(m_saida + QStringLiteral("SAIDA.PDF"));
        QVERIFY2(!texto.isEmpty(), qPrintable(CaminhoPDF));
        for (const QString& p : presentes)
            QVERIFY2(texto.contains(p), qPrintable(p));
        for (const QString& a : ausentes)
            QVERIFY2(!texto.contains(a), qPrintable(a));
        // The working copy is named after the stored file name "COMPRAS.FR3" inside
        // CaminhoRelatorios.
        QVERIFY(QFile::exists(CaminhoRelatorios + QStringLiteral("COMPRAS.FR3")));
        // The follow-up program runs asynchronously, so the marker is polled for up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marcador), 10000);
        // After success the connection is left to the halt routine; the rows are unfiltered again.
        QVERIFY(ClienteDMGeradorRelatorios->Conexao->connected());
        QVERIFY(!ClienteDMGeradorRelatorios->CDDadosRelatorios->filtered());
        // Engine settings for an unattended run: silent mode, no print dialog, an uncompressed PDF
        // and export in the background.
        QVERIFY(ClienteDMGeradorRelatorios->frxReport1->silentMode);
        QVERIFY(!ClienteDMGeradorRelatorios->frxReport1->showPrintDialog);
        QVERIFY(!ClienteDMGeradorRelatorios->frxPDFExport1->compressed);
        QVERIFY(ClienteDMGeradorRelatorios->frxPDFExport1->background);
    }

    void programaSeguinte_data()
    {
        QTest::addColumn<QString>("executar");
        QTest::addColumn<QString>("programa");
        QTest::addColumn<bool>("iniciado");
        // Rows: "S" with the exact name or a lower-case name starts the script. "N", a missing
        // file or a name with extra text starts nothing.
        QTest::newRow("S") << "S" << "DEPOIS.SH" << true;
        QTest::newRow("nome em minúsculas") << "S" << "depois.sh" << true;
        QTest::newRow("N") << "N" << "DEPOIS.SH" << false;
        QTest::newRow("arquivo ausente") << "S" << "OUTRO.SH" << false;
        // The path is a file name, never a command line.
        QTest::newRow("caminho com argumentos") << "S" << "DEPOIS.SH; touch X" << false;
    }
    void programaSeguinte()
    {
        QFETCH(QString, executar);
        QFETCH(QString, programa);
        QFETCH(bool, iniciado);
        Inserir(QStringLiteral("Vendas"), true);
        ExecutarPrograma = executar;
        CaminhoPrograma = programa;
        GerarRelatorio(QString::fromUtf8("Gerando relatório PDF!"));
        // The PDF is produced in every row; only the marker's presence differs.
        QVERIFY(QFile::exists(CaminhoPDF));
        if (iniciado) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marcador), 10000);
        } else {
            // A 500 ms grace period before asserting that no marker appeared.
            QTest::qWait(500);
            QVERIFY(!QFile::exists(m_marcador));
        }
    }

    void falhaDoMotorDeixaRastro()
    {
        // The PDF's folder is not created: the export fails, silently for the user, with a trace on
        // standard error; the run still ends in order, follow-up program included.
        Inserir(QStringLiteral("Vendas"), true);
        // A subfolder that does not exist; the run must neither create it nor show a box.
        CaminhoPDF = m_saida + QStringLiteral("NAO_EXISTE/SAIDA.PDF");
        const QString erro = CapturarErro([] { GerarRelatorio(QString::fromUtf8("Gerando relatório PDF!")); });
        QVERIFY(m_seam->messages().isEmpty());
        QVERIFY(!QFile::exists(CaminhoPDF));
        QVERIFY(!QDir(m_saida + QStringLiteral("NAO_EXISTE")).exists());
        // The trace on standard error carries the "gerador-relatorios:" prefix.
        QVERIFY2(erro.contains(QStringLiteral("gerador-relatorios:")), qPrintable(erro));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marcador), 10000);
    }

    void visualizarNaTela()
    {
        // Type "3": the preview opens; the follow-up program starts only after it closes.
        Inserir(QStringLiteral("Vendas"), true, QStringLiteral("S"));
        TipoImpressao = QStringLiteral("3");
        bool marcadorDuranteVisualizacao = true;
        int linhas = -1;
        // Runs while the preview is open: waits 300 ms, notes whether the marker exists yet and
        // how many rows the filtered dataset has, then closes with 0.
        m_seam->onModal([&](QDialog*) {
            QTest::qWait(300);
            marcadorDuranteVisualizacao = QFile::exists(m_marcador);
            linhas = ClienteDMGeradorRelatorios->CDDadosRelatorios->recordCount();
            return 0;
        });
        GerarRelatorio(QString::fromUtf8("Gerando relatório para tela!"));
        QCOMPARE(m_seam->modalWindows().size(), 1);
        QVERIFY(!marcadorDuranteVisualizacao);
        // Filter "S" leaves rows 1 and 3: 2 rows.
        QCOMPARE(linhas, 2);
        QVERIFY(!QFile::exists(CaminhoPDF));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marcador), 10000);
    }

    void figurasESituacoes_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("primeiro"); // the start-up's first text
        QTest::addColumn<bool>("impressora");
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<QStringList>("situacoes"); // after the first text, in order
        // Row "1" has no status list because the SQL file is removed below, so the run stops
        // before printing.
        QTest::newRow("1") << "1" << "Gerando relatório para impressora!" << true << false << QStringList();
        QTest::newRow("2") << "2" << "Gerando relatório PDF!" << false << true
                           << QStringList({"Abrindo consulta SQL!", "Gerando relatório!", "Gerando arquivo PDF!"});
        QTest::newRow("3") << "3" << "Gerando relatório para tela!" << false << false
                           << QStringList({"Abrindo consulta SQL!", "Gerando relatório!"});
    }
    void figurasESituacoes()
    {
        // The picture of the print type, and every status text shown while the run works.
        QFETCH(QString, tipo);
        QFETCH(QString, primeiro);
        QFETCH(bool, impressora);
        QFETCH(bool, pdf);
        QFETCH(QStringList, situacoes);
        TipoImpressao = tipo;
        ExecutarPrograma = QStringLiteral("N");
        if (situacoes.isEmpty())
            QFile::remove(m_banco->pasta + QStringLiteral("VENDAS.SQL")); // ends before printing
        Inserir(QStringLiteral("Vendas"), true);
        QStringList vistas;
        // Each value starts opposite to its expected result, so a hook that never runs fails the
        // comparisons.
        bool visivel = false, figuraImpressora = !impressora, figuraPdf = !pdf;
        // At every pause, records whether the window and each picture are visible and the label's
        // current text.
        platform::setPauseHook([&](int) {
            visivel = FormGerarPDF && FormGerarPDF->isVisible();
            figuraImpressora = FormGerarPDF && FormGerarPDF->ImageImpressora->isVisible();
            figuraPdf = FormGerarPDF && FormGerarPDF->ImagePDF->isVisible();
            vistas << FormGerarPDF->Msg->text();
        });
        // Each text is painted at once when shown.
        Situacoes espia;
        qApp->installEventFilter(&espia);
        QString naVisualizacao;
        m_seam->onModal([&](QDialog*) {
            naVisualizacao = FormGerarPDF ? FormGerarPDF->Msg->text() : QString();
            return 0;
        });
        GerarRelatorio(primeiro);
        qApp->removeEventFilter(&espia);
        QVERIFY(visivel);
        QCOMPARE(figuraImpressora, impressora);
        QCOMPARE(figuraPdf, pdf);
        // Exactly one pause, taken while the first text was shown.
        QCOMPARE(vistas, QStringList({primeiro}));
        QStringList esperadas = situacoes;
        esperadas.prepend(primeiro);
        // Painted texts in order, starting with the first text.
        QCOMPARE(espia.textos, esperadas);
        // While the preview is open, the label still reads "Gerando relatório!".
        if (tipo == QLatin1String("3"))
            QCOMPARE(naVisualizacao, QString::fromUtf8("Gerando relatório!"));
    }

    void impressoraSemDialogo()
    {
        // Type "1" prints on the component's printer without asking: no print dialog, no message,
        // no window; when the printer refuses, the engine's error goes to standard error and the
        // follow-up program still starts.
        struct ContaDialogos : ScriptedInteraction {
            // Counts print dialog requests and declines each one.
            int impressao = 0;
            bool printDialog(QPrinter*, QWidget*) override
            {
                ++impressao;
                return false;
            }
        };
        // The default seam is replaced; m_seam points to the new one so cleanup deletes it.
        delete m_seam;
        auto* seam = new ContaDialogos();
        m_seam = seam;
        TipoImpressao = QStringLiteral("1");
        Inserir(QStringLiteral("Vendas"), true);
        // A printer that does not exist: nothing lands anywhere.
        ClienteDMGeradorRelatorios->frxReport1->printerName = QStringLiteral("IMPRESSORA_QUE_NAO_EXISTE");
        Situacoes espia;
        qApp->installEventFilter(&espia);
        const QString erro =
            CapturarErro([] { GerarRelatorio(QString::fromUtf8("Gerando relatório para impressora!")); });
        qApp->removeEventFilter(&espia);
        QCOMPARE(seam->impressao, 0);
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        QVERIFY(m_seam->modalWindows().isEmpty());
        // value() returns an empty string for index -1, so a run that painted nothing fails the
        // comparison instead of crashing.
        QCOMPARE(espia.textos.value(espia.textos.size() - 1), QString::fromUtf8("Imprimindo relatório!"));
        QVERIFY2(erro.contains(QStringLiteral("IMPRESSORA_QUE_NAO_EXISTE")), qPrintable(erro));
        QVERIFY(!ClienteDMGeradorRelatorios->frxReport1->showPrintDialog);
        QVERIFY(!ClienteDMGeradorRelatorios->frxReport1->showProgress);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marcador), 10000);
    }

    void caminhoDoPDF_data()
    {
        // "%1" becomes the absolute temp folder; "SOLTO.PDF" is relative and resolves against the
        // current folder.
        QTest::addColumn<QString>("parametro"); // parameter 9, upper-cased as the start-up stores it
        QTest::addColumn<QString>("gravado");   // under the run's current folder
        QTest::newRow("pasta existente") << "%1SUB/RELATORIO.PDF" << "SUB/RELATORIO.PDF";
        QTest::newRow("nome sem pasta") << "SOLTO.PDF" << "SOLTO.PDF";
    }
    void caminhoDoPDF()
    {
        QFETCH(QString, parametro);
        QFETCH(QString, gravado);
        Inserir(QStringLiteral("Vendas"), true);
        const QString atual = testsupport::tempFolder();
        QVERIFY(QDir().mkpath(atual + QStringLiteral("SUB")));
        CaminhoPDF = parametro.contains(QLatin1String("%1")) ? parametro.arg(atual) : parametro;
        // The current folder is switched only for the run and restored right after, before any
        // check can return early.
        const QString anterior = QDir::currentPath();
        QVERIFY(QDir::setCurrent(atual));
        GerarRelatorio(QString::fromUtf8("Gerando relatório PDF!"));
        QDir::setCurrent(anterior);
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        QVERIFY2(TextoPDF(atual + gravado).contains(QStringLiteral("Produto1")), qPrintable(atual + gravado));
    }

    // A stored template protected by a password: nobody is asked for it; the run fails with the
    // template's name on standard error and still ends in order (follow-up program included).
    void modeloProtegidoNaoPerguntaSenha()
    {
        // The template is stored encrypted with a password; the run must not prompt for it.
        Inserir(QStringLiteral("Vendas"), true, QStringLiteral("N"), QStringLiteral("CLIENTE"),
                platform::report::encryptTemplateBytes(Modelo(), QStringLiteral("segredo")));
        const QString erro = CapturarErro([] { GerarRelatorio(QString::fromUtf8("Gerando relatório PDF!")); });
        QVERIFY2(m_seam->modalWindows().isEmpty(), qPrintable(m_seam->modalWindows().join(u'|')));
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        QVERIFY2(erro.contains(QStringLiteral("VENDAS.FR3")) && erro.contains(QStringLiteral("senha")), qPrintable(erro));
        QVERIFY(!QFile::exists(CaminhoPDF));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marcador), 10000);
    }

    // A template with a dialog page: nothing is shown; the stored value of the control reaches
    // the template's query as a bound parameter and the printed text, and a required control
    // without a value fails the run on standard error (the follow-up program still starts).
    void dialogoSemInteracao_data()
    {
        QTest::addColumn<QString>("padrao");
        QTest::newRow("com valor padrão") << QStringLiteral("Ana d'Ávila");
        QTest::newRow("obrigatório sem valor") << QString();
    }
    void dialogoSemInteracao()
    {
        QFETCH(QString, padrao);
        using namespace platform::report;
        // Starts from the demo template and adds query "Escolhidas" with the parameter
        // :edtCliente. Adds a dialog page whose required control holds padrao. Every MasterData
        // band is pointed at the query and prints the control's value and the product.
        Template t = parseTemplate(Modelo(), QStringLiteral("DADOS_TELA.FR3"));
        t.queries << QueryDef{QStringLiteral("Escolhidas"),
                              QStringLiteral("SELECT PRODUTO FROM VENDAS WHERE CLIENTE = :edtCliente ORDER BY ID")};
        DialogPage pagina;
        pagina.name = QStringLiteral("Filtro");
        DialogControl cliente;
        cliente.name = QStringLiteral("edtCliente");
        cliente.width = 500;
        cliente.height = 60;
        cliente.required = true;
        cliente.value = padrao;
        pagina.controls << cliente;
        t.dialogs << pagina;
        for (Band& b : t.bands)
            if (b.type == BandType::MasterData) {
                b.dataSet = QStringLiteral("Escolhidas");
                // Keeps only the first band object and rewrites it.
                b.objects.resize(1);
                b.objects[0].text = QStringLiteral("[edtCliente]: [<Escolhidas.\"PRODUTO\">]");
                b.objects[0].left = 0;
                b.objects[0].width = 1800;
                b.objects[0].hAlign = HAlign::Left;
                b.objects[0].format = DisplayFormat();
            }
        Inserir(QStringLiteral("Vendas"), true, QStringLiteral("N"), QStringLiteral("CLIENTE"), serializeTemplate(t));
        const QString erro = CapturarErro([] { GerarRelatorio(QString::fromUtf8("Gerando relatório PDF!")); });
        QVERIFY2(m_seam->modalWindows().isEmpty(), qPrintable(m_seam->modalWindows().join(u'|')));
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        if (padrao.isEmpty()) {
            QVERIFY2(erro.contains(QString::fromUtf8("falha ao gerar o relatório")) &&
                         erro.contains(QString::fromUtf8("\"edtCliente\", que é obrigatório")),
                     qPrintable(erro));
            QVERIFY(!QFile::exists(CaminhoPDF));
        } else {
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            const QString texto = TextoPDF(CaminhoPDF);
            // With "Ana d'Ávila" bound, rows 1 and 3 print as "Ana d'Ávila: Produto1" and "Ana
            // d'Ávila: Produto3".
            for (const char* p : {"Produto1", "Produto3"})
                QVERIFY2(texto.contains(padrao + QStringLiteral(": ") + QLatin1String(p)), qPrintable(texto));
            for (const char* p : {"Produto2", "Produto4", "Produto5"}) // another client; another letter case
                QVERIFY2(!texto.contains(QLatin1String(p)), qPrintable(texto));
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marcador), 10000);
    }

    // A report without rows: its notice reaches standard error once.
    void relatorioVazioUmaVez()
    {
        Inserir(QStringLiteral("Vendas"), true);
        EscreverSQL("SELECT ID, DATA, CLIENTE, PRODUTO, QTD, VALOR FROM VENDAS WHERE ID < 0");
        const QString erro = CapturarErro([] { GerarRelatorio(QString::fromUtf8("Gerando relatório PDF!")); });
        // The empty-report notice must appear exactly once, not zero or two times.
        QCOMPARE(erro.count(QString::fromUtf8("O relatório está vazio.")), 1);
        QVERIFY(m_seam->messages().isEmpty());
    }

    // The PDF's name given in another case than an older file's: that file is replaced under its
    // own name (the caller opens it), no second file beside it.
    void pdfSubstituiArquivoDeOutraCaixa()
    {
        Inserir(QStringLiteral("Vendas"), true);
        // An older lower-case file "extrato.pdf" holding "velho" must be overwritten by the
        // upper-case name given below.
        const QString antigo = m_saida + QStringLiteral("extrato.pdf");
        QFile f(antigo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("velho");
        f.close();
        CaminhoPDF = m_saida + QStringLiteral("EXTRATO.PDF"); // the start-up upper-cases the name
        GerarRelatorio(QString::fromUtf8("Gerando relatório PDF!"));
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        // No upper-case file may exist beside the old one, and the old file now holds the new
        // report.
        QVERIFY(!QFile::exists(m_saida + QStringLiteral("EXTRATO.PDF")));
        QVERIFY(TextoPDF(antigo).contains(QStringLiteral("Produto1")));
    }

    void janela()
    {
        // Print type "1" is set before the window is built; the checks cover its window flags, its
        // default texts, and MostrarSituacao writing to Msg.
        TipoImpressao = QStringLiteral("1");
        TFormGerarPDF f;
        QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(f.Label2->text(), QStringLiteral("Aguarde..."));
        QCOMPARE(f.Msg->text(), QString::fromUtf8("Mensagem padrão..."));
        f.MostrarSituacao(QStringLiteral("Abrindo consulta SQL!"));
        QCOMPARE(f.Msg->text(), QStringLiteral("Abrindo consulta SQL!"));
    }
};

QTEST_MAIN(TestGerarPDF)
#include "test_gerarpdf.moc"
