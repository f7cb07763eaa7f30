/*
 * Builds the controls the catalogue windows share: the splitter, the button column with each
 * button in a panel of its own, the entry and output pop-up menus, and the tree group with its
 * expand/collapse strip. The builders create the widgets and fill the public pointer fields. The
 * DefinirComandos methods store the window's commands, and each click handler passes its command
 * through Executar to platform::ui::runCommand. The calls depend on order: EncaixarBotoes uses the
 * group box made by MontarBotoes, and LiberarManutencao uses the buttons from MontarBotoes and the
 * Duplicar action from MontarMenuEntrada.
 */
#include "common/UCatalogoControles.h"

#include "common/UCodigoEstruturado.h"
#include "platform/ui/Command.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

// Registers the UCatalogo Qt resource so the ":/relatorios/imagens/" paths resolve.
// MontarPainelArvore calls it before it loads any icon.
static void IniciarImagensCatalogo()
{
    Q_INIT_RESOURCE(UCatalogo);
}

QSplitter* DivisorCatalogo(QWidget* janela)
{
    // The layout is created on `janela` itself, so `janela` must not already have a layout. The
    // splitter is the only widget placed in it.
    auto* principal = new QHBoxLayout(janela);
    principal->setContentsMargins(4, 4, 4, 4);
    auto* divisor = new QSplitter(Qt::Horizontal, janela);
    divisor->setObjectName(QStringLiteral("cxSplitter1"));
    divisor->setChildrenCollapsible(true);
    principal->addWidget(divisor);
    return divisor;
}

QPushButton* BotaoCatalogo(const QWidget* janela, const QString& nome, const QString& legenda, const QString& dica,
                           QStyle::StandardPixmap icone)
{
    // The button is created without a parent. MontarBotoes gives it one through its panel. Turning
    // off auto-default keeps Enter from pressing it.
    auto* b = new QPushButton(legenda);
    b->setObjectName(nome);
    b->setToolTip(dica);
    // The picture comes from the window's own style, so it follows that window's look.
    b->setIcon(janela->style()->standardIcon(icone));
    b->setAutoDefault(false);
    return b;
}

QMenu* MontarMenu(QWidget* janela, const char* nome, const QList<ItemMenu>& itens)
{
    auto* menu = new QMenu(janela);
    menu->setObjectName(QLatin1String(nome));
    for (const ItemMenu& item : itens) {
        // A separator goes before every item except the first. Three items give item, separator,
        // item, separator, item. Each `acao` must point to a writable QAction* field, which
        // receives the new action.
        if (!menu->actions().isEmpty())
            menu->addSeparator();
        *item.acao = menu->addAction(item.texto);
        (*item.acao)->setObjectName(QLatin1String(item.nome));
    }
    return menu;
}

// ---------------------------------------------------------------- button column and entry menu

