// The per-screen report window and its record editor, through their handlers and keys with the
// scripted interaction, on SQLite and PostgreSQL.
#include "common/UCodigoEstruturado.h"
#include "common/UntAvisoMsg.h"
#include "platform/report/designer/ReportDesignerSettings.h"
#include "platform/ui/Command.h"
#include "platform/ui/ScriptedInteraction.h"
#include "platform/widgets/DataCheckBox.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataEdit.h"
#include "common/URelatorioLayout.h"
#include "reports/UntCadRelatorios.h"
#include "reports/UntMasterConfigRelatorios.h"
#include "test_cad_fixture.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QtTest>

#include <functional>

using platform::ClientDataSet;
using platform::ui::ModalResult;
using platform::ui::ScriptedInteraction;
using Recorded = ScriptedInteraction::Recorded;

namespace {

// Reads the demo template from the source tree. Its bytes are stored in each inserted row, and
// tests compare against them when they check that CONFR_ARQUIVO was left unchanged or copied.
QByteArray Modelo()
{
    QFile f(testsupport::sourcePath(QStringLiteral("demo/templates/DADOS_TELA.FR3")));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Holds the columns of one CONFIG_REL row written by Inserir. The defaults describe a report of
// the VENDAS screen keyed by CLIENTE, unfiltered, with the template stored and key 00001 given the
// letters ACELV. Tests fill the fields positionally with braces, so the order nome, chave,
// filtrar, comModelo, acessos, tela is relied on.
struct Relatorio {
    QString nome;
    QString chave = QStringLiteral("CLIENTE");
    QString filtrar = QStringLiteral("N");
    bool comModelo = true;
    QString acessos = QStringLiteral("00001=ACELV");
    QString tela = QStringLiteral("VENDAS");
};

// Cancels every print dialog and counts them.
struct ContaDialogos : ScriptedInteraction {
    // The number of print dialogs requested so far.
    int impressao = 0;
    // Returning false reports the dialog as cancelled, so nothing is printed. The counter lets a
    // test tell whether a command got as far as the dialog.
    bool printDialog(QPrinter*, QWidget*) override
    {
        ++impressao;
        return false;
    }
};

} // namespace

// Drives TFormMasterConfigRelatorios directly through its click handlers and FormKeyDown, once for
// each backend row from initTestCase_data. Each test then checks the messages and modal windows
// recorded by the scripted interaction, and the rows left in CONFIG_REL.
class TestConfigRelatorios : public QObject {
    Q_OBJECT

    cadfixture::Banco* m_banco = nullptr;
    // Created in init, replaced by ContarDialogos and deleted in cleanup. The window's messages,
    // modal windows and file requests are read back from it.
    ScriptedInteraction* m_seam = nullptr;
    // A QPointer, so a window that closes and frees itself (as with Esc) reads as null instead of
    // dangling. Cleanup deletes whatever window is left.
    QPointer<TFormMasterConfigRelatorios> m_janela;
    // Each pause requested, in milliseconds, as captured by the pause hook set in init. criacao
    // expects exactly one pause of 1000.
    QList<int> m_pausas;

    // Writes one row through the test's own connection, bypassing the window, and aborts the whole
    // run with qFatal on any SQL error.
    qint64 Inserir(const Relatorio& r)
    {
        QSqlQuery q(QSqlDatabase::database(m_banco->lateral));
        q.prepare(QStringLiteral("INSERT INTO CONFIG_REL (CONFR_TELA, CONFR_NOME_RELATORIO, CONFR_DESCRICAO, "
                                 "CONFR_NOME_ARQUIVO, CONFR_ARQUIVO, CONFR_CAMPO_CHAVE, CONFR_FILTRAR, "
                                 "CONFR_ACESSOS_USUARIO) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(r.tela);
        q.addBindValue(r.nome);
        q.addBindValue(QStringLiteral("Descrição de ") + r.nome);
        // Without a template, the file name and the content are bound as typed null QVariants, so
        // both columns are stored as NULL.
        q.addBindValue(r.comModelo ? QVariant(QStringLiteral("DADOS_TELA.FR3")) : QVariant(QMetaType(QMetaType::QString)));
        q.addBindValue(r.comModelo ? QVariant(Modelo()) : QVariant(QMetaType(QMetaType::QByteArray)));
        q.addBindValue(r.chave);
        q.addBindValue(r.filtrar);
        q.addBindValue(r.acessos);
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
        // The highest id is taken as the id of the row just inserted, because rows are inserted
        // one at a time.
        return cadfixture::valor(m_banco, QStringLiteral("SELECT MAX(CONFR_CODIGO_ID) FROM CONFIG_REL")).toLongLong();
    }

    // Reads one column of the row with the given report name. Single quotes in the name are
    // doubled so the name stays inside the SQL literal. The column name is inserted as it is
    // given.
    QString Coluna(const QString& coluna, const QString& nome)
    {
        return cadfixture::texto(m_banco, QStringLiteral("SELECT %1 FROM CONFIG_REL WHERE CONFR_NOME_RELATORIO = '%2'")
                                              .arg(coluna, QString(nome).replace(u'\'', QStringLiteral("''"))));
    }
    // Counts the rows that match a raw WHERE fragment. The default 1=1 counts them all.
    int Contar(const QString& onde = QStringLiteral("1=1"))
    {
        return cadfixture::valor(m_banco, QStringLiteral("SELECT COUNT(*) FROM CONFIG_REL WHERE ") + onde).toInt();
    }

    // Writes the query file into the database folder, truncating any earlier content. The default
    // name is the one init stores in ArquivoSQL.
    void EscreverSQL(const QByteArray& conteudo, const QString& nome = QStringLiteral("VENDAS.SQL"))
    {
        QFile f(m_banco->pasta + nome);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }

    // Sales of the screen's query: id, customer (text with a quote), date and value.
    void Vendas(const QList<std::tuple<int, QString, QString>>& linhas)
    {
        // Clears earlier rows so each call states the whole table.
        cadfixture::executar(m_banco, QStringLiteral("DELETE FROM VENDAS"));
        for (const auto& [id, cliente, data] : linhas) {
            QSqlQuery q(QSqlDatabase::database(m_banco->lateral));
            q.prepare(QStringLiteral("INSERT INTO VENDAS (ID, DATA, CLIENTE, PRODUTO, REGIAO, VENDEDOR, QTD, VALOR) "
                                     "VALUES (?, ?, ?, 'Arroz', 'Sul', 'Ana', 1, 10.5)"));
            q.addBindValue(id);
            // An empty date or customer becomes NULL. filtroChave's fifth row and
            // filtroChaveValoresNulos depend on this.
            q.addBindValue(data.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(data));
            q.addBindValue(cliente.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(cliente));
            if (!q.exec())
                qFatal("%s", qPrintable(q.lastError().text()));
        }
    }

    // The scripted interaction, counting the print dialogs it is asked for.
    ContaDialogos* ContarDialogos()
    {
        // The previous interaction is deleted first, so this fixture keeps only one, and cleanup
        // frees the last one.
        delete m_seam;
        auto* seam = new ContaDialogos();
        m_seam = seam;
        return seam;
    }

    // The global user code is set before construction, because the window sets the administrator
    // buttons while it is built (see criacao). init's ini names 01 as the administrator.
    TFormMasterConfigRelatorios* Abrir(const QString& usuario = QStringLiteral("01"))
    {
        CodigoUsuario = usuario;
        m_janela = new TFormMasterConfigRelatorios();
        return m_janela;
    }

    // The data module's list of the screen's reports, and below it the rows of the report query.
    ClientDataSet* Lista() { return ClienteDMGeradorRelatorios->CDConfigRelatorios; }
    ClientDataSet* Dados() { return ClienteDMGeradorRelatorios->CDDadosRelatorios; }

    // False when the list is closed, which is the case when the screen has no reports.
    bool Posicionar(const QString& nome)
    {
        return Lista()->active() && Lista()->locate(QStringLiteral("CONFR_NOME_RELATORIO"), nome);
    }

    QStringList Mensagens() const { return cadfixture::mensagens(*m_seam); }

    // Walks a cloned cursor so the list's current row is not moved. Some tests check that row
    // afterwards. A closed list yields no names.
    QStringList NomesLista()
    {
        QStringList nomes;
        if (!Lista()->active())
            return nomes;
        auto c = Lista()->cloneCursor();
        for (c->first(); !c->eof(); c->next())
            nomes << c->fieldByName(QStringLiteral("CONFR_NOME_RELATORIO"))->asString();
        return nomes;
    }

    // Calls FormKeyDown directly with a synthetic key press, so the window needs no focus and need
    // not be shown.
    void Tecla(int tecla, Qt::KeyboardModifiers mod = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, tecla, mod);
        m_janela->FormKeyDown(&e);
    }

    // The rows that reach the report while its preview runs: the key column of every visible row.
    QStringList LinhasNaSaida(const QString& coluna)
    {
        // The preview opens a modal dialog, and this handler runs while that dialog is up. At that
        // moment the data set holds exactly the rows the report receives, with any key filter
        // applied.
        QStringList vistas;
        m_seam->onModal([this, coluna, &vistas](QDialog*) {
            auto c = Dados()->cloneCursor();
            for (c->first(); !c->eof(); c->next())
                vistas << c->fieldByName(coluna)->asString();
            return 0;
        });
        m_janela->SubMenuVisualizarTelaClick();
        return vistas;
    }

private Q_SLOTS:
    // Every test runs once per backend, and init reads the row with QFETCH_GLOBAL.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }
    // Each test starts from a fresh database: VENDAS is emptied, an ini file marks user 01 as
    // administrator, and the globals the window reads on construction (screen, query file, key
    // column) are set before any Abrir.
    void init()
    {
        QFETCH_GLOBAL(QString, backend);
        m_banco = cadfixture::banco(backend);
        // A backend that cannot be reached skips the data row instead of failing it.
        if (!m_banco)
            QSKIP("PostgreSQL is not configured (GR_TEST_PG_HOST)");
        cadfixture::iniciar(m_banco);
        cadfixture::executar(m_banco, QStringLiteral("DELETE FROM VENDAS"));
        // The ini is written under the name the window looks for, in the same folder as the query
        // file.
        QFile ini(m_banco->pasta + ArquivoConfiguracao);
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Geral]\nAdministrador=01\n");
        ini.close();
        ModoExecucao = QStringLiteral("T");
        ArquivoSQL = QStringLiteral("VENDAS.SQL");
        NomeTela = QStringLiteral("VENDAS");
        CampoChave = QStringLiteral("CLIENTE");
        // PostgreSQL gives the dates as dates; SQLite keeps them as texts.
        EscreverSQL(m_banco->postgres ? "SELECT ID, CAST(DATA AS DATE) AS DATA, CLIENTE, PRODUTO, QTD, VALOR FROM VENDAS\r\n"
                                        "ORDER BY ID\r\n"
                                      : "SELECT ID, DATA, CLIENTE, PRODUTO, QTD, VALOR FROM VENDAS\r\nORDER BY ID\r\n");
        m_pausas.clear();
        // Records each pause the code asks for. criacao compares the list.
        platform::setPauseHook([this](int ms) { m_pausas << ms; });
        m_seam = new ScriptedInteraction();
    }
    // The window is freed before the interaction it reports to. The pause and designer hooks are
    // cleared because their lambdas capture this test's locals by reference. The database is
    // closed only if init obtained one.
    void cleanup()
    {
        // Deleting through the QPointer's data is harmless when the window has already freed
        // itself.
        delete m_janela.data();
        delete m_seam;
        m_seam = nullptr;
        platform::setPauseHook(nullptr);
        platform::report::Report::setDesignerHook(nullptr);
        Aguarde(QString(), false);
        if (m_banco)
            cadfixture::encerrar();
    }

