#pragma once
#include "common/UCatalogo.h"

#include <QAction>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

class QGroupBox;
class QSplitter;

// The controls the catalogue windows (report catalogue, the reports of a screen, cube catalogue)
// build alike. Each part is a base of the window, so every control keeps its name on the window;
// the window places the parts and binds what only it does.

// A button of the button column: caption, hint and a picture of the window's style; it never
// becomes the default button.
QPushButton* BotaoCatalogo(const QWidget* janela, const QString& nome, const QString& legenda, const QString& dica,
                           QStyle::StandardPixmap icone);

// The window's horizontal splitter "cxSplitter1", filling `janela` with a 4-pixel margin; its
// parts may collapse.
QSplitter* DivisorCatalogo(QWidget* janela);

// One item of a pop-up menu built by MontarMenu; `acao` receives the action.
struct ItemMenu {
    QAction** acao;
    const char* nome;
    QString texto;
};

// A pop-up menu of `janela` holding the items in order, a separator between each two.
QMenu* MontarMenu(QWidget* janela, const char* nome, const QList<ItemMenu>& itens);

// The button column ("Botões") and the entry pop-up menu.
class TControlesCatalogo {
public:
    QGroupBox* GroupBoxBotoes = nullptr;
    QWidget* PnImprimir = nullptr; // holds the window's output command
    QWidget* PnAlterarRel = nullptr;
    QPushButton* BtnAlterarRel = nullptr;
    QWidget* PnNovo = nullptr;
    QPushButton* BtnNovo = nullptr;
    QWidget* PnAlterar = nullptr;
    QPushButton* BtnAlterar = nullptr;
    QWidget* PnExcluir = nullptr;
    QPushButton* BtnExcluir = nullptr;
    QWidget* PnPermissoes = nullptr;
    QPushButton* BtnPermissoes = nullptr;
    QWidget* PnFechar = nullptr;
    QPushButton* BtnFechar = nullptr;
    QMenu* RxPopupMenu1 = nullptr;
    QAction* SubMenuEditar = nullptr;
    QAction* SubMenuCaminhoRelatrio = nullptr;
    QAction* SubMenuDuplicar = nullptr;
    QAction* SubMenuLimparRelatorio = nullptr;
    QAction* SubMenuExtrairRelatorio = nullptr;

    // The commands of the column and the entry menu, set by the window. Each handler runs its
    // command as one command of the window (a silent abort ends it quietly).
    struct TComandosColuna {
        std::function<void()> Novo, Alterar, Excluir, Permissoes, Duplicar; // maintenance
        std::function<void()> Editar, Caminho, Limpar, Extrair;             // layout of the entry
    };
    TComandosColuna ComandosColuna;

    void BtnNovoClick();
    void BtnAlterarClick();
    void BtnExcluirClick();
    void BtnPermissoesClick();
    void BtnAlterarRelClick();
    void SubMenuCaminhoRelatrioClick();
    void SubMenuDuplicarClick();
    void SubMenuLimparRelatorioClick();
    void SubMenuExtrairRelatorioClick();

protected:
    void DefinirComandosManutencao(std::function<void()> novo, std::function<void()> alterar,
                                   std::function<void()> excluir, std::function<void()> permissoes,
                                   std::function<void()> duplicar);
    void DefinirComandosEntrada(std::function<void()> editar, std::function<void()> caminho,
                                std::function<void()> limpar, std::function<void()> extrair);

    // The column in `pai`, each button in a panel of its own: `saida` (the output command) and
    // "Editar - F3" at the top, then "Novo", "Alterar", "Excluir", "Permissões" and "Fechar" at the
    // bottom. The pictures of "Editar - F3" and "Alterar" are the window's.
    void MontarBotoes(QWidget* janela, QWidget* pai, QWidget* saida, QStyle::StandardPixmap iconeEditar,
                      QStyle::StandardPixmap iconeAlterar);
    // `conteudo` left of the button column in `divisor`: only the content stretches, and it never
    // collapses.
    void EncaixarBotoes(QSplitter* divisor, QWidget* conteudo);
    // The entry pop-up: `antes`, then "Editar", `caminho`, "Duplicar <objeto>", "Limpar <objeto>"
    // and "Extrair <objeto>".
    void MontarMenuEntrada(QWidget* janela, const QString& caminho, const QString& objeto,
                           const QList<ItemMenu>& antes = {});
    // The maintenance commands are the administrator's alone; a disabled command's panel is hidden.
    void LiberarManutencao(bool administrador);

