/*
 * Tests the controls the catalogue windows share by mixing TPainelArvore, TControlesCatalogo and
 * TMenuImprimir into a bare QWidget whose handlers only append their names to a list. Each test
 * builds a fresh JanelaTeste. Its constructor assembles the tree panel, the button column with the
 * output menu and the entry menu, then connects them. The tests then click buttons, trigger
 * actions, send keys or emit tree signals and compare the recorded names. Key and maintenance
 * tests call Liberar first, because what is available depends on the administrator flag.
 * comandosDefinidos checks the base classes' shared handlers, which run the commands set through
 * the DefinirComandos calls.
 */
#include "common/UCatalogoControles.h"
#include "common/UFerramentas.h"
#include "platform/core/Exception.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLayout>
#include <QSplitter>
#include <QtTest>

namespace {

// A bare window built from the shared parts; each handler only records its name.
class JanelaTeste : public QWidget, public TPainelArvore, public TControlesCatalogo, public TMenuImprimir {
public:
    // Names appended by this window's own handlers, in the order they ran; tests compare it with
    // one expected name or with an empty list.
    QStringList chamados;
    // Splitter passed to both the tree-panel and the button-column builders, so it is created
    // before either of them runs.
    QSplitter* divisor = nullptr;

    JanelaTeste()
    {
        divisor = new QSplitter(this);
        MontarPainelArvore(divisor, "GroupBoxTeste", QStringLiteral("Teste"));
        // The output button gets the menu built by MontarMenuImprimir and the fourth tree image.
        // QList::value returns an empty icon instead of failing when index 3 is out of range.
        // colunaEMenus checks the tooltip "dica" and that the button's menu is PopupMenuImprimir.
        MontarBotoes(this, divisor, MontarMenuImprimir(this, ImageList1.value(3), QStringLiteral("dica")),
                     QStyle::SP_FileIcon, QStyle::SP_FileIcon);
        // The texts end up in the captions: colunaEMenus expects "Caminho X" and "Duplicar Y",
        // "Limpar Y", "Extrair Y". The one extra item, bound to `primeiro`, comes first in the
        // menu, followed by its own separator.
        MontarMenuEntrada(this, QStringLiteral("Caminho X"), QStringLiteral("Y"),
                          {{&primeiro, "SubMenuPrimeiro", QStringLiteral("Primeiro")}});
        // Tree signals: a double click goes to DuploClique, and the entry menu is handed over with
        // it. arvore checks that a click and a double click record "Clique" then "Duplo".
        LigarArvore(this, RxPopupMenu1, &JanelaTeste::DuploClique);
        // These two calls connect the column's buttons, the entry items and then the output items
        // to this window's handlers of the same names. That is why clicking them in comandos
        // records a name.
        LigarComandos(this);
        LigarMenuImprimir(this);
    }

    // Builds a plain key press and passes it to TeclaJanelaCatalogo together with this window's
    // key table. The result says whether the window took the key, and teclas compares it with
    // `tomada`.
    bool Tecla(Qt::Key tecla, Qt::KeyboardModifiers mods)
    {
        QKeyEvent evento(QEvent::KeyPress, tecla, mods);
        return TeclaJanelaCatalogo(&evento, TeclasCatalogo(this));
    }
    // manutencao shows that the four maintenance buttons, their panels and Duplicar follow this
    // flag, while Editar, Fechar and the output button stay available.
    void Liberar(bool administrador) { LiberarManutencao(administrador); }
    // Sets every command of the column and the output menu to record its name in `rodados`.
    void DefinirTodos()
    {
        // registro(nome) returns a command that appends nome to `rodados`, so each of the twelve
        // commands set below can be told apart.
        auto registro = [this](const char* nome) { return [this, nome] { rodados << QLatin1String(nome); }; };
        // Twelve commands in all: five for maintenance (Duplicar among them), four for the entry
        // menu and three for output. comandosDefinidos expects each shared handler to run only the
        // one named after it.
        DefinirComandosManutencao(registro("Novo"), registro("Alterar"), registro("Excluir"), registro("Permissoes"),
                                  registro("Duplicar"));
        DefinirComandosEntrada(registro("Editar"), registro("Caminho"), registro("Limpar"), registro("Extrair"));
        DefinirComandosImprimir(registro("Tela"), registro("Impressora"), registro("PDF"));
    }
    // Filled only by the commands set in DefinirTodos and kept apart from `chamados`, so a test
    // can tell which of the two handler paths ran.
    QStringList rodados;

