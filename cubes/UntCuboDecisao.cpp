/*
 * Main BI window: a list page with a tree of cubes from CONFIG_GERADOR_CUBO, plus three pages
 * (pivot grid, chart, SQL) that stay hidden until a cube is opened. Commands on the selected entry
 * go through m_comandos, built from DescricaoCatalogo; each reloads the record and checks the
 * user's permission letter before acting. A cube's data flows from its SQL through QrySQL, PSQL
 * and CDSQL into MDCube and MDSlice, which feed the grid and the chart. Its layout file is
 * extracted from CGC_ARQUIVO to disk, loaded into the slice, and written back by
 * GravarArquivoCubo. m_trocandoPagina marks page switches made by code so the tab handler skips
 * them.
 */
#include "cubes/UntCuboDecisao.h"

#include "common/UCodigoEstruturado.h"
#include "common/UFerramentas.h"
#include "cubes/UntCadGeradorCubo.h"
#include "cubes/UntCadNivelAcessoGeradorCubo.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/cube/Cube.h"
#include "platform/cube/Geometry.h"
#include "platform/cube/Slice.h"
#include "platform/cube/widgets/CubeChart.h"
#include "platform/cube/widgets/GridReport.h"
#include "platform/cube/widgets/PivotGrid.h"
#include "platform/cube/widgets/PivotToolBar.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Query.h"
#include "platform/querybuilder/QueryBuilderDialog.h"
#include "platform/querybuilder/SqlTextEditor.h"
#include "platform/ui/Command.h"
#include "common/UPermissoes.h"
#include "common/URelatorioLayout.h"
#include "shell/UVariaveis.h"

#include <QAction>
#include <QHash>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormCuboDecisao* FormCuboDecisao = nullptr;

namespace {

using platform::ClientDataSet;

// Short-hands for the data module's cube dataset and its general-purpose dataset.
ClientDataSet& CDGeradorCubo() { return *ModuloDados().CDGeradorCubo; }
ClientDataSet& CDGeral() { return *ModuloDados().CDGeral; }

// Every user action goes through runCommand via this wrapper.
void Comando(const std::function<void()>& acao)
{
    platform::ui::runCommand(acao);
}

// Writing a file reports the fixed sentence with the path alone.
QString MensagemGravacao(const QString& caminho)
{
    return QStringLiteral("Erro ao tentar salvar o arquivo no caminho: [") + caminho + QStringLiteral("]");
}

} // namespace

// Tells the shared catalogue commands which dataset, table and columns hold cubes, which windows
// open the record and its permissions, and the texts they show.
TDescricaoCatalogo TFormCuboDecisao::DescricaoCatalogo()
{
    TDescricaoCatalogo d;
    d.Dados = []() -> ClientDataSet& { return CDGeradorCubo(); };
    d.Tabela = QStringLiteral("CONFIG_GERADOR_CUBO");
    d.ColunaId = QStringLiteral("CGC_CODIGO_ID");
    d.ColunaCodigo = QStringLiteral("CGC_CODIGO_ESTRUTURADO");
    d.ColunaNome = QStringLiteral("CGC_NOME_CUBO");
    d.ColunaNomeArquivo = QStringLiteral("CGC_NOME_ARQUIVO");
    d.ColunaArquivo = QStringLiteral("CGC_ARQUIVO");
    d.ColunaAcessos = QStringLiteral("CGC_ACESSOS_USUARIO");
    d.SqlVazia = QStringLiteral("SELECT * FROM CONFIG_GERADOR_CUBO WHERE CGC_CODIGO_ID IS NULL");
    d.IdNumerico = false; // always quoted, inner quotes doubled
    d.ColunasCopiadas = {QStringLiteral("CGC_DESCRICAO"), QStringLiteral("CGC_ACESSOS_USUARIO"),
                         QStringLiteral("CGC_SQL"),       QStringLiteral("CGC_FILTROS_SQL"),
                         QStringLiteral("CGC_SQL_SCHEMA"), QStringLiteral("CGC_ARQUIVO")};
    d.ConfigurarCampos = [this] { ConfigurarCampos(); };
    d.AbrirCadastro = [] { MostrarFormModal(FormCadGeradorCubo); };
    d.AbrirPermissoes = [] { MostrarFormModal(FormCadNivelAcessoGeradorCubo); };
    // The second argument is ignored; the message carries the path alone.
    d.MensagemGravacao = [](const QString& caminho, const QString&) { return MensagemGravacao(caminho); };
    d.AvisoVerificar = QStringLiteral("Verificando cubo!");
    d.MsgRelacionados = QString::fromUtf8("Cubo não pode ser excluido!\nExistem itens relacionados!");
    d.PerguntaExcluir = QStringLiteral("Deseja excluir o cubo ");
    return d;
}