    // Buttons and entry menu items to the window's handlers. A handler's member pointer keeps the
    // class that declares it (the window or this base): the window pointer converts to that class
    // before the call, as a plain call would.
    template <class J> void LigarComandos(J* janela)
    {
        auto ligar = [janela](auto* origem, auto sinal, auto comando) {
            QObject::connect(origem, sinal, janela, [janela, comando] { (janela->*comando)(); });
        };
        ligar(BtnNovo, &QPushButton::clicked, &J::BtnNovoClick);
        ligar(BtnAlterar, &QPushButton::clicked, &J::BtnAlterarClick);
        ligar(BtnExcluir, &QPushButton::clicked, &J::BtnExcluirClick);
        ligar(BtnPermissoes, &QPushButton::clicked, &J::BtnPermissoesClick);
        ligar(BtnFechar, &QPushButton::clicked, &J::BtnFecharClick);
        ligar(BtnAlterarRel, &QPushButton::clicked, &J::BtnAlterarRelClick);
        ligar(SubMenuEditar, &QAction::triggered, &J::BtnAlterarRelClick);
        ligar(SubMenuCaminhoRelatrio, &QAction::triggered, &J::SubMenuCaminhoRelatrioClick);
        ligar(SubMenuDuplicar, &QAction::triggered, &J::SubMenuDuplicarClick);
        ligar(SubMenuLimparRelatorio, &QAction::triggered, &J::SubMenuLimparRelatorioClick);
        ligar(SubMenuExtrairRelatorio, &QAction::triggered, &J::SubMenuExtrairRelatorioClick);
    }

    // The key table of the column: Alt+N, F2 and F5 "Novo"; F3 "Editar"; Alt+A and F6 "Alterar";
    // Alt+E and F7 "Excluir"; Alt+P and F8 "Permissões"; Esc "Fechar".
    template <class J> QList<TeclaCatalogo> TeclasCatalogo(J* janela) const
    {
        auto cmd = [janela](auto comando) { return [janela, comando] { (janela->*comando)(); }; };
        return {
            {Qt::Key_N, true, BtnNovo, cmd(&J::BtnNovoClick)},
            {Qt::Key_E, true, BtnExcluir, cmd(&J::BtnExcluirClick)},
            {Qt::Key_A, true, BtnAlterar, cmd(&J::BtnAlterarClick)},
            {Qt::Key_P, true, BtnPermissoes, cmd(&J::BtnPermissoesClick)},
            {Qt::Key_F2, false, BtnNovo, cmd(&J::BtnNovoClick)},
            {Qt::Key_F3, false, BtnAlterarRel, cmd(&J::BtnAlterarRelClick)},
            {Qt::Key_F5, false, BtnNovo, cmd(&J::BtnNovoClick)},
            {Qt::Key_F6, false, BtnAlterar, cmd(&J::BtnAlterarClick)},
            {Qt::Key_F7, false, BtnExcluir, cmd(&J::BtnExcluirClick)},
            {Qt::Key_F8, false, BtnPermissoes, cmd(&J::BtnPermissoesClick)},
            {Qt::Key_Escape, false, BtnFechar, cmd(&J::BtnFecharClick)},
        };
    }
};

// The output button of the report windows: "Imprimir", opening its pop-up at once with
// "Visualizar na Tela", "Imprimir" and "Gerar PDF".
class TMenuImprimir {
public:
    QToolButton* BtnImprimir = nullptr;
    QMenu* PopupMenuImprimir = nullptr;
    QAction* SubMenuVisualizarTela = nullptr;
    QAction* SubMenuImprimirRelatorio = nullptr;
    QAction* SubMenuGerarPDF = nullptr;