    // ------------------------------------------------------------ creation

    void criacao_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<bool>("administrador");
        QTest::newRow("administrador") << "01" << true;
        QTest::newRow("outro usuário") << "02" << false;
        QTest::newRow("zero a mais") << "001" << false;
    }
    // With one stored report, checks what construction alone does: the title, a single one-second
    // pause, paths and buttons. The query file "SELECT ...\r\nORDER BY ID\r\n" gives two lines,
    // because the trailing break adds none. User '001' is not treated as '01', so the
    // administrator code is compared as text.
    void criacao()
    {
        QFETCH(QString, usuario);
        QFETCH(bool, administrador);
        Inserir({QStringLiteral("Vendas")});
        TFormMasterConfigRelatorios* f = Abrir(usuario);
        QCOMPARE(f->windowTitle(), QString::fromUtf8("Gerador de Relatórios - 01.01.006"));
        QCOMPARE(m_pausas, QList<int>({1000}));
        QCOMPARE(f->LinhasSQL().size(), 2);
        QCOMPARE(f->LinhasSQL().value(1), QStringLiteral("ORDER BY ID"));
        // CaminhoSistema is the database folder, where the ini and the query file were written.
        QCOMPARE(CaminhoSistema, m_banco->pasta);
        QVERIFY(CaminhoRelatorios.endsWith(QStringLiteral("/Relatorios e Consultas/")));
        QVERIFY(!QDir(CaminhoRelatorios).exists()); // not created here
        for (QPushButton* b : {f->BtnNovo, f->BtnAlterar, f->BtnExcluir, f->BtnPermissoes}) {
            QCOMPARE(b->isEnabled(), administrador);
            // For other users the button's parent panel is hidden as well, not only the button
            // disabled.
            QCOMPARE(b->parentWidget()->isHidden(), !administrador);
        }
        QCOMPARE(f->SubMenuDuplicar->isEnabled(), administrador);
        // These layout commands stay enabled for every user. Their letters are checked only when
        // they are clicked (see letrasDosComandos).
        for (QAction* a : {f->SubMenuEditar, f->SubMenuCaminhoRelatrio, f->SubMenuLimparRelatorio, f->SubMenuExtrairRelatorio})
            QVERIFY(a->isEnabled());
        QVERIFY(f->BtnImprimir->isEnabled() && f->BtnAlterarRel->isEnabled() && f->BtnFechar->isEnabled());
        QCOMPARE(f->BtnImprimir->toolTip(), QString::fromUtf8("Imprimir Relatório"));
        QCOMPARE(f->BtnAlterarRel->toolTip(), QString::fromUtf8("Editar Relatório <F3>"));
        QCOMPARE(f->BtnExcluir->toolTip(), QString::fromUtf8("Excluir Relatório <Alt + E> ou <F7>"));
        QStringList itens;
        for (QAction* a : f->RxPopupMenu1->actions())
            itens << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(itens, QStringList({"Editar", "-", QString::fromUtf8("Caminho Relatório"), "-",
                                     QString::fromUtf8("Duplicar Relatório"), "-", QString::fromUtf8("Limpar Relatório"),
                                     "-", QString::fromUtf8("Extrair Relatório")}));
        // Both splitters start closed.
        QCOMPARE(f->cxSplitter1->sizes().value(1), 0);
        QCOMPARE(f->cxSplitter2->sizes().value(1), 0);
        QVERIFY(m_seam->messages().isEmpty());
    }

    void arquivoSQL_data()
    {
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<int>("linhas");
        const QString semArquivo = QString::fromUtf8("Aviso:É preciso informar o arquivo com a consulta SQL!");
        const QString semConsulta = QString::fromUtf8("Aviso:É preciso informar a consulta SQL!");
        QTest::newRow("sem arquivo") << false << QByteArray() << QStringList({semArquivo, semConsulta}) << 0;
        QTest::newRow("arquivo vazio") << true << QByteArray() << QStringList({semConsulta}) << 0;
        QTest::newRow("uma linha em branco") << true << QByteArray("\r\n") << QStringList() << 1;
        QTest::newRow("Windows-1252") << true << QByteArray("SELECT 'a\xe7\xe3o' AS X") << QStringList() << 1;
    }
    // Without a file, both warnings appear in order: the missing file, then the missing query. An
    // empty file gives only the second warning. A lone CR LF counts as one line and raises no
    // warning. The row named Windows-1252 expects its accented bytes to be read as 'ação'.
    void arquivoSQL()
    {
        QFETCH(bool, existe);
        QFETCH(QByteArray, conteudo);
        QFETCH(QStringList, mensagens);
        QFETCH(int, linhas);
        // Removed first because init always writes VENDAS.SQL.
        QFile::remove(m_banco->pasta + QStringLiteral("VENDAS.SQL"));
        if (existe)
            EscreverSQL(conteudo, QStringLiteral("vendas.sql")); // the stored name is upper-cased
        Inserir({QStringLiteral("Vendas")});
        TFormMasterConfigRelatorios* f = Abrir();
        QCOMPARE(Mensagens(), mensagens);
        QCOMPARE(f->LinhasSQL().size(), linhas);
        if (conteudo.contains('\xe7'))
            QCOMPARE(f->LinhasSQL().value(0), QString::fromUtf8("SELECT 'ação' AS X"));
        QVERIFY(Lista()->active()); // the window opens on its list all the same
        QFile::remove(m_banco->pasta + QStringLiteral("vendas.sql"));
    }

    void lista_data()
    {
        QTest::addColumn<QString>("tela");
        QTest::addColumn<QStringList>("nomes");
        QTest::newRow("em minúsculas") << "vendas" << QStringList({"Compras", "Vendas"});
        QTest::newRow("com aspas") << "O'BRIEN" << QStringList({"Aspas"});
        QTest::newRow("sem relatórios") << "OUTRA" << QStringList();
        QTest::newRow("aspas não escapam") << "X' OR '1'='1" << QStringList();
    }
    // Only reports of NomeTela are listed, in name order (Compras before Vendas). NomeTela is
    // upper-cased before opening, so 'vendas' finds the rows stored as VENDAS. A quote in the
    // screen name is matched literally, and the injection-shaped name matches nothing, so the
    // quote does not end the SQL literal. An empty result leaves the list closed.
    void lista()
    {
        QFETCH(QString, tela);
        QFETCH(QStringList, nomes);
        Inserir({QStringLiteral("Vendas")});
        Inserir({QStringLiteral("Compras")});
        Inserir({QStringLiteral("Aspas"), QStringLiteral("CLIENTE"), QStringLiteral("N"), true,
                 QStringLiteral("00001=V"), QStringLiteral("O'BRIEN")});
        NomeTela = MaiusculasAscii(tela);
        Abrir();
        QCOMPARE(NomesLista(), nomes);
        QCOMPARE(Lista()->active(), !nomes.isEmpty());
        QVERIFY(m_seam->messages().isEmpty());
    }

    void errosDeCarga_data()
    {
        QTest::addColumn<QString>("tabela"); // renamed away for the step that reads it
        QTest::newRow("lista na criação") << "CONFIG_REL";
        QTest::newRow("usuários das permissões") << "TBUSUARIOSSENHAS";
    }
    void errosDeCarga()
    {
        // The error box with the database's text; the window opens all the same (the list
        // closed, the administrator's buttons there), and the permission editor does not open.
        QFETCH(QString, tabela);
        Inserir({QStringLiteral("Vendas")});
        // The table is renamed rather than dropped, and the Devolver guard renames it back in its
        // destructor. The shared database is therefore restored even when a QCOMPARE returns
        // early.
        const QString renomear = QStringLiteral("ALTER TABLE %1 RENAME TO %2");
        cadfixture::executar(m_banco, renomear.arg(tabela, tabela + QStringLiteral("_FORA")));
        struct Devolver {
            cadfixture::Banco* banco;
            QString sql;
            ~Devolver() { cadfixture::executar(banco, sql); }
        } devolver{m_banco, renomear.arg(tabela + QStringLiteral("_FORA"), tabela)};
        // Losing CONFIG_REL makes the list fail in the constructor. Losing TBUSUARIOSSENHAS makes
        // only Permissões fail, when it loads the users.
        const bool naCriacao = tabela == QLatin1String("CONFIG_REL");
        TFormMasterConfigRelatorios* f = Abrir();
        // The error from the users' load must come without opening FormCadRelNivelAcesso.
        if (!naCriacao)
            f->BtnPermissoesClick();
        QCOMPARE(m_seam->messages().size(), 1);
        QCOMPARE(m_seam->messages().at(0).type, Recorded::Type::Error);
        QVERIFY(!m_seam->messages().at(0).text.isEmpty());
        QVERIFY(m_seam->modalWindows().isEmpty());
        QCOMPARE(Lista()->active(), !naCriacao);
        QVERIFY(!AvisoF || !AvisoF->isVisible());
        QVERIFY(f->BtnNovo->isEnabled() && !f->PnNovo->isHidden());
        // The query file is still read in full, both of its lines.
        QCOMPARE(f->LinhasSQL().size(), 2);
    }