void TControlesCatalogo::MontarBotoes(QWidget* janela, QWidget* pai, QWidget* saida, QStyle::StandardPixmap iconeEditar,
                                      QStyle::StandardPixmap iconeAlterar)
{
    GroupBoxBotoes = new QGroupBox(QString::fromUtf8("Botões"), pai);
    GroupBoxBotoes->setObjectName(QStringLiteral("GroupBoxBotoes"));
    auto* coluna = new QVBoxLayout(GroupBoxBotoes);
    // Each button sits in its own margin-free panel. LiberarManutencao shows or hides that panel
    // (the button's parentWidget) with its button. The button gets a minimum size of 150 by 34.
    auto painel = [this](const char* nome, QWidget* botao) {
        auto* p = new QWidget(GroupBoxBotoes);
        p->setObjectName(QLatin1String(nome));
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        botao->setParent(p);
        botao->setMinimumSize(150, 34);
        l->addWidget(botao);
        return p;
    };
    auto botao = [janela](const char* nome, const QString& legenda, const QString& dica, QStyle::StandardPixmap icone) {
        return BotaoCatalogo(janela, QLatin1String(nome), legenda, dica, icone);
    };

    // `saida`, such as the button from MontarMenuImprimir, is reparented into the panel and gets
    // the same minimum size.
    PnImprimir = painel("PnImprimir", saida);
    BtnAlterarRel = botao("BtnAlterarRel", QStringLiteral("Editar - F3"), QString::fromUtf8("Editar Relatório <F3>"),
                          iconeEditar);
    PnAlterarRel = painel("PnAlterarRel", BtnAlterarRel);
    BtnNovo = botao("BtnNovo", QStringLiteral("Novo"), QStringLiteral("Novo Relatorio <Alt + N> ou <F5>"),
                    QStyle::SP_FileIcon);
    PnNovo = painel("PnNovo", BtnNovo);
    BtnAlterar = botao("BtnAlterar", QStringLiteral("Alterar"),
                       QString::fromUtf8("Alterar Dados Relatório <Alt + A> ou <F6>"), iconeAlterar);
    PnAlterar = painel("PnAlterar", BtnAlterar);
    BtnExcluir = botao("BtnExcluir", QStringLiteral("Excluir"), QString::fromUtf8("Excluir Relatório <Alt + E> ou <F7>"),
                       QStyle::SP_TrashIcon);
    PnExcluir = painel("PnExcluir", BtnExcluir);
    BtnPermissoes = botao("BtnPermissoes", QString::fromUtf8("Permissões"),
                          QString::fromUtf8("Permissões aos Usuários <Alt + P> ou <F8>"), QStyle::SP_DialogApplyButton);
    PnPermissoes = painel("PnPermissoes", BtnPermissoes);
    BtnFechar = botao("BtnFechar", QStringLiteral("Fechar"), QStringLiteral("Fechar <Esc>"), QStyle::SP_DialogCloseButton);
    PnFechar = painel("PnFechar", BtnFechar);

    // The output panel and "Editar - F3" go at the top. The stretch pushes the other five panels
    // to the bottom of the column.
    coluna->addWidget(PnImprimir);
    coluna->addWidget(PnAlterarRel);
    coluna->addStretch();
    for (QWidget* p : {PnNovo, PnAlterar, PnExcluir, PnPermissoes, PnFechar})
        coluna->addWidget(p);
}

void TControlesCatalogo::MontarMenuEntrada(QWidget* janela, const QString& caminho, const QString& objeto,
                                           const QList<ItemMenu>& antes)
{
    // The items in `antes` come first. With `antes` empty the menu holds five items and four
    // separators. `caminho` is used as the caption of the path item as given, while the last three
    // captions join a verb with `objeto`.
    RxPopupMenu1 = MontarMenu(janela, "RxPopupMenu1",
                              antes + QList<ItemMenu>{
                                          {&SubMenuEditar, "SubMenuEditar", QStringLiteral("Editar")},
                                          {&SubMenuCaminhoRelatrio, "SubMenuCaminhoRelatrio", caminho},
                                          {&SubMenuDuplicar, "SubMenuDuplicar", QStringLiteral("Duplicar ") + objeto},
                                          {&SubMenuLimparRelatorio, "SubMenuLimparRelatorio", QStringLiteral("Limpar ") + objeto},
                                          {&SubMenuExtrairRelatorio, "SubMenuExtrairRelatorio",
                                           QStringLiteral("Extrair ") + objeto},
                                      });
}

void TControlesCatalogo::EncaixarBotoes(QSplitter* divisor, QWidget* conteudo)
{
    // The order of insertion fixes the indices: 0 is the content and 1 is the column. Only index 0
    // stretches on resize. Only the content is made non-collapsible, which overrides
    // DivisorCatalogo for it alone, so the column can still collapse.
    divisor->addWidget(conteudo);
    divisor->addWidget(GroupBoxBotoes);
    divisor->setStretchFactor(0, 1);
    divisor->setStretchFactor(1, 0);
    divisor->setCollapsible(0, false);
}

void TControlesCatalogo::LiberarManutencao(bool administrador)
{
    // Enabling must come first, because the loop below reads each button's enabled state back to
    // decide whether its panel is visible.
    for (QPushButton* b : {BtnNovo, BtnAlterar, BtnExcluir, BtnPermissoes})
        b->setEnabled(administrador);
    // For a non-administrator, Duplicar is disabled but stays visible in the entry menu.
    SubMenuDuplicar->setEnabled(administrador);
    for (QPushButton* b : {BtnNovo, BtnAlterar, BtnExcluir, BtnPermissoes})
        b->parentWidget()->setVisible(b->isEnabled());
}