    // Its three commands, each run as one command of the window.
    void SubMenuVisualizarTelaClick();
    void SubMenuImprimirRelatorioClick();
    void SubMenuGerarPDFClick();

protected:
    void DefinirComandosImprimir(std::function<void()> visualizar, std::function<void()> imprimir,
                                 std::function<void()> gerarPDF);

    QToolButton* MontarMenuImprimir(QWidget* janela, const QIcon& icone, const QString& dica);

    template <class J> void LigarMenuImprimir(J* janela)
    {
        QObject::connect(SubMenuVisualizarTela, &QAction::triggered, janela, [janela] { janela->SubMenuVisualizarTelaClick(); });
        QObject::connect(SubMenuImprimirRelatorio, &QAction::triggered, janela,
                         [janela] { janela->SubMenuImprimirRelatorioClick(); });
        QObject::connect(SubMenuGerarPDF, &QAction::triggered, janela, [janela] { janela->SubMenuGerarPDFClick(); });
    }

private:
    std::function<void()> m_visualizar, m_imprimir, m_gerarPDF;
};

// The tree of a catalogue window with its expand/collapse strip, and its id table.
class TPainelArvore {
public:
    QTreeWidget* View_Menus = nullptr;
    QToolButton* BtnExpandirArvore = nullptr;
    QToolButton* BtnFecharArvore = nullptr;
    // Node pictures: 0 open folder, 1 closed folder, 2 page, 3 printer.
    QList<QIcon> ImageList1;

    // Id of the entry shown at a tree position ("" beyond the table).
    QString IdPosicao(int posicao) const { return m_arvore.Id(posicao); }
    // Tree position of a node (parent before children, collapsed nodes included); -1 for none.
    int PosicaoNo(const QTreeWidgetItem* no) const { return m_arvore.Posicao(no); }
    // Picture index of a node: 1 (folder) with children or at position 0, 3 (printer) otherwise.
    int View_MenusGetImageIndex(const QTreeWidgetItem* no) const { return m_arvore.IndiceImagem(no); }
    int View_MenusGetSelectedIndex(const QTreeWidgetItem* no) const { return m_arvore.IndiceImagem(no); }
    // Selects the first node whose text matches (a-z case-blind) and focuses the tree.
    void SelecionarMenu(const QString& texto) { m_arvore.Selecionar(texto); }

    void View_MenusExpanded();
    void BtnExpandirArvoreClick();
    void BtnFecharArvoreClick();

protected:
    // The group box `titulo` in `pai`, holding the tree and the strip.
    QGroupBox* MontarPainelArvore(QWidget* pai, const char* nome, const QString& titulo);

    // A right click selects the node under the mouse and opens the entry menu; a double click
    // runs `duploClique`.
    template <class J, class Metodo> void LigarArvore(J* janela, QMenu* menu, Metodo duploClique)
    {
        QTreeWidget* arvore = View_Menus;
        QObject::connect(arvore, &QTreeWidget::customContextMenuRequested, janela, [arvore, menu](const QPoint& ponto) {
            if (QTreeWidgetItem* no = arvore->itemAt(ponto))
                arvore->setCurrentItem(no);
            menu->popup(arvore->viewport()->mapToGlobal(ponto));
        });
        QObject::connect(arvore, &QTreeWidget::itemDoubleClicked, janela, [janela, duploClique] { (janela->*duploClique)(); });
        QObject::connect(arvore, &QTreeWidget::itemExpanded, janela, [janela] { janela->View_MenusExpanded(); });
        QObject::connect(arvore, &QTreeWidget::itemClicked, janela, [janela] { janela->View_MenusClick(); });
        QObject::connect(BtnExpandirArvore, &QToolButton::clicked, janela, [janela] { janela->BtnExpandirArvoreClick(); });
        QObject::connect(BtnFecharArvore, &QToolButton::clicked, janela, [janela] { janela->BtnFecharArvoreClick(); });
    }

    TArvoreCatalogo m_arvore; // the tree and the id of the entry at each tree position
};