TFormCuboDecisao::TFormCuboDecisao(QWidget* parent)
    : TFormMaster(parent), m_comandos(DescricaoCatalogo(), m_arvore, *this, TextoSelecao, [this] { MontarMenus(); })
{
    // The entry commands are bound to Editar, CaminhoArquivo, Limpar and Extrair.
    DefinirComandosEntrada([this] { Editar(); }, [this] { CaminhoArquivo(); }, [this] { Limpar(); },
                           [this] { Extrair(); });
    // Set before the controls and FormCreate run, so callbacks from the cube record editor reach
    // this window.
    FormCuboDecisao = this;
    setObjectName(QStringLiteral("FormCuboDecisao"));
    setWindowTitle(QStringLiteral("Norvix BI (Business Intelligence)"));
    CriarControles();
    Comando([this] { FormCreate(); });
}

TFormCuboDecisao::~TFormCuboDecisao()
{
    // Clears the global only if it still points to this window.
    if (FormCuboDecisao == this)
        FormCuboDecisao = nullptr;
    // The cube's pieces go before the dataset they read.
    delete fcGridReport1;
    fcGridReport1 = nullptr;
    // Deleted in reverse of their creation: the client dataset, then the provider, then the query.
    delete CDSQL;
    delete PSQL;
    delete QrySQL;
}

// ---------------------------------------------------------------- layout

void TFormCuboDecisao::CriarControles()
{
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(2, 2, 2, 2);
    PCCubos = new QTabWidget(this);
    PCCubos->setObjectName(QStringLiteral("PCCubos"));
    raiz->addWidget(PCCubos);
    tsListaCubos = CriarPaginaLista();
    PCCubos->addTab(tsListaCubos, QStringLiteral("Lista dos Cubos"));
    CriarPaginasCubo();
    PCCubos->tabBar()->setFocusPolicy(Qt::NoFocus);
    connect(PCCubos, &QTabWidget::currentChanged, this, [this](int indice) {
        // Switches made by code set m_trocandoPagina and are ignored here.
        if (m_trocandoPagina)
            return;
        if (!PCCubos->isTabVisible(indice)) {
            // A hidden page is never shown: back to the list.
            PCCubos->setCurrentWidget(tsListaCubos);
            return;
        }
        Comando([this] { PCCubosChange(); });
    });
}

QWidget* TFormCuboDecisao::CriarPaginaLista()
{
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("tsListaCubos"));
    auto* principal = new QHBoxLayout(pagina);
    principal->setContentsMargins(4, 4, 4, 4);
    cxSplitter1 = new QSplitter(Qt::Horizontal, pagina);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    principal->addWidget(cxSplitter1);

    GroupBoxCubos = MontarPainelArvore(cxSplitter1, "GroupBoxCubos", QStringLiteral("Lista..."));
    BtnVisualizar = BotaoCatalogo(this, QStringLiteral("BtnVisualizar"), QStringLiteral("Visualizar - F2"), QString(),
                                  QStyle::SP_FileDialogContentsView);
    MontarBotoes(this, cxSplitter1, BtnVisualizar, QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogInfoView);
    // Extra width goes to the splitter's first pane.
    cxSplitter1->setStretchFactor(0, 1);

    MontarMenuEntrada(this, QStringLiteral("Caminho Arquivo"), QStringLiteral("Cubo"),
                      {{&SubMenuImprimir, "SubMenuImprimir", QStringLiteral("Visualizar")}});

    LigarArvore(this, RxPopupMenu1, &TFormCuboDecisao::BtnVisualizarClick);
    LigarComandos(this);
    connect(BtnVisualizar, &QPushButton::clicked, this, [this] { BtnVisualizarClick(); });
    connect(SubMenuImprimir, &QAction::triggered, this, [this] { BtnVisualizarClick(); });
    return pagina;
}