namespace {
// Runs a command set by the window as one command.
void Executar(const std::function<void()>& comando)
{
    // An empty command does nothing. A click on a command the window never set is ignored.
    if (comando)
        platform::ui::runCommand(comando);
}
} // namespace

void TControlesCatalogo::DefinirComandosManutencao(std::function<void()> novo, std::function<void()> alterar,
                                                   std::function<void()> excluir, std::function<void()> permissoes,
                                                   std::function<void()> duplicar)
{
    // Each call replaces all five commands. Passing {} clears one of them.
    ComandosColuna.Novo = std::move(novo);
    ComandosColuna.Alterar = std::move(alterar);
    ComandosColuna.Excluir = std::move(excluir);
    ComandosColuna.Permissoes = std::move(permissoes);
    ComandosColuna.Duplicar = std::move(duplicar);
}

void TControlesCatalogo::DefinirComandosEntrada(std::function<void()> editar, std::function<void()> caminho,
                                                std::function<void()> limpar, std::function<void()> extrair)
{
    ComandosColuna.Editar = std::move(editar);
    ComandosColuna.Caminho = std::move(caminho);
    ComandosColuna.Limpar = std::move(limpar);
    ComandosColuna.Extrair = std::move(extrair);
}

// The handlers only forward to the stored commands. BtnAlterarRelClick also serves the "Editar"
// menu item through LigarComandos.
void TControlesCatalogo::BtnNovoClick() { Executar(ComandosColuna.Novo); }
void TControlesCatalogo::BtnAlterarClick() { Executar(ComandosColuna.Alterar); }
void TControlesCatalogo::BtnExcluirClick() { Executar(ComandosColuna.Excluir); }
void TControlesCatalogo::BtnPermissoesClick() { Executar(ComandosColuna.Permissoes); }
void TControlesCatalogo::BtnAlterarRelClick() { Executar(ComandosColuna.Editar); }
void TControlesCatalogo::SubMenuCaminhoRelatrioClick() { Executar(ComandosColuna.Caminho); }
void TControlesCatalogo::SubMenuDuplicarClick() { Executar(ComandosColuna.Duplicar); }
void TControlesCatalogo::SubMenuLimparRelatorioClick() { Executar(ComandosColuna.Limpar); }
void TControlesCatalogo::SubMenuExtrairRelatorioClick() { Executar(ComandosColuna.Extrair); }

// ---------------------------------------------------------------- output menu

void TMenuImprimir::DefinirComandosImprimir(std::function<void()> visualizar, std::function<void()> imprimir,
                                           std::function<void()> gerarPDF)
{
    // Each call replaces all three output commands, which the three handlers below run through
    // Executar.
    m_visualizar = std::move(visualizar);
    m_imprimir = std::move(imprimir);
    m_gerarPDF = std::move(gerarPDF);
}

void TMenuImprimir::SubMenuVisualizarTelaClick() { Executar(m_visualizar); }
void TMenuImprimir::SubMenuImprimirRelatorioClick() { Executar(m_imprimir); }
void TMenuImprimir::SubMenuGerarPDFClick() { Executar(m_gerarPDF); }

