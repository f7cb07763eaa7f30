/*
 * Drives the report window TFormRelatorios through Qt Test against a real catalogue table, one
 * full run on SQLite and one on PostgreSQL. initTestCase writes the ini and UDL files into a temp
 * folder, opens a separate fixture connection and creates the tables. init empties the tables,
 * resets the program's globals and opens the data module's own connection; cleanup frees the
 * window and the data module. Each test seeds rows through the fixture helpers, opens a window
 * with Abrir and picks a node with Selecionar. ScriptedInteraction scripts the dialogs, and the
 * test then checks the recorded messages, file requests and modal windows, and the rows left in
 * the table.
 */
#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Environment.h"
#include "platform/report/Report.h"
#include "platform/ui/ScriptedInteraction.h"
#include "reports/UntRelatorios.h"
#include "shell/UVariaveis.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using platform::ui::ModalResult;
using platform::ui::ScriptedInteraction;

// The database the run uses: "sqlite" or "postgres" (set by main).
static QString g_banco = QStringLiteral("sqlite");

namespace {

// Name of the fixture connection, kept apart from the program's own connection so seeding and
// checks reach the database directly; main removes it after each run so the next run can add it
// under the same name.
const char* kConexaoFixture = "fixture-relatorios";

QSqlDatabase Fixture()
{
    // Looks the fixture connection up by name, so it is usable only between its addDatabase in
    // initTestCase and the removeDatabase in main.
    return QSqlDatabase::database(QLatin1String(kConexaoFixture));
}

void Executar(const QString& sql)
{
    // Any failing statement ends the whole process through qFatal rather than failing one test, so
    // no later step runs against a half-built table.
    QSqlQuery q(Fixture());
    if (!q.exec(sql))
        qFatal("fixture SQL failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// One catalogue row to seed; the defaulted members let a test write {code, name} alone and leave
// template, file name and access text null.
struct Entrada {
    QString codigo;
    QString nome;
    QVariant arquivo = QVariant(); // bytes of the template, or null
    QString nomeArquivo = QString();
    QString acessos = QString();
};

// Inserts a catalogue row and returns its id.
qint64 Inserir(const Entrada& e)
{
    QSqlQuery q(Fixture());
    q.prepare(QStringLiteral("INSERT INTO CONFIG_GERADOR_RELATORIO (CGR_CODIGO_ESTRUTURADO, CGR_NIVEL, "
                             "CGR_NOME_RELATORIO, CGR_NOME_ARQUIVO, CGR_ARQUIVO, CGR_ACESSOS_USUARIO) "
                             "VALUES (?, ?, ?, ?, ?, ?)"));
    q.addBindValue(e.codigo);
    // The level is the number of dots plus one: "01.02.03" has two dots and gets level 3, "01"
    // gets level 1.
    q.addBindValue(e.codigo.count(QLatin1Char('.')) + 1);
    q.addBindValue(e.nome);
    // Empty strings and an invalid arquivo are bound as typed nulls, so those columns stay NULL
    // rather than holding an empty value.
    q.addBindValue(e.nomeArquivo.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(e.nomeArquivo));
    q.addBindValue(e.arquivo.isValid() ? e.arquivo : QVariant(QMetaType(QMetaType::QByteArray)));
    q.addBindValue(e.acessos.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(e.acessos));
    if (!q.exec())
        qFatal("insert failed: %s", qPrintable(q.lastError().text()));
    // The generated id is read back by looking up the code, which is spliced into the SQL text, so
    // seeded codes must hold no quote; with duplicate codes the first row returned wins.
    QSqlQuery id(Fixture());
    id.exec(QStringLiteral("SELECT CGR_CODIGO_ID FROM CONFIG_GERADOR_RELATORIO WHERE CGR_CODIGO_ESTRUTURADO = '%1'")
                .arg(e.codigo));
    id.next();
    return id.value(0).toLongLong();
}

QVariant Valor(const QString& coluna, const QString& codigo)
{
    QSqlQuery q(Fixture());
    // Both the column and the code are spliced into the SQL; with no matching row an invalid
    // QVariant comes back, which reads as null, as an empty string and as empty bytes.
    q.exec(QStringLiteral("SELECT %1 FROM CONFIG_GERADOR_RELATORIO WHERE CGR_CODIGO_ESTRUTURADO = '%2'")
               .arg(coluna, codigo));
    return q.next() ? q.value(0) : QVariant();
}

int Contar(const QString& where = QStringLiteral("1=1"))
{
    QSqlQuery q(Fixture());
    // The where text is appended raw; the default 1=1 counts every row.
    q.exec(QStringLiteral("SELECT COUNT(*) FROM CONFIG_GERADOR_RELATORIO WHERE ") + where);
    q.next();
    return q.value(0).toInt();
}

// The tree in order: one line per node, its depth in blanks and its text, "*" for a bold node,
// and "[n]" for its picture.
QStringList Arvore(TFormRelatorios* f)
{
    QStringList out;
    // std::function lets the lambda call itself for the children; nodes are listed parent before
    // children, depth first, which is the position order the tests compare with IdPosicao and
    // PosicaoNo.
    std::function<void(QTreeWidgetItem*, int)> visitar = [&](QTreeWidgetItem* no, int nivel) {
        int figura = -1;
        // The picture is found by matching the icon's cache key against ImageList1; the loop keeps
        // the last match and leaves -1 when the icon is none of them.
        for (int i = 0; i < f->ImageList1.size(); ++i)
            if (no->icon(0).cacheKey() == f->ImageList1.at(i).cacheKey())
                figura = i;
        // A bold child at depth 1 with picture 1 comes out as " 01.05 - R01.05*[1]", a top-level
        // leaf with picture 3 as "02 - R02[3]".
        out << QString(nivel, QLatin1Char(' ')) + no->text(0) + (no->font(0).bold() ? QStringLiteral("*") : QString()) +
                   QStringLiteral("[%1]").arg(figura);
        for (int i = 0; i < no->childCount(); ++i)
            visitar(no->child(i), nivel + 1);
    };
    for (int i = 0; i < f->View_Menus->topLevelItemCount(); ++i)
        visitar(f->View_Menus->topLevelItem(i), 0);
    return out;
}

} // namespace

// main builds a fresh instance per database, so m_pasta, m_banco and m_janela carry nothing from
// one run into the next.
class TestRelatorios : public QObject {
    Q_OBJECT

    QString m_pasta;
    QString m_banco; // PostgreSQL database name of the run
    // Guarded pointer: it turns null when the window frees itself, which fechar waits for and
    // cleanup relies on to delete only a live window.
    QPointer<TFormRelatorios> m_janela;

    void CriarTabelas()
    {
        // The DDL script is chosen by g_banco. Whole lines starting with "--" are dropped, then
        // the text is cut at every ';', so the scripts must keep ';' out of literals and put
        // comments on lines of their own.
        const QString arquivo = testsupport::sourcePath(g_banco == QLatin1String("postgres")
                                                            ? QStringLiteral("demo/ddl/postgresql.sql")
                                                            : QStringLiteral("demo/ddl/sqlite.sql"));
        QFile f(arquivo);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(arquivo));
        QString ddl;
        for (const QString& linha : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!linha.trimmed().startsWith(QLatin1String("--")))
                ddl += linha + QLatin1Char('\n');
        // Pieces that are blank after trimming, such as the tail after the last ';', are skipped;
        // each other piece runs through Executar.
        for (const QString& comando : ddl.split(QLatin1Char(';')))
            if (!comando.trimmed().isEmpty())
                Executar(comando);
    }

    // A window of the user `usuario`; the administrator code is "01".
    TFormRelatorios* Abrir(const QString& usuario = QStringLiteral("01"))
    {
        // The global user code is set before the window is built; criacao shows the buttons
        // already match it right after construction. "01" matches Administrador in the ini written
        // by initTestCase.
        CodigoUsuario = usuario;
        // m_janela tracks the new window so cleanup, and tests that open a second window, can
        // delete it.
        m_janela = new TFormRelatorios();
        m_janela->show();
        return m_janela;
    }

    void Selecionar(const QString& textoNo)
    {
        // SelecionarMenu picks the node by its text, and the check fails the test when no node has
        // that text. setSelected is needed as well, since semSelecao shows commands do nothing
        // once the selection is cleared.
        m_janela->SelecionarMenu(textoNo);
        QVERIFY2(m_janela->View_Menus->currentItem() &&
                     m_janela->View_Menus->currentItem()->text(0) == textoNo,
                 qPrintable(textoNo));
        m_janela->View_Menus->currentItem()->setSelected(true);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Everything the program reads from disk lives in this temp folder: the ini naming 01 as
        // Administrador, the TESTE.UDL connection file and, for SQLite, teste.db.
        m_pasta = testsupport::tempFolder();
        QFile ini(m_pasta + ArquivoConfiguracao);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Geral]\nAdministrador=01\n");
        ini.close();
        QFile udl(m_pasta + QStringLiteral("TESTE.UDL"));
        QVERIFY(udl.open(QIODevice::WriteOnly));
        QSqlDatabase db;
        // PostgreSQL needs a configured server, and without one QSKIP skips this whole run. A
        // fresh database is created and named in both the UDL and the fixture connection, so the
        // program and the fixture share it.
        if (g_banco == QLatin1String("postgres")) {
            testsupport::PgServer pg;
            if (!testsupport::pgServer(&pg))
                QSKIP("PostgreSQL not configured (GR_TEST_PG_HOST)");
            m_banco = testsupport::createPgDatabase(QStringLiteral("gr_relatorios"));
            QVERIFY(!m_banco.isEmpty());
            udl.write(QStringLiteral("[oledb]\r\nProvider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4\r\n")
                          .arg(pg.host)
                          .arg(pg.port)
                          .arg(m_banco, pg.user)
                          .toUtf8());
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QLatin1String(kConexaoFixture));
            db.setHostName(pg.host);
            db.setPort(pg.port);
            db.setUserName(pg.user);
            db.setDatabaseName(m_banco);
        } else {
            // The tests seed rows through the fixture and expect the window to show them, so the
            // teste.db named in the UDL and the one the fixture opens under m_pasta must be the
            // same file.
            udl.write("[oledb]\r\nProvider=SQLite;Data Source=teste.db\r\n");
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConexaoFixture));
            db.setDatabaseName(m_pasta + QStringLiteral("teste.db"));
        }
        udl.close();
        // Tables are created once per run; init only deletes rows.
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        CriarTabelas();
        // The program folder is set last, to m_pasta; criacao checks that CaminhoSistema equals
        // it.
        platform::setProgramFolder(m_pasta);
    }

    void init()
    {
        // Each test starts with empty catalogue and user tables, whatever the last test left
        // behind.
        Executar(QStringLiteral("DELETE FROM CONFIG_GERADOR_RELATORIO"));
        Executar(QStringLiteral("DELETE FROM TBUSUARIOSSENHAS"));
        LimparVariaveis();
        // The globals are reassigned after LimparVariaveis: user 01 and branch 01 are what most
        // tests expect, and ArquivoConexao names the UDL written in initTestCase.
        ModoExecucao = QStringLiteral("G");
        CodigoFilial = QStringLiteral("01");
        CodigoUsuario = QStringLiteral("01");
        ArquivoConexao = QStringLiteral("TESTE.UDL");
        EstadoConexao = 1;
        // The data module is made fresh for each test and its connection opened here, so fechar
        // can see the connection closed once the window ends the application.
        CriarForm(ClienteDMGeradorRelatorios);
        ClienteDMGeradorRelatorios->Conexao->open();
    }

    void cleanup()
    {
        // Only a window still alive is deleted; one that freed itself has already nulled m_janela.
        if (m_janela)
            delete m_janela.data();
        // The data module goes after the window that uses it.
        LiberarForm(ClienteDMGeradorRelatorios);
        Aguarde(QString(), false);
        // A null QDateTime drops the clock fixed by novoAlterar, so later tests see the normal
        // time.
        platform::setCurrentDateTime(QDateTime());
    }

    // ------------------------------------------------------------ creation

    void criacao_data()
    {
        // Administrator rights need the exact code 01: "01 " with a trailing blank and "1" without
        // the zero are both refused.
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<bool>("administrador");
        QTest::newRow("administrador") << "01" << true;
        QTest::newRow("outro usuário") << "02" << false;
        QTest::newRow("código com blanco") << "01 " << false;
        QTest::newRow("código em outra forma") << "1" << false;
    }
    void criacao()
    {
        QFETCH(QString, usuario);
        QFETCH(bool, administrador);
        // The seam records every message; none may appear while the window is built.
        ScriptedInteraction seam;
        TFormRelatorios* f = Abrir(usuario);
        QCOMPARE(f->windowTitle(), QString::fromUtf8("Gerador de Relatórios - 01.01.006"));
        QCOMPARE(f->objectName(), QStringLiteral("FormRelatorios"));
        QCOMPARE(FormRelatorios, f);
        QCOMPARE(CaminhoSistema, m_pasta);
        QVERIFY(CaminhoRelatorios.startsWith(m_pasta + QStringLiteral("Usuarios/")));
        QVERIFY(CaminhoRelatorios.endsWith(QStringLiteral("/Relatorios e Consultas/")));
        // The four maintenance buttons are enabled, shown through their parent and reported
        // available only for the administrator, while Edit report and Close stay available to
        // every user.
        for (QPushButton* b : {f->BtnNovo, f->BtnAlterar, f->BtnExcluir, f->BtnPermissoes}) {
            QCOMPARE(b->isEnabled(), administrador);
            QCOMPARE(b->parentWidget()->isVisible(), administrador);
            QCOMPARE(BotaoDisponivel(b), administrador);
        }
        // Duplicate stays visible to everyone but is enabled only for the administrator.
        QCOMPARE(f->SubMenuDuplicar->isEnabled(), administrador);
        QVERIFY(f->SubMenuDuplicar->isVisible());
        QVERIFY(BotaoDisponivel(f->BtnAlterarRel));
        QVERIFY(BotaoDisponivel(f->BtnFechar));
        QVERIFY(f->BtnImprimir->isEnabled());
        QCOMPARE(f->BtnAlterarRel->text(), QStringLiteral("Editar - F3"));
        QCOMPARE(f->BtnAlterarRel->toolTip(), QString::fromUtf8("Editar Relatório <F3>"));
        QCOMPARE(f->BtnNovo->toolTip(), QStringLiteral("Novo Relatorio <Alt + N> ou <F5>"));
        QCOMPARE(f->BtnPermissoes->text(), QString::fromUtf8("Permissões"));
        QCOMPARE(f->BtnFechar->toolTip(), QStringLiteral("Fechar <Esc>"));
        QCOMPARE(f->BtnExpandirArvore->toolTip(), QString::fromUtf8("Expandir Árvore"));
        QCOMPARE(f->BtnFecharArvore->toolTip(), QString::fromUtf8("Fechar Árvore"));
        QStringList itens;
        // Separators are listed as "-", so the order of items and separators is compared in one
        // step.
        for (QAction* a : f->PopupMenuImprimir->actions())
            itens << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(itens, QStringList({"Visualizar na Tela", "-", "Imprimir", "-", "Gerar PDF"}));
        itens.clear();
        for (QAction* a : f->RxPopupMenu1->actions())
            itens << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(itens, QStringList({"Editar", "-", QString::fromUtf8("Caminho Relatório"), "-",
                                     QString::fromUtf8("Duplicar Relatório"), "-", QString::fromUtf8("Limpar Relatório"),
                                     "-", QString::fromUtf8("Extrair Relatório")}));
        QVERIFY(seam.messages().isEmpty());
    }

    // ------------------------------------------------------------ tree

    void arvore_data()
    {
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<QStringList>("esperado");
        QTest::addColumn<QString>("erro");
        QTest::newRow("vazia") << QStringList() << QStringList() << QString();
        // Nodes with children are bold and take picture 1; leaves take picture 3.
        QTest::newRow("pais em negrito") << QStringList({"01", "01.01", "01.02", "02"})
                                         << QStringList({"01 - R01*[1]", " 01.01 - R01.01[3]", " 01.02 - R01.02[3]",
                                                         "02 - R02[3]"})
                                         << QString();
        // The first node takes picture 1 even without children, but is not bold.
        QTest::newRow("folha na posição 0") << QStringList({"01", "02"})
                                            << QStringList({"01 - R01[1]", "02 - R02[3]"}) << QString();
        // A first row with dots still becomes a top-level node, bold because 01.02 follows it one
        // level down.
        QTest::newRow("primeira linha com pontos") << QStringList({"01.01", "01.02", "02"})
                                                   << QStringList({"01.01 - R01.01*[1]", " 01.02 - R01.02[3]", "02 - R02[3]"})
                                                   << QString();
        // No missing parent is made up: 01.05.03 nests under 01.05, and 02.01, with no 02 row,
        // lands at depth 1 under the top node 01.
        QTest::newRow("pai ausente") << QStringList({"01", "01.05", "01.05.03", "02.01"})
                                     << QStringList({"01 - R01*[1]", " 01.05 - R01.05*[1]", "  01.05.03 - R01.05.03[3]",
                                                     " 02.01 - R02.01[3]"})
                                     << QString();
        // A jump of two levels stops the build: the tree keeps only the nodes before it, 01 then
        // has no child and is not bold, and one warning names the level and the item.
        QTest::newRow("dois níveis abaixo") << QStringList({"01", "01.01.01", "02"}) << QStringList({"01 - R01[1]"})
                                            << QString::fromUtf8("Invalid level (2) for item \"01.01.01 - R01.01.01\"");
    }
    void arvore()
    {
        QFETCH(QStringList, codigos);
        QFETCH(QStringList, esperado);
        QFETCH(QString, erro);
        // Names are R plus the code, so each node reads "code - Rcode".
        for (const QString& c : codigos)
            Inserir({c, QStringLiteral("R") + c});
        ScriptedInteraction seam;
        TFormRelatorios* f = Abrir();
        QCOMPARE(Arvore(f), esperado);
        if (erro.isEmpty()) {
            QVERIFY(seam.messages().isEmpty());
        } else {
            // The error reaches the user as exactly one message titled Aviso: the fixed prefix, a
            // line break, then the detail.
            QCOMPARE(seam.messages().size(), 1);
            QCOMPARE(seam.messages().at(0).title, QStringLiteral("Aviso"));
            QCOMPARE(seam.messages().at(0).text,
                     QString::fromUtf8("Atenção ocorreu um erro na montagem dos menus \n") + erro);
        }
        // Every node maps, by its position, to its own row.
        for (int i = 0; i < esperado.size(); ++i) {
            // Each expected line is trimmed and cut at its first blank to get the code, e.g. "
            // 01.01 - R01.01[3]" gives 01.01; IdPosicao at that index must return the id stored
            // for that code.
            const QString codigo = esperado.at(i).trimmed().section(QLatin1Char(' '), 0, 0);
            QCOMPARE(f->IdPosicao(i), Valor(QStringLiteral("CGR_CODIGO_ID"), codigo).toString());
        }
    }

    void arvoreExpandirRecolher()
    {
        // Three levels under 01 and two under 02, so expanding and collapsing must reach nested
        // nodes.
        for (const char* c : {"01", "01.01", "01.01.01", "02", "02.01"})
            Inserir({QString::fromLatin1(c), QStringLiteral("R") + QString::fromLatin1(c)});
        ScriptedInteraction seam;
        TFormRelatorios* f = Abrir();
        // After expanding, every node with children is open and the first top-level node is
        // current; after collapsing none is open and that node stays current.
        f->BtnExpandirArvoreClick();
        QTreeWidgetItemIterator it(f->View_Menus);
        for (; *it; ++it)
            if ((*it)->childCount())
                QVERIFY((*it)->isExpanded());
        QCOMPARE(f->View_Menus->currentItem(), f->View_Menus->topLevelItem(0));
        f->BtnFecharArvoreClick();
        for (QTreeWidgetItemIterator i2(f->View_Menus); *i2; ++i2)
            QVERIFY(!(*i2)->isExpanded());
        QCOMPARE(f->View_Menus->currentItem(), f->View_Menus->topLevelItem(0));
        // Re-selection finds the first node of that text, case-blind on a-z, and expands its parents.
        f->SelecionarMenu(QStringLiteral("01.01.01 - r01.01.01"));
        QCOMPARE(f->View_Menus->currentItem()->text(0), QStringLiteral("01.01.01 - R01.01.01"));
        QVERIFY(f->View_Menus->currentItem()->parent()->isExpanded());
    }

    // ------------------------------------------------------------ keys and guards

    void teclas_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<QString>("esperado"); // first message, or "" for none
        // Modifiers are kept as int in the data table and turned back into Qt::KeyboardModifiers
        // at the key click.
        const int alt = Qt::AltModifier;
        const QString excluir = QString::fromUtf8("Deseja excluir o relatório 02 - R02?");
        const QString semEditar = QString::fromUtf8("Usuário sem permissão para editar o relatório!");
        // Alt+E and F7 ask the administrator to delete the selected entry, also with Shift or Ctrl
        // held; E alone does nothing.
        QTest::newRow("Alt+E") << "01" << int(Qt::Key_E) << alt << excluir;
        QTest::newRow("Alt+Shift+E") << "01" << int(Qt::Key_E) << int(Qt::AltModifier | Qt::ShiftModifier) << excluir;
        QTest::newRow("E sem Alt") << "01" << int(Qt::Key_E) << 0 << QString();
        QTest::newRow("F7") << "01" << int(Qt::Key_F7) << 0 << excluir;
        QTest::newRow("Ctrl+F7") << "01" << int(Qt::Key_F7) << int(Qt::ControlModifier) << excluir;
        // A user other than 01 gets no delete question from either key.
        QTest::newRow("F7 usuário") << "02" << int(Qt::Key_F7) << 0 << QString();
        QTest::newRow("Alt+E usuário") << "02" << int(Qt::Key_E) << alt << QString();
        // F3 is refused for both users: the seeded row has no access letters, and letters bind the
        // administrator too.
        QTest::newRow("F3") << "01" << int(Qt::Key_F3) << 0 << semEditar;
        QTest::newRow("F3 usuário") << "02" << int(Qt::Key_F3) << 0 << semEditar;
        // Esc asks to finish the application, also with Shift held.
        QTest::newRow("Esc") << "02" << int(Qt::Key_Escape) << 0 << QString::fromUtf8("Deseja finalizar a aplicação?");
        QTest::newRow("Shift+Esc") << "02" << int(Qt::Key_Escape) << int(Qt::ShiftModifier)
                                   << QString::fromUtf8("Deseja finalizar a aplicação?");
        // Alt+F4 on the tree shows no message.
        QTest::newRow("Alt+F4") << "01" << int(Qt::Key_F4) << alt << QString();
    }
    void teclas()
    {
        QFETCH(QString, usuario);
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(QString, esperado);
        Inserir({QStringLiteral("02"), QStringLiteral("R02")});
        ScriptedInteraction seam;
        // Every question is answered No, so a delete or close question changes nothing and the
        // checks after the key hold for every row.
        seam.answer(ModalResult::No);
        TFormRelatorios* f = Abrir(usuario);
        Selecionar(QStringLiteral("02 - R02"));
        QTest::keyClick(f->View_Menus, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
        // Unexpected messages are joined into the failure text so they show in the log.
        if (esperado.isEmpty())
            QVERIFY2(seam.texts().isEmpty(), qPrintable(seam.texts().join(QLatin1Char('|'))));
        else
            QCOMPARE(seam.texts().value(0), esperado);
        QVERIFY(m_janela);         // No keeps the window open, Alt+F4 never closes it
        QCOMPARE(Contar(), 1);    // nothing deleted
    }

    void fechar_data()
    {
        QTest::addColumn<QString>("como");
        QTest::newRow("Fechar") << "botao";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("caixa de fechar") << "janela";
    }
    void fechar()
    {
        QFETCH(QString, como);
        ScriptedInteraction seam;
        TFormRelatorios* f = Abrir(QStringLiteral("02"));
        // The three routes tried: the Close button, Esc on the tree, and closing the window
        // itself.
        auto tentar = [&] {
            if (como == QLatin1String("botao"))
                f->BtnFecharClick();
            else if (como == QLatin1String("esc"))
                QTest::keyClick(f->View_Menus, Qt::Key_Escape);
            else
                f->close();
        };
        // Answered No, the window stays shown and the data module stays connected.
        seam.answer(ModalResult::No);
        tentar();
        QVERIFY(f->isVisible());
        QVERIFY(ClienteDMGeradorRelatorios->Conexao->connected());
        // Answered Yes, the window hides and the connection closes; the window then deletes itself
        // later, so QTRY polls up to 5000 ms for the guarded pointer to turn null, after which the
        // global FormRelatorios is null as well.
        seam.answer(ModalResult::Yes);
        tentar();
        QVERIFY(!f->isVisible());
        // Exactly two questions, one per attempt.
        QCOMPARE(seam.texts(), QStringList(2, QString::fromUtf8("Deseja finalizar a aplicação?")));
        QVERIFY(!ClienteDMGeradorRelatorios->Conexao->connected());
        QTRY_VERIFY_WITH_TIMEOUT(!m_janela, 5000); // frees itself
        QCOMPARE(FormRelatorios, nullptr);
    }

    // Without a node (empty tree, or nothing selected) no command on an entry does anything.
    void semSelecao_data()
    {
        QTest::addColumn<bool>("vazia");
        QTest::newRow("árvore vazia") << true;
        QTest::newRow("nada selecionado") << false;
    }
    void semSelecao()
    {
        QFETCH(bool, vazia);
        // In the filled case the row has a template, a file name and every letter for user 00001,
        // so only the missing selection can stop the commands.
        if (!vazia)
            Inserir({QStringLiteral("01"), QStringLiteral("R01"), QByteArray("x"), QStringLiteral("R.FR3"),
                     QStringLiteral("00001=ACELV")});
        ScriptedInteraction seam;
        TFormRelatorios* f = Abrir();
        // clearSelection leaves no node selected even when the tree has one.
        f->View_Menus->clearSelection();
        f->BtnAlterarClick();
        f->BtnExcluirClick();
        f->BtnPermissoesClick();
        f->BtnAlterarRelClick();
        f->SubMenuCaminhoRelatrioClick();
        f->SubMenuDuplicarClick();
        f->SubMenuLimparRelatorioClick();
        f->SubMenuExtrairRelatorioClick();
        f->SubMenuVisualizarTelaClick();
        f->SubMenuImprimirRelatorioClick();
        QVERIFY(seam.messages().isEmpty());
        QVERIFY(seam.fileRequests().isEmpty());
        QVERIFY(seam.modalWindows().isEmpty());
        // PDF asks for the file first, then outputs nothing.
        seam.pickFile(m_pasta + QStringLiteral("SAIDA.PDF"));
        f->SubMenuGerarPDFClick();
        QCOMPARE(seam.fileRequests().size(), 1);
        QVERIFY(seam.messages().isEmpty());
        QVERIFY(!QFile::exists(m_pasta + QStringLiteral("SAIDA.PDF")));
    }

    // An entry deleted since the tree was built: every command but Delete ends without a message.
    void entradaExcluida()
    {
        // The row has a template and every letter, so the only reason for a command to stop is the
        // missing row.
        Inserir({QStringLiteral("01"), QStringLiteral("R01"), QByteArray("x"), QStringLiteral("R.FR3"),
                 QStringLiteral("00001=ACELV")});
        ScriptedInteraction seam;
        TFormRelatorios* f = Abrir();
        Selecionar(QStringLiteral("01 - R01"));
        // The row is deleted through the fixture after the tree was built, so the window still
        // shows its node.
        Executar(QStringLiteral("DELETE FROM CONFIG_GERADOR_RELATORIO"));
        f->BtnAlterarClick();
        f->BtnPermissoesClick();
        f->BtnAlterarRelClick();
        f->SubMenuCaminhoRelatrioClick();
        f->SubMenuDuplicarClick();
        f->SubMenuLimparRelatorioClick();
        f->SubMenuExtrairRelatorioClick();
        f->SubMenuVisualizarTelaClick();
        f->SubMenuImprimirRelatorioClick();
        QVERIFY2(seam.messages().isEmpty(), qPrintable(seam.texts().join(QLatin1Char('|'))));
        QVERIFY(seam.fileRequests().isEmpty());
        QVERIFY(seam.modalWindows().isEmpty());
        // No command writes the row back.
        QCOMPARE(Contar(), 0);
    }

    // ------------------------------------------------------------ maintenance

    void excluir_data()
    {
        QTest::addColumn<QString>("no");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("restantes");
        // Refusal shown when the chosen node has descendants.
        const QString itens = QString::fromUtf8("Relatório não pode ser excluido!\nExistem itens relacionados!");
        // 01 has child 01.02 and 01.02 has child 01.02.03, so both are refused whatever the answer
        // and all 4 rows remain.
        QTest::newRow("com filhos") << "01 - R01" << int(ModalResult::Yes) << itens << 4;
        QTest::newRow("com netos") << "01.02 - R01.02" << int(ModalResult::Yes) << itens << 4;
        // The leaf gets the question: No keeps all 4 rows, Yes leaves 3.
        QTest::newRow("folha, Não") << "01.02.03 - R01.02.03" << int(ModalResult::No)
                                    << QString::fromUtf8("Deseja excluir o relatório 01.02.03 - R01.02.03?") << 4;
        QTest::newRow("folha, Sim") << "01.02.03 - R01.02.03" << int(ModalResult::Yes)
                                    << QString::fromUtf8("Deseja excluir o relatório 01.02.03 - R01.02.03?") << 3;
        // 010 begins with 01 but not with "01.": it does not count as a child of 01.
        QTest::newRow("código parecido") << "010 - R010" << int(ModalResult::Yes)
                                         << QString::fromUtf8("Deseja excluir o relatório 010 - R010?") << 3;
    }
    void excluir()
    {
        QFETCH(QString, no);
        QFETCH(int, resposta);
        QFETCH(QString, mensagem);
        QFETCH(int, restantes);
        // Every row has a template, so only the child rule decides.
        for (const char* c : {"01", "01.02", "01.02.03", "010"})
            Inserir({QString::fromLatin1(c), QStringLiteral("R") + QString::fromLatin1(c), QByteArray("modelo")});
        ScriptedInteraction seam;
        seam.answer(ModalResult(resposta));
        TFormRelatorios* f = Abrir();
        Selecionar(no);
        f->BtnExcluirClick();
        QCOMPARE(seam.texts().value(0), mensagem);
        QCOMPARE(Contar(), restantes);
        // The tree is never left empty, whether the delete was refused or done.
        QCOMPARE(f->View_Menus->topLevelItemCount() > 0, true);
        // After a real delete the tree is rebuilt with the 3 remaining nodes and nothing selected.
        if (restantes == 3) {
            QCOMPARE(Arvore(f).size(), 3); // rebuilt
            QVERIFY(f->View_Menus->selectedItems().isEmpty());
        }
    }

    void permissoes()
    {
        Inserir({QStringLiteral("01"), QStringLiteral("R01")});
        // Quotes are doubled in the SQL, giving the name O'HARA and the branch X'1.
        Executar(QStringLiteral("INSERT INTO TBUSUARIOSSENHAS (CODIGO, NOME, CODFILIAL) VALUES "
                                "('01', 'ZECA', '01'), ('02', 'ANA', '01'), ('03', 'BIA', '02'), ('04', 'O''HARA', 'X''1')"));
        // One pass per branch: 01 lists ANA and ZECA and leaves out BIA of branch 02; X'1 lists
        // only O'HARA.
        for (const QString& filial : {QStringLiteral("01"), QStringLiteral("X'1")}) {
            ScriptedInteraction seam;
            // The branch is set before the window is opened and the command run, so the user list
            // is read for this branch.
            CodigoFilial = filial;
            TFormRelatorios* f = Abrir();
            Selecionar(QStringLiteral("01 - R01"));
            f->BtnPermissoesClick();
            QVERIFY2(seam.messages().isEmpty(), qPrintable(seam.texts().join(QLatin1Char('|'))));
            // The access editor is the only modal window opened.
            QCOMPARE(seam.modalWindows(), QStringList(QStringLiteral("FormCadNivelAcessoGeradorRel")));
            platform::ClientDataSet* u = ClienteDMGeradorRelatorios->CDUsuarios;
            QStringList nomes;
            // The user list is read from the data module's CDUsuarios after the editor closed, in
            // the order it holds; the expected order is by name.
            for (u->first(); !u->eof(); u->next())
                nomes << u->fieldByName(QStringLiteral("NOME"))->asString();
            // The branch code is quoted: a quote in it neither breaks nor widens the query.
            QCOMPARE(nomes, filial == QLatin1String("01") ? QStringList({"ANA", "ZECA"}) : QStringList({"O'HARA"}));
            // The catalogue dataset stays on the selected row while the editor runs.
            QCOMPARE(ClienteDMGeradorRelatorios->CDGeradorRelatorios->fieldByName(QStringLiteral("CGR_NOME_RELATORIO"))
                         ->asString(),
                     QStringLiteral("R01"));
            // Deleted by hand so the next pass opens a fresh window; m_janela then is null and
            // cleanup skips it.
            delete m_janela.data();
        }
    }

    // New and Alter: the row handed to the record editor and the re-selection afterwards.
    void novoAlterar()
    {
        Inserir({QStringLiteral("01"), QStringLiteral("R01")});
        Inserir({QStringLiteral("02"), QStringLiteral("R02")});
        ScriptedInteraction seam;
        // The program clock is fixed so the creation date written by New is known; cleanup clears
        // it.
        platform::setCurrentDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        TFormRelatorios* f = Abrir();
        platform::ClientDataSet* cd = ClienteDMGeradorRelatorios->CDGeradorRelatorios;
        Selecionar(QStringLiteral("02 - R02"));
        // Alter: the row in edit state with the altering user; closed without saving, the entry is re-selected.
        // What the editor finds, read while it runs: the closed editor leaves nothing pending.
        QStringList visto;
        // ler installs one modal handler that snapshots the dataset while the editor is open: the
        // state number first, then each field, date fields in ISO form. It rejects the dialog, as
        // an editor closed without saving.
        auto ler = [&](const QStringList& campos) {
            seam.onModal([&visto, campos, cd](QDialog*) {
                visto = QStringList{QString::number(int(cd->state()))};
                for (const QString& campo : campos)
                    visto << (campo.contains(QLatin1String("_DT_"))
                                  ? cd->fieldByName(campo)->asDateTime().toString(Qt::ISODate)
                                  : cd->fieldByName(campo)->asString());
                return int(QDialog::Rejected);
            });
        };
        // The second top-level node, 02 - R02, is made current as well as selected.
        f->View_Menus->setCurrentItem(f->View_Menus->topLevelItem(1));
        ler({QStringLiteral("CGR_NOME_RELATORIO"), QStringLiteral("CGR_USUARIO_ALTERACAO_ID")});
        f->BtnAlterarClick();
        // Alter hands the editor the dataset in Edit on row R02, with altering user 01.
        QCOMPARE(visto, (QStringList{QString::number(int(platform::DataSetState::Edit)), "R02", "01"}));
        // After the rejected editor, TextoSelecao still names the entry and the tree shows it
        // current; the dataset is back in Browse with no pending change.
        QCOMPARE(f->TextoSelecao, QStringLiteral("02 - R02"));
        QCOMPARE(f->View_Menus->currentItem()->text(0), QStringLiteral("02 - R02"));
        QVERIFY(cd->state() == platform::DataSetState::Browse);
        QCOMPARE(cd->changeCount(), 0);
        // New: a new row with the creating user and date; closed without saving, nothing is selected anew.
        ler({QStringLiteral("CGR_USUARIO_CRIACAO_ID"), QStringLiteral("CGR_DT_CRIACAO")});
        f->BtnNovoClick();
        // New hands the editor an Insert row with creating user 01 and the fixed clock's time;
        // afterwards TextoSelecao is empty.
        QCOMPARE(visto, (QStringList{QString::number(int(platform::DataSetState::Insert)), "01",
                                     "2024-05-06T07:08:09"}));
        QCOMPARE(f->TextoSelecao, QString());
        QVERIFY(cd->state() == platform::DataSetState::Browse);
        QCOMPARE(cd->changeCount(), 0);
        // The editor saves: it sets the re-selection text and rebuilds the tree; the window selects the entry.
        seam.onModal([](QDialog*) {
            platform::ClientDataSet* d = ClienteDMGeradorRelatorios->CDGeradorRelatorios;
            d->fieldByName(QStringLiteral("CGR_CODIGO_ESTRUTURADO"))->setAsString(QStringLiteral("01.01"));
            d->fieldByName(QStringLiteral("CGR_NIVEL"))->setAsInteger(2);
            d->fieldByName(QStringLiteral("CGR_NOME_RELATORIO"))->setAsString(QStringLiteral("NOVO"));
            d->post();
            d->applyUpdates(0);
            FormRelatorios->TextoSelecao = QStringLiteral("01.01 - NOVO");
            FormRelatorios->MontarMenus();
            return int(QDialog::Accepted);
        });
        // F5 on the tree starts New; three editors have now opened: Alter, New and this one.
        QTest::keyClick(f->View_Menus, Qt::Key_F5);
        QCOMPARE(seam.modalWindows().size(), 3);
        QCOMPARE(seam.modalWindows().last(), QStringLiteral("FormCadGeradorRelatorios"));
        QCOMPARE(Contar(), 3);
        // The saved row keeps the creating user that New put in before the editor opened.
        QCOMPARE(Valor(QStringLiteral("CGR_USUARIO_CRIACAO_ID"), QStringLiteral("01.01")).toString(), QStringLiteral("01"));
        // The new node is current and its parent 01 is expanded.
        QCOMPARE(f->View_Menus->currentItem()->text(0), QStringLiteral("01.01 - NOVO"));
        QVERIFY(f->View_Menus->currentItem()->parent()->isExpanded());
        QVERIFY(seam.messages().isEmpty());
    }

    // Beyond 1000 entries every node still maps to its own row.
    void muitasEntradas()
    {
        // 1005 level-2 rows go in within one transaction.
        QSqlDatabase db = Fixture();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO CONFIG_GERADOR_RELATORIO (CGR_CODIGO_ESTRUTURADO, CGR_NIVEL, "
                                 "CGR_NOME_RELATORIO) VALUES (?, 2, ?)"));
        for (int i = 0; i < 1005; ++i) {
            // Codes come from i: major i/99+10, minor i%99+1 in two digits. i=0 gives 10.01, i=98
            // gives 10.99, i=99 gives 11.01, i=1004 gives 20.15; no level-1 row exists.
            q.addBindValue(QStringLiteral("%1.%2").arg(i / 99 + 10).arg(i % 99 + 1, 2, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("N%1").arg(i));
            QVERIFY(q.exec());
        }
        db.commit();
        ScriptedInteraction seam;
        TFormRelatorios* f = Abrir();
        // The first node becomes the only top node and the other 1004 hang under it, so the last
        // child is child 1003 at position 1004, the top node being position 0.
        QCOMPARE(f->View_Menus->topLevelItem(0)->childCount(), 1004);
        QTreeWidgetItem* ultimo = f->View_Menus->topLevelItem(0)->child(1003);
        QCOMPARE(f->PosicaoNo(ultimo), 1004);
        const QString codigo = ultimo->text(0).section(QLatin1Char(' '), 0, 0);
        QCOMPARE(f->IdPosicao(1004), Valor(QStringLiteral("CGR_CODIGO_ID"), codigo).toString());
        // One past the last position yields an empty string.
        QCOMPARE(f->IdPosicao(1005), QString());
    }

    // ------------------------------------------------------------ permission letters

    void letras_data()
    {
        QTest::addColumn<QString>("acessos");
        QTest::addColumn<QString>("comando");
        QTest::addColumn<bool>("concedida");
        // Each letter is tried on the command that checks it, as mapped in letras.
        const QStringList comandos = {"V", "A", "C", "L", "E"};
        for (const QString& c : comandos) {
            // The access text holds lines of key=letters, and the administrator 01 reads key
            // 00001. A line only for another key, an empty list or other letters deny; the letter
            // is found in either case, anywhere in the list, and lines may end in CR LF.
            QTest::addRow("sem linha %s", qPrintable(c)) << "00002=ACELV" << c << false;
            QTest::addRow("linha sem letras %s", qPrintable(c)) << "00001=" << c << false;
            QTest::addRow("outra letra %s", qPrintable(c)) << (c == "V" ? "00001=ACEL" : "00001=V") << c << false;
            QTest::addRow("minúscula %s", qPrintable(c)) << "00001=" + c.toLower() << c << true;
            QTest::addRow("qualquer posição %s", qPrintable(c)) << "00002=\r\n00001=x" + c + "y" << c << true;
        }
        // Only the first line with the key counts: its A denies V even though a later line for the
        // same key grants it.
        QTest::newRow("primeira linha decide") << "00001=A\n00001=V" << "V" << false;
        QTest::newRow("chave minúscula") << "00001=V" << "V" << true;
        // A bare CR also separates lines.
        QTest::newRow("quebras CR") << "00002=A\r00001=V\r" << "V" << true;
    }
    void letras()
    {
        QFETCH(QString, acessos);
        QFETCH(QString, comando);
        QFETCH(bool, concedida);
        // The row has a template, so that check passes and only the letters decide.
        Inserir({QStringLiteral("01"), QStringLiteral("R01"), QByteArray("<modelo/>"), QStringLiteral("R01.FR3"), acessos});
        ScriptedInteraction seam;
        TFormRelatorios* f = Abrir(); // the administrator too
        Selecionar(QStringLiteral("01 - R01"));
        const QMap<QString, QString> mensagens = {
            {"V", QString::fromUtf8("Usuário sem permissão para visualizar/imprimir o relatório!")},
            {"A", QString::fromUtf8("Usuário sem permissão para editar o relatório!")},
            {"C", QString::fromUtf8("Usuário sem permissão para alterar o caminho do relatório!")},
            {"L", QString::fromUtf8("Usuário sem permissão para limpar o relatório!")},
            {"E", QString::fromUtf8("Usuário sem permissão para extrair o relatório!")},
        };
        // Command per letter: V print, A edit report, C path, L clear, E extract.
        if (comando == QLatin1String("V"))
            f->SubMenuImprimirRelatorioClick();
        else if (comando == QLatin1String("A"))
            f->BtnAlterarRelClick();
        else if (comando == QLatin1String("C"))
            f->SubMenuCaminhoRelatrioClick();
        else if (comando == QLatin1String("L"))
            f->SubMenuLimparRelatorioClick();
        else
            f->SubMenuExtrairRelatorioClick();
        // Granted: the denial must not appear, though other messages may. Denied: the denial is
        // the only message.
        if (concedida)
            QVERIFY(!seam.texts().contains(mensagens.value(comando)));
        else
            QCOMPARE(seam.texts(), QStringList(mensagens.value(comando)));
        // Only a granted clear empties the stored template; every other case leaves the seeded
        // bytes.
        QCOMPARE(Valor(QStringLiteral("CGR_ARQUIVO"), QStringLiteral("01")).toByteArray(),
                 concedida && comando == QLatin1String("L") ? QByteArray() : QByteArray("<modelo/>"));
    }

    // ------------------------------------------------------------ stored template commands

    void semModelo_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("mensagem");
        // Preview, print and PDF share one message; extract has its own.
        const QString gerados = QString::fromUtf8("Não existem relatórios gerados!");
        QTest::newRow("visualizar") << "visualizar" << gerados;
        QTest::newRow("imprimir") << "imprimir" << gerados;
        QTest::newRow("pdf") << "pdf" << gerados;
        QTest::newRow("extrair") << "extrair" << QString::fromUtf8("Não existem relatórios cadastrados!");
    }
    void semModelo()
    {
        QFETCH(QString, comando);
        QFETCH(QString, mensagem);
        // A folder entry: no template, and no letters either (the template test comes first).
        Inserir({QStringLiteral("01"), QStringLiteral("PASTA"), QVariant(), QString(),
                 comando == "extrair" ? QStringLiteral("00001=E") : QString()});
        ScriptedInteraction seam;
        // A file is offered in case a dialog opens; only PDF asks for one, before its template
        // check.
        seam.pickFile(m_pasta + QStringLiteral("saida"));
        TFormRelatorios* f = Abrir();
        Selecionar(QStringLiteral("01 - PASTA"));
        if (comando == "visualizar")
            f->SubMenuVisualizarTelaClick();
        else if (comando == "imprimir")
            f->SubMenuImprimirRelatorioClick();
        else if (comando == "pdf")
            f->SubMenuGerarPDFClick();
        else
            f->SubMenuExtrairRelatorioClick();
        QCOMPARE(seam.texts(), QStringList(mensagem));
        QCOMPARE(seam.fileRequests().size(), comando == "pdf" ? 1 : 0);
    }

    // PDF of a stored template: the file name made by the system, the folder created, the report's own rows.
    void gerarPdf()
    {
        // VENDAS holds exactly one known row, so its client name can be looked for in the PDF
        // text.
        Executar(QStringLiteral("DELETE FROM VENDAS"));
        Executar(QStringLiteral("INSERT INTO VENDAS (DATA, CLIENTE, PRODUTO, REGIAO, VENDEDOR, QTD, VALOR) VALUES "
                                "('2024-01-02', 'Cliente Teste Um', 'Arroz 5 kg', 'Sul', 'Ana', 2, 49.8)"));
        QFile modelo(testsupport::sourcePath(QStringLiteral("demo/templates/LISTA_VENDAS.FR3")));
        QVERIFY(modelo.open(QIODevice::ReadOnly));
        // The stored file name is lower case; the working copy below appears under the upper-cased
        // name.
        Inserir({QStringLiteral("01"), QStringLiteral("LISTA"), modelo.readAll(), QStringLiteral("lista_vendas.fr3"),
                 QStringLiteral("00001=V")});
        ScriptedInteraction seam;
        // The picked name is lower case, inside folders that do not exist yet, one of them named
        // with ".pdf".
        seam.pickFile(m_pasta + QStringLiteral("saida/x.pdf/relatorio"));
        // The export dialog is accepted as it opens.
        seam.onModalNamed(QStringLiteral("PdfExportDialog"), [](QDialog*) { return int(QDialog::Accepted); });
        TFormRelatorios* f = Abrir();
        Selecionar(QStringLiteral("01 - LISTA"));
        f->SubMenuGerarPDFClick();
        QCOMPARE(seam.fileRequests().size(), 1);
        // The save dialog proposes Relatorio.PDF in the program folder.
        QCOMPARE(seam.fileRequests().at(0).fileName, m_pasta + QStringLiteral("Relatorio.PDF"));
        QVERIFY2(seam.messages().isEmpty(), qPrintable(seam.texts().join(QLatin1Char('|'))));
        // The working copy under its upper-case name.
        QVERIFY(QFile::exists(CaminhoRelatorios + QStringLiteral("LISTA_VENDAS.FR3")));
        // A folder named with ".pdf" gets no extension; the missing folders are created.
        const QString pdf = m_pasta + QStringLiteral("saida/x.pdf/RELATORIO");
        QVERIFY(QFile::exists(pdf));
        // pdftotext is started by name and writes the text to standard output ("-"); it gets 30000
        // ms to finish.
        QProcess texto;
        texto.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(texto.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(texto.readAllStandardOutput()).contains(QStringLiteral("Cliente Teste Um")));
    }

    // A stored template that cannot be loaded: its error is the only thing the command shows;
    // nothing is previewed, printed, written or designed after it.
    void modeloIlegivel_data()
    {
        // Three unreadable forms of a real template: a foreign XML root, the first half of the
        // file, and the file with version="1" turned into version="99"; each is tried with four
        // commands.
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QByteArray>("conteudo");
        QFile modelo(testsupport::sourcePath(QStringLiteral("demo/templates/LISTA_VENDAS.FR3")));
        modelo.open(QIODevice::ReadOnly);
        const QByteArray valido = modelo.readAll();
        const QByteArray estranho = "<?xml version=\"1.0\"?><OutroProgramaRelatorio Versao=\"5\"/>";
        const QByteArray truncado = valido.left(valido.size() / 2);
        QByteArray novo = valido;
        novo.replace("version=\"1\"", "version=\"99\"");
        for (const char* comando : {"visualizar", "imprimir", "pdf", "editar"}) {
            QTest::addRow("%s outro programa", comando) << comando << estranho;
            QTest::addRow("%s truncado", comando) << comando << truncado;
            QTest::addRow("%s versao nova", comando) << comando << novo;
        }
    }
    void modeloIlegivel()
    {
        QFETCH(QString, comando);
        QFETCH(QByteArray, conteudo);
        // Letters A and V grant edit and view, so only the load failure can stop the command.
        Inserir({QStringLiteral("01"), QStringLiteral("RUIM"), conteudo, QStringLiteral("ruim.fr3"),
                 QStringLiteral("00001=AV")});
        ScriptedInteraction seam;
        // A PDF file is offered and every modal accepted, so any output made after a failed load
        // would reach disk or the modal list and fail the checks.
        seam.pickFile(m_pasta + QStringLiteral("RUIM.PDF"));
        seam.onModal([](QDialog*) { return int(QDialog::Accepted); });
        bool projetou = false;
        // The designer hook records whether the designer was reached; it is cleared right after
        // the command so later tests run without it.
        platform::report::Report::setDesignerHook(
            [&](platform::report::Report&, platform::report::DesignerSettings*) { projetou = true; });
        TFormRelatorios* f = Abrir();
        Selecionar(QStringLiteral("01 - RUIM"));
        if (comando == "visualizar")
            f->SubMenuVisualizarTelaClick();
        else if (comando == "imprimir")
            f->SubMenuImprimirRelatorioClick();
        else if (comando == "pdf")
            f->SubMenuGerarPDFClick();
        else
            f->BtnAlterarRelClick();
        platform::report::Report::setDesignerHook({});
        QCOMPARE(seam.messages().size(), 1);
        // The one message names the stored file upper-cased: ruim.fr3 appears as RUIM.FR3.
        QVERIFY2(seam.texts().at(0).contains(QStringLiteral("RUIM.FR3")), qPrintable(seam.texts().at(0)));
        QVERIFY(seam.modalWindows().isEmpty());
        QVERIFY(!projetou);
        QVERIFY(!QFile::exists(m_pasta + QStringLiteral("RUIM.PDF")));
    }

    // A report without rows (printing of empty reports off): no file, the user is told.
    void relatorioVazio_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::newRow("visualizar") << "visualizar";
        QTest::newRow("imprimir") << "imprimir";
        QTest::newRow("pdf") << "pdf";
    }
    void relatorioVazio()
    {
        QFETCH(QString, comando);
        // VENDAS is emptied, so the template yields no rows.
        Executar(QStringLiteral("DELETE FROM VENDAS"));
        QFile modelo(testsupport::sourcePath(QStringLiteral("demo/templates/LISTA_VENDAS.FR3")));
        QVERIFY(modelo.open(QIODevice::ReadOnly));
        Inserir({QStringLiteral("01"), QStringLiteral("LISTA"), modelo.readAll(), QStringLiteral("lista_vendas.fr3"),
                 QStringLiteral("00001=V")});
        ScriptedInteraction seam;
        seam.pickFile(m_pasta + QStringLiteral("VAZIO.PDF"));
        seam.onModal([](QDialog*) { return int(QDialog::Accepted); });
        TFormRelatorios* f = Abrir();
        Selecionar(QStringLiteral("01 - LISTA"));
        if (comando == "visualizar")
            f->SubMenuVisualizarTelaClick();
        else if (comando == "imprimir")
            f->SubMenuImprimirRelatorioClick();
        else
            f->SubMenuGerarPDFClick();
        // Each command ends with this single message, no dialog and no file.
        QCOMPARE(seam.texts(), QStringList(QString::fromUtf8("O relatório está vazio.")));
        QVERIFY(seam.modalWindows().isEmpty());
        QVERIFY(!QFile::exists(m_pasta + QStringLiteral("VAZIO.PDF")));
    }

    void limpar()
    {
        Inserir({QStringLiteral("01"), QStringLiteral("R01"), QByteArray("<modelo/>"), QStringLiteral("R01.FR3"),
                 QStringLiteral("00001=L")});
        // A second entry with no template and letter L for user 00002.
        Inserir({QStringLiteral("02"), QStringLiteral("PASTA"), QVariant(), QString(), QStringLiteral("00002=L")});
        ScriptedInteraction seam;
        TFormRelatorios* f = Abrir(QStringLiteral("1")); // user key 00001, not the administrator
        Selecionar(QStringLiteral("01 - R01"));
        f->SubMenuLimparRelatorioClick();
        QVERIFY(seam.messages().isEmpty()); // no question
        // Clearing nulls the template and its file name, with no question, and records the user as
        // typed, "1", as the altering user.
        QVERIFY(Valor(QStringLiteral("CGR_ARQUIVO"), QStringLiteral("01")).isNull());
        QVERIFY(Valor(QStringLiteral("CGR_NOME_ARQUIVO"), QStringLiteral("01")).isNull());
        QCOMPARE(Valor(QStringLiteral("CGR_USUARIO_ALTERACAO_ID"), QStringLiteral("01")).toString(), QStringLiteral("1"));
        // An entry without a template is still saved.
        delete m_janela.data();
        // User "2" reads key 00002.
        f = Abrir(QStringLiteral("2"));
        Selecionar(QStringLiteral("02 - PASTA"));
        f->SubMenuLimparRelatorioClick();
        // The seam is shared by both windows, so still no message at all.
        QVERIFY(seam.messages().isEmpty());
        QCOMPARE(Valor(QStringLiteral("CGR_USUARIO_ALTERACAO_ID"), QStringLiteral("02")).toString(), QStringLiteral("2"));
    }

    void extrair_data()
    {
        QTest::addColumn<QString>("escolhido");
        QTest::addColumn<QString>("arquivo"); // relative to the test folder; "" for none
        QTest::addColumn<QString>("mensagem");
        // A name without extension gets .FR3 and the file part is upper-cased: sai/vendas becomes
        // sai/VENDAS.FR3.
        QTest::newRow("sem extensão") << "sai/vendas" << "sai/VENDAS.FR3" << QString();
        QTest::newRow("com extensão") << "sai/vendas.fr3" << "sai/VENDAS.FR3" << QString();
        QTest::newRow("existente") << "sai/EXISTE.FR3" << "sai/EXISTE.FR3" << QString();
        // A blank name is refused with its own message and writes nothing.
        QTest::newRow("em branco") << "   " << QString() << QString::fromUtf8("Informe o nome do relatório!");
        QTest::newRow("pasta ausente") << "nao/existe/x" << QString()
                                       << QString::fromUtf8("Erro ao tentar salvar o arquivo no caminho: [");
    }
    void extrair()
    {
        QFETCH(QString, escolhido);
        QFETCH(QString, arquivo);
        QFETCH(QString, mensagem);
        // The template holds a NUL byte, its length given as 18, so the written file must match
        // byte for byte.
        Inserir({QStringLiteral("01"), QStringLiteral("R01"), QByteArray("<modelo>\0</modelo>", 18),
                 QStringLiteral("Vendas.fr3"), QStringLiteral("00001=E")});
        // sai exists with an old EXISTE.FR3, so the "existente" row can see it replaced.
        QDir(m_pasta).mkpath(QStringLiteral("sai"));
        QFile existente(m_pasta + QStringLiteral("sai/EXISTE.FR3"));
        QVERIFY(existente.open(QIODevice::WriteOnly));
        existente.write("antigo");
        existente.close();
        ScriptedInteraction seam;
        // A blank choice is passed as it is; other choices are made absolute under m_pasta.
        seam.pickFile(escolhido.trimmed().isEmpty() ? escolhido : m_pasta + escolhido);
        TFormRelatorios* f = Abrir();
        Selecionar(QStringLiteral("01 - R01"));
        f->SubMenuExtrairRelatorioClick();
        QCOMPARE(seam.fileRequests().size(), 1);
        QCOMPARE(seam.fileRequests().at(0).fileName, QStringLiteral("VENDAS.FR3")); // the stored name, upper-cased
        // The dialog does not ask before overwriting, and EXISTE.FR3 ends up holding the template.
        QVERIFY(!seam.fileRequests().at(0).confirmOverwrite);
        if (mensagem.isEmpty()) {
            QVERIFY(seam.messages().isEmpty());
            QFile f2(m_pasta + arquivo);
            QVERIFY(f2.open(QIODevice::ReadOnly));
            QCOMPARE(f2.readAll(), QByteArray("<modelo>\0</modelo>", 18));
        } else {
            // Only the start of the message is compared, since the path follows the opening
            // bracket.
            QVERIFY(seam.texts().value(0).startsWith(mensagem));
        }
        // sai is removed so the next row starts without it.
        QDir(m_pasta + QStringLiteral("sai")).removeRecursively();
    }

    void caminho_data()
    {
        QTest::addColumn<bool>("armazenado");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QString>("escolhido");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("nomeGuardado"); // "" when nothing is stored
        // resposta -1 means no answer is scripted, as no question is expected.
        QTest::newRow("sem modelo") << false << -1 << "novo.fr3" << QString() << "NOVO.FR3";
        QTest::newRow("com modelo, Sim") << true << int(ModalResult::Yes) << "novo.fr3" << QString() << "NOVO.FR3";
        // With a stored template the question comes first; No ends the command with no file dialog
        // and the old template kept.
        QTest::newRow("com modelo, Não") << true << int(ModalResult::No) << "novo.fr3" << QString() << QString();
        // A name without extension is completed with .fr3 for reading, and NOVO.FR3 is stored.
        QTest::newRow("sem extensão") << false << -1 << "novo" << QString() << "NOVO.FR3";
        // A chosen file that does not exist gives the not-found message and stores nothing.
        QTest::newRow("não encontrado") << false << -1 << "falta.fr3" << QString::fromUtf8("Arquivo não encontrado\"")
                                        << QString();
        // With nothing picked the dialog still counts as one request, but nothing is stored.
        QTest::newRow("cancelado") << false << -1 << QString() << QString() << QString();
    }
    void caminho()
    {
        QFETCH(bool, armazenado);
        QFETCH(int, resposta);
        QFETCH(QString, escolhido);
        QFETCH(QString, mensagem);
        QFETCH(QString, nomeGuardado);
        Inserir({QStringLiteral("01"), QStringLiteral("R01"), armazenado ? QVariant(QByteArray("velho")) : QVariant(),
                 armazenado ? QStringLiteral("VELHO.FR3") : QString(), QStringLiteral("00001=C")});
        QFile novo(m_pasta + QStringLiteral("novo.fr3")); // lower case on disk: read under the name chosen
        QVERIFY(novo.open(QIODevice::WriteOnly));
        novo.write("<novo/>");
        novo.close();
        ScriptedInteraction seam;
        if (resposta >= 0)
            seam.answer(ModalResult(resposta));
        if (!escolhido.isEmpty())
            seam.pickFile(m_pasta + escolhido);
        TFormRelatorios* f = Abrir();
        Selecionar(QStringLiteral("01 - R01"));
        f->SubMenuCaminhoRelatrioClick();
        // The question about the stored template is taken off before the remaining messages are
        // compared.
        QStringList textos = seam.texts();
        if (armazenado)
            QCOMPARE(textos.takeFirst(), QString::fromUtf8("Já existe um relatório gerado. Deseja alterar?"));
        QCOMPARE(textos, mensagem.isEmpty() ? QStringList() : QStringList(mensagem));
        QCOMPARE(seam.fileRequests().size(), resposta == int(ModalResult::No) ? 0 : 1);
        if (!seam.fileRequests().isEmpty()) // the program completes the name: the dialog lets any name through
            QVERIFY(!seam.fileRequests().first().mustExist);
        // When stored, the name is upper-cased and the bytes are those of novo.fr3; otherwise the
        // template is unchanged: the old bytes or null.
        if (!nomeGuardado.isEmpty()) {
            QCOMPARE(Valor(QStringLiteral("CGR_NOME_ARQUIVO"), QStringLiteral("01")).toString(), nomeGuardado);
            QCOMPARE(Valor(QStringLiteral("CGR_ARQUIVO"), QStringLiteral("01")).toByteArray(), QByteArray("<novo/>"));
        } else {
            QCOMPARE(Valor(QStringLiteral("CGR_ARQUIVO"), QStringLiteral("01")).toByteArray(),
                     armazenado ? QByteArray("velho") : QByteArray());
        }
    }

    void duplicar()
    {
        Inserir({QStringLiteral("01"), QStringLiteral("R01"), QByteArray("<m/>"), QStringLiteral("r01.fr3"),
                 QStringLiteral("00001=V")});
        Inserir({QStringLiteral("02"), QStringLiteral("PASTA")});
        // One pass for an entry with a template and one for a folder entry without.
        for (const QString& no : {QStringLiteral("01 - R01"), QStringLiteral("02 - PASTA")}) {
            ScriptedInteraction seam;
            TFormRelatorios* f = Abrir();
            Selecionar(no);
            platform::ClientDataSet* cd = ClienteDMGeradorRelatorios->CDGeradorRelatorios;
            const bool comModelo = no.startsWith(QLatin1String("01"));
            bool visto = false;
            // The copy the editor receives, in insert state.
            seam.onModal([&](QDialog*) {
                // The checks run in an inner void lambda because QVERIFY and QCOMPARE return on
                // failure, which the int-returning handler cannot; visto turns true only when
                // every check passed.
                [&] {
                    QVERIFY(cd->state() == platform::DataSetState::Insert);
                    // The copy is named with the prefix "Cópia de ". File name (upper-cased),
                    // template and letters come along only when present, and the code is left
                    // null.
                    QCOMPARE(cd->fieldByName(QStringLiteral("CGR_NOME_RELATORIO"))->asString(),
                             QString::fromUtf8("Cópia de ") + (comModelo ? "R01" : "PASTA"));
                    QCOMPARE(cd->fieldByName(QStringLiteral("CGR_NOME_ARQUIVO"))->isNull(), !comModelo);
                    QCOMPARE(cd->fieldByName(QStringLiteral("CGR_ARQUIVO"))->isNull(), !comModelo);
                    QCOMPARE(cd->fieldByName(QStringLiteral("CGR_ACESSOS_USUARIO"))->isNull(), !comModelo);
                    if (comModelo) {
                        QCOMPARE(cd->fieldByName(QStringLiteral("CGR_NOME_ARQUIVO"))->asString(),
                                 QStringLiteral("R01.FR3"));
                        QCOMPARE(cd->fieldByName(QStringLiteral("CGR_ARQUIVO"))->asBytes(), QByteArray("<m/>"));
                        QCOMPARE(cd->fieldByName(QStringLiteral("CGR_ACESSOS_USUARIO"))->asString(),
                                 QStringLiteral("00001=V"));
                    }
                    QVERIFY(cd->fieldByName(QStringLiteral("CGR_CODIGO_ESTRUTURADO"))->isNull());
                    visto = true;
                }();
                return int(QDialog::Rejected);
            });
            f->SubMenuDuplicarClick();
            QVERIFY(visto);
            QVERIFY(seam.messages().isEmpty());
            QCOMPARE(seam.modalWindows(), QStringList(QStringLiteral("FormCadGeradorRelatorios")));
            // The editor closed without saving: the copy is dropped and reaches the database neither now
            // nor with a later save.
            QVERIFY(cd->state() == platform::DataSetState::Browse);
            QCOMPARE(cd->changeCount(), 0);
            // applyUpdates is forced to show the dropped copy left nothing pending: still 2 rows.
            cd->applyUpdates(0);
            QCOMPARE(Contar(), 2);
            delete m_janela.data();
        }
        // Only the administrator can start it.
        ScriptedInteraction seam;
        // For user 02 the duplicate never starts, so the dataset is not in Insert.
        TFormRelatorios* f = Abrir(QStringLiteral("02"));
        Selecionar(QStringLiteral("01 - R01"));
        f->SubMenuDuplicarClick();
        QVERIFY(ClienteDMGeradorRelatorios->CDGeradorRelatorios->state() != platform::DataSetState::Insert);
    }
};

// Runs the whole suite twice, SQLite then PostgreSQL, and returns the sum of failures as the exit
// code.
int main(int argc, char** argv)
{
    // The offscreen platform cannot raise windows: not worth a warning per test.
    static const QtMessageHandler anterior = qInstallMessageHandler(nullptr);
    // Installing nullptr first returns the handler in place, kept static so this capture-free
    // lambda can call it; messages containing the phrase are dropped and all others pass on.
    qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
        if (!texto.contains(QLatin1String("This plugin does not support")))
            anterior(tipo, contexto, texto);
    });
    QApplication app(argc, argv);
    int falhas = 0;
    for (const QString& banco : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        // g_banco is set before the test object runs, so initTestCase opens the right database.
        g_banco = banco;
        // A new test object per run, so no member carries over.
        TestRelatorios t;
        QStringList args = app.arguments();
        falhas += QTest::qExec(&t, args);
        // The fixture connection is removed between runs so the next initTestCase can add one
        // under the same name.
        QSqlDatabase::removeDatabase(QLatin1String(kConexaoFixture));
    }
    return falhas;
}

#include "test_relatorios.moc"