    void saidasDaJanela()
    {
        // A double click on the grid previews, with the field aliases set; "Imprimir" shows the
        // print dialog first (here cancelled: nothing is printed).
        ContaDialogos* seam = ContarDialogos();
        Vendas({{1, QStringLiteral("Ana"), QStringLiteral("2024-01-05")}});
        Inserir({QStringLiteral("Vendas")});
        TFormMasterConfigRelatorios* f = Abrir();
        EscreverSQL("SELECT * FROM TABELA_QUE_NAO_EXISTE"); // read once, at creation: not seen
        // The report sees every column of the query under its own name, in column order.
        QStringList apelidos;
        // Captures the field aliases while the preview dialog is open. Each column must be aliased
        // to its own name.
        m_seam->onModal([&](QDialog*) {
            apelidos = ClienteDMGeradorRelatorios->DSDadosRelatorio->fieldAliases();
            return 0;
        });
        // Emitting the grid's signal goes through the same connection as a real double click on
        // the first cell.
        Q_EMIT f->dbgrid_config_relatorios->doubleClicked(f->dbgrid_config_relatorios->model()->index(0, 0));
        QCOMPARE(m_seam->modalWindows().size(), 1);
        // Compared upper-cased so the case in which a backend reports column names does not
        // matter.
        QCOMPARE(apelidos.join(u',').toUpper(), QStringLiteral("ID=ID,DATA=DATA,CLIENTE=CLIENTE,PRODUTO=PRODUTO,QTD=QTD,"
                                                               "VALOR=VALOR"));
        QCOMPARE(seam->impressao, 0);
        f->SubMenuImprimirRelatorio->trigger();
        QCOMPARE(seam->impressao, 1);
        // Still one modal window: printing opened no second preview, only the print dialog, which
        // is counted separately.
        QCOMPARE(m_seam->modalWindows().size(), 1);
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
    }

    // ------------------------------------------------------------ keys

