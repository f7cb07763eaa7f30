// The decision-cube window (mode "C"), its record and permission editors, driven through the
// windows' handlers and keys with the scripted interaction seam, on SQLite and PostgreSQL.
#include "cubes/UntCadGeradorCubo.h"
#include "cubes/UntCadNivelAcessoGeradorCubo.h"
#include "cubes/UntCuboDecisao.h"

#include "platform/cube/Cube.h"
#include "platform/cube/Slice.h"
#include "platform/cube/widgets/PivotGrid.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/querybuilder/SqlTextEditor.h"
#include "platform/ui/ScriptedInteraction.h"
#include "platform/widgets/CheckList.h"
#include "platform/widgets/DataEdit.h"
#include "reports/test_cad_fixture.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using platform::ui::ModalResult;
using platform::ui::ScriptedInteraction;
using Recorded = ScriptedInteraction::Recorded;

namespace {

// Each test seeds CONFIG_GERADOR_CUBO through inserir and opens a fresh window with abrir, which
// builds it for the current user. It then picks a tree node with selecionar and drives a handler,
// a key or a modal editor. Finally it reads back what m_seam recorded (messages, file requests,
// modal windows) and what the database holds, through coluna, blob and quantos. Any answer or
// picked file must be queued on m_seam before the call that asks for it. init and cleanup rebuild
// the database rows, the configuration file, the globals and the seam around every test function
// and backend row.
const QString kSql = QStringLiteral("SELECT REGIAO, PRODUTO, QTD, VALOR FROM VENDAS");
// Letters for the entry keyed 00001, which verificacoes uses for user 01. Each letter unlocks one
// command: V Visualizar, A Editar, C Caminho Arquivo, L Limpar and E Extrair.
const QString kTudo = QStringLiteral("00001=ACELV");

// One cube row for inserir, with its fields in the order of the insert's columns, so aggregate
// initialisation can give only the leading ones. A member left null (QString() or QByteArray()) is
// stored as SQL NULL, not as an empty value.
struct Cubo {
    QString codigo;
    QString nome;
    QString sql = QString();
    QByteArray layout = QByteArray(); // null: none stored
    QString nomeArquivo = QString();
    QString acessos = QString();
    QString schema = QString();
};

// Builds a null QVariant that still carries type t, so the bound parameter is a typed NULL rather
// than an invalid variant.
QVariant Nulo(QMetaType::Type t)
{
    return QVariant(QMetaType(t));
}

} // namespace

// Qt test object whose private slots QTest::qExec runs. Each slot runs once per backend row from
// initTestCase_data, with init before it and cleanup after it.
class TestCuboDecisao : public QObject {
    Q_OBJECT
    cadfixture::Banco* m_banco = nullptr;
    // Created anew in every init and deleted in cleanup. It answers the windows' questions and
    // file dialogs from what the test queued, and records what was shown.
    ScriptedInteraction* m_seam = nullptr;
    // A QPointer, so it turns null when the window deletes itself on close (checked in fechar),
    // and cleanup never deletes it twice.
    QPointer<TFormCuboDecisao> m_janela;