QToolButton* TMenuImprimir::MontarMenuImprimir(QWidget* janela, const QIcon& icone, const QString& dica)
{
    // The button is created without a parent. It becomes a child when MontarBotoes takes it as
    // `saida`.
    BtnImprimir = new QToolButton();
    BtnImprimir->setObjectName(QStringLiteral("BtnImprimir"));
    BtnImprimir->setText(QStringLiteral("Imprimir"));
    BtnImprimir->setToolTip(dica);
    BtnImprimir->setIcon(icone);
    BtnImprimir->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup makes a click open the menu at once, with no action of the button's own. The
    // Expanding policy lets the button fill its panel's width.
    BtnImprimir->setPopupMode(QToolButton::InstantPopup);
    BtnImprimir->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The three items are built with separators between them, and their actions are stored in the
    // fields LigarMenuImprimir connects.
    PopupMenuImprimir = MontarMenu(janela, "PopupMenuImprimir",
                                   {
                                       {&SubMenuVisualizarTela, "SubMenuVisualizarTela", QStringLiteral("Visualizar na Tela")},
                                       {&SubMenuImprimirRelatorio, "SubMenuImprimirRelatorio", QStringLiteral("Imprimir")},
                                       {&SubMenuGerarPDF, "SubMenuGerarPDF", QStringLiteral("Gerar PDF")},
                                   });
    BtnImprimir->setMenu(PopupMenuImprimir);
    return BtnImprimir;
}

// ---------------------------------------------------------------- tree

QGroupBox* TPainelArvore::MontarPainelArvore(QWidget* pai, const char* nome, const QString& titulo)
{
    // The resource must be registered before the icons below are loaded.
    IniciarImagensCatalogo();
    // The order of the list is what the picture indices 0 to 3 refer to. m_arvore receives its own
    // copy of the list below.
    ImageList1 = {QIcon(QStringLiteral(":/relatorios/imagens/pasta_aberta.xpm")),
                  QIcon(QStringLiteral(":/relatorios/imagens/pasta.xpm")),
                  QIcon(QStringLiteral(":/relatorios/imagens/documento.xpm")),
                  QIcon(QStringLiteral(":/relatorios/imagens/impressora.xpm"))};
    auto* grupo = new QGroupBox(titulo, pai);
    grupo->setObjectName(QLatin1String(nome));
    auto* coluna = new QVBoxLayout(grupo);
    View_Menus = new QTreeWidget(grupo);
    View_Menus->setObjectName(QStringLiteral("View_Menus"));
    View_Menus->setHeaderHidden(true);
    View_Menus->setColumnCount(1);
    // No in-place editing. The custom context-menu policy makes a right click emit
    // customContextMenuRequested, which LigarArvore connects to the entry menu.
    View_Menus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    View_Menus->setSelectionMode(QAbstractItemView::SingleSelection);
    View_Menus->setSelectionBehavior(QAbstractItemView::SelectRows);
    View_Menus->setAllColumnsShowFocus(true);
    View_Menus->setContextMenuPolicy(Qt::CustomContextMenu);
    View_Menus->setIconSize(QSize(16, 16));
    coluna->addWidget(View_Menus);
    // The tree must be handed to m_arvore here, before any build of its nodes.
    m_arvore.arvore = View_Menus;
    m_arvore.imagens = ImageList1;

    auto* faixa = new QHBoxLayout();
    auto botao = [grupo](const char* nomeBotao, const char* imagem, const QString& dica) {
        auto* b = new QToolButton(grupo);
        b->setObjectName(QLatin1String(nomeBotao));
        b->setIcon(QIcon(QStringLiteral(":/relatorios/imagens/") + QLatin1String(imagem)));
        b->setToolTip(dica);
        // Without focus, the strip buttons leave the keyboard focus and selection on the tree.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    BtnExpandirArvore = botao("BtnExpandirArvore", "expandir.xpm", QString::fromUtf8("Expandir Árvore"));
    BtnFecharArvore = botao("BtnFecharArvore", "recolher.xpm", QString::fromUtf8("Fechar Árvore"));
    faixa->addWidget(BtnExpandirArvore);
    faixa->addWidget(BtnFecharArvore);
    faixa->addStretch();
    coluna->addLayout(faixa);
    return grupo;
}

void TPainelArvore::View_MenusExpanded()
{
    // Repaints the tree's viewport after a node expands.
    View_Menus->viewport()->update();
}

void TPainelArvore::BtnExpandirArvoreClick()
{
    // Expanding walks every node, so it runs as one command of the window.
    platform::ui::runCommand([this] { ExpandirArvore(View_Menus); });
}

void TPainelArvore::BtnFecharArvoreClick()
{
    // Collapsing walks every node the same way, as one command of the window.
    platform::ui::runCommand([this] { RecolherArvore(View_Menus); });
}