void TFormCuboDecisao::CriarPaginasCubo()
{
    // The window's own query triplet on the data module's connection.
    QrySQL = new platform::Query(ModuloDados().Conexao, QStringLiteral("QrySQL"));
    QrySQL->setCommandTimeout(100);
    PSQL = new platform::Provider(QrySQL, QStringLiteral("PSQL"));
    CDSQL = new platform::ClientDataSet(QStringLiteral("CDSQL"));
    // Data chain of the cube: QrySQL runs the SQL, PSQL provides its rows, and CDSQL holds the
    // rows the cube reads.
    CDSQL->setProvider(PSQL);

    MDCube = new platform::cube::Cube(this);
    MDCube->setObjectName(QStringLiteral("MDCube"));
    MDCube->setDataSet(CDSQL);
    MDCube->setNullText(QStringLiteral("[Null]"));
    // The slice is the view of the cube that both the pivot grid and the chart draw.
    MDSlice = new platform::cube::Slice(MDCube, this);
    MDSlice->setObjectName(QStringLiteral("MDSlice"));
    MDSlice->setDefaultColumnWidth(100);
    MDSlice->setDefaultRowHeight(20);
    MDSlice->setAutoFilter(true);

    tsGrid = new QWidget;
    tsGrid->setObjectName(QStringLiteral("tsGrid"));
    auto* grade = new QVBoxLayout(tsGrid);
    grade->setContentsMargins(2, 2, 2, 2);
    MDGrid = new platform::cube::PivotGrid(MDSlice, tsGrid);
    MDGrid->setObjectName(QStringLiteral("MDGrid"));
    MDGrid->setCaptionVisible(true);
    MDGrid->setServiceRegionsVisible(true);
    MDGrid->setAutoRowHeight(true);
    MDToolBar1 = MDGrid->toolBar();
    Button3 = new QToolButton;
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setText(QString::fromUtf8("Visualizar Relatório"));
    Button3->setAutoRaise(true);
    PrintPopupMenu = new QMenu(this);
    PrintPopupMenu->setObjectName(QStringLiteral("PrintPopupMenu"));
    MenuItem1 = PrintPopupMenu->addAction(QStringLiteral("Visualizar Grid"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    auto* faixa = new QHBoxLayout;
    faixa->addWidget(Button3);
    faixa->addStretch();
    grade->addLayout(faixa);
    grade->addWidget(MDGrid, 1);
    // Printed report of the pivot grid, opened by the Visualizar Grid menu item.
    fcGridReport1 = new platform::cube::GridReport(MDGrid);
    fcGridReport1->marginLeft = fcGridReport1->marginTop = fcGridReport1->marginRight = fcGridReport1->marginBottom = 10;
    fcGridReport1->autoColumnWidth = true;
    fcGridReport1->maxColumnWidth = 80;
    fcGridReport1->rowHeight = 18;
    fcGridReport1->defaultColumnWidth = 90;

    tsChart = new QWidget;
    tsChart->setObjectName(QStringLiteral("tsChart"));
    auto* grafico = new QVBoxLayout(tsChart);
    fcChart1 = new platform::cube::CubeChart(MDSlice, tsChart);
    fcChart1->setObjectName(QStringLiteral("fcChart1"));
    grafico->addWidget(fcChart1);

    tsConsultaSQL = new QWidget;
    tsConsultaSQL->setObjectName(QStringLiteral("tsConsultaSQL"));
    auto* consulta = new QVBoxLayout(tsConsultaSQL);
    DBXQueryMemo = new platform::querybuilder::SqlTextEditor(tsConsultaSQL);
    DBXQueryMemo->setObjectName(QStringLiteral("DBXQueryMemo"));
    consulta->addWidget(DBXQueryMemo, 1);
    auto* botoes = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Executar"), tsConsultaSQL);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("Editar SQL"), tsConsultaSQL);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    botoes->addWidget(Button1);
    botoes->addWidget(Button2);
    botoes->addStretch();
    consulta->addLayout(botoes);

    PCCubos->addTab(tsGrid, QString::fromUtf8("Cubo de Decisão"));
    PCCubos->addTab(tsChart, QString::fromUtf8("Gráfico"));
    PCCubos->addTab(tsConsultaSQL, QStringLiteral("Consulta SQL"));

    OpenDialog1.filters = {QString::fromUtf8("Cubo Decisão (*.mds)")};
    SaveDialog1.filters = {QString::fromUtf8("Cubo de Decisão (*.mds)")};

    // The grid's own save-scheme request ends in SalvarLayout.
    connect(MDGrid, &platform::cube::PivotGrid::saveSchemeRequested, this, [this] { MDGridSaveScheme(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QToolButton::clicked, this, [this] { Button3Click(); });
    connect(MenuItem1, &QAction::triggered, this, [this] { MenuItem1Click(); });
}

// ---------------------------------------------------------------- creation and close

void TFormCuboDecisao::FormCreate()
{
    TFormMaster::FormCreate();
    // Appends the system version to the title.
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + VersaoSistema);
    CaminhoSistema = platform::programFolder();
    CaminhoRelatorios = MontarCaminhoRelatorios();
    // Cube pages start hidden; the switch to the list is flagged so the tab handler does not run a
    // cube close before any cube is open.
    MostrarAbasCubo(false);
    m_trocandoPagina = true;
    PCCubos->setCurrentWidget(tsListaCubos);
    m_trocandoPagina = false;

    // Maintenance commands are enabled according to whether the user is an administrator.
    LiberarManutencao(UsuarioAdministrador());

    // The window fills the work area of the desktop.
    if (QScreen* tela = QGuiApplication::primaryScreen())
        setGeometry(tela->availableGeometry());
    // The second pane gets 200 pixels and the first gets the width less 220; e.g. a 1280-wide
    // window gives 1060 and 200.
    cxSplitter1->setSizes({width() - 220, 200});

    MontarMenus();
    View_Menus->setFocus();
}

void TFormCuboDecisao::FormClose()
{
    DesligarModulo(false);
    TFormMaster::FormClose();
}

void TFormCuboDecisao::BtnFecharClick()
{
    Comando([this] { FecharTela(); });
}

void TFormCuboDecisao::FecharTela()
{
    // Does nothing while the close button is disabled; otherwise it asks before closing.
    if (!BtnFechar->isEnabled())
        return;
    if (Confirmacao(QStringLiteral("Deseja fechar a tela?")))
        Fechar();
}

bool TFormCuboDecisao::FormKeyDown(QKeyEvent* tecla)
{
    QList<TeclaCatalogo> linhas = TeclasCatalogo(this);
    // Adds the V key for Visualizar, tied to BtnVisualizar, to the catalogue keys.
    linhas.append({Qt::Key_V, true, BtnVisualizar, [this] { BtnVisualizarClick(); }});
    return TeclaJanelaCatalogo(tecla, linhas);
}

bool TFormCuboDecisao::FormKeyPress(QKeyEvent* tecla)
{
    // Enter in the SQL text adds its line break before the focus moves on.
    if ((tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) && DBXQueryMemo->hasFocus())
        DBXQueryMemo->textCursor().insertText(QStringLiteral("\n"));
    return TFormMaster::FormKeyPress(tecla);
}

// ---------------------------------------------------------------- tree

void TFormCuboDecisao::MontarMenus()
{
    ClientDataSet& cd = CDGeral();
    try {
        // Every cube ordered by structured code, which is the order in which the tree is built.
        AbrirConsulta(cd, QStringLiteral("SELECT CGC_CODIGO_ID, CGC_CODIGO_ESTRUTURADO, CGC_NOME_CUBO, CGC_DESCRICAO   "
                                         "FROM CONFIG_GERADOR_CUBO  ORDER BY CGC_CODIGO_ESTRUTURADO"));
        m_arvore.Montar(cd, QStringLiteral("CGC_CODIGO_ID"), QStringLiteral("CGC_CODIGO_ESTRUTURADO"),
                        QStringLiteral("CGC_NOME_CUBO"), [](const QString& id) { return CodigoValido(id); });
        cd.close();
    } catch (const platform::SilentAbort&) {
        throw;
    } catch (const std::exception&) {
        cd.close();
        MsgAviso(QString::fromUtf8("Atenção ocorreu um erro na montagem dos menus"), true);
    }
}

void TFormCuboDecisao::View_MenusClick()
{
    Comando([this] {
        QTreeWidgetItem* no = m_arvore.Selecionado();
        if (!m_arvore.TemNos() || !no)
            return;
        // Any open cube is closed before the node is selected again.
        FecharCubo();
        View_Menus->setCurrentItem(no);
    });
}

// ---------------------------------------------------------------- data of the entry

void TFormCuboDecisao::ConfigurarCampos()
{
    ConfigurarCamposCatalogo(
        CDGeradorCubo(), QStringLiteral("CGC_CODIGO_ID"),
        {QStringLiteral("CGC_CODIGO_ESTRUTURADO"), QStringLiteral("CGC_NIVEL"), QStringLiteral("CGC_NOME_CUBO"),
         QStringLiteral("CGC_DESCRICAO"), QStringLiteral("CGC_NOME_ARQUIVO"), QStringLiteral("CGC_ARQUIVO"),
         QStringLiteral("CGC_ACESSOS_USUARIO"), QStringLiteral("CGC_SQL"), QStringLiteral("CGC_SQL_SCHEMA"),
         QStringLiteral("CGC_FILTROS_SQL"), QStringLiteral("CGC_USUARIO_CRIACAO_ID"), QStringLiteral("CGC_DT_CRIACAO"),
         QStringLiteral("CGC_USUARIO_ALTERACAO_ID")});
}

bool TFormCuboDecisao::EntradaRecarregada(const QWidget* botao, const QString& aviso)
{
    // Stops when m_arvore.Guarda refuses the button; after a failed reload the wait message is
    // cleared and false is returned.
    if (!m_arvore.Guarda(botao))
        return false;
    // An empty aviso shows no wait message.
    if (!aviso.isEmpty())
        Aguarde(aviso, true);
    if (!m_comandos.RecarregarPorId()) {
        Aguarde(QString(), false);
        return false;
    }
    return true;
}

bool TFormCuboDecisao::TemPermissao(const QString& chaveUsuario, QChar letra)
{
    return PermissaoEntrada(m_comandos.Descricao(), chaveUsuario, letra);
}

void TFormCuboDecisao::ExigirLetra(QChar letra, const QString& mensagem)
{
    ExigirPermissao(m_comandos.Descricao(), letra, mensagem);
}

bool TFormCuboDecisao::LayoutArmazenado()
{
    // True when the entry has a stored cube file.
    return !SemArquivo(m_comandos.Descricao());
}

QString TFormCuboDecisao::SqlArmazenado()
{
    return CDGeradorCubo().fieldByName(QStringLiteral("CGC_SQL"))->asString();
}

// ---------------------------------------------------------------- the cube

void TFormCuboDecisao::MostrarAbasCubo(bool mostrar)
{
    // The three cube pages are always shown or hidden together.
    for (QWidget* pagina : {tsGrid, tsChart, tsConsultaSQL})
        PCCubos->setTabVisible(PCCubos->indexOf(pagina), mostrar);
}

void TFormCuboDecisao::FecharCubo()
{
    MDSlice->clear();
    CDSQL->close();
    MDCube->close();
    // Clearing the file name keeps the next open from using the previous cube's file.
    MDCube->setFileName(QString());
}

void TFormCuboDecisao::AbrirCubo(const QString& sql, bool fecharAntes)
{
    MDSlice->clear();
    CDSQL->close();
    // Hands the SQL to the dataset before the cube opens on it.
    CDSQL->dataRequest(sql);
    // Only with fecharAntes set is the cube closed and its file name dropped; Visualizar, and
    // Editar with a stored file, pass false and then load that file's layout.
    if (fecharAntes) {
        MDCube->close();
        MDCube->setFileName(QString());
    }
    // A query that fails is told by the cube in its own error box; the command goes on.
    if (MDCube->open())
        AvisarColunasRepetidas();
}

// Columns of the query that share a name are one field of the cube: the others cannot be used.
void TFormCuboDecisao::AvisarColunasRepetidas()
{
    QStringList repetidas;
    QHash<QString, QString> vistas; // upper-cased name: the first column's own
    // E.g. fields Total, TOTAL, Nome, total give vistas TOTAL->Total and NOME->Nome, and list
    // Total only once.
    for (const QString& nome : MDCube->fieldNames()) {
        const QString chave = nome.toUpper();
        const auto primeira = vistas.constFind(chave);
        if (primeira == vistas.constEnd())
            vistas.insert(chave, nome);
        else if (!repetidas.contains(*primeira))
            repetidas << *primeira;
    }
    if (repetidas.isEmpty())
        return;
    MsgAviso(QString::fromUtf8("A consulta do cubo tem mais de uma coluna com o nome: %1.\n"
                               "Só a primeira pode ser usada no cubo; dê às outras um nome próprio na consulta (AS).")
                 .arg(repetidas.join(QStringLiteral(", "))),
             false);
}

void TFormCuboDecisao::MostrarCubo()
{
    MostrarAbasCubo(true);
    // The flag keeps the tab handler from running on this switch.
    m_trocandoPagina = true;
    PCCubos->setCurrentWidget(tsGrid);
    m_trocandoPagina = false;
}

void TFormCuboDecisao::GravarCopiaTrabalho(const QString& caminho)
{
    ExtrairArquivo(m_comandos.Descricao(), caminho);
}

void TFormCuboDecisao::BtnVisualizarClick() { Comando([this] { Visualizar(); }); }
void TFormCuboDecisao::Button1Click() { Comando([this] { Executar(); }); }
void TFormCuboDecisao::Button2Click() { Comando([this] { EditarSQL(); }); }
void TFormCuboDecisao::MDGridSaveScheme() { Comando([this] { SalvarLayout(); }); }

void TFormCuboDecisao::Visualizar()
{
    // Reloads the selected record first, under a wait message.
    if (!EntradaRecarregada(BtnVisualizar, QStringLiteral("Localizando arquivo no banco!")))
        return;
    // The stored layout and the query are tested before the letter.
    if (!LayoutArmazenado())
        MsgAviso(QString::fromUtf8("Não existem cubos gerados!"), true);
    if (SqlArmazenado().isEmpty())
        MsgAviso(QString::fromUtf8("Não existe o comando sql!"), true);
    ExigirLetra(u'V', QString::fromUtf8("Usuário sem permissão para visualizar o cubo de decisão!"));

    Aguarde(QStringLiteral("Extraindo arquivo do banco!"), true);
    ClientDataSet& cd = CDGeradorCubo();
    // The stored file is written to a working-copy path and loaded from there.
    const QString caminho = PastaCopiaTrabalho(m_comandos.Descricao());
    GravarCopiaTrabalho(caminho);
    if (!QFileInfo(caminho).isFile())
        MsgAviso(QString::fromUtf8("Arquivo do cubo de decisão não existe!"), true);

    Aguarde(QString::fromUtf8("Carregando cubo de decisão!"), true);
    DBXQueryMemo->setPlainText(TextoEditor(SqlArmazenado()));
    SchemaSQL = cd.fieldByName(QStringLiteral("CGC_SQL_SCHEMA"))->asString();
    AbrirCubo(SqlArmazenado(), false);
    // Folder and file name are kept so that Executar can reload this layout and SalvarLayout can
    // save over it.
    PastaLayout = PartePasta(caminho);
    ArquivoLayout = ParteNomeArquivo(caminho);
    MDSlice->loadLayout(caminho);
    // The caption is the selected tree node's text when a node is selected.
    if (QTreeWidgetItem* no = m_arvore.Selecionado())
        MDCube->setCaption(no->text(0));
    MostrarCubo();
    Aguarde(QString(), false);
}

void TFormCuboDecisao::Editar()
{
    if (!EntradaRecarregada(BtnVisualizar, QString()))
        return;
    ExigirLetra(u'A', QString::fromUtf8("Usuário sem permissão para editar o cubo de decisão!"));
    if (SqlArmazenado().isEmpty())
        MsgAviso(QString::fromUtf8("Não existe o comando sql!"), true);
    ClientDataSet& cd = CDGeradorCubo();
    // Creates the reports folder before a working copy is written into it.
    CriarPastas(CaminhoRelatorios);
    const QString textoNo = m_arvore.Selecionado() ? m_arvore.Selecionado()->text(0) : QString();
    if (!LayoutArmazenado()) {
        DBXQueryMemo->setPlainText(TextoEditor(SqlArmazenado()));
        SchemaSQL = cd.fieldByName(QStringLiteral("CGC_SQL_SCHEMA"))->asString();
        // No stored layout: clearing the name and folder makes SalvarLayout ask where to save.
        ArquivoLayout.clear();
        PastaLayout.clear();
        AbrirCubo(SqlArmazenado(), true);
        MDCube->setCaption(textoNo);
    } else {
        // The working copy under the stored name's own case.
        const QString nome = ParteNomeArquivo(cd.fieldByName(QStringLiteral("CGC_NOME_ARQUIVO"))->asString());
        // The working copy lives in CaminhoRelatorios under the stored file name.
        const QString caminho = CaminhoRelatorios + nome;
        ArquivoLayout = nome;
        PastaLayout = PartePasta(caminho);
        GravarCopiaTrabalho(caminho);
        if (!QFileInfo(caminho).isFile())
            MsgAviso(QString::fromUtf8("Arquivo do cubo de decisão não existe!"), true);
        DBXQueryMemo->setPlainText(TextoEditor(SqlArmazenado()));
        SchemaSQL = cd.fieldByName(QStringLiteral("CGC_SQL_SCHEMA"))->asString();
        AbrirCubo(SqlArmazenado(), false);
        MDSlice->loadLayout(caminho);
        MDCube->setCaption(textoNo);
    }
    MostrarCubo();
}

void TFormCuboDecisao::Executar()
{
    // A blank query puts the focus on the editor and shows a warning.
    if (AparaTexto(DBXQueryMemo->toPlainText()).isEmpty()) {
        DBXQueryMemo->setFocus();
        MsgAviso(QStringLiteral("Informe a consulta do cubo!"), true);
    }
    // Reopens the cube from the editor's text, dropping the old cube file, then applies the
    // remembered layout if a folder is known.
    AbrirCubo(DBXQueryMemo->toPlainText(), true);
    if (!PastaLayout.isEmpty())
        MDSlice->loadLayout(PastaLayout + ArquivoLayout);
    MostrarCubo();
}

void TFormCuboDecisao::EditarSQL()
{
    platform::querybuilder::QueryBuilderDialog fqbDialog(ModuloDados().fqbADOEngine1);
    fqbDialog.setSqlText(DBXQueryMemo->toPlainText());
    fqbDialog.setSchema(SchemaSQL);
    fqbDialog.execute(this);
    // Whatever closed the builder, the page takes what it gives back.
    DBXQueryMemo->setPlainText(TextoEditor(fqbDialog.sqlText()));
    SchemaSQL = fqbDialog.schema();
}

void TFormCuboDecisao::Button3Click()
{
    // The menu opens at the pointer when the pointer is over the button, else at its corner.
    const QRect r = Button3->rect();
    const QPolygonF cantos({QPointF(Button3->mapToGlobal(r.topLeft())), QPointF(Button3->mapToGlobal(r.topRight())),
                            QPointF(Button3->mapToGlobal(r.bottomRight())),
                            QPointF(Button3->mapToGlobal(r.bottomLeft()))});
    const QPoint ponteiro = QCursor::pos();
    // Three pixels inside the button's top-left corner when the pointer is elsewhere; the point is
    // kept in PosicaoMenuRelatorio.
    PosicaoMenuRelatorio = platform::cube::pointInPolygon(QPointF(ponteiro), cantos) ? ponteiro
                                                                                      : Button3->mapToGlobal(QPoint(3, 3));
    PrintPopupMenu->popup(PosicaoMenuRelatorio);
}

void TFormCuboDecisao::MenuItem1Click()
{
    Comando([this] { fcGridReport1->showReport(this); });
}

void TFormCuboDecisao::PCCubosChange()
{
    // Only a return to the list page closes the cube and hides its pages.
    if (PCCubos->currentWidget() != tsListaCubos)
        return;
    FecharCubo();
    MostrarAbasCubo(false);
}

void TFormCuboDecisao::SalvarLayout()
{
    // With a known layout file the layout is saved over it; otherwise a file is asked for.
    if (!ArquivoLayout.isEmpty()) {
        MDSlice->saveLayout(PastaLayout + ArquivoLayout);
        // The cube is closed before its file is read into the record.
        MDCube->close();
        GravarArquivoCubo(MaiusculasAscii(MDCube->fileName()), MaiusculasAscii(ArquivoLayout), PastaLayout);
    } else {
        SaveDialog1.confirmOverwrite = true;
        SaveDialog1.defaultSuffix = QStringLiteral("MDS");
        SaveDialog1.fileName =
            MDCube->caption().isEmpty() ? QStringLiteral("Schema") : MDCube->caption() + QStringLiteral(".MDS");
        SaveDialog1.filters = {QStringLiteral("*.MDS")};
        QString pasta = CaminhoSistema;
        // A trailing slash is dropped, except when the folder is a lone "/".
        if (pasta.endsWith(QLatin1Char('/')) && pasta.size() > 1)
            pasta.chop(1);
        SaveDialog1.folder = pasta;
        const QString escolhido = platform::ui::current().saveFileName(SaveDialog1);
        // Cancelling leaves the cube and its pages as they are.
        if (escolhido.isEmpty())
            return;
        MDSlice->saveLayout(escolhido);
        MDCube->close();
        ArquivoLayout = ParteNomeArquivo(escolhido);
        PastaLayout = PartePasta(escolhido);
        GravarArquivoCubo(MaiusculasAscii(MDCube->fileName()), MaiusculasAscii(ArquivoLayout), PastaLayout);
    }
    // After saving, the cube pages are hidden and the list is shown under the flag, so
    // PCCubosChange does not run.
    MostrarAbasCubo(false);
    m_trocandoPagina = true;
    PCCubos->setCurrentWidget(tsListaCubos);
    m_trocandoPagina = false;
}

void TFormCuboDecisao::GravarArquivoCubo(const QString& nomeExistente, const QString& nomeNovo, const QString& pasta)
{
    if (AparaTexto(DBXQueryMemo->toPlainText()).isEmpty())
        MsgAviso(QString::fromUtf8("É preciso informar a consulta SQL!"), true);
    // nomeExistente is the cube's own file name and nomeNovo the layout just saved; the two are
    // compared in upper case.
    const QString existente = ParteNomeArquivo(nomeExistente);
    const QString novo = MaiusculasAscii(nomeNovo);
    if (!existente.isEmpty() && MaiusculasAscii(existente) != novo) {
        // The cube came from a cube file of another name: replace the stored layout only on Yes;
        // No leaves the stored cube as it is.
        if (!Confirmacao(QString::fromUtf8("Foi criado um novo cubo de decisão. Deseja substituir o cubo de decisão "
                                           "existente [") +
                         existente + QStringLiteral("] por este [") + ParteNomeArquivo(novo) + QStringLiteral("] ?")))
            return;
    }
    ClientDataSet& cd = CDGeradorCubo();
    // Field setup runs before the record is edited.
    ConfigurarCampos();
    try {
        if (!EmEdicao(&cd))
            cd.edit();
        // The file is read from pasta plus the upper-cased name.
        cd.fieldByName(QStringLiteral("CGC_ARQUIVO"))->setAsBytes(LerConteudoArquivo(pasta + novo));
        cd.fieldByName(QStringLiteral("CGC_SQL_SCHEMA"))->setAsString(SchemaSQL);
        // The SQL is stored with LF endings via TextoLinhas, beside the schema from SchemaSQL.
        cd.fieldByName(QStringLiteral("CGC_SQL"))->setAsString(TextoLinhas(DBXQueryMemo->toPlainText()));
        cd.fieldByName(QStringLiteral("CGC_NOME_ARQUIVO"))->setAsString(ParteNomeArquivo(novo));
        SalvarAlteracoes(cd);
    } catch (const platform::SilentAbort&) {
        throw;
    } catch (const std::exception&) {
        // Nothing half-set is kept for a later save to send.
        if (EmEdicao(&cd))
            cd.cancel();
        cd.cancelUpdates();
        MsgAviso(QString::fromUtf8("Impossível ler o arquivo do cubo de decisão!"), false);
    }
}

void TFormCuboDecisao::CaminhoArquivo()
{
    if (!EntradaRecarregada(BtnVisualizar, QString()))
        return;
    ExigirLetra(u'C', QString::fromUtf8("Usuário sem permissão para alterar o caminho do cubo de decisão!"));
    // With a stored cube, asks before replacing it.
    if (LayoutArmazenado() && !Confirmacao(QString::fromUtf8("Já existe um cubo de decisão gerado. Deseja alterar?")))
        return;
    const QString escolhido = platform::ui::current().openFileName(OpenDialog1);
    if (escolhido.isEmpty())
        return;
    if (AparaTexto(escolhido).isEmpty())
        MsgAviso(QString::fromUtf8("Informe o nome do cubo de decisão!"), true);
    // Adds .MDS to the chosen name through NomeEscolhidoComExtensao.
    const QString arquivo = NomeEscolhidoComExtensao(escolhido, QStringLiteral(".MDS"));
    if (!ArquivoExiste(arquivo))
        MsgAviso(QString::fromUtf8("Arquivo não encontrado\""), true);
    ClientDataSet& cd = CDGeradorCubo();
    // The record's own SQL and schema are loaded so that they are saved back unchanged with the
    // new file.
    DBXQueryMemo->setPlainText(TextoEditor(SqlArmazenado()));
    SchemaSQL = cd.fieldByName(QStringLiteral("CGC_SQL_SCHEMA"))->asString();
    const QString nome = ParteNomeArquivo(arquivo);
    // Passing the same name twice means GravarArquivoCubo asks no replacement question; the folder
    // is the chosen file's.
    GravarArquivoCubo(nome, nome, PartePasta(escolhido));
}

void TFormCuboDecisao::Limpar()
{
    if (!EntradaRecarregada(BtnVisualizar, QString()))
        return;
    ExigirLetra(u'L', QString::fromUtf8("Usuário sem permissão para limpar o cubo de decisão!"));
    ConfigurarCampos();
    // Clears the entry's stored file, its name, the SQL, the schema and the SQL filters.
    LimparColunas(m_comandos.Descricao(),
                  {QStringLiteral("CGC_ARQUIVO"), QStringLiteral("CGC_NOME_ARQUIVO"), QStringLiteral("CGC_SQL"),
                   QStringLiteral("CGC_SQL_SCHEMA"), QStringLiteral("CGC_FILTROS_SQL")});
}

void TFormCuboDecisao::Extrair()
{
    if (!EntradaRecarregada(BtnVisualizar, QString()))
        return;
    ExigirLetra(u'E', QString::fromUtf8("Usuário sem permissão para extrair o cubo de decisão!"));
    if (!LayoutArmazenado())
        MsgAviso(QString::fromUtf8("Não existem cubos de decisão cadastrados!"), true);
    ClientDataSet& cd = CDGeradorCubo();
    // Offers the stored file name, upper-cased, as the default.
    SaveDialog1.fileName = MaiusculasAscii(cd.fieldByName(QStringLiteral("CGC_NOME_ARQUIVO"))->asString());
    const QString escolhido = platform::ui::current().saveFileName(SaveDialog1);
    if (escolhido.isEmpty())
        return;
    if (AparaTexto(escolhido).isEmpty())
        MsgAviso(QString::fromUtf8("Informe o nome do cubo de decisão!"), true);
    // The stored file is written to the chosen path, with .MDS added through
    // NomeEscolhidoComExtensao.
    ExtrairArquivo(m_comandos.Descricao(), NomeEscolhidoComExtensao(escolhido, QStringLiteral(".MDS")));
}