    void teclas_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<bool>("comRelatorio");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<QStringList>("janelas"); // modal windows opened
        QTest::addColumn<QStringList>("mensagens");
        const QString excluir = QString::fromUtf8("Confirmação:Deseja excluir o relatório [Vendas] ?");
        const QStringList editor = {"FormCadRelatorios"};
        const QStringList permissoes = {"FormCadRelNivelAcesso"};
        QTest::newRow("F5 na lista vazia") << "01" << false << int(Qt::Key_F5) << 0 << editor << QStringList();
        QTest::newRow("F2") << "01" << true << int(Qt::Key_F2) << 0 << editor << QStringList();
        QTest::newRow("Alt+N") << "01" << true << int(Qt::Key_N) << int(Qt::AltModifier) << editor << QStringList();
        QTest::newRow("Ctrl+Alt+N") << "01" << true << int(Qt::Key_N) << int(Qt::AltModifier | Qt::ControlModifier)
                                    << editor << QStringList();
        QTest::newRow("N sem Alt") << "01" << true << int(Qt::Key_N) << 0 << QStringList() << QStringList();
        QTest::newRow("F6") << "01" << true << int(Qt::Key_F6) << 0 << editor << QStringList();
        QTest::newRow("Shift+F6") << "01" << true << int(Qt::Key_F6) << int(Qt::ShiftModifier) << editor
                                  << QStringList();
        QTest::newRow("F6 na lista vazia") << "01" << false << int(Qt::Key_F6) << 0 << QStringList() << QStringList();
        QTest::newRow("F7") << "01" << true << int(Qt::Key_F7) << 0 << QStringList() << QStringList({excluir});
        QTest::newRow("Alt+E") << "01" << true << int(Qt::Key_E) << int(Qt::AltModifier) << QStringList()
                               << QStringList({excluir});
        QTest::newRow("F7 na lista vazia") << "01" << false << int(Qt::Key_F7) << 0 << QStringList() << QStringList();
        QTest::newRow("F8") << "01" << true << int(Qt::Key_F8) << 0 << permissoes << QStringList();
        QTest::newRow("Alt+P") << "01" << true << int(Qt::Key_P) << int(Qt::AltModifier) << permissoes << QStringList();
        QTest::newRow("outro: F5") << "02" << true << int(Qt::Key_F5) << 0 << QStringList() << QStringList();
        QTest::newRow("outro: Alt+A") << "02" << true << int(Qt::Key_A) << int(Qt::AltModifier) << QStringList()
                                      << QStringList();
        QTest::newRow("outro: F7") << "02" << true << int(Qt::Key_F7) << 0 << QStringList() << QStringList();
        QTest::newRow("outro: F8") << "02" << true << int(Qt::Key_F8) << 0 << QStringList() << QStringList();
        QTest::newRow("outro: F3 sem letra A") << "02" << true << int(Qt::Key_F3) << 0 << QStringList()
                                               << QStringList({QString::fromUtf8(
                                                      "Aviso:Usuário sem permissão para editar o relatório!")});
    }
    // Presses one key on a freshly built window and compares the modal windows opened and the
    // messages shown. For administrator 01: F5, F2 and Alt+N (with or without Ctrl) open the
    // editor even on an empty list. F6 and Shift+F6 open it only when a report exists. F7 and
    // Alt+E ask to delete. F8 and Alt+P open the permission window. For user 02 the administrator
    // keys do nothing, and F3 is refused with the editing warning.
    void teclas()
    {
        QFETCH(QString, usuario);
        QFETCH(bool, comRelatorio);
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(QStringList, janelas);
        QFETCH(QStringList, mensagens);
        if (comRelatorio)
            Inserir({QStringLiteral("Vendas")});
        Abrir(usuario);
        // The deletion question is answered No, so no key removes a row.
        m_seam->answer(ModalResult::No);
        Tecla(tecla, Qt::KeyboardModifiers(modificadores));
        QCOMPARE(m_seam->modalWindows(), janelas);
        QCOMPARE(Mensagens(), mensagens);
        QCOMPARE(Contar(), comRelatorio ? 1 : 0); // nothing saved, nothing deleted
        // The window must survive every key.
        QVERIFY(m_janela);
        // An editor left with Fechar leaves no row behind.
        QVERIFY(!Lista()->active() || (Lista()->state() == platform::DataSetState::Browse && Lista()->changeCount() == 0));
    }

    // The window is shown for real so that Esc goes through Qt's event path to the focused grid.
    // The window must close without asking, free itself (the QPointer turns null) and disconnect
    // the data module.
    void escFecha()
    {
        Inserir({QStringLiteral("Vendas")});
        TFormMasterConfigRelatorios* f = Abrir(QStringLiteral("02"));
        QVERIFY(cadfixture::mostrar(f));
        // Focus and closing happen through the event loop, so both are polled for up to five
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(f->dbgrid_config_relatorios), 5000);
        // Shown, the buttons and the description are still closed.
        QCOMPARE(f->cxSplitter1->sizes().value(1), 0);
        QCOMPARE(f->cxSplitter2->sizes().value(1), 0);
        QVERIFY(ClienteDMGeradorRelatorios->Conexao->connected());
        QTest::keyClick(static_cast<QWidget*>(f->dbgrid_config_relatorios), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!m_janela, 5000); // closed without a question and freed
        QVERIFY(m_seam->messages().isEmpty());
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->connected());
    }

    // ------------------------------------------------------------ New, Alter, Delete

    void novoEAlterar_data()
    {
        QTest::addColumn<bool>("alterar");
        QTest::addColumn<bool>("clicarFiltro");
        QTest::addColumn<QString>("filtroGravado");
        QTest::newRow("novo sem tocar o filtro") << false << false << QString();
        QTest::newRow("novo filtrado") << false << true << "S";
        QTest::newRow("alterar") << true << false << "N";
        QTest::newRow("alterar e filtrar") << true << true << "S";
    }
    // Opens the editor on the Delta row through Novo or Alterar, types into the id and
    // creation-date edits, renames the report to 'alfa' and saves with Alt+O. The filter box
    // starts partially checked only for a new record. The saved name is upper-cased to ALFA. The
    // screen and the key column come from the globals ('CODIGO'), not from the edited row's ID.
    // The user code lands in the creation or the alteration column.
    void novoEAlterar()
    {
        QFETCH(bool, alterar);
        QFETCH(bool, clicarFiltro);
        QFETCH(QString, filtroGravado);
        Inserir({QStringLiteral("Bravo")});
        Inserir({QStringLiteral("Delta"), QStringLiteral("ID")});
        Inserir({QStringLiteral("Echo")});
        CampoChave = QStringLiteral("CODIGO"); // another key column than the stored ones
        TFormMasterConfigRelatorios* f = Abrir();
        QVERIFY(Posicionar(QStringLiteral("Delta")));
        const QString id = Lista()->fieldByName(QStringLiteral("CONFR_CODIGO_ID"))->asString();
        bool cinzento = false;
        QStringList fixos; // the id and the creation date, before and after typing into them
        m_seam->onModalNamed(QStringLiteral("FormCadRelatorios"), [&](QDialog* d) {
            auto* e = static_cast<TFormCadRelatorios*>(d);
            cinzento = e->dbcheck_filtrar->checkState() == Qt::PartiallyChecked;
            for (platform::widgets::DataEdit* fixo : {e->dbedit_codigo_id, e->dbedit_dt_cadastro}) {
                const QString antes = fixo->text();
                fixo->setFocus();
                QTest::keyClicks(fixo, QStringLiteral("999"));
                // Records 'fixo' only when the edit is read-only and the typed digits left its
                // text unchanged. Otherwise the new text is recorded, and the comparison fails
                // showing it.
                fixos << (fixo->isReadOnly() && fixo->text() == antes ? QStringLiteral("fixo") : fixo->text());
            }
            e->dbedit_nome->selectAll();
            QTest::keyClicks(e->dbedit_nome, QStringLiteral("alfa"));
            if (clicarFiltro && e->dbcheck_filtrar->checkState() != Qt::Checked)
                e->dbcheck_filtrar->click();
            QKeyEvent ok(QEvent::KeyPress, Qt::Key_O, Qt::AltModifier);
            e->FormKeyDown(&ok);
            return 1;
        });
        if (alterar)
            f->BtnAlterarClick();
        else
            f->BtnNovoClick();
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        // Partially checked means the filter was not chosen, so an untouched new record stores an
        // empty CONFR_FILTRAR.
        QCOMPARE(cinzento, !alterar);
        QCOMPARE(fixos, QStringList({"fixo", "fixo"}));
        // A new record adds a fourth row, while an alteration keeps three.
        QCOMPARE(Contar(), alterar ? 3 : 4);
        QCOMPARE(Coluna(QStringLiteral("CONFR_TELA"), QStringLiteral("ALFA")), QStringLiteral("VENDAS"));
        QCOMPARE(Coluna(QStringLiteral("CONFR_CAMPO_CHAVE"), QStringLiteral("ALFA")), QStringLiteral("CODIGO"));
        QCOMPARE(Coluna(QStringLiteral("CONFR_FILTRAR"), QStringLiteral("ALFA")), filtroGravado);
        QCOMPARE(Coluna(alterar ? QStringLiteral("CONFR_USUARIO_ALTERACAO_ID") : QStringLiteral("CONFR_USUARIO_CRIACAO_ID"),
                        QStringLiteral("ALFA")),
                 QStringLiteral("01"));
        // A new record must get a creation date. The check does not apply to an alteration.
        QVERIFY(!cadfixture::valor(m_banco, QStringLiteral("SELECT CONFR_DT_CRIACAO FROM CONFIG_REL WHERE "
                                                          "CONFR_NOME_RELATORIO = 'ALFA'"))
                     .isNull() ||
                alterar);
        // The list shows the saved row; after Alter it is the current row again, though its name
        // moved it to the top.
        QCOMPARE(NomesLista().value(0), QStringLiteral("ALFA"));
        if (alterar)
            QCOMPARE(Lista()->fieldByName(QStringLiteral("CONFR_CODIGO_ID"))->asString(), id);
        // No change is left cached in the list after the save.
        QCOMPARE(Lista()->changeCount(), 0);
    }

    // With no report for the screen, the list is closed. Novo must still open the editor, store
    // the row under VENDAS and reopen the list showing it upper-cased.
    void novoEmTelaSemRelatorios()
    {
        TFormMasterConfigRelatorios* f = Abrir();
        QVERIFY(!Lista()->active());
        m_seam->onModalNamed(QStringLiteral("FormCadRelatorios"), [&](QDialog* d) {
            auto* e = static_cast<TFormCadRelatorios*>(d);
            QTest::keyClicks(e->dbedit_nome, QStringLiteral("Primeiro"));
            platform::ui::runCommand([e] { e->BtnOkClick(); });
            return 1;
        });
        f->BtnNovoClick();
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        QCOMPARE(Contar(QStringLiteral("CONFR_TELA = 'VENDAS'")), 1);
        QCOMPARE(NomesLista(), QStringList({"PRIMEIRO"}));
    }

    void editorValidacaoEFechar_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("tecla"); // 0: the Ok button; Alt+F4 is tried before Fechar
        QTest::addColumn<QStringList>("mensagens");
        const QString aviso = QString::fromUtf8("Aviso:Informe o nome do relatório!");
        QTest::newRow("nome vazio") << "" << 0 << QStringList({aviso});
        QTest::newRow("só brancos") << "   " << 0 << QStringList({aviso});
        QTest::newRow("Esc com nome") << "Novo" << int(Qt::Key_Escape) << QStringList();
        QTest::newRow("Alt+F4 com nome") << "Novo" << int(Qt::Key_F4) << QStringList();
    }
    // A blank or all-space name is refused with a warning and leaves the record in Insert. Esc,
    // Alt+F4 or Fechar then cancels. Afterwards the table and the list hold only Vendas, in
    // Browse, with nothing cached. A later Limpar on Vendas must not write the abandoned insert
    // together with its own change.
    void editorValidacaoEFechar()
    {
        QFETCH(QString, nome);
        QFETCH(int, tecla);
        QFETCH(QStringList, mensagens);
        Inserir({QStringLiteral("Vendas")});
        TFormMasterConfigRelatorios* f = Abrir();
        bool aberto = true;
        m_seam->onModalNamed(QStringLiteral("FormCadRelatorios"), [&](QDialog* d) {
            auto* e = static_cast<TFormCadRelatorios*>(d);
            QTest::keyClicks(e->dbedit_nome, nome);
            if (tecla == Qt::Key_Escape) {
                QKeyEvent k(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                e->FormKeyDown(&k);
            } else {
                // Alt+F4 must leave the record still in Insert, so only Fechar ends the edit.
                if (tecla == Qt::Key_F4) {
                    QKeyEvent k(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
                    e->FormKeyDown(&k);
                } else {
                    platform::ui::runCommand([e] { e->BtnOkClick(); });
                }
                aberto = Lista()->state() == platform::DataSetState::Insert; // still being edited
                e->BtnFecharClick();
            }
            return 0;
        });
        f->BtnNovoClick();
        QCOMPARE(Mensagens(), mensagens);
        QVERIFY(aberto);
        // Nothing was written, and nothing is left pending for a later save to write.
        QCOMPARE(Contar(), 1);
        QCOMPARE(Lista()->state(), platform::DataSetState::Browse);
        QCOMPARE(Lista()->changeCount(), 0);
        QCOMPARE(NomesLista(), QStringList({"Vendas"}));
        // A later write of the window saves only its own change.
        QVERIFY(Posicionar(QStringLiteral("Vendas")));
        f->SubMenuLimparRelatorioClick();
        QCOMPARE(Contar(), 1);
    }

    // A 300-character name overflows the column on PostgreSQL. The refusal is shown as one plain
    // message, no row is stored, and neither a transaction nor a cached change remains. On SQLite
    // the editor still runs, and only the checks are skipped.
    void editorErroDoBanco()
    {
        Inserir({QStringLiteral("Vendas")});
        TFormMasterConfigRelatorios* f = Abrir();
        m_seam->onModalNamed(QStringLiteral("FormCadRelatorios"), [&](QDialog* d) {
            auto* e = static_cast<TFormCadRelatorios*>(d);
            QTest::keyClicks(e->dbedit_nome, QString(300, u'X')); // longer than the column allows
            platform::ui::runCommand([e] { e->BtnOkClick(); });
            return 0;
        });
        f->BtnNovoClick();
        if (!m_banco->postgres)
            QSKIP("SQLite stores texts of any length");
        QCOMPARE(m_seam->messages().size(), 1);
        QCOMPARE(m_seam->messages().at(0).type, Recorded::Type::Plain);
        QCOMPARE(Contar(), 1);
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->inTransaction());
        QCOMPARE(Lista()->changeCount(), 0);
    }

    void excluir_data()
    {
        QTest::addColumn<ModalResult>("resposta");
        QTest::addColumn<QStringList>("restantes");
        QTest::newRow("Sim") << ModalResult::Yes << QStringList({"Alfa", "Charlie"});
        QTest::newRow("Não") << ModalResult::No << QStringList({"Alfa", "Bravo", "Charlie"});
    }
    // Yes removes only Bravo, from both the table and the list. No keeps all three. The question
    // names the current row.
    void excluir()
    {
        QFETCH(ModalResult, resposta);
        QFETCH(QStringList, restantes);
        for (const char* n : {"Alfa", "Bravo", "Charlie"})
            Inserir({QString::fromLatin1(n)});
        TFormMasterConfigRelatorios* f = Abrir();
        QVERIFY(Posicionar(QStringLiteral("Bravo")));
        m_seam->answer(resposta);
        f->BtnExcluirClick();
        QCOMPARE(Mensagens(), QStringList({QString::fromUtf8("Confirmação:Deseja excluir o relatório [Bravo] ?")}));
        QCOMPARE(NomesLista(), restantes);
        QCOMPARE(Contar(), restantes.size());
    }

    // Only users with CODFILIAL '01' are loaded, sorted by name (Ana before Zeca). User 07, with
    // CODFILIAL '02', is left out.
    void permissoes()
    {
        Inserir({QStringLiteral("Vendas")});
        cadfixture::executar(m_banco, QStringLiteral("INSERT INTO TBUSUARIOSSENHAS (CODIGO, NOME, CODFILIAL) VALUES "
                                                     "('05', 'Zeca', '01'), ('06', 'Ana', '01'), ('07', 'Outro', '02')"));
        TFormMasterConfigRelatorios* f = Abrir();
        QStringList usuarios;
        m_seam->onModalNamed(QStringLiteral("FormCadRelNivelAcesso"), [&](QDialog*) {
            auto c = ClienteDMGeradorRelatorios->CDUsuarios->cloneCursor();
            for (c->first(); !c->eof(); c->next())
                usuarios << c->fieldByName(QStringLiteral("NOME"))->asString();
            return 0;
        });
        f->BtnPermissoesClick();
        QCOMPARE(m_seam->modalWindows(), QStringList({"FormCadRelNivelAcesso"}));
        QCOMPARE(usuarios, QStringList({"Ana", "Zeca"}));
    }

    // ------------------------------------------------------------ key filter

    void filtroChave_data()
    {
        QTest::addColumn<QString>("filtrar");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("coluna"); // shown for each row that reaches the report
        QTest::addColumn<QStringList>("vistas");
        QTest::addColumn<QString>("erro");
        const QStringList todos = {"1", "2", "3", "4", "5"};
        QTest::newRow("número") << "S" << "ID" << "ID" << QStringList({"1"}) << QString();
        QTest::newRow("texto com aspas") << "S" << "CLIENTE" << "ID" << QStringList({"1", "3", "5"}) << QString();
        QTest::newRow("data") << "S" << "DATA" << "ID" << QStringList({"1", "2"}) << QString();
        QTest::newRow("número decimal") << "S" << "VALOR" << "ID" << todos << QString();
        QTest::newRow("s minúsculo") << "s" << "CLIENTE" << "ID" << todos << QString();
        QTest::newRow("N") << "N" << "CLIENTE" << "ID" << todos << QString();
        QTest::newRow("coluna inexistente") << "S" << "CODIGO" << "ID" << QStringList() << "CODIGO";
        QTest::newRow("coluna vazia") << "S" << "" << "ID" << QStringList() << "erro";
    }
    // Five sales: 'D'Avila' in rows 1, 3 and 5, a lower-case variant in row 4, and no date in row
    // 5. With 'S', only rows whose key equals the first row's value reach the report: ID keeps row
    // 1, CLIENTE keeps 1, 3 and 5, and DATA keeps 1 and 2. Every VALOR is 10.5, so all five rows
    // stay. Lower-case 's' and 'N' do not filter. A missing or empty key column ends with one
    // error and no preview.
    void filtroChave()
    {
        QFETCH(QString, filtrar);
        QFETCH(QString, chave);
        QFETCH(QString, coluna);
        QFETCH(QStringList, vistas);
        QFETCH(QString, erro);
        Vendas({{1, QStringLiteral("D'Avila"), QStringLiteral("2024-01-05")},
                {2, QStringLiteral("Souza"), QStringLiteral("2024-01-05")},
                {3, QStringLiteral("D'Avila"), QStringLiteral("2024-02-01")},
                {4, QStringLiteral("d'avila"), QStringLiteral("2024-03-01")},
                {5, QStringLiteral("D'Avila"), QString()}});
        // The positional fields set the key column and the filter flag.
        Inserir({QStringLiteral("Vendas"), chave, filtrar});
        Abrir();
        QCOMPARE(LinhasNaSaida(coluna), vistas);
        if (erro.isEmpty()) {
            QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        } else {
            QCOMPARE(m_seam->messages().size(), 1);
            QCOMPARE(m_seam->messages().at(0).type, Recorded::Type::Error);
            QVERIFY(m_seam->modalWindows().isEmpty()); // no output
        }
        // Afterwards the notice is gone, the rows are unfiltered again and the first row is current.
        QVERIFY(!AvisoF || !AvisoF->isVisible());
        QVERIFY(Dados()->active());
        QVERIFY(!Dados()->filtered());
        QCOMPARE(Dados()->recordCount(), 5);
        QCOMPARE(Dados()->fieldByName(QStringLiteral("ID"))->asInteger(), 1);
    }

    void filtroSemColunaNasSaidas_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<bool>("pdf"); // else print
        QTest::newRow("Imprimir, coluna vazia") << "" << false;
        QTest::newRow("Imprimir, coluna inexistente") << "CODIGO" << false;
        QTest::newRow("Gerar PDF, coluna vazia") << "" << true;
        QTest::newRow("Gerar PDF, coluna inexistente") << "CODIGO" << true;
    }
    void filtroSemColunaNasSaidas()
    {
        // Print and PDF end with the dataset's error like the preview: no print dialog, no file.
        QFETCH(QString, chave);
        QFETCH(bool, pdf);
        ContaDialogos* seam = ContarDialogos();
        Vendas({{1, QStringLiteral("Ana"), QStringLiteral("2024-01-05")}});
        Inserir({QStringLiteral("Vendas"), chave, QStringLiteral("S")});
        TFormMasterConfigRelatorios* f = Abrir();
        const QString arquivo = testsupport::tempFolder() + QStringLiteral("SAIDA.PDF");
        if (pdf) {
            // The PDF path is chosen in advance, and it must never be created.
            m_seam->pickFile(arquivo);
            f->SubMenuGerarPDFClick();
        } else {
            f->SubMenuImprimirRelatorioClick();
        }
        QCOMPARE(m_seam->messages().size(), 1);
        QCOMPARE(m_seam->messages().at(0).type, Recorded::Type::Error);
        QCOMPARE(seam->impressao, 0);
        QVERIFY(m_seam->modalWindows().isEmpty());
        QVERIFY(!QFile::exists(arquivo));
        QVERIFY(!Dados()->filtered());
        QVERIFY(!AvisoF || !AvisoF->isVisible());
    }

    void filtroChaveTextosDificeis_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::newRow("aspas duplas simples") << "a''b";
        QTest::newRow("injeção") << "' OR '1'='1";
        QTest::newRow("aspas duplas") << "x\"y";
        QTest::newRow("colchetes") << "[CLIENTE] = 'z'";
        QTest::newRow("acentos") << QString::fromUtf8("São João ü");
        QTest::newRow("brancos nas pontas") << "  espaço ";
        QTest::newRow("vazio") << "";
    }
    void filtroChaveTextosDificeis()
    {
        // The first row's key value, whatever it holds, keeps exactly the rows equal to it.
        QFETCH(QString, valor);
        // parecido is valor, trimmed, plus a trailing z, so it only resembles the key. Row 5 holds
        // valor upper-cased. For the empty value the rows are '', 'z', '', 'z', '', and rows 1, 3
        // and 5 are expected. When valor has no lower-case letters, as in the injection row, row 5
        // equals it and is expected too.
        const QString parecido = valor.trimmed() + QStringLiteral("z");
        cadfixture::executar(m_banco, QStringLiteral("DELETE FROM VENDAS"));
        const QStringList valores = {valor, parecido, valor, QStringLiteral("z"), valor.toUpper()};
        for (int i = 0; i < valores.size(); ++i) {
            QSqlQuery q(QSqlDatabase::database(m_banco->lateral));
            q.prepare(QStringLiteral("INSERT INTO VENDAS (ID, DATA, CLIENTE, PRODUTO, REGIAO, VENDEDOR, QTD, VALOR) "
                                     "VALUES (?, '2024-01-01', ?, 'P', 'Sul', 'Ana', 1, 1)"));
            q.addBindValue(i + 1);
            q.addBindValue(valores.at(i));
            QVERIFY(q.exec());
        }
        Inserir({QStringLiteral("Vendas"), QStringLiteral("CLIENTE"), QStringLiteral("S")});
        Abrir();
        QStringList esperado;
        for (int i = 0; i < valores.size(); ++i)
            if (valores.at(i) == valor)
                esperado << QString::number(i + 1);
        QCOMPARE(LinhasNaSaida(QStringLiteral("ID")), esperado);
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
    }

    void filtroChaveValoresNulos()
    {
        // The first row's key is null: only the rows without a key reach the report.
        EscreverSQL("SELECT ID, DATA, CLIENTE, PRODUTO, QTD, VALOR FROM VENDAS ORDER BY ID");
        Vendas({{1, QString(), QStringLiteral("2024-01-05")},
                {2, QStringLiteral("Souza"), QStringLiteral("2024-01-05")},
                {3, QString(), QStringLiteral("2024-02-01")}});
        Inserir({QStringLiteral("Vendas"), QStringLiteral("CLIENTE"), QStringLiteral("S")});
        Abrir();
        QCOMPARE(LinhasNaSaida(QStringLiteral("ID")), QStringList({"1", "3"}));
    }

    void filtroChaveDataHora_data()
    {
        QTest::addColumn<QByteArray>("sqlite"); // the key column MOMENTO, per database
        QTest::addColumn<QByteArray>("postgresql");
        QTest::newRow("data e hora") << QByteArray("DATA || ' 10:30:15.250'")
                                     << QByteArray("CAST(DATA AS TIMESTAMP) + INTERVAL '10:30:15.250'");
        QTest::newRow("hora") << QByteArray("'10:30:15'") << QByteArray("CAST('10:30:15' AS TIME)");
    }
    void filtroChaveDataHora()
    {
        // Date-time and time keys keep exactly the rows equal to the first row's, to the millisecond.
        QFETCH(QByteArray, sqlite);
        QFETCH(QByteArray, postgresql);
        const QByteArray momento = m_banco->postgres ? postgresql : sqlite;
        // outro differs from the first moment by one second only, so row 2 must drop out while
        // rows 1 and 3 keep the same value. In the first data row that value also carries .250
        // milliseconds.
        const QByteArray outro = QByteArray(momento).replace("10:30:15", "10:30:16");
        const QByteArray colunas = "SELECT ID, DATA, CLIENTE, PRODUTO, QTD, VALOR, ";
        // UNION ALL gives rows 1 and 3 the first moment and row 2 the other one, ordered by ID.
        EscreverSQL(colunas + momento + " AS MOMENTO FROM VENDAS WHERE ID IN (1, 3) UNION ALL " + colunas + outro +
                    " AS MOMENTO FROM VENDAS WHERE ID = 2 ORDER BY 1");
        Vendas({{1, QStringLiteral("A"), QStringLiteral("2024-01-05")},
                {2, QStringLiteral("A"), QStringLiteral("2024-01-05")},
                {3, QStringLiteral("A"), QStringLiteral("2024-01-05")}});
        Inserir({QStringLiteral("Vendas"), QStringLiteral("MOMENTO"), QStringLiteral("S")});
        Abrir();
        const QStringList vistas = LinhasNaSaida(QStringLiteral("ID"));
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        QCOMPARE(vistas, QStringList({"1", "3"}));
    }

    // There are no sales at all. The preview still runs, with nothing to show.
    void filtroChaveSemLinhas()
    {
        Inserir({QStringLiteral("Vendas"), QStringLiteral("CLIENTE"), QStringLiteral("S")});
        Abrir();
        QCOMPARE(LinhasNaSaida(QStringLiteral("ID")), QStringList());
        // No filter is set on an empty result; the report runs over no rows (the engine decides
        // what an empty report shows).
        QVERIFY(!Dados()->filtered());
        QCOMPARE(Dados()->filter(), QString());
    }

    void editarComFiltroSemCampoChave_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<int>("linhas"); // rows in the designer; -1 not opened
        // Editar skips the filter when the key column is empty and opens the designer on every row.
        QTest::newRow("coluna vazia") << "" << 2;
        // A key column the query lacks: the dataset's error, no design, the notice gone.
        QTest::newRow("coluna inexistente") << "CODIGO" << -1;
    }
    // The designer hook stands in for the designer and records how many rows it saw. The initial
    // -1 stays when the designer is never reached.
    void editarComFiltroSemCampoChave()
    {
        QFETCH(QString, chave);
        QFETCH(int, linhas);
        Vendas({{1, QStringLiteral("A"), QStringLiteral("2024-01-05")}, {2, QStringLiteral("B"), QStringLiteral("2024-01-06")}});
        Inserir({QStringLiteral("Vendas"), chave, QStringLiteral("S")});
        TFormMasterConfigRelatorios* f = Abrir();
        int vistas = -1;
        platform::report::Report::setDesignerHook([&](platform::report::Report&, platform::report::DesignerSettings*) {
            vistas = Dados()->recordCount();
        });
        f->BtnAlterarRelClick();
        QCOMPARE(vistas, linhas);
        if (linhas >= 0) {
            QVERIFY(m_seam->messages().isEmpty());
        } else {
            QCOMPARE(m_seam->messages().size(), 1);
            QCOMPARE(m_seam->messages().at(0).type, Recorded::Type::Error);
            // The error text names the missing column.
            QVERIFY(m_seam->messages().at(0).text.contains(chave));
        }
        QVERIFY(!AvisoF || !AvisoF->isVisible());
        QVERIFY(!Dados()->filtered());
    }

    // ------------------------------------------------------------ outputs

    void emitirRecusas_data()
    {
        QTest::addColumn<bool>("comModelo");
        QTest::addColumn<QString>("acessos");
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("mensagem");
        const QByteArray bom = "SELECT ID, CLIENTE FROM VENDAS";
        QTest::newRow("sem modelo e sem letra") << false << "00001=A" << bom << "Não existem relatórios gerados!";
        QTest::newRow("sem letra V") << true << "00001=ACEL" << bom << "Usuário sem permissão para visualizar o relatório!";
        QTest::newRow("letra de outro usuário") << true << "00002=V" << bom
                                                << "Usuário sem permissão para visualizar o relatório!";
        QTest::newRow("consulta vazia") << true << "00001=v" << QByteArray() << "É preciso informar a consulta SQL!";
        QTest::newRow("consulta com erro") << true << "00001=V" << QByteArray("SELECT * FROM TABELA_QUE_NAO_EXISTE")
                                           << "Erro ao tentar carregar a consulta SQL! ";
    }
    // For one stored setup, Preview, Print and PDF each refuse in the same way: one message titled
    // Aviso, starting with the expected text, with no modal window and no notice left. Without a
    // template, the missing-report message comes first even though letter V is also missing. A V
    // granted to another key does not count. A lower-case v is accepted, since the empty-query row
    // reaches the query check.
    void emitirRecusas()
    {
        QFETCH(bool, comModelo);
        QFETCH(QString, acessos);
        QFETCH(QByteArray, sql);
        QFETCH(QString, mensagem);
        EscreverSQL(sql);
        Inserir({QStringLiteral("Vendas"), QStringLiteral("CLIENTE"), QStringLiteral("N"), comModelo, acessos});
        TFormMasterConfigRelatorios* f = Abrir();
        // Drops the messages from construction, such as the empty-query warning raised while the
        // window reads an empty file.
        m_seam->clear();
        for (auto clique : {&TFormMasterConfigRelatorios::SubMenuVisualizarTelaClick,
                            &TFormMasterConfigRelatorios::SubMenuImprimirRelatorioClick,
                            &TFormMasterConfigRelatorios::SubMenuGerarPDFClick}) {
            m_seam->clear();
            // Only PDF asks for a file name, so the path is chosen for that command alone.
            if (clique == &TFormMasterConfigRelatorios::SubMenuGerarPDFClick)
                m_seam->pickFile(testsupport::tempFolder() + QStringLiteral("saida.pdf"));
            (f->*clique)();
            QCOMPARE(m_seam->messages().size(), 1);
            QCOMPARE(m_seam->messages().at(0).title, QStringLiteral("Aviso"));
            QVERIFY2(m_seam->messages().at(0).text.startsWith(mensagem), qPrintable(m_seam->messages().at(0).text));
            QVERIFY(m_seam->modalWindows().isEmpty());
            QVERIFY(!AvisoF || !AvisoF->isVisible());
            // The query's own error follows on the same line.
            if (mensagem.startsWith(QLatin1String("Erro")))
                QVERIFY(m_seam->messages().at(0).text.at(mensagem.size()) != u'\n');
        }
    }

    void editarRecusas_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("consulta vazia") << QByteArray() << "Aviso:É preciso informar a consulta SQL!";
        // Editar puts a line break between the message and the query's own error.
        QTest::newRow("consulta com erro") << QByteArray("SELECT * FROM TABELA_QUE_NAO_EXISTE")
                                           << "Aviso:Erro ao tentar carregar a consulta SQL! \n";
    }
    // Editar with an empty or failing query shows one warning, never reaches the designer and
    // leaves the report data closed. For a failing query, the database's error follows the
    // expected prefix after a line break.
    void editarRecusas()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QString, mensagem);
        EscreverSQL(sql);
        Inserir({QStringLiteral("Vendas")});
        TFormMasterConfigRelatorios* f = Abrir();
        m_seam->clear();
        bool projetou = false;
        platform::report::Report::setDesignerHook(
            [&](platform::report::Report&, platform::report::DesignerSettings*) { projetou = true; });
        f->BtnAlterarRelClick();
        QCOMPARE(Mensagens().size(), 1);
        QVERIFY2(Mensagens().at(0).startsWith(mensagem), qPrintable(Mensagens().at(0)));
        // Only the empty query may stop at the prefix. The failing query must add the database's
        // text.
        QVERIFY(Mensagens().at(0).size() > mensagem.size() || sql.isEmpty());
        QVERIFY(!projetou);
        QVERIFY(!Dados()->active());
        QVERIFY(!AvisoF || !AvisoF->isVisible());
    }

    void copiaDeTrabalhoBloqueada_data()
    {
        QTest::addColumn<int>("comando");
        QTest::newRow("Visualizar") << 0;
        QTest::newRow("Gerar PDF") << 1;
        QTest::newRow("Editar") << 2;
    }
    void copiaDeTrabalhoBloqueada()
    {
        // A folder stands where the working copy goes: the copy cannot be written, the command
        // ends with the path and the error, and nothing is output, designed or filtered.
        QFETCH(int, comando);
        Vendas({{1, QStringLiteral("Ana"), QStringLiteral("2024-01-05")}, {2, QStringLiteral("Bia"), QStringLiteral("2024-01-06")}});
        Inserir({QStringLiteral("Vendas"), QStringLiteral("CLIENTE"), QStringLiteral("S")});
        TFormMasterConfigRelatorios* f = Abrir();
        // The working copy's path is the stored file name, upper-cased, under CaminhoRelatorios.
        const QString copia = CaminhoRelatorios + QStringLiteral("DADOS_TELA.FR3");
        QFile::remove(copia); // an earlier command's copy
        // A directory with that name makes writing the copy fail.
        QVERIFY(QDir().mkpath(copia));
        const QString pdf = testsupport::tempFolder() + QStringLiteral("SAIDA.PDF");
        bool projetou = false;
        platform::report::Report::setDesignerHook(
            [&](platform::report::Report&, platform::report::DesignerSettings*) { projetou = true; });
        if (comando == 0) {
            f->SubMenuVisualizarTelaClick();
        } else if (comando == 1) {
            m_seam->pickFile(pdf);
            f->SubMenuGerarPDFClick();
        } else {
            f->BtnAlterarRelClick();
        }
        const QString esperado =
            QStringLiteral("Aviso:Erro ao tentar salvar o arquivo no caminho: [") + copia + QStringLiteral("] \n");
        QCOMPARE(Mensagens().size(), 1);
        QVERIFY2(Mensagens().at(0).startsWith(esperado) && Mensagens().at(0).size() > esperado.size(),
                 qPrintable(Mensagens().at(0)));
        QVERIFY(m_seam->modalWindows().isEmpty());
        QVERIFY(!projetou);
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!AvisoF || !AvisoF->isVisible());
        QVERIFY(!Dados()->filtered());
        // Both sales rows remain and are not filtered, although filtering is on for CLIENTE.
        QCOMPARE(Dados()->recordCount(), 2);
        // Removed so that later tests can write the copy.
        QVERIFY(QDir(copia).removeRecursively());
    }

    void extrairRecusas_data()
    {
        QTest::addColumn<QString>("escolhido"); // under a fresh folder
        QTest::addColumn<QString>("mensagem");  // "%1": the fresh folder
        QTest::newRow("nome em branco") << "   " << "Aviso:Informe o nome do relatório!";
        QTest::newRow("pasta inexistente") << "nao_existe/copia"
                                           << "Aviso:Erro ao tentar salvar o arquivo no caminho: "
                                              "[%1nao_existe/COPIA.FR3] \n";
    }
    // Extrair with a blank name warns and writes nothing. With a folder that does not exist, the
    // warning names the upper-cased target with .FR3 added (copia becomes COPIA.FR3). The fresh
    // temporary folder must stay empty in both cases.
    void extrairRecusas()
    {
        QFETCH(QString, escolhido);
        QFETCH(QString, mensagem);
        Inserir({QStringLiteral("Vendas")});
        TFormMasterConfigRelatorios* f = Abrir();
        const QString pasta = testsupport::tempFolder();
        // A blank name is passed as it is, without the folder prefix, so that the command still
        // sees it as blank.
        m_seam->pickFile(escolhido.trimmed().isEmpty() ? escolhido : pasta + escolhido);
        f->SubMenuExtrairRelatorioClick();
        const QString esperado = mensagem.contains(QLatin1String("%1")) ? mensagem.arg(pasta) : mensagem;
        QCOMPARE(Mensagens().size(), 1);
        QVERIFY2(Mensagens().at(0).startsWith(esperado), qPrintable(Mensagens().at(0)));
        QVERIFY(QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!AvisoF || !AvisoF->isVisible());
    }

    void gerarPDF_data()
    {
        QTest::addColumn<QString>("escolhido");
        QTest::addColumn<QString>("gravado");
        QTest::newRow("sem extensão") << "saida" << "SAIDA.PDF";
        QTest::newRow("extensão no meio") << "x.pdf.bak" << "X.PDF.BAK";
        QTest::newRow("pasta nova") << "nova/relatorio.pdf" << "nova/RELATORIO.PDF";
    }
    // The last part of the chosen name is upper-cased, and .PDF is added only when the name has no
    // extension. 'saida' becomes SAIDA.PDF and 'x.pdf.bak' becomes X.PDF.BAK. Under 'nova', the
    // folder name keeps its case and the file is still written there.
    void gerarPDF()
    {
        QFETCH(QString, escolhido);
        QFETCH(QString, gravado);
        Vendas({{1, QStringLiteral("Ana"), QStringLiteral("2024-01-05")}});
        Inserir({QStringLiteral("Vendas")});
        TFormMasterConfigRelatorios* f = Abrir();
        const QString pasta = testsupport::tempFolder();
        m_seam->pickFile(pasta + escolhido);
        // The export options dialog is accepted.
        m_seam->onModalNamed(QStringLiteral("PdfExportDialog"), [](QDialog*) { return int(QDialog::Accepted); });
        f->SubMenuGerarPDFClick();
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        QCOMPARE(m_seam->fileRequests().size(), 1);
        // The save dialog starts at Relatorio.PDF in the database folder.
        QCOMPARE(m_seam->fileRequests().at(0).fileName, m_banco->pasta + QStringLiteral("Relatorio.PDF"));
        QFile pdf(pasta + gravado);
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(pasta + gravado));
        // A real PDF begins with the %PDF header.
        QVERIFY(pdf.read(5).startsWith("%PDF"));
        // The working copy stays in the working folder under its upper-case name.
        QVERIFY(QFile::exists(CaminhoRelatorios + QStringLiteral("DADOS_TELA.FR3")));
        // The exporter is left with compression off.
        QVERIFY(!ClienteDMGeradorRelatorios->frxPDFExport1->compressed);
    }

    // ------------------------------------------------------------ layout commands

    void duplicar()
    {
        const qint64 id = Inserir({QStringLiteral("Vendas"), QStringLiteral("CLIENTE"), QStringLiteral("S"), true,
                                   QStringLiteral("00001=ACELV\r\n00002=V\r\n")});
        // A lower-case name in the source row shows that the copy stores it upper-cased.
        cadfixture::executar(m_banco, QStringLiteral("UPDATE CONFIG_REL SET CONFR_NOME_ARQUIVO = 'dados_tela.fr3' "
                                                     "WHERE CONFR_CODIGO_ID = %1").arg(id));
        Inserir({QStringLiteral("Zulu"), QStringLiteral("ID"), QStringLiteral("N"), false});
        TFormMasterConfigRelatorios* f = Abrir();
        QVERIFY(Posicionar(QStringLiteral("Vendas")));
        f->SubMenuDuplicarClick();
        QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        QVERIFY(m_seam->modalWindows().isEmpty()); // no editor
        const QString copia = QString::fromUtf8("Cópia de Vendas");
        QCOMPARE(NomesLista(), QStringList({copia, "Vendas", "Zulu"}));
        QCOMPARE(Lista()->fieldByName(QStringLiteral("CONFR_NOME_RELATORIO"))->asString(), copia);
        QCOMPARE(Coluna(QStringLiteral("CONFR_NOME_ARQUIVO"), copia), QStringLiteral("DADOS_TELA.FR3"));
        QCOMPARE(Coluna(QStringLiteral("CONFR_ACESSOS_USUARIO"), copia), QStringLiteral("00001=ACELV\r\n00002=V\r\n"));
        QCOMPARE(Coluna(QStringLiteral("CONFR_CAMPO_CHAVE"), copia), QStringLiteral("CLIENTE"));
        QCOMPARE(Coluna(QStringLiteral("CONFR_FILTRAR"), copia), QStringLiteral("S"));
        QCOMPARE(Coluna(QStringLiteral("CONFR_TELA"), copia), QStringLiteral("VENDAS"));
        QCOMPARE(Coluna(QStringLiteral("CONFR_USUARIO_CRIACAO_ID"), copia), QStringLiteral("01"));
        QCOMPARE(cadfixture::valor(m_banco, QStringLiteral("SELECT CONFR_ARQUIVO FROM CONFIG_REL WHERE CONFR_NOME_RELATORIO "
                                                          "= '%1'").arg(copia))
                     .toByteArray(),
                 Modelo());
        // Not for another user.
        delete m_janela.data();
        // The first window is freed before a second one is built for user 02.
        f = Abrir(QStringLiteral("02"));
        QVERIFY(Posicionar(QStringLiteral("Zulu")));
        f->SubMenuDuplicarClick();
        QCOMPARE(Contar(), 3);
    }

    // Extrair offers the stored file name and writes the template bytes as COPIA.FR3. Limpar asks
    // nothing, sets both the template and its name to null, and records user 01 as the alteration
    // user. Afterwards Preview warns that no report was generated, and Extrair that none is
    // registered.
    void limparEExtrair()
    {
        Inserir({QStringLiteral("Vendas")});
        TFormMasterConfigRelatorios* f = Abrir();
        const QString pasta = testsupport::tempFolder();
        m_seam->pickFile(pasta + QStringLiteral("copia"));
        f->SubMenuExtrairRelatorioClick();
        QCOMPARE(m_seam->fileRequests().value(0).fileName, QStringLiteral("DADOS_TELA.FR3"));
        QFile extraido(pasta + QStringLiteral("COPIA.FR3"));
        QVERIFY(extraido.open(QIODevice::ReadOnly));
        QCOMPARE(extraido.readAll(), Modelo());

        f->SubMenuLimparRelatorioClick(); // no question
        QVERIFY(m_seam->messages().isEmpty());
        QVERIFY(cadfixture::valor(m_banco, QStringLiteral("SELECT CONFR_ARQUIVO FROM CONFIG_REL")).isNull());
        QVERIFY(cadfixture::valor(m_banco, QStringLiteral("SELECT CONFR_NOME_ARQUIVO FROM CONFIG_REL")).isNull());
        QCOMPARE(Coluna(QStringLiteral("CONFR_USUARIO_ALTERACAO_ID"), QStringLiteral("Vendas")), QStringLiteral("01"));
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->inTransaction());
        f->SubMenuVisualizarTelaClick();
        f->SubMenuExtrairRelatorioClick();
        QCOMPARE(Mensagens(), QStringList({QString::fromUtf8("Aviso:Não existem relatórios gerados!"),
                                           QString::fromUtf8("Aviso:Não existem relatórios cadastrados!")}));
    }

    void letrasDosComandos_data()
    {
        QTest::addColumn<int>("comando");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("Editar") << 0 << "Usuário sem permissão para editar o relatório!";
        QTest::newRow("Caminho") << 1 << "Usuário sem permissão para alterar o caminho do relatório!";
        QTest::newRow("Limpar") << 2 << "Usuário sem permissão para limpar o relatório!";
        QTest::newRow("Extrair") << 3 << "Usuário sem permissão para extrair o relatório!";
        QTest::newRow("Visualizar") << 4 << "Usuário sem permissão para visualizar o relatório!";
    }
    // Letters are granted only to key 00002. Administrator 01 gets none for this report, so each
    // command must refuse with its own warning and leave the template stored.
    void letrasDosComandos()
    {
        QFETCH(int, comando);
        QFETCH(QString, mensagem);
        // The administrator too needs the letters.
        Inserir({QStringLiteral("Vendas"), QStringLiteral("CLIENTE"), QStringLiteral("N"), true, QStringLiteral("00002=ACELV")});
        TFormMasterConfigRelatorios* f = Abrir();
        const std::function<void()> cliques[] = {
            [f] { f->BtnAlterarRelClick(); }, [f] { f->SubMenuCaminhoRelatrioClick(); },
            [f] { f->SubMenuLimparRelatorioClick(); }, [f] { f->SubMenuExtrairRelatorioClick(); },
            [f] { f->SubMenuVisualizarTelaClick(); }};
        // The row's index selects which command handler runs.
        cliques[comando]();
        QCOMPARE(Mensagens(), QStringList({QStringLiteral("Aviso:") + mensagem}));
        QVERIFY(!cadfixture::valor(m_banco, QStringLiteral("SELECT CONFR_ARQUIVO FROM CONFIG_REL")).isNull());
    }

    void caminho_data()
    {
        QTest::addColumn<bool>("comModelo");
        QTest::addColumn<ModalResult>("resposta"); // to "Já existe um relatório gerado..."
        QTest::addColumn<QString>("arquivo");   // created beside the choice ("" none)
        QTest::addColumn<QString>("escolhido");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<QString>("nomeGravado");
        const QString jaExiste = QString::fromUtf8("Confirmação:Já existe um relatório gerado. Deseja alterar?");
        QTest::newRow("sem extensão") << false << ModalResult::None << "MODELO.FR3" << "modelo" << QStringList()
                                      << "MODELO.FR3";
        QTest::newRow("arquivo ausente") << false << ModalResult::None << "" << "outro"
                                         << QStringList({QString::fromUtf8("Aviso:Arquivo não encontrado\"")}) << "";
        QTest::newRow("modelo gravado, Sim") << true << ModalResult::Yes << "MODELO.FR3" << "modelo"
                                             << QStringList({jaExiste}) << "MODELO.FR3";
        QTest::newRow("modelo gravado, Não") << true << ModalResult::No << "MODELO.FR3" << "modelo"
                                             << QStringList({jaExiste}) << "DADOS_TELA.FR3";
    }
    // Caminho replaces the stored template with a file the user picks. A name without an extension
    // gets .FR3 and is stored upper-cased (modelo becomes MODELO.FR3). A missing file warns and
    // stores nothing. When a template is already stored, the user is asked first: Yes stores the
    // picked file's bytes, No skips the file dialog and keeps the old bytes.
    void caminho()
    {
        QFETCH(bool, comModelo);
        QFETCH(ModalResult, resposta);
        QFETCH(QString, arquivo);
        QFETCH(QString, escolhido);
        QFETCH(QStringList, mensagens);
        QFETCH(QString, nomeGravado);
        Inserir({QStringLiteral("Vendas"), QStringLiteral("CLIENTE"), QStringLiteral("N"), comModelo});
        const QString pasta = testsupport::tempFolder();
        // The altered content lets the stored bytes show which file was saved.
        const QByteArray conteudo = Modelo().replace("Relatório da Tela", "Outro título");
        if (!arquivo.isEmpty()) {
            QFile f(pasta + arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        }
        TFormMasterConfigRelatorios* f = Abrir();
        if (resposta != ModalResult::None)
            m_seam->answer(resposta);
        m_seam->pickFile(pasta + escolhido);
        f->SubMenuCaminhoRelatrioClick();
        QCOMPARE(Mensagens(), mensagens);
        // Answered No: the file dialog never opens.
        QCOMPARE(m_seam->fileRequests().size(), resposta == ModalResult::No ? 0 : 1);
        QCOMPARE(Coluna(QStringLiteral("CONFR_NOME_ARQUIVO"), QStringLiteral("Vendas")), nomeGravado);
        if (!nomeGravado.isEmpty())
            QCOMPARE(cadfixture::valor(m_banco, QStringLiteral("SELECT CONFR_ARQUIVO FROM CONFIG_REL")).toByteArray(),
                     resposta == ModalResult::No ? Modelo() : conteudo);
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->inTransaction());
        QCOMPARE(Lista()->changeCount(), 0);
    }

    void recusaDoBanco_data()
    {
        QTest::addColumn<QString>("evento"); // refused by a trigger of CONFIG_REL ("" none)
        QTest::addColumn<int>("comando");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("nome");   // of the report the command works on
        QTest::addColumn<bool>("dialogo");   // the reconcile dialog shows the refusal, else a plain message
        const QString bravo = QStringLiteral("Bravo");
        QTest::newRow("Excluir") << "DELETE" << 0 << "01" << bravo << false;
        QTest::newRow("Duplicar") << "INSERT" << 1 << "01" << bravo << true;
        QTest::newRow("Limpar") << "UPDATE" << 2 << "01" << bravo << true;
        QTest::newRow("Caminho") << "UPDATE" << 3 << "01" << bravo << true;
        // PostgreSQL refuses texts longer than their column: the copy's name ("Cópia de " and 95
        // letters) or the altering user's code (21 characters, stamped by every edit).
        const QString longo = QStringLiteral("123456789012345678901");
        QTest::newRow("Duplicar, nome longo demais") << "" << 1 << "01" << QString(95, u'V') << true;
        QTest::newRow("Limpar, usuário longo demais") << "" << 2 << longo << bravo << true;
        QTest::newRow("Caminho, usuário longo demais") << "" << 3 << longo << bravo << true;
    }
    void recusaDoBanco()
    {
        // The database refuses the write: the refusal is shown once, nothing is stored, no
        // transaction or pending change is left, and the list shows the stored rows.
        QFETCH(QString, evento);
        QFETCH(int, comando);
        QFETCH(QString, usuario);
        QFETCH(QString, nome);
        QFETCH(bool, dialogo);
        if (evento.isEmpty() && !m_banco->postgres)
            QSKIP("SQLite stores texts of any length");
        // The access text is built for the acting user, so the command passes the letter check and
        // reaches the write.
        Inserir({nome, QStringLiteral("CLIENTE"), QStringLiteral("N"), true,
                 ChaveUsuario(usuario, QString()) + QStringLiteral("=ACELV")});
        Inserir({QStringLiteral("Charlie")});
        // A trigger that raises an error refuses the chosen event: a plpgsql function on
        // PostgreSQL, RAISE(ABORT) on SQLite.
        if (!evento.isEmpty() && m_banco->postgres) {
            cadfixture::executar(m_banco, QStringLiteral("CREATE OR REPLACE FUNCTION RECUSAR() RETURNS trigger AS $$ "
                                                         "BEGIN RAISE EXCEPTION 'escrita recusada'; END $$ LANGUAGE plpgsql"));
            cadfixture::executar(m_banco, QStringLiteral("CREATE TRIGGER RECUSAR BEFORE %1 ON CONFIG_REL FOR EACH ROW "
                                                         "EXECUTE FUNCTION RECUSAR()").arg(evento));
        } else if (!evento.isEmpty()) {
            cadfixture::executar(m_banco, QStringLiteral("CREATE TRIGGER RECUSAR BEFORE %1 ON CONFIG_REL BEGIN "
                                                         "SELECT RAISE(ABORT, 'escrita recusada'); END").arg(evento));
        }
        // The destructor drops the trigger even when a check returns early.
        struct Remover {
            cadfixture::Banco* banco;
            bool gatilho;
            ~Remover()
            {
                if (gatilho)
                    cadfixture::executar(banco, banco->postgres ? QStringLiteral("DROP TRIGGER RECUSAR ON CONFIG_REL")
                                                                : QStringLiteral("DROP TRIGGER RECUSAR"));
            }
        } remover{m_banco, !evento.isEmpty()};
        TFormMasterConfigRelatorios* f = Abrir(usuario);
        QVERIFY(Posicionar(nome));
        const QString escolhido = testsupport::tempFolder() + QStringLiteral("OUTRO.FR3");
        {
            QFile outro(escolhido);
            QVERIFY(outro.open(QIODevice::WriteOnly));
            outro.write("outro");
        }
        // Yes answers both the delete question and the replace question. The file that exists lets
        // Caminho reach its write.
        m_seam->answer(ModalResult::Yes);
        m_seam->pickFile(escolhido);
        const std::function<void()> cliques[] = {
            [f] { f->BtnExcluirClick(); }, [f] { f->SubMenuDuplicarClick(); },
            [f] { f->SubMenuLimparRelatorioClick(); }, [f] { f->SubMenuCaminhoRelatrioClick(); }};
        cliques[comando]();
        QStringList mensagens = Mensagens();
        // The expected confirmations are removed, so only the refusal is left to count.
        mensagens.removeAll(QString::fromUtf8("Confirmação:Deseja excluir o relatório [") + nome + QStringLiteral("] ?"));
        mensagens.removeAll(QString::fromUtf8("Confirmação:Já existe um relatório gerado. Deseja alterar?"));
        // Shown once, by the reconcile dialog or in a plain message; the write is rolled back
        // and dropped, so that no later save of the window writes it.
        if (dialogo) {
            QVERIFY2(mensagens.isEmpty(), qPrintable(mensagens.join(u'|')));
            QCOMPARE(m_seam->modalWindows(), QStringList({"ReconcileErrorForm"}));
        } else {
            QCOMPARE(mensagens.size(), 1);
            QVERIFY2(mensagens.at(0).startsWith(QLatin1String("plain:")) &&
                         mensagens.at(0).contains(QStringLiteral("escrita recusada")),
                     qPrintable(mensagens.at(0)));
        }
        QCOMPARE(Contar(), 2);
        QCOMPARE(cadfixture::valor(m_banco, QStringLiteral("SELECT CONFR_ARQUIVO FROM CONFIG_REL WHERE "
                                                          "CONFR_NOME_RELATORIO = '%1'").arg(nome))
                     .toByteArray(),
                 Modelo());
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->inTransaction());
        QVERIFY(!AvisoF || !AvisoF->isVisible());
        QCOMPARE(Lista()->state(), platform::DataSetState::Browse);
        QCOMPARE(Lista()->changeCount(), 0);
        // The list is in name order, so the expected names are sorted: Bravo before Charlie, and
        // the V names after it.
        QStringList nomes = {nome, QStringLiteral("Charlie")};
        nomes.sort();
        QCOMPARE(NomesLista(), nomes);
        QVERIFY(Posicionar(nome));
        QVERIFY(!Lista()->fieldByName(QStringLiteral("CONFR_ARQUIVO"))->isNull());
        QCOMPARE(Lista()->fieldByName(QStringLiteral("CONFR_NOME_ARQUIVO"))->asString(), QStringLiteral("DADOS_TELA.FR3"));
    }

    void editarGravaDeVolta_data()
    {
        QTest::addColumn<bool>("comModelo");
        QTest::addColumn<bool>("outroNome");
        QTest::addColumn<ModalResult>("resposta");
        QTest::addColumn<QString>("nomeGravado");
        QTest::addColumn<bool>("conteudoNovo");
        QTest::newRow("mesmo arquivo") << true << false << ModalResult::None << "DADOS_TELA.FR3" << true;
        QTest::newRow("outro nome, Sim") << true << true << ModalResult::Yes << "OUTRO.FR3" << true;
        QTest::newRow("outro nome, Não") << true << true << ModalResult::No << "DADOS_TELA.FR3" << false;
        QTest::newRow("novo desenho") << false << false << ModalResult::None << "REL_142501.FR3" << true;
    }
    // The designer hook stands in for the user: it sets a title, saves the layout over the opened
    // file or as outro.fr3, and points the report at that file. Saving under the same name writes
    // back without asking. Under another name the user is asked to replace: Yes stores OUTRO.FR3
    // with the new bytes, No keeps the old ones. Without a template, a new design is named from
    // the fixed clock, so 14:25:01 gives REL_142501.FR3.
    void editarGravaDeVolta()
    {
        QFETCH(bool, comModelo);
        QFETCH(bool, outroNome);
        QFETCH(ModalResult, resposta);
        QFETCH(QString, nomeGravado);
        QFETCH(bool, conteudoNovo);
        // The fixed clock makes the generated design name predictable.
        platform::setCurrentDateTime(QDateTime(QDate(2025, 3, 4), QTime(14, 25, 1)));
        Vendas({{1, QStringLiteral("Ana"), QStringLiteral("2024-01-05")}});
        Inserir({QStringLiteral("Vendas"), QStringLiteral("CLIENTE"), QStringLiteral("S"), comModelo});
        TFormMasterConfigRelatorios* f = Abrir();
        QString aberto;
        platform::report::Report::setDesignerHook([&](platform::report::Report& r, platform::report::DesignerSettings*) {
            aberto = r.fileName();
            r.reportTemplate().settings.title = QStringLiteral("Desenhado");
            const QString destino = outroNome ? CaminhoRelatorios + QStringLiteral("outro.fr3") : r.fileName();
            QVERIFY(r.saveToFile(destino));
            r.setFileName(destino);
        });
        if (resposta != ModalResult::None)
            m_seam->answer(resposta);
        f->BtnAlterarRelClick();
        // The designer opened the working copy under the stored name, or under the generated name.
        QCOMPARE(ParteNomeArquivo(aberto), comModelo ? QStringLiteral("DADOS_TELA.FR3") : QStringLiteral("REL_142501.FR3"));
        if (outroNome)
            QCOMPARE(Mensagens(), QStringList({QString::fromUtf8("Confirmação:Foi criado um novo relatório. Deseja "
                                                                 "substituir o relatório existente [DADOS_TELA.FR3] "
                                                                 "por este [OUTRO.FR3] ?")}));
        else
            QVERIFY2(m_seam->messages().isEmpty(), qPrintable(Mensagens().join(u'|')));
        QCOMPARE(Coluna(QStringLiteral("CONFR_NOME_ARQUIVO"), QStringLiteral("Vendas")), nomeGravado);
        const QByteArray gravado =
            cadfixture::valor(m_banco, QStringLiteral("SELECT CONFR_ARQUIVO FROM CONFIG_REL")).toByteArray();
        QCOMPARE(gravado.contains("Desenhado"), conteudoNovo);
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->inTransaction());
        // The filter applied for CLIENTE ('S') is removed after editing.
        QVERIFY(!Dados()->filtered());
    }
};

// The windows and focus checks need a full QApplication, unlike the permission tests.
QTEST_MAIN(TestConfigRelatorios)
#include "test_configrelatorios.moc"