    // Filled in by MontarMenuEntrada through the pointer passed to it; colunaEMenus checks that it
    // is the menu's first action.
    QAction* primeiro = nullptr;

    // These same-named handlers answer the connected controls. comandosDefinidos reaches the base
    // classes' versions by qualified name instead.
    void BtnNovoClick() { chamados << QStringLiteral("Novo"); }
    void BtnAlterarClick() { chamados << QStringLiteral("Alterar"); }
    void BtnExcluirClick() { chamados << QStringLiteral("Excluir"); }
    void BtnPermissoesClick() { chamados << QStringLiteral("Permissoes"); }
    void BtnFecharClick() { chamados << QStringLiteral("Fechar"); }
    void BtnAlterarRelClick() { chamados << QStringLiteral("Editar"); }
    void SubMenuCaminhoRelatrioClick() { chamados << QStringLiteral("Caminho"); }
    void SubMenuDuplicarClick() { chamados << QStringLiteral("Duplicar"); }
    void SubMenuLimparRelatorioClick() { chamados << QStringLiteral("Limpar"); }
    void SubMenuExtrairRelatorioClick() { chamados << QStringLiteral("Extrair"); }
    void SubMenuVisualizarTelaClick() { chamados << QStringLiteral("Tela"); }
    void SubMenuImprimirRelatorioClick() { chamados << QStringLiteral("Impressora"); }
    void SubMenuGerarPDFClick() { chamados << QStringLiteral("PDF"); }
    void View_MenusClick() { chamados << QStringLiteral("Clique"); }
    void DuploClique() { chamados << QStringLiteral("Duplo"); }
};

// Flattens a menu into "text=objectName" for each action and "-" for each separator, so one
// comparison checks captions, object names and order together.
QStringList Itens(const QMenu* menu)
{
    QStringList itens;
    for (QAction* a : menu->actions())
        itens << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('=') + a->objectName());
    return itens;
}

} // namespace