    // Inserts one cube on the fixture's lateral connection and returns its id. The level is the
    // number of dot-separated groups, so "01.05" gets 2. A failed insert ends the whole run
    // through qFatal rather than failing a single test.
    qint64 inserir(const Cubo& c)
    {
        QSqlQuery q(QSqlDatabase::database(m_banco->lateral));
        q.prepare(QStringLiteral("INSERT INTO CONFIG_GERADOR_CUBO (CGC_CODIGO_ESTRUTURADO, CGC_NIVEL, CGC_NOME_CUBO, "
                                 "CGC_SQL, CGC_ARQUIVO, CGC_NOME_ARQUIVO, CGC_ACESSOS_USUARIO, CGC_SQL_SCHEMA, "
                                 "CGC_FILTROS_SQL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(c.codigo);
        // Level from the structured code: "01.02.03" has two dots, so the level is 3.
        q.addBindValue(c.codigo.count(u'.') + 1);
        q.addBindValue(c.nome);
        // Each optional field goes in as a typed NULL when the Cubo member is null, which is what
        // blob(...).isNull() later tests for.
        q.addBindValue(c.sql.isNull() ? Nulo(QMetaType::QString) : QVariant(c.sql));
        q.addBindValue(c.layout.isNull() ? Nulo(QMetaType::QByteArray) : QVariant(c.layout));
        q.addBindValue(c.nomeArquivo.isNull() ? Nulo(QMetaType::QString) : QVariant(c.nomeArquivo));
        q.addBindValue(c.acessos.isNull() ? Nulo(QMetaType::QString) : QVariant(c.acessos));
        q.addBindValue(c.schema.isNull() ? Nulo(QMetaType::QString) : QVariant(c.schema));
        // A fixed filter text on every row, so limpar and duplicar can check that the filter is
        // removed or copied.
        q.addBindValue(QStringLiteral("REGIAO = 'Sul'"));
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
        // The new row's id is taken as the largest id in the table, which holds only while new
        // rows get the highest id.
        return cadfixture::valor(m_banco, QStringLiteral("SELECT MAX(CGC_CODIGO_ID) FROM CONFIG_GERADOR_CUBO"))
            .toLongLong();
    }
    // Reads one column of the row with the given structured code. Both names are spliced into the
    // SQL text with arg, not bound.
    QVariant coluna(const QString& coluna, const QString& codigo) const
    {
        return cadfixture::valor(m_banco, QStringLiteral("SELECT %1 FROM CONFIG_GERADOR_CUBO WHERE "
                                                         "CGC_CODIGO_ESTRUTURADO = '%2'")
                                              .arg(coluna, codigo));
    }
    // The stored layout bytes; tests use isNull() on the result to mean that no layout is stored.
    QByteArray blob(const QString& codigo) const { return coluna(QStringLiteral("CGC_ARQUIVO"), codigo).toByteArray(); }
    // Row count of the cube table, used to prove that a command did or did not insert or delete.
    int quantos() const
    {
        return cadfixture::valor(m_banco, QStringLiteral("SELECT COUNT(*) FROM CONFIG_GERADOR_CUBO")).toInt();
    }
    // Resets VENDAS to four sales: regions Norte, Sul, Sul, Leste; products alternate P0, P1; QTD
    // is 1 to 4 and VALOR 1.5 to 4.5. So a filter like QTD > 2 keeps two rows (QTD 3 and 4), the
    // count executar checks.
    void vendas()
    {
        cadfixture::executar(m_banco, QStringLiteral("DELETE FROM VENDAS"));
        const char* regioes[] = {"Norte", "Sul", "Sul", "Leste"};
        for (int i = 0; i < 4; ++i)
            cadfixture::executar(m_banco, QStringLiteral("INSERT INTO VENDAS (DATA, CLIENTE, PRODUTO, REGIAO, VENDEDOR, "
                                                         "QTD, VALOR) VALUES ('2024-01-0%1', 'C%1', 'P%2', '%3', "
                                                         "'V', %1, %1.5)")
                                              .arg(i + 1)
                                              .arg(i % 2)
                                              .arg(QLatin1String(regioes[i])));
    }

    // Sets the global user before creating and showing the window, since what is enabled (criacao)
    // follows that user. The window is returned and also kept in m_janela for cleanup.
    TFormCuboDecisao* abrir(const QString& usuario = QStringLiteral("01"))
    {
        CodigoUsuario = usuario;
        m_janela = new TFormCuboDecisao();
        m_janela->show();
        return m_janela;
    }
    // Selects a node through the window's own SelecionarMenu and fails the test, naming the node,
    // when the current item isn't that text. It also marks the item selected, so selectedItems
    // agrees with currentItem; excluir later checks that list empties after a delete.
    void selecionar(const QString& textoNo)
    {
        m_janela->SelecionarMenu(textoNo);
        QVERIFY2(m_janela->View_Menus->currentItem() && m_janela->View_Menus->currentItem()->text(0) == textoNo,
                 qPrintable(textoNo));
        m_janela->View_Menus->currentItem()->setSelected(true);
    }
    // Texts of the tabs that are visible, in tab order, so a test can tell the list alone from the
    // four tabs of an open cube.
    QStringList abasVisiveis() const
    {
        QStringList abas;
        for (int i = 0; i < m_janela->PCCubos->count(); ++i)
            if (m_janela->PCCubos->isTabVisible(i))
                abas << m_janela->PCCubos->tabText(i);
        return abas;
    }
    QString pasta() const { return m_banco->pasta; }
    // The row fields of the open slice (PostgreSQL names the columns in lower case).
    static QStringList linhas(TFormCuboDecisao* f)
    {
        QStringList nomes;
        for (const QString& n : f->MDSlice->fields(platform::cube::Area::Rows))
            nomes << n.toUpper();
        return nomes;
    }
    // Path of the working copy that Visualizar writes. The name is appended to CaminhoRelatorios
    // as it stands.
    QString copiaTrabalho(const QString& nome) const { return CaminhoRelatorios + nome; }
    // Returns an empty array when the file can't be opened, so a missing working copy shows up as
    // a failed comparison.
    static QByteArray lerArquivo(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Creates the parent folders first. A QVERIFY failure here returns only from this helper; the
    // caller goes on.
    static void gravarArquivo(const QString& caminho, const QByteArray& conteudo)
    {
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    // A layout the slice writes: REGIAO on the rows and the sum of VALOR.
    QByteArray layoutRegiao()
    {
        platform::cube::Cube cubo;
        cubo.setRows({{QStringLiteral("REGIAO"), platform::DataType::String, {QVariant(QStringLiteral("Sul"))}},
                      {QStringLiteral("PRODUTO"), platform::DataType::String, {QVariant(QStringLiteral("P0"))}},
                      {QStringLiteral("QTD"), platform::DataType::Integer, {QVariant(1)}},
                      {QStringLiteral("VALOR"), platform::DataType::Float, {QVariant(1.5)}}});
        platform::cube::Slice fatia(&cubo);
        // Empties the slice first, so only the two steps below make up the layout.
        fatia.clear();
        fatia.moveField(QStringLiteral("REGIAO"), platform::cube::Area::Rows);
        fatia.addMeasure(QStringLiteral("VALOR"), platform::cube::Aggregate::Sum);
        return fatia.layoutText().toUtf8();
    }

private Q_SLOTS:
    // Global data: every test function runs once for SQLite and once for PostgreSQL.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }
    // Gets the backend's database, skipping when it is not available. It empties the cube table
    // and makes user 01 the administrator through the configuration file. It then sets mode "C"
    // and user 01, opens the connection, reseeds VENDAS and creates a new seam.
    void init()
    {
        QFETCH_GLOBAL(QString, backend);
        m_banco = cadfixture::banco(backend);
        if (!m_banco)
            QSKIP("PostgreSQL is not configured (GR_TEST_PG_HOST)");
        cadfixture::iniciar(m_banco);
        // Every test starts with no cubes, so ids, counts and tree contents depend only on its own
        // inserts.
        cadfixture::executar(m_banco, QStringLiteral("DELETE FROM CONFIG_GERADOR_CUBO"));
        QFile ini(pasta() + ArquivoConfiguracao);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The administrator is matched as text: criacao shows that user "1" is not treated as
        // "01".
        ini.write("[Geral]\nAdministrador=01\n");
        ini.close();
        ModoExecucao = QStringLiteral("C");
        CodigoUsuario = QStringLiteral("01");
        ClienteDMGeradorRelatorios->Conexao->open();
        vendas();
        m_seam = new ScriptedInteraction();
        // Clears this global so a value left by an earlier test does not reach the record editor.
        UltimoPrefixoGeradorCubo.clear();
    }
    // Deletes the window if it still exists, and the seam. It closes the fixture only when init
    // got a database (m_banco stays null on a skip). It removes the Usuarios folder, under which
    // the working copies are written (copiaTrabalhoFalha blocks it with a file).
    void cleanup()
    {
        if (m_janela)
            delete m_janela.data();
        delete m_seam;
        m_seam = nullptr;
        Aguarde(QString(), false);
        if (m_banco)
            cadfixture::encerrar();
        QDir(pasta() + QStringLiteral("Usuarios")).removeRecursively();
    }

    // ------------------------------------------------------------ creation

    void criacao_data()
    {
        // Which user opens the window and whether the administrator-only controls should be
        // enabled for that user.
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<bool>("administrador");
        QTest::newRow("administrador") << "01" << true;
        QTest::newRow("outro usuário") << "02" << false;
        QTest::newRow("código em outra forma") << "1" << false;
    }
    // Checks the window as it opens: title, object name and the global that points at it. It also
    // checks that only the list tab is visible and that the window fills the screen's available
    // area. The button texts and tooltips and the pop-up menu's entries in order are checked too.
    // The four record buttons and Duplicar follow the administrator flag.
    void criacao()
    {
        QFETCH(QString, usuario);
        QFETCH(bool, administrador);
        TFormCuboDecisao* f = abrir(usuario);
        QCOMPARE(f->windowTitle(), QStringLiteral("Norvix BI (Business Intelligence) - 01.01.006"));
        QCOMPARE(f->objectName(), QStringLiteral("FormCuboDecisao"));
        // The window registers itself in the FormCuboDecisao global on creation; fechar checks
        // that it is cleared again.
        QCOMPARE(FormCuboDecisao, f);
        QCOMPARE(abasVisiveis(), QStringList{QStringLiteral("Lista dos Cubos")});
        QCOMPARE(f->PCCubos->currentWidget(), f->tsListaCubos);
        QCOMPARE(f->geometry().size(), QGuiApplication::primaryScreen()->availableGeometry().size());
        QCOMPARE(f->GroupBoxCubos->title(), QStringLiteral("Lista..."));
        QCOMPARE(f->BtnVisualizar->text(), QStringLiteral("Visualizar - F2"));
        QVERIFY(f->BtnVisualizar->toolTip().isEmpty());
        QCOMPARE(f->BtnAlterarRel->toolTip(), QString::fromUtf8("Editar Relatório <F3>"));
        QCOMPARE(f->BtnNovo->toolTip(), QStringLiteral("Novo Relatorio <Alt + N> ou <F5>"));
        QCOMPARE(f->BtnFechar->toolTip(), QStringLiteral("Fechar <Esc>"));
        // Both the widget's enabled state and BotaoDisponivel must agree with the flag for each of
        // the four buttons.
        for (QPushButton* b : {f->BtnNovo, f->BtnAlterar, f->BtnExcluir, f->BtnPermissoes}) {
            QCOMPARE(b->isEnabled(), administrador);
            QCOMPARE(BotaoDisponivel(b), administrador);
        }
        QCOMPARE(f->SubMenuDuplicar->isEnabled(), administrador);
        QStringList itens;
        // Separators are written as "-" so the comparison shows their places between the entries.
        for (QAction* a : f->RxPopupMenu1->actions())
            itens << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(itens, (QStringList{"Visualizar", "-", "Editar", "-", "Caminho Arquivo", "-", "Duplicar Cubo", "-",
                                     "Limpar Cubo", "-", "Extrair Cubo"}));
        QCOMPARE(f->Button3->text(), QString::fromUtf8("Visualizar Relatório"));
        QCOMPARE(f->MenuItem1->text(), QStringLiteral("Visualizar Grid"));
        // Opening shows no message, with or without cubes.
        QVERIFY(m_seam->messages().isEmpty());
    }

    // ------------------------------------------------------------ tree

    void arvore_data()
    {
        // Codes to insert, expected tree lines (one leading space per depth level) and the warning
        // text, or empty for none.
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<QStringList>("esperado");
        QTest::addColumn<QString>("erro");
        QTest::newRow("vazia") << QStringList() << QStringList() << QString();
        QTest::newRow("pais e filhos") << QStringList{"01", "01.01", "02"}
                                       << QStringList{"01 - C01", " 01.01 - C01.01", "02 - C02"} << QString();
        // "01.01.01" has no "01.01" parent. Building stops there, so only "01" appears, "02" is
        // not reached, and one warning is shown.
        QTest::newRow("dois níveis abaixo") << QStringList{"01", "01.01.01", "02"} << QStringList{"01 - C01"}
                                            << QString::fromUtf8("Atenção ocorreu um erro na montagem dos menus");
    }
    // Walks the whole tree in pre-order and writes each node with one space per ancestor. For
    // example "01.01" under "01" becomes " 01.01 - C01.01", which is compared to the expected
    // list.
    void arvore()
    {
        QFETCH(QStringList, codigos);
        QFETCH(QStringList, esperado);
        QFETCH(QString, erro);
        for (const QString& c : codigos)
            inserir({c, QStringLiteral("C") + c});
        TFormCuboDecisao* f = abrir();
        QStringList nos;
        for (QTreeWidgetItemIterator it(f->View_Menus); *it; ++it) {
            int nivel = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++nivel;
            nos << QString(nivel, u' ') + (*it)->text(0);
        }
        QCOMPARE(nos, esperado);
        // Every node maps, by its position, to its own row.
        for (int i = 0; i < nos.size(); ++i)
            QCOMPARE(f->IdPosicao(i), coluna(QStringLiteral("CGC_CODIGO_ID"), nos.at(i).trimmed().section(u' ', 0, 0))
                                          .toString());
        if (erro.isEmpty()) {
            QVERIFY(m_seam->messages().isEmpty());
        } else {
            // Exactly one message: the build is not retried and does not warn again for the nodes
            // it skipped.
            QCOMPARE(m_seam->messages().size(), 1);
            QCOMPARE(m_seam->messages().at(0).title, QStringLiteral("Aviso"));
            QCOMPARE(m_seam->messages().at(0).text, erro); // the fixed sentence alone
        }
    }

    // Ids are always quoted: a text id holding a quote reaches the SQL doubled, and an id without
    // a digit gets no node.
    void idsComoTexto()
    {
        // Only SQLite lets the table be recreated here with a text id column.
        if (m_banco->postgres)
            QSKIP("the text ids are set up on SQLite");
        // The real table is renamed aside and a copy with VARCHAR ids takes its name; the scope
        // guard swaps them back however the test ends.
        cadfixture::executar(m_banco, QStringLiteral("ALTER TABLE CONFIG_GERADOR_CUBO RENAME TO CUBO_ORIGINAL"));
        cadfixture::executar(m_banco, QStringLiteral("CREATE TABLE CONFIG_GERADOR_CUBO (CGC_CODIGO_ID VARCHAR(20), "
                                                     "CGC_CODIGO_ESTRUTURADO VARCHAR(20), CGC_NIVEL INTEGER, "
                                                     "CGC_NOME_CUBO VARCHAR(100), CGC_DESCRICAO TEXT, "
                                                     "CGC_NOME_ARQUIVO VARCHAR(255), CGC_ARQUIVO BLOB, "
                                                     "CGC_ACESSOS_USUARIO TEXT, CGC_SQL TEXT, CGC_SQL_SCHEMA TEXT, "
                                                     "CGC_FILTROS_SQL TEXT, CGC_USUARIO_CRIACAO_ID VARCHAR(20), "
                                                     "CGC_DT_CRIACAO TIMESTAMP, CGC_USUARIO_ALTERACAO_ID VARCHAR(20))"));
        auto restaurar = qScopeGuard([this] {
            cadfixture::executar(m_banco, QStringLiteral("DROP TABLE CONFIG_GERADOR_CUBO"));
            cadfixture::executar(m_banco, QStringLiteral("ALTER TABLE CUBO_ORIGINAL RENAME TO CONFIG_GERADOR_CUBO"));
        });
        // Three rows: an id holding a quote, an id with no digit ("abc") and a plain numeric text
        // id ("12"). Only the first and last give nodes, so two top-level items are expected.
        cadfixture::executar(m_banco, QStringLiteral("INSERT INTO CONFIG_GERADOR_CUBO (CGC_CODIGO_ID, "
                                                     "CGC_CODIGO_ESTRUTURADO, CGC_NOME_CUBO) VALUES ('7''1', '01', 'A'), "
                                                     "('abc', '02', 'B'), ('12', '03', 'C')"));
        TFormCuboDecisao* f = abrir();
        QCOMPARE(f->View_Menus->topLevelItemCount(), 2);
        selecionar(QStringLiteral("01 - A"));
        f->BtnVisualizarClick();
        // InstrucaoSQL holds the last statement the window ran; the id appears quoted, with its
        // quote doubled.
        QCOMPARE(InstrucaoSQL, QStringLiteral("SELECT * FROM CONFIG_GERADOR_CUBO WHERE CGC_CODIGO_ID = '7''1'"));
        // This message means the row was read and only its layout is missing.
        QCOMPARE(m_seam->texts(), QStringList{QString::fromUtf8("Não existem cubos gerados!")}); // the row was found
        // Queued before the delete handler asks its question.
        m_seam->answer(ModalResult::Yes);
        f->BtnExcluirClick();
        // Deleted by its quoted id (an unquoted one would be an SQL error).
        QCOMPARE(quantos(), 2);
        QCOMPARE(cadfixture::valor(m_banco, QStringLiteral("SELECT COUNT(*) FROM CONFIG_GERADOR_CUBO WHERE "
                                                           "CGC_CODIGO_ID = '7''1'"))
                     .toInt(),
                 0);
        QCOMPARE(f->View_Menus->topLevelItemCount(), 1);
    }

    // ------------------------------------------------------------ keys and guards

    void teclas_data()
    {
        // Keyboard case: which user, which key with which modifiers, and what the first thing
        // shown should be.
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        // Compared against modal window names first, then message texts, as joined in teclas.
        QTest::addColumn<QString>("esperado"); // first message or modal window; "" for nothing
        const int alt = Qt::AltModifier;
        const QString editor = QStringLiteral("FormCadGeradorCubo");
        const QString excluir = QStringLiteral("Deseja excluir o cubo 02 - C02?");
        const QString fechar = QStringLiteral("Deseja fechar a tela?");
        // The administrator's Alt+N, F2 and F6 open the record editor; the same keys for user 02
        // show nothing at all.
        QTest::newRow("Alt+N") << "01" << int(Qt::Key_N) << alt << editor;
        QTest::newRow("F2 administrador") << "01" << int(Qt::Key_F2) << 0 << editor;
        QTest::newRow("F2 usuário") << "02" << int(Qt::Key_F2) << 0 << QString();
        QTest::newRow("F5 usuário") << "02" << int(Qt::Key_F5) << 0 << QString();
        QTest::newRow("Alt+N usuário") << "02" << int(Qt::Key_N) << alt << QString();
        QTest::newRow("F6") << "01" << int(Qt::Key_F6) << 0 << editor;
        QTest::newRow("Alt+A usuário") << "02" << int(Qt::Key_A) << alt << QString();
        QTest::newRow("F6 usuário") << "02" << int(Qt::Key_F6) << 0 << QString();
        QTest::newRow("Alt+E") << "01" << int(Qt::Key_E) << alt << excluir;
        QTest::newRow("Ctrl+F7") << "01" << int(Qt::Key_F7) << int(Qt::ControlModifier) << excluir;
        QTest::newRow("F7 usuário") << "02" << int(Qt::Key_F7) << 0 << QString();
        QTest::newRow("Alt+P") << "01" << int(Qt::Key_P) << alt << QStringLiteral("FormCadNivelAcessoGeradorCubo");
        QTest::newRow("F8 usuário") << "02" << int(Qt::Key_F8) << 0 << QString();
        // User 02 gets the layout message, not a permission one: for Visualizar the missing layout
        // is found before the letters (see verificacoes).
        QTest::newRow("Alt+V usuário") << "02" << int(Qt::Key_V) << alt << QString::fromUtf8("Não existem cubos gerados!");
        QTest::newRow("V sem Alt") << "02" << int(Qt::Key_V) << 0 << QString();
        // For Editar the letter is tested first, so user 02 is refused even though the row has a
        // query.
        QTest::newRow("F3 usuário") << "02" << int(Qt::Key_F3) << 0
                                    << QString::fromUtf8("Usuário sem permissão para editar o cubo de decisão!");
        QTest::newRow("Esc") << "02" << int(Qt::Key_Escape) << 0 << fechar;
        QTest::newRow("Shift+Esc") << "02" << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << fechar;
        // Alt+F4 shows nothing and leaves the window open (checked after the key).
        QTest::newRow("Alt+F4") << "01" << int(Qt::Key_F4) << alt << QString();
    }
    // The row has a query but no layout or letters. The queued No refuses every question (delete,
    // close), so the row count stays one and the window stays alive for every case.
    void teclas()
    {
        QFETCH(QString, usuario);
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(QString, esperado);
        inserir({QStringLiteral("02"), QStringLiteral("C02"), kSql});
        m_seam->answer(ModalResult::No);
        TFormCuboDecisao* f = abrir(usuario);
        selecionar(QStringLiteral("02 - C02"));
        QTest::keyClick(f->View_Menus, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
        // Modal windows are listed before texts, so an editor that opens counts as the first thing
        // seen.
        const QStringList vistos = m_seam->modalWindows() + m_seam->texts();
        if (esperado.isEmpty())
            QVERIFY2(vistos.isEmpty(), qPrintable(vistos.join(u'|')));
        else
            QCOMPARE(vistos.value(0), esperado);
        QVERIFY(m_janela); // No keeps the window open, Alt+F4 never closes it
        QCOMPARE(quantos(), 1);
    }

    void fechar_data()
    {
        // Whether Esc is pressed on the tree or on the view of the open cube's grid.
        QTest::addColumn<bool>("naGrade");
        QTest::newRow("na lista") << false;
        QTest::newRow("na grade do cubo") << true;
    }
    // The first Esc is answered No and the window stays, still connected. The second is answered
    // Yes, which disconnects and lets the window delete itself. The global pointer is then cleared
    // as well.
    void fechar()
    {
        QFETCH(bool, naGrade);
        inserir({QStringLiteral("01"), QStringLiteral("C01"), kSql, QByteArray(), QString(), kTudo});
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - C01"));
        QWidget* alvo = f->View_Menus;
        if (naGrade) {
            // Editar opens the cube on the grid tab (no layout is needed for it), giving the grid
            // view as a second place for Esc.
            f->BtnAlterarRelClick();
            QCOMPARE(f->PCCubos->currentWidget(), f->tsGrid);
            alvo = f->MDGrid->view();
        }
        m_seam->answer(ModalResult::No);
        QTest::keyClick(alvo, Qt::Key_Escape);
        QVERIFY(f->isVisible());
        QVERIFY(ClienteDMGeradorRelatorios->Conexao->connected());
        m_seam->answer(ModalResult::Yes);
        QTest::keyClick(alvo, Qt::Key_Escape);
        // Both presses ask the same question, once each.
        QCOMPARE(m_seam->texts(), QStringList(2, QStringLiteral("Deseja fechar a tela?")));
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->connected());
        // Polls for up to 5000 ms until the QPointer turns null.
        QTRY_VERIFY_WITH_TIMEOUT(!m_janela, 5000); // frees itself
        QCOMPARE(FormCuboDecisao, nullptr);
    }

    void excluir_data()
    {
        // Node to delete, messages expected, and rows left out of three.
        QTest::addColumn<QString>("no");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<int>("restam");
        // A node with a child ("01.05") is refused with no question, so all three rows remain.
        QTest::newRow("com sub-entrada") << "01 - C01"
                                         << QStringList{QString::fromUtf8("Cubo não pode ser excluido!\nExistem itens "
                                                                          "relacionados!")}
                                         << 3;
        QTest::newRow("folha sob pai") << " 01.05 - C01.05" << QStringList{"Deseja excluir o cubo 01.05 - C01.05?"} << 2;
        // "010" starts with "01" but is not under it, so it is deleted like a leaf with no child
        // check failing.
        QTest::newRow("01 não conta 010") << "010 - C010" << QStringList{"Deseja excluir o cubo 010 - C010?"} << 2;
    }
    void excluir()
    {
        QFETCH(QString, no);
        QFETCH(QStringList, mensagens);
        QFETCH(int, restam);
        for (const char* c : {"01", "01.05", "010"})
            inserir({QLatin1String(c), QStringLiteral("C") + QLatin1String(c)});
        TFormCuboDecisao* f = abrir();
        // Expands every node before selecting, so nodes at any depth are found by their text.
        f->BtnExpandirArvoreClick();
        selecionar(no.trimmed());
        m_seam->answer(ModalResult::Yes);
        f->BtnExcluirClick();
        QCOMPARE(m_seam->texts(), mensagens);
        QCOMPARE(quantos(), restam);
        // After a delete the tree keeps no selected node.
        if (restam == 2)
            QVERIFY(f->View_Menus->selectedItems().isEmpty());
    }

    // ------------------------------------------------------------ letters and order of checks

    void verificacoes_data()
    {
        // Command letter to drive, whether a layout is stored, the query, the letters for user 01,
        // and the expected warning.
        QTest::addColumn<QString>("comando");
        QTest::addColumn<bool>("comLayout");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("letras");
        QTest::addColumn<QString>("mensagem"); // "" when the command goes through
        // The messages below show the order of checks per command. Visualizar tests layout, then
        // query, then letter; Editar tests letter, then query, and needs no layout.
        const QString semLayout = QString::fromUtf8("Não existem cubos gerados!");
        const QString semSql = QString::fromUtf8("Não existe o comando sql!");
        QTest::newRow("visualizar sem layout nem letra") << "V" << false << kSql << "" << semLayout;
        QTest::newRow("visualizar sql vazio antes da letra") << "V" << true << "" << "" << semSql;
        QTest::newRow("visualizar sem V")
            << "V" << true << kSql << "ACEL" << QString::fromUtf8("Usuário sem permissão para visualizar o cubo de decisão!");
        // A lower-case "v" passes, so letters are compared without regard to case.
        QTest::newRow("visualizar") << "V" << true << kSql << "v" << "";
        QTest::newRow("editar sem A, letra antes do sql")
            << "A" << true << "" << "V" << QString::fromUtf8("Usuário sem permissão para editar o cubo de decisão!");
        QTest::newRow("editar sem sql") << "A" << false << "" << "A" << semSql;
        QTest::newRow("editar sem layout") << "A" << false << kSql << "A" << "";
        QTest::newRow("editar com layout") << "A" << true << kSql << "A" << "";
        QTest::newRow("caminho sem C")
            << "C" << true << kSql << "AELV"
            << QString::fromUtf8("Usuário sem permissão para alterar o caminho do cubo de decisão!");
        QTest::newRow("limpar sem L") << "L" << true << kSql << "ACEV"
                                      << QString::fromUtf8("Usuário sem permissão para limpar o cubo de decisão!");
        QTest::newRow("extrair sem E") << "E" << false << kSql << "ACLV"
                                       << QString::fromUtf8("Usuário sem permissão para extrair o cubo de decisão!");
        // Extrair with its letter but no layout is refused with its own sentence.
        QTest::newRow("extrair sem layout") << "E" << false << kSql << "E"
                                            << QString::fromUtf8("Não existem cubos de decisão cadastrados!");
    }
    void verificacoes()
    {
        QFETCH(QString, comando);
        QFETCH(bool, comLayout);
        QFETCH(QString, sql);
        QFETCH(QString, letras);
        QFETCH(QString, mensagem);
        // The administrator too needs the letters.
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), sql, comLayout ? layoutRegiao() : QByteArray(),
                 comLayout ? QStringLiteral("VENDAS.MDS") : QString(),
                 letras.isEmpty() ? QString() : QStringLiteral("00001=") + letras});
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - Vendas"));
        // Each command letter is sent to its own handler; any other letter goes to Extrair.
        const char c = comando.at(0).toLatin1();
        if (c == 'V')
            f->BtnVisualizarClick();
        else if (c == 'A')
            f->BtnAlterarRelClick();
        else if (c == 'C')
            f->SubMenuCaminhoRelatrioClick();
        else if (c == 'L')
            f->SubMenuLimparRelatorioClick();
        else
            f->SubMenuExtrairRelatorioClick();
        // A refused command shows exactly one warning titled "Aviso", leaves only the list tab and
        // stores nothing new.
        if (!mensagem.isEmpty()) {
            QCOMPARE(m_seam->texts(), QStringList{mensagem});
            QCOMPARE(m_seam->messages().at(0).title, QStringLiteral("Aviso"));
            QCOMPARE(abasVisiveis(), QStringList{QStringLiteral("Lista dos Cubos")});
            // The layout column is still NULL exactly when none was inserted.
            QCOMPARE(blob(QStringLiteral("01")).isNull(), !comLayout); // nothing changed
            return;
        }
        QVERIFY2(m_seam->texts().isEmpty(), qPrintable(m_seam->texts().join(u'|')));
        // A command that goes through opens the cube: four tabs, the grid current, the cube active
        // with the four sales rows and the query in the SQL page.
        QCOMPARE(abasVisiveis(),
                 (QStringList{"Lista dos Cubos", QString::fromUtf8("Cubo de Decisão"), QString::fromUtf8("Gráfico"),
                              "Consulta SQL"}));
        QCOMPARE(f->PCCubos->currentWidget(), f->tsGrid);
        QVERIFY(f->MDCube->active());
        QCOMPARE(f->MDCube->rowCount(), 4);
        QCOMPARE(f->MDCube->caption(), QStringLiteral("01 - Vendas"));
        QCOMPARE(f->DBXQueryMemo->toPlainText(), kSql);
        // With a stored layout, REGIAO is back on the rows; without one the slice has no row
        // fields.
        QCOMPARE(linhas(f),
                 comLayout ? QStringList{QStringLiteral("REGIAO")} : QStringList());
        // Visualizar writes the working copy under the upper-cased name, Editar under the stored one.
        if (comLayout)
            QCOMPARE(lerArquivo(copiaTrabalho(QStringLiteral("VENDAS.MDS"))), layoutRegiao());
    }

    // A layout saved, stored, cleared and extracted, checked in the database byte for byte.
    void layoutArmazenado()
    {
        // Code 01.02 (level 2) with a query but no layout, entries for two users separated by
        // CRLF, and a schema, so the checks below see which columns a save or Limpar touches.
        inserir({QStringLiteral("01.02"), QStringLiteral("Vendas"), kSql, QByteArray(), QString(),
                 QStringLiteral("00002=V\r\n00001=ACELV"), QStringLiteral("esquema-1")});
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01.02 - Vendas"));

        // Editar without a stored layout: the save asks for a file, proposed in the program folder.
        f->BtnAlterarRelClick();
        // No stored layout means no working-copy path, which is why the save below asks for a
        // file.
        QVERIFY(f->ArquivoLayout.isEmpty());
        f->MDSlice->moveField(QStringLiteral("REGIAO"), platform::cube::Area::Rows);
        f->MDSlice->addMeasure(QStringLiteral("VALOR"), platform::cube::Aggregate::Sum);
        const QString escolhido = pasta() + QStringLiteral("layouts/Meu_Layout.mds");
        QDir().mkpath(pasta() + QStringLiteral("layouts"));
        m_seam->pickFile(escolhido);
        // Saving the scheme asks for a file once. The proposed name is code, " - " and cube name
        // plus ".MDS", in the program folder, with overwrite confirmation and suffix MDS.
        f->MDGrid->requestSaveScheme();
        QCOMPARE(m_seam->fileRequests().size(), 1);
        const platform::ui::FileRequest pedido = m_seam->fileRequests().at(0);
        QCOMPARE(pedido.fileName, QStringLiteral("01.02 - Vendas.MDS"));
        // The folder comes without the trailing separator that pasta() has.
        QCOMPARE(pedido.folder + u'/', pasta());
        QVERIFY(pedido.confirmOverwrite);
        QCOMPARE(pedido.defaultSuffix, QStringLiteral("MDS"));
        const QByteArray primeiro = lerArquivo(escolhido);
        QVERIFY(primeiro.toUpper().contains("REGIAO"));
        // The chosen file and the stored blob hold the same bytes.
        QCOMPARE(blob(QStringLiteral("01.02")), primeiro);
        // The stored name is the chosen file's name upper-cased: "Meu_Layout.mds" becomes
        // "MEU_LAYOUT.MDS".
        QCOMPARE(coluna(QStringLiteral("CGC_NOME_ARQUIVO"), QStringLiteral("01.02")).toString(),
                 QStringLiteral("MEU_LAYOUT.MDS"));
        // Saving stores the query again with a line break added; the schema is kept, and the user
        // who changed it is 01.
        QCOMPARE(coluna(QStringLiteral("CGC_SQL"), QStringLiteral("01.02")).toString(), kSql + u'\n');
        QCOMPARE(coluna(QStringLiteral("CGC_SQL_SCHEMA"), QStringLiteral("01.02")).toString(), QStringLiteral("esquema-1"));
        QCOMPARE(coluna(QStringLiteral("CGC_USUARIO_ALTERACAO_ID"), QStringLiteral("01.02")).toString(),
                 QStringLiteral("01"));
        // After the save the window is back on the list with the cube closed.
        QCOMPARE(abasVisiveis(), QStringList{QStringLiteral("Lista dos Cubos")});
        QVERIFY(!f->MDCube->active());

        // Visualizar, change the layout and save: written over the working copy, stored back, no question.
        f->BtnVisualizarClick();
        // Visualizar writes the working copy under the stored upper-cased name.
        const QString copia = copiaTrabalho(QStringLiteral("MEU_LAYOUT.MDS"));
        QCOMPARE(lerArquivo(copia), primeiro);
        QCOMPARE(linhas(f), QStringList{QStringLiteral("REGIAO")});
        f->MDSlice->moveField(QStringLiteral("PRODUTO"), platform::cube::Area::Columns);
        // With a working copy known, the save writes over it: the file-request count stays at one
        // and nothing is asked.
        f->MDGrid->requestSaveScheme();
        QCOMPARE(m_seam->fileRequests().size(), 1);
        QVERIFY(m_seam->texts().isEmpty());
        const QByteArray segundo = lerArquivo(copia);
        QVERIFY(segundo != primeiro);
        QCOMPARE(blob(QStringLiteral("01.02")), segundo);
        QCOMPARE(coluna(QStringLiteral("CGC_NOME_ARQUIVO"), QStringLiteral("01.02")).toString(),
                 QStringLiteral("MEU_LAYOUT.MDS"));

        // Extrair proposes the stored name; a name without ".MDS" gets it.
        m_seam->pickFile(pasta() + QStringLiteral("saida"));
        f->SubMenuExtrairRelatorioClick();
        QCOMPARE(m_seam->fileRequests().last().fileName, QStringLiteral("MEU_LAYOUT.MDS"));
        QCOMPARE(lerArquivo(pasta() + QStringLiteral("SAIDA.MDS")), segundo);

        // Limpar takes the query, its schema and the filter text with the layout.
        f->SubMenuLimparRelatorioClick();
        // Limpar sets all five columns to NULL, including the query and the filter text, not just
        // the layout.
        for (const char* c : {"CGC_ARQUIVO", "CGC_NOME_ARQUIVO", "CGC_SQL", "CGC_SQL_SCHEMA", "CGC_FILTROS_SQL"})
            QVERIFY2(coluna(QLatin1String(c), QStringLiteral("01.02")).isNull(), c);
        // The access entries survive Limpar unchanged, CRLF included.
        QCOMPARE(coluna(QStringLiteral("CGC_ACESSOS_USUARIO"), QStringLiteral("01.02")).toString(),
                 QStringLiteral("00002=V\r\n00001=ACELV"));
        // With layout and query gone, both commands now stop at their first check, one message
        // each.
        f->BtnVisualizarClick();
        f->BtnAlterarRelClick();
        QCOMPARE(m_seam->texts(), (QStringList{QString::fromUtf8("Não existem cubos gerados!"),
                                               QString::fromUtf8("Não existe o comando sql!")}));
    }

    void caminhoArquivo_data()
    {
        // Query of the row, file picked relative to the program folder, messages expected, and
        // stored name expected.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("escolhido"); // relative to the program folder
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<QString>("gravado"); // stored file name; "" when nothing is stored
        // "vendas" without extension is found as "vendas.mds" and stored as "VENDAS.MDS", the same
        // as the name given with its extension.
        QTest::newRow("sem extensão") << kSql << "Layouts/vendas" << QStringList() << "VENDAS.MDS";
        QTest::newRow("com extensão") << kSql << "Layouts/vendas.mds" << QStringList() << "VENDAS.MDS";
        QTest::newRow("inexistente") << kSql << "Layouts/outro" << QStringList{QString::fromUtf8("Arquivo não encontrado\"")}
                                     << "";
        QTest::newRow("sem sql") << "" << "Layouts/vendas"
                                 << QStringList{QString::fromUtf8("É preciso informar a consulta SQL!")} << "";
        // A blank file name is refused with its own sentence and stores nothing.
        QTest::newRow("nome em branco") << kSql << "  " << QStringList{QString::fromUtf8("Informe o nome do cubo de decisão!")}
                                        << "";
    }
    void caminhoArquivo()
    {
        QFETCH(QString, sql);
        QFETCH(QString, escolhido);
        QFETCH(QStringList, mensagens);
        QFETCH(QString, gravado);
        // The row has a query, all letters and no layout; the layout file is written to disk
        // before the window opens.
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), sql, QByteArray(), QString(), kTudo});
        const QByteArray conteudo = layoutRegiao();
        gravarArquivo(pasta() + QStringLiteral("Layouts/vendas.mds"), conteudo);
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - Vendas"));
        // A blank name is passed as it is, not joined to the folder, so the dialog returns blank
        // text.
        m_seam->pickFile(escolhido.trimmed().isEmpty() ? escolhido : pasta() + escolhido);
        f->SubMenuCaminhoRelatrioClick();
        QCOMPARE(m_seam->texts(), mensagens);
        // The dialog is always offered with the single filter for .mds files.
        QCOMPARE(m_seam->fileRequests().at(0).filters, QStringList{QString::fromUtf8("Cubo Decisão (*.mds)")});
        if (gravado.isEmpty()) {
            QVERIFY(blob(QStringLiteral("01")).isNull());
            return;
        }
        // The file's bytes are stored as the layout, with the expected upper-cased name.
        QCOMPARE(blob(QStringLiteral("01")), conteudo);
        QCOMPARE(coluna(QStringLiteral("CGC_NOME_ARQUIVO"), QStringLiteral("01")).toString(), gravado);
        // A stored layout is replaced only after the question.
        m_seam->answer(ModalResult::No);
        f->SubMenuCaminhoRelatrioClick();
        QCOMPARE(m_seam->texts().last(), QString::fromUtf8("Já existe um cubo de decisão gerado. Deseja alterar?"));
        QCOMPARE(m_seam->fileRequests().size(), 1);
    }

    // Executar runs the page's text; after Visualizar it loads the working copy again as it stands.
    void executar()
    {
        // The cube has a layout and every letter, so Visualizar opens it without a message.
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), kSql, layoutRegiao(), QStringLiteral("vendas.mds"),
                 kTudo});
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - Vendas"));
        f->BtnVisualizarClick();
        f->DBXQueryMemo->setPlainText(QStringLiteral("SELECT REGIAO, PRODUTO, QTD, VALOR FROM VENDAS WHERE QTD > 2"));
        // Runs the edited query: only QTD 3 and 4 pass, giving two rows, while the layout stays
        // and nothing is written to the database.
        f->Button1Click();
        QCOMPARE(f->MDCube->rowCount(), 2);
        QCOMPARE(linhas(f), QStringList{QStringLiteral("REGIAO")});
        QCOMPARE(blob(QStringLiteral("01")), layoutRegiao()); // nothing stored
        // A query of blanks and line breaks is refused, and the cube keeps its previous two rows.
        f->DBXQueryMemo->setPlainText(QStringLiteral("  \n "));
        f->Button1Click();
        QCOMPARE(m_seam->texts(), QStringList{QStringLiteral("Informe a consulta do cubo!")});
        QCOMPARE(f->MDCube->rowCount(), 2);
        // Back to the list closes the cube and hides its tabs.
        f->PCCubos->setCurrentWidget(f->tsListaCubos);
        // Leaving for the list tab is enough to close the cube and hide the other three tabs.
        QVERIFY(!f->MDCube->active());
        QCOMPARE(abasVisiveis(), QStringList{QStringLiteral("Lista dos Cubos")});
    }

    // A query with two columns of one name (case aside): the cube says which names, once each.
    void colunasRepetidas()
    {
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), kSql, layoutRegiao(), QStringLiteral("vendas.mds"),
                 kTudo});
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - Vendas"));
        f->BtnVisualizarClick();
        QVERIFY2(m_seam->texts().isEmpty(), qPrintable(m_seam->texts().join(u'|')));
        // NOME appears three times (once in lower case) and QTD twice, so each is listed once and
        // in that order.
        f->DBXQueryMemo->setPlainText(QStringLiteral("SELECT V.REGIAO AS NOME, V.PRODUTO AS nome, V.PRODUTO AS NOME, "
                                                     "V.QTD, V.VALOR AS QTD FROM VENDAS V"));
        f->Button1Click();
        // The cube still opens; the message is a warning, not a refusal.
        QVERIFY(f->MDCube->active());
        QVERIFY(!m_seam->texts().isEmpty());
        // PostgreSQL gives unquoted names in lower case.
        const QString esperado = QString::fromUtf8("A consulta do cubo tem mais de uma coluna com o nome: NOME, QTD.\n"
                                                   "Só a primeira pode ser usada no cubo; dê às outras um nome próprio "
                                                   "na consulta (AS).");
        // Compared without regard to case because PostgreSQL returns unquoted names in lower case.
        QVERIFY2(m_seam->texts().first().compare(esperado, Qt::CaseInsensitive) == 0, qPrintable(m_seam->texts().first()));
    }

    // Alt+V or F3 on an open cube loads the layout again but keeps the rows; Executar fetches them again.
    void cuboAberto_data()
    {
        // Key pressed on the open grid and rows expected right after it.
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("esperadas");
        QTest::newRow("Alt+V") << int(Qt::Key_V) << 4;
        QTest::newRow("F3") << int(Qt::Key_F3) << 4;
    }
    void cuboAberto()
    {
        QFETCH(int, tecla);
        QFETCH(int, esperadas);
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), kSql, layoutRegiao(), QStringLiteral("V.MDS"), kTudo});
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - Vendas"));
        f->BtnVisualizarClick();
        QCOMPARE(f->MDCube->rowCount(), 4);
        // A fifth sale is added while the cube is open, and the slice is emptied, to tell
        // reloading the layout from fetching the rows.
        cadfixture::executar(m_banco, QStringLiteral("INSERT INTO VENDAS (REGIAO, PRODUTO, QTD, VALOR) VALUES ('Sul', 'P9', "
                                                     "9, 9.5)"));
        f->MDSlice->clear();
        // Alt+V needs the Alt modifier; F3 is pressed alone.
        QTest::keyClick(f->MDGrid->view(), Qt::Key(tecla), tecla == Qt::Key_V ? Qt::AltModifier : Qt::NoModifier);
        QVERIFY2(m_seam->texts().isEmpty(), qPrintable(m_seam->texts().join(u'|')));
        // The key brings REGIAO back but the row count stays four; only Button1Click fetches again
        // and sees five.
        QCOMPARE(f->MDCube->rowCount(), esperadas);
        QCOMPARE(linhas(f), QStringList{QStringLiteral("REGIAO")});
        f->Button1Click();
        QCOMPARE(f->MDCube->rowCount(), 5);
    }

    // A working copy that cannot be written is told with the fixed sentence and its path alone.
    void copiaTrabalhoFalha()
    {
        // The stored name "v.mds" is used upper-cased, "V.MDS", in the path of the error.
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), kSql, layoutRegiao(), QStringLiteral("v.mds"), kTudo});
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - Vendas"));
        // A plain file named Usuarios stands where the working copies' folder must be created, so
        // writing the copy fails.
        gravarArquivo(pasta() + QStringLiteral("Usuarios"), "no way"); // a file where the folder goes
        // The blocking file is removed however the test ends, before cleanup removes the folder.
        auto remover = qScopeGuard([this] { QFile::remove(pasta() + QStringLiteral("Usuarios")); });
        f->BtnVisualizarClick();
        QCOMPARE(m_seam->texts(), QStringList{QStringLiteral("Erro ao tentar salvar o arquivo no caminho: [") +
                                              copiaTrabalho(QStringLiteral("V.MDS")) + u']'});
        // The cube is not opened after the failure, and only the list tab remains.
        QVERIFY(!f->MDCube->active());
        QCOMPARE(abasVisiveis(), QStringList{QStringLiteral("Lista dos Cubos")});
    }

    // Enter in the SQL text adds its line break and moves the focus on.
    void enterNoSql()
    {
        // Editar without a layout still opens the cube with its query, giving the SQL page to type
        // in.
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), kSql, QByteArray(), QString(), kTudo});
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - Vendas"));
        f->BtnAlterarRelClick();
        f->PCCubos->setCurrentWidget(f->tsConsultaSQL);
        // The window must really be shown for the focus checks below to mean anything.
        QVERIFY(cadfixture::mostrar(f));
        f->DBXQueryMemo->setFocus();
        f->DBXQueryMemo->moveCursor(QTextCursor::End);
        // The cursor is at the end, so Return adds the line break after the query text.
        QTest::keyClick(f->DBXQueryMemo, Qt::Key_Return);
        QCOMPARE(f->DBXQueryMemo->toPlainText(), kSql + u'\n');
        QVERIFY(!f->DBXQueryMemo->hasFocus());
    }

    // The save layout tests no letter: a user with V alone stores the layout it changed.
    void salvarSoComV()
    {
        // User 02 has only the letter V, and a layout is stored.
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), kSql, layoutRegiao(), QStringLiteral("V.MDS"),
                 QStringLiteral("00002=V")});
        TFormCuboDecisao* f = abrir(QStringLiteral("02"));
        selecionar(QStringLiteral("01 - Vendas"));
        f->BtnVisualizarClick();
        f->MDSlice->moveField(QStringLiteral("PRODUTO"), platform::cube::Area::Columns);
        // The save asks nothing of a user with V alone; the working copy's new bytes become the
        // stored layout, and user 02 is recorded as the one who changed it.
        f->MDGrid->requestSaveScheme();
        QVERIFY2(m_seam->texts().isEmpty(), qPrintable(m_seam->texts().join(u'|')));
        QCOMPARE(blob(QStringLiteral("01")), lerArquivo(copiaTrabalho(QStringLiteral("V.MDS"))));
        QVERIFY(blob(QStringLiteral("01")) != layoutRegiao());
        QCOMPARE(coluna(QStringLiteral("CGC_USUARIO_ALTERACAO_ID"), QStringLiteral("01")).toString(), QStringLiteral("02"));
    }

    // A cube loaded from a cube file of another name: Yes stores the layout, No leaves the stored one.
    void perguntaDoArquivoDeCubo_data()
    {
        QTest::addColumn<bool>("sim");
        QTest::newRow("Sim") << true;
        QTest::newRow("Não") << false;
    }
    void perguntaDoArquivoDeCubo()
    {
        QFETCH(bool, sim);
        // Stored layout "V.MDS"; after Visualizar the cube's file name is set to another file,
        // "dados/vendas.cube".
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), kSql, layoutRegiao(), QStringLiteral("V.MDS"), kTudo});
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - Vendas"));
        f->BtnVisualizarClick();
        f->MDCube->setFileName(pasta() + QStringLiteral("dados/vendas.cube"));
        f->MDSlice->moveField(QStringLiteral("PRODUTO"), platform::cube::Area::Columns);
        m_seam->answer(sim ? ModalResult::Yes : ModalResult::No);
        // Saving now asks whether to replace. The question names both files upper-cased, the cube
        // file ("VENDAS.CUBE") and the stored layout name ("V.MDS").
        f->MDGrid->requestSaveScheme();
        QCOMPARE(m_seam->texts(),
                 QStringList{QString::fromUtf8("Foi criado um novo cubo de decisão. Deseja substituir o cubo de decisão "
                                               "existente [VENDAS.CUBE] por este [V.MDS] ?")});
        // Yes stores the changed layout; No leaves the original bytes.
        QCOMPARE(blob(QStringLiteral("01")) == layoutRegiao(), !sim);
        // Either answer returns the window to the list.
        QCOMPARE(abasVisiveis(), QStringList{QStringLiteral("Lista dos Cubos")});
    }

    // The report pop-up opens at the pointer over the button, else at the button's corner.
    void menuRelatorio()
    {
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), kSql, QByteArray(), QString(), kTudo});
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - Vendas"));
        f->BtnAlterarRelClick();
        // The window must be exposed for mapToGlobal and the pointer to give screen positions.
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const QPoint dentro = f->Button3->mapToGlobal(QPoint(f->Button3->width() / 2, f->Button3->height() / 2));
        // Some platforms ignore setPos, so the pointer case is checked only when the pointer
        // really moved there.
        QCursor::setPos(dentro);
        f->Button3Click();
        f->PrintPopupMenu->hide();
        if (QCursor::pos() == dentro)
            QCOMPARE(f->PosicaoMenuRelatorio, dentro);
        // With the pointer outside the button, the pop-up is placed at the button's corner offset
        // by 3 pixels each way.
        QCursor::setPos(f->Button3->mapToGlobal(QPoint(-50, -50)));
        f->Button3Click();
        f->PrintPopupMenu->hide();
        QCOMPARE(f->PosicaoMenuRelatorio, f->Button3->mapToGlobal(QPoint(3, 3)));
        // "Visualizar Grid" prepares the grid's report and opens its preview.
        f->MDSlice->moveField(QStringLiteral("REGIAO"), platform::cube::Area::Rows);
        f->MDSlice->addMeasure(QStringLiteral("VALOR"), platform::cube::Aggregate::Sum);
        // With a layout on the grid, Visualizar Grid shows no message and opens exactly one modal
        // window, the preview.
        f->MenuItem1->trigger();
        QVERIFY2(m_seam->texts().isEmpty(), qPrintable(m_seam->texts().join(u'|')));
        QCOMPARE(m_seam->modalWindows().size(), 1);
    }

    // ------------------------------------------------------------ record editor

    void cadastro_data()
    {
        // Codes already stored, keys typed into the code field, expected warning, and expected
        // CGC_NIVEL of the saved row.
        QTest::addColumn<QStringList>("existentes");
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<int>("nivel");
        // The digits are typed without dots: "0102" is saved as 01.02 under the existing 01.
        QTest::newRow("01.02 sob 01") << QStringList{"01"} << "0102" << "" << 2;
        QTest::newRow("quatro grupos com pai") << QStringList{"01", "01.02", "01.02.03"} << "01020304" << "" << 9;
        // "01020304" needs the parent 01.02.03, which is missing, so nothing is saved.
        QTest::newRow("quatro grupos sem pai")
            << QStringList{"01", "01.02"} << "01020304"
            << QString::fromUtf8("O código do cubo [ 01.02.03 ] não existe. Informe um existente!") << 0;
        QTest::newRow("duplicado") << QStringList{"01", "01.02"} << "0102"
                                   << QString::fromUtf8("O código do cubo [ 01.02 ] já existe!") << 0;
    }
    // The handler runs while the editor is modal. It clears the code field, types the digits,
    // gives the name "novo" and a two-line query, then saves with Alt+S. When a warning is
    // expected, it closes the editor with Esc.
    void cadastro()
    {
        QFETCH(QStringList, existentes);
        QFETCH(QString, teclas);
        QFETCH(QString, aviso);
        QFETCH(int, nivel);
        for (const QString& c : existentes)
            inserir({c, QStringLiteral("C") + c});
        TFormCuboDecisao* f = abrir();
        const int antes = quantos();
        bool rodou = false;
        // Returns 0 both when the dialog is not the editor and after driving it; rodou proves the
        // editor was reached.
        m_seam->onModalNamed(QStringLiteral("FormCadGeradorCubo"), [&](QDialog* d) {
            auto* e = qobject_cast<TFormCadGeradorCubo*>(d);
            if (!e || !cadfixture::mostrar(e))
                return 0;
            rodou = true;
            // QCOMPARE returns from its function on failure, which would not compile in an
            // int-returning handler, so it is wrapped in a void lambda.
            [&] { QCOMPARE(e->windowTitle(), QStringLiteral("Cadastro dos Cubos")); }();
            e->dbedit_codigo_id->setFocus();
            e->dbedit_codigo_id->selectAll();
            // Select-all then Delete empties the code field, and Home puts the cursor at its start
            // before typing.
            QTest::keyClick(e->dbedit_codigo_id, Qt::Key_Delete);
            QTest::keyClick(e->dbedit_codigo_id, Qt::Key_Home);
            QTest::keyClicks(e->dbedit_codigo_id, teclas);
            e->dbedit_descricao->setFocus();
            QTest::keyClicks(e->dbedit_descricao, QStringLiteral("novo"));
            e->DBXQueryMemo->setPlainText(QStringLiteral("SELECT *\nFROM VENDAS"));
            QTest::keyClick(e->dbedit_descricao, Qt::Key_S, Qt::AltModifier);
            // A refused save leaves the editor open, so Esc is needed to return.
            if (!aviso.isEmpty())
                QTest::keyClick(e->dbedit_descricao, Qt::Key_Escape);
            return 0;
        });
        // F2 is how the administrator opens the editor for a new cube (see teclas).
        QTest::keyClick(f->View_Menus, Qt::Key_F2);
        QVERIFY(rodou);
        if (!aviso.isEmpty()) {
            QCOMPARE(m_seam->texts(), QStringList{aviso});
            QCOMPARE(quantos(), antes);
            return;
        }
        QVERIFY2(m_seam->texts().isEmpty(), qPrintable(m_seam->texts().join(u'|')));
        QCOMPARE(quantos(), antes + 1);
        // The typed name "novo" is stored upper-cased, and it identifies the new row.
        const QString codigo = cadfixture::texto(
            m_banco, QStringLiteral("SELECT CGC_CODIGO_ESTRUTURADO FROM CONFIG_GERADOR_CUBO WHERE CGC_NOME_CUBO = 'NOVO'"));
        QCOMPARE(coluna(QStringLiteral("CGC_NIVEL"), codigo).toInt(), nivel);
        // The query is stored with a line break added, the schema empty, and user 01 as creator.
        QCOMPARE(coluna(QStringLiteral("CGC_SQL"), codigo).toString(), QStringLiteral("SELECT *\nFROM VENDAS\n"));
        QCOMPARE(coluna(QStringLiteral("CGC_SQL_SCHEMA"), codigo).toString(), QString());
        QCOMPARE(coluna(QStringLiteral("CGC_USUARIO_CRIACAO_ID"), codigo).toString(), QStringLiteral("01"));
        // The window selects the saved cube.
        QCOMPARE(f->View_Menus->currentItem()->text(0), codigo + QStringLiteral(" - NOVO"));
    }

    // Alter with Esc after the SQL changed keeps the stored query; the query builder, cancelled,
    // gives back the text and schema it was given.
    void cadastroSemSalvar()
    {
        // The cube has a query and schema but no letters; opening the editor through BtnAlterar
        // needs none.
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), kSql, QByteArray(), QString(), QString(),
                 QStringLiteral("esquema")});
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - Vendas"));
        m_seam->onModalNamed(QStringLiteral("FormCadGeradorCubo"), [&](QDialog* d) {
            auto* e = qobject_cast<TFormCadGeradorCubo*>(d);
            if (!e || !cadfixture::mostrar(e))
                return 0;
            // Void lambda, for the same QCOMPARE reason as in cadastro.
            [&] {
                QCOMPARE(e->DBXQueryMemo->toPlainText(), kSql);
                QCOMPARE(e->Schema, QStringLiteral("esquema"));
                e->DBXQueryMemo->setPlainText(QStringLiteral("SELECT 1"));
                // The query builder gets no handler here; after it returns, the memo and schema
                // are what they were before it opened.
                e->BtnEditarSQLClick();
                QCOMPARE(e->DBXQueryMemo->toPlainText(), QStringLiteral("SELECT 1"));
                QCOMPARE(e->Schema, QStringLiteral("esquema"));
            }();
            // Esc discards the changed query.
            QTest::keyClick(e->DBXQueryMemo, Qt::Key_Escape);
            return 0;
        });
        f->BtnAlterarClick();
        // The builder was opened as a modal window named QueryBuilderWindow.
        QVERIFY(m_seam->modalWindows().contains(QStringLiteral("QueryBuilderWindow")));
        // The stored query and the selected node stay as they were.
        QCOMPARE(coluna(QStringLiteral("CGC_SQL"), QStringLiteral("01")).toString(), kSql);
        QCOMPARE(f->View_Menus->currentItem()->text(0), QStringLiteral("01 - Vendas"));
    }

    // Duplicar opens the editor on a copy holding the query, schema, layout and letters.
    void duplicar()
    {
        const QByteArray layout = layoutRegiao();
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), kSql, layout, QStringLiteral("vendas.mds"), kTudo,
                 QStringLiteral("esquema")});
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - Vendas"));
        m_seam->onModalNamed(QStringLiteral("FormCadGeradorCubo"), [&](QDialog* d) {
            auto* e = qobject_cast<TFormCadGeradorCubo*>(d);
            if (!e || !cadfixture::mostrar(e))
                return 0;
            // Types "02" at the start of the code field and saves through the button.
            e->dbedit_codigo_id->setFocus();
            QTest::keyClick(e->dbedit_codigo_id, Qt::Key_Home);
            QTest::keyClicks(e->dbedit_codigo_id, QStringLiteral("02"));
            e->dbedit_descricao->setFocus();
            e->BtnSalvarClick();
            return 0;
        });
        f->SubMenuDuplicarClick();
        QCOMPARE(quantos(), 2);
        // The copy's name gains the "Cópia de " prefix. The file name is upper-cased, the query
        // gains a line break, and layout, schema, filter and letters are copied.
        QCOMPARE(coluna(QStringLiteral("CGC_NOME_CUBO"), QStringLiteral("02")).toString(), QString::fromUtf8("Cópia de Vendas"));
        QCOMPARE(coluna(QStringLiteral("CGC_NOME_ARQUIVO"), QStringLiteral("02")).toString(), QStringLiteral("VENDAS.MDS"));
        QCOMPARE(blob(QStringLiteral("02")), layout);
        QCOMPARE(coluna(QStringLiteral("CGC_SQL"), QStringLiteral("02")).toString(), kSql + u'\n');
        QCOMPARE(coluna(QStringLiteral("CGC_SQL_SCHEMA"), QStringLiteral("02")).toString(), QStringLiteral("esquema"));
        QCOMPARE(coluna(QStringLiteral("CGC_FILTROS_SQL"), QStringLiteral("02")).toString(), QStringLiteral("REGIAO = 'Sul'"));
        QCOMPARE(coluna(QStringLiteral("CGC_ACESSOS_USUARIO"), QStringLiteral("02")).toString(), kTudo);
        // Only the administrator can start it.
        delete m_janela.data();
        f = abrir(QStringLiteral("02"));
        selecionar(QStringLiteral("01 - Vendas"));
        // For user 02 Duplicar starts nothing, so the count stays at two.
        f->SubMenuDuplicarClick();
        QCOMPARE(quantos(), 2);
    }

    // ------------------------------------------------------------ permission editor

    void permissoes()
    {
        // Users 02 and 03 belong to branch 01; user 09 to branch 02.
        for (const char* u : {"02", "03"})
            cadfixture::executar(m_banco, QStringLiteral("INSERT INTO TBUSUARIOSSENHAS (CODIGO, NOME, CODFILIAL) "
                                                         "VALUES ('%1', 'USUARIO %1', '01')")
                                              .arg(QLatin1String(u)));
        cadfixture::executar(m_banco, QStringLiteral("INSERT INTO TBUSUARIOSSENHAS (CODIGO, NOME, CODFILIAL) "
                                                     "VALUES ('09', 'OUTRA FILIAL', '02')"));
        // The existing access entry is for user 09, in lower case.
        inserir({QStringLiteral("01"), QStringLiteral("Vendas"), kSql, layoutRegiao(), QStringLiteral("V.MDS"),
                 QStringLiteral("00009=ac")});
        // Sets the branch to 01, so users 02 and 03 belong to it and 09 does not.
        CodigoFilial = QStringLiteral("01");
        TFormCuboDecisao* f = abrir();
        selecionar(QStringLiteral("01 - Vendas"));
        bool rodou = false;
        m_seam->onModalNamed(QStringLiteral("FormCadNivelAcessoGeradorCubo"), [&](QDialog* d) {
            auto* e = qobject_cast<TFormCadNivelAcessoGeradorCubo*>(d);
            if (!e || !cadfixture::mostrar(e))
                return 0;
            rodou = true;
            [&] { QCOMPARE(e->windowTitle(), QString::fromUtf8("Permissões dos Cubos de Decisão")); }();
            // The first user of the branch by name (USUARIO 02) gets "Visualizar / Imprimir".
            e->CL_Opcoes->setFocus();
            // Row 4 of the check list is ticked with Space.
            e->CL_Opcoes->setCurrentRow(4);
            QTest::keyClick(e->CL_Opcoes, Qt::Key_Space);
            return 0;
        });
        f->BtnPermissoesClick();
        QVERIFY(rodou);
        // The untouched entry is kept and written upper-cased ("ac" becomes "AC"), and user 02's
        // new entry follows. Every entry ends with CRLF, including the last.
        QCOMPARE(coluna(QStringLiteral("CGC_ACESSOS_USUARIO"), QStringLiteral("01")).toString(),
                 QStringLiteral("00009=AC\r\n00002=V\r\n"));
        // From then on the user 02 opens the cube.
        delete m_janela.data();
        f = abrir(QStringLiteral("02"));
        selecionar(QStringLiteral("01 - Vendas"));
        // With V granted, user 02 now opens the cube with no message.
        f->BtnVisualizarClick();
        QVERIFY2(m_seam->texts().isEmpty(), qPrintable(m_seam->texts().join(u'|')));
        QCOMPARE(f->PCCubos->currentWidget(), f->tsGrid);
    }
};

// A custom main installs the message filter before QApplication exists, then runs the tests.
int main(int argc, char** argv)
{
    // Installing nullptr puts back Qt's default handler and returns the one before it. It is kept
    // in a static so the capture-less lambda below, which Qt takes as a plain function pointer,
    // can reach it.
    static const QtMessageHandler anterior = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
        // Drops messages containing "This plugin does not support" and passes every other one on
        // unchanged.
        if (!texto.contains(QLatin1String("This plugin does not support")))
            anterior(tipo, contexto, texto);
    });
    QApplication app(argc, argv);
    TestCuboDecisao t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_cubodecisao.moc"