// The controls the catalogue windows share: the button column with its keys, the entry and output
// menus and the tree panel, on a bare window whose handlers record their calls.
class TestCatalogoControles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colunaEMenus()
    {
        JanelaTeste j;
        // The output command first, "Editar - F3", a stretch, then maintenance and "Fechar".
        QLayout* coluna = j.GroupBoxBotoes->layout();
        QStringList ordem;
        for (int i = 0; i < coluna->count(); ++i)
            ordem << (coluna->itemAt(i)->widget() ? coluna->itemAt(i)->widget()->objectName() : QStringLiteral("~"));
        // Expected order: the output panel, the Editar panel, the stretch, the four maintenance
        // panels, then Fechar last.
        QCOMPARE(ordem, QStringList({"PnImprimir", "PnAlterarRel", "~", "PnNovo", "PnAlterar", "PnExcluir",
                                     "PnPermissoes", "PnFechar"}));
        QCOMPARE(j.BtnImprimir->parentWidget(), j.PnImprimir);
        QCOMPARE(j.BtnImprimir->toolTip(), QStringLiteral("dica"));
        QCOMPARE(j.BtnImprimir->menu(), j.PopupMenuImprimir);
        // A sample of the column: these buttons are not autoDefault and are at least 150 pixels
        // wide.
        for (QPushButton* b : {j.BtnAlterarRel, j.BtnNovo, j.BtnFechar}) {
            QVERIFY(!b->autoDefault());
            QVERIFY(b->minimumWidth() >= 150);
        }
        // Every item of the entry menu is followed by a separator except the last one, and the
        // extra item comes before Editar.
        QCOMPARE(Itens(j.RxPopupMenu1),
                 QStringList({"Primeiro=SubMenuPrimeiro", "-", "Editar=SubMenuEditar", "-",
                              "Caminho X=SubMenuCaminhoRelatrio", "-", "Duplicar Y=SubMenuDuplicar", "-",
                              "Limpar Y=SubMenuLimparRelatorio", "-", "Extrair Y=SubMenuExtrairRelatorio"}));
        QCOMPARE(Itens(j.PopupMenuImprimir),
                 QStringList({"Visualizar na Tela=SubMenuVisualizarTela", "-", "Imprimir=SubMenuImprimirRelatorio",
                              "-", "Gerar PDF=SubMenuGerarPDF"}));
        QCOMPARE(j.primeiro, j.RxPopupMenu1->actions().first());
        // findChild finds the menu by object name among the window's children, which shows the
        // menu is parented to the window.
        QCOMPARE(j.findChild<QMenu*>(QStringLiteral("RxPopupMenu1")), j.RxPopupMenu1);
    }

    void imagensDaArvore()
    {
        JanelaTeste j;
        QCOMPARE(j.ImageList1.size(), 4);
        for (const QIcon& icone : j.ImageList1)
            QVERIFY(!icone.pixmap(16, 16).isNull());
        QVERIFY(!j.BtnExpandirArvore->icon().pixmap(16, 16).isNull());
        QVERIFY(!j.BtnFecharArvore->icon().pixmap(16, 16).isNull());
        // The tree buttons take no focus, and the tree asks for its menu through
        // customContextMenuRequested.
        QCOMPARE(j.BtnExpandirArvore->focusPolicy(), Qt::NoFocus);
        QCOMPARE(j.View_Menus->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    void comandos_data()
    {
        // Each row names a control by object name and gives the name its handler must record. An
        // empty name means nothing is recorded: the expand button has no handler in JanelaTeste,
        // and the extra entry item is connected to nothing.
        QTest::addColumn<QString>("origem");
        QTest::addColumn<QString>("chamado");
        QTest::newRow("Novo") << "BtnNovo" << "Novo";
        QTest::newRow("Alterar") << "BtnAlterar" << "Alterar";
        QTest::newRow("Excluir") << "BtnExcluir" << "Excluir";
        QTest::newRow("Permissoes") << "BtnPermissoes" << "Permissoes";
        QTest::newRow("Fechar") << "BtnFechar" << "Fechar";
        QTest::newRow("Editar button") << "BtnAlterarRel" << "Editar";
        QTest::newRow("Editar item") << "SubMenuEditar" << "Editar";
        QTest::newRow("Caminho") << "SubMenuCaminhoRelatrio" << "Caminho";
        QTest::newRow("Duplicar") << "SubMenuDuplicar" << "Duplicar";
        QTest::newRow("Limpar") << "SubMenuLimparRelatorio" << "Limpar";
        QTest::newRow("Extrair") << "SubMenuExtrairRelatorio" << "Extrair";
        QTest::newRow("Tela") << "SubMenuVisualizarTela" << "Tela";
        QTest::newRow("Impressora") << "SubMenuImprimirRelatorio" << "Impressora";
        QTest::newRow("PDF") << "SubMenuGerarPDF" << "PDF";
        QTest::newRow("expand") << "BtnExpandirArvore" << "";
        QTest::newRow("leading item has no binding") << "SubMenuPrimeiro" << "";
    }
    void comandos()
    {
        QFETCH(QString, origem);
        QFETCH(QString, chamado);
        JanelaTeste j;
        // Buttons are tried before actions. A name that matches neither fails the row, instead of
        // passing with nothing recorded.
        if (auto* b = j.findChild<QAbstractButton*>(origem))
            b->click();
        else if (auto* a = j.findChild<QAction*>(origem))
            a->trigger();
        else
            QFAIL("no such control");
        // Exactly one name, or none: a control connected twice would record its name twice and
        // fail.
        QCOMPARE(j.chamados, chamado.isEmpty() ? QStringList() : QStringList{chamado});
    }

    void arvore()
    {
        JanelaTeste j;
        // The item is created with the tree as its parent, so the tree owns it and deletes it with
        // the window.
        auto* no = new QTreeWidgetItem(j.View_Menus, {QStringLiteral("01 - A")});
        // The signals are emitted directly instead of simulating mouse clicks, so the window never
        // has to be shown.
        emit j.View_Menus->itemClicked(no, 0);
        emit j.View_Menus->itemDoubleClicked(no, 0);
        QCOMPARE(j.chamados, QStringList({"Clique", "Duplo"}));
    }

    void teclas_data()
    {
        // Columns: key, modifiers, administrator flag, whether the window takes the key, and the
        // handler expected to run.
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("administrador");
        QTest::addColumn<bool>("tomada");
        QTest::addColumn<QString>("chamado");
        // The modifiers are stored as an int and turned back into Qt::KeyboardModifiers in teclas.
        const int alt = Qt::AltModifier;
        // Alt+letter and F2, F5 to F8 reach the maintenance commands. F3 and Esc work without the
        // administrator flag. Alt+F4 is taken but runs nothing, and plain F4 passes through
        // untaken.
        QTest::newRow("Alt+N") << int(Qt::Key_N) << alt << true << true << "Novo";
        QTest::newRow("N alone") << int(Qt::Key_N) << 0 << true << false << "";
        QTest::newRow("F2") << int(Qt::Key_F2) << 0 << true << true << "Novo";
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << true << true << "Novo";
        QTest::newRow("F3") << int(Qt::Key_F3) << 0 << true << true << "Editar";
        QTest::newRow("Alt+A") << int(Qt::Key_A) << alt << true << true << "Alterar";
        QTest::newRow("F6") << int(Qt::Key_F6) << 0 << true << true << "Alterar";
        QTest::newRow("Alt+E") << int(Qt::Key_E) << alt << true << true << "Excluir";
        QTest::newRow("F7") << int(Qt::Key_F7) << 0 << true << true << "Excluir";
        QTest::newRow("Alt+P") << int(Qt::Key_P) << alt << true << true << "Permissoes";
        QTest::newRow("F8") << int(Qt::Key_F8) << 0 << true << true << "Permissoes";
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << true << true << "Fechar";
        QTest::newRow("Alt+F4 swallowed") << int(Qt::Key_F4) << alt << true << true << "";
        QTest::newRow("F4 free") << int(Qt::Key_F4) << 0 << true << false << "";
        // Without the administrator flag, F5 and Alt+P are not taken at all, so they can reach
        // other handlers.
        QTest::newRow("F5 not administrator") << int(Qt::Key_F5) << 0 << false << false << "";
        QTest::newRow("Alt+P not administrator") << int(Qt::Key_P) << alt << false << false << "";
        QTest::newRow("F3 not administrator") << int(Qt::Key_F3) << 0 << false << true << "Editar";
        QTest::newRow("Esc not administrator") << int(Qt::Key_Escape) << 0 << false << true << "Fechar";
    }
    void teclas()
    {
        QFETCH(int, tecla);
        QFETCH(int, mods);
        QFETCH(bool, administrador);
        QFETCH(bool, tomada);
        QFETCH(QString, chamado);
        JanelaTeste j;
        // Liberar runs before the key, so what is available matches the row's administrator flag.
        j.Liberar(administrador);
        QCOMPARE(j.Tecla(Qt::Key(tecla), Qt::KeyboardModifiers(mods)), tomada);
        QCOMPARE(j.chamados, chamado.isEmpty() ? QStringList() : QStringList{chamado});
    }

    // The shared handlers of the column and the output menu run the command the window set, one
    // each; a command not set does nothing, and a silent abort ends the command quietly.
    void comandosDefinidos()
    {
        using Manipulador = void (*)(JanelaTeste&);
        // Each case calls the base class's handler by qualified name, bypassing JanelaTeste's
        // recording handlers of the same name.
        const QList<QPair<QString, Manipulador>> casos = {
            {"Novo", [](JanelaTeste& j) { j.TControlesCatalogo::BtnNovoClick(); }},
            {"Alterar", [](JanelaTeste& j) { j.TControlesCatalogo::BtnAlterarClick(); }},
            {"Excluir", [](JanelaTeste& j) { j.TControlesCatalogo::BtnExcluirClick(); }},
            {"Permissoes", [](JanelaTeste& j) { j.TControlesCatalogo::BtnPermissoesClick(); }},
            {"Editar", [](JanelaTeste& j) { j.TControlesCatalogo::BtnAlterarRelClick(); }},
            {"Caminho", [](JanelaTeste& j) { j.TControlesCatalogo::SubMenuCaminhoRelatrioClick(); }},
            {"Duplicar", [](JanelaTeste& j) { j.TControlesCatalogo::SubMenuDuplicarClick(); }},
            {"Limpar", [](JanelaTeste& j) { j.TControlesCatalogo::SubMenuLimparRelatorioClick(); }},
            {"Extrair", [](JanelaTeste& j) { j.TControlesCatalogo::SubMenuExtrairRelatorioClick(); }},
            {"Tela", [](JanelaTeste& j) { j.TMenuImprimir::SubMenuVisualizarTelaClick(); }},
            {"Impressora", [](JanelaTeste& j) { j.TMenuImprimir::SubMenuImprimirRelatorioClick(); }},
            {"PDF", [](JanelaTeste& j) { j.TMenuImprimir::SubMenuGerarPDFClick(); }},
        };
        JanelaTeste j;
        // First pass: nothing has been set yet, so `rodados` must stay empty across all twelve
        // calls.
        for (const auto& caso : casos)
            caso.second(j);
        QVERIFY(j.rodados.isEmpty());
        j.DefinirTodos();
        // Second pass: clearing the list before each call shows that each handler runs only its
        // own command.
        for (const auto& caso : casos) {
            j.rodados.clear();
            caso.second(j);
            QCOMPARE(j.rodados, QStringList{caso.first});
        }
        // No check follows: the test fails only if the SilentAbort thrown by the command escapes
        // the handler.
        j.ComandosColuna.Limpar = [] { throw platform::SilentAbort(); };
        j.TControlesCatalogo::SubMenuLimparRelatorioClick();
    }

    void manutencao_data()
    {
        QTest::addColumn<bool>("administrador");
        QTest::newRow("administrator") << true;
        QTest::newRow("user") << false;
    }
    void manutencao()
    {
        QFETCH(bool, administrador);
        JanelaTeste j;
        // Shown first, because isVisible reports false for every widget of a hidden window,
        // whatever the flag.
        j.show();
        j.Liberar(administrador);
        for (QPushButton* b : {j.BtnNovo, j.BtnAlterar, j.BtnExcluir, j.BtnPermissoes}) {
            QCOMPARE(b->isEnabled(), administrador);
            // Visibility is checked on each button's parent panel, which is hidden along with the
            // button.
            QCOMPARE(b->parentWidget()->isVisible(), administrador);
            QCOMPARE(BotaoDisponivel(b), administrador);
        }
        // Duplicar, in the entry menu, follows the flag too, like the maintenance buttons.
        QCOMPARE(j.SubMenuDuplicar->isEnabled(), administrador);
        // These stay available whatever the flag.
        for (QWidget* b : {static_cast<QWidget*>(j.BtnAlterarRel), static_cast<QWidget*>(j.BtnFechar),
                           static_cast<QWidget*>(j.BtnImprimir)})
            QVERIFY(BotaoDisponivel(b));
    }
};

// QTEST_MAIN supplies the application object and runs each private slot as a test.
QTEST_MAIN(TestCatalogoControles)
#include "test_catalogo_controles.moc"
