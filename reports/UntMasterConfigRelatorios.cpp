/*
 * Lists the current screen's stored report layouts and runs the commands on them: adding,
 * changing, deleting, duplicating, setting access, designing in the report engine, replacing the
 * layout from a chosen file, clearing, extracting, and output to the screen, a printer or a PDF
 * file. The constructor fills m_catalogo with the CONFIG_REL table's column names and callbacks,
 * which the shared catalog helpers use for the entry commands, then builds the controls and runs
 * FormCreate, which reads the query lines into m_linhasSQL and opens the list. The output and
 * design commands load the report's data from those lines, write the stored layout to a working
 * copy and apply the key filter, which a DesfazerAoSair guard undoes when the command ends. The
 * layout, duplicate and clear writes run inside GravarEmTransacao: a transaction is begun, then
 * committed by ConfirmarGravacao or rolled back by DescartarEscrita, which also drops the pending
 * changes.
 */
#include "reports/UntMasterConfigRelatorios.h"

#include "common/UCatalogo.h"
#include "common/UCodigoEstruturado.h"
#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/core/Paths.h"
#include "platform/core/TextDecoding.h"
#include "platform/ui/Command.h"
#include "platform/ui/UserInteraction.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataMemo.h"
#include "common/catalogo/UCatalogoComandos.h"
#include "common/UPermissoes.h"
#include "reports/URelatorioComandos.h"
#include "common/URelatorioLayout.h"
#include "reports/UntCadRelNivelAcesso.h"
#include "reports/UntCadRelatorios.h"
#include "shell/UVariaveis.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the first window constructed and cleared only by that same window's destructor, so a
// second instance never takes it over or clears it.
TFormMasterConfigRelatorios* FormMasterConfigRelatorios = nullptr;

namespace {

using platform::ClientDataSet;

ClientDataSet& CDConfigRelatorios() { return *ModuloDados().CDConfigRelatorios; }
ClientDataSet& CDDadosRelatorios() { return *ModuloDados().CDDadosRelatorios; }

void Comando(const std::function<void()>& acao)
{
    platform::ui::runCommand(acao);
}

// A failed write's error text in a plain message box.
void MensagemSimples(const QString& erro)
{
    platform::ui::current().plainMessage(erro);
}

// Reads the named column from the list's current row, so its value depends on where the cursor is
// when it is called.
QString Texto(const char* nome)
{
    return CDConfigRelatorios().fieldByName(QLatin1String(nome))->asString();
}

} // namespace

TFormMasterConfigRelatorios::TFormMasterConfigRelatorios(QWidget* parent) : TFormMaster(parent)
{
    // m_catalogo describes the table to the shared entry helpers: the dataset, the column names
    // they read and write, a query that selects only rows with a null id, and callbacks that make
    // the fields writable and open the register and permission forms.
    m_catalogo.Dados = []() -> ClientDataSet& { return CDConfigRelatorios(); };
    m_catalogo.Tabela = QStringLiteral("CONFIG_REL");
    m_catalogo.ColunaId = QStringLiteral("CONFR_CODIGO_ID");
    m_catalogo.ColunaNome = QStringLiteral("CONFR_NOME_RELATORIO");
    m_catalogo.ColunaNomeArquivo = QStringLiteral("CONFR_NOME_ARQUIVO");
    m_catalogo.ColunaArquivo = QStringLiteral("CONFR_ARQUIVO");
    m_catalogo.ColunaAcessos = QStringLiteral("CONFR_ACESSOS_USUARIO");
    m_catalogo.SqlVazia = QStringLiteral("SELECT * FROM CONFIG_REL WHERE CONFR_CODIGO_ID IS NULL ");
    m_catalogo.ColunasCopiadas = {QStringLiteral("CONFR_ACESSOS_USUARIO"), QStringLiteral("CONFR_ARQUIVO")};
    m_catalogo.ConfigurarCampos = [this] { LiberarCampos(); };
    m_catalogo.AbrirCadastro = [] { MostrarFormModal(FormCadRelatorios); };
    m_catalogo.AbrirPermissoes = [] { MostrarFormModal(FormCadRelNivelAcesso); };
    m_catalogo.MensagemGravacao = MensagemErroGravacao;
    // Each button and menu item is bound to a member here; the three print commands share
    // EmitirRelatorio and differ only in the output kind.
    DefinirComandosManutencao([this] { Novo(); }, [this] { Alterar(); }, [this] { Excluir(); },
                              [this] { Permissoes(); }, [this] { Duplicar(); });
    DefinirComandosEntrada([this] { Editar(); }, [this] { Caminho(); }, [this] { Limpar(); }, [this] { Extrair(); });
    DefinirComandosImprimir([this] { EmitirRelatorio(TipoEmissao::Tela); },
                            [this] { EmitirRelatorio(TipoEmissao::Impressora); },
                            [this] { EmitirRelatorio(TipoEmissao::PDF); });

    if (!FormMasterConfigRelatorios)
        FormMasterConfigRelatorios = this;
    setObjectName(QStringLiteral("FormMasterConfigRelatorios"));
    setWindowTitle(QString::fromUtf8("Gerador de Relatórios"));
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint);
    // CriarControles has to run first, because FormCreate sizes the splitters it creates and fills
    // the grid.
    CriarControles();
    FormCreate();
}

TFormMasterConfigRelatorios::~TFormMasterConfigRelatorios()
{
    if (FormMasterConfigRelatorios == this)
        FormMasterConfigRelatorios = nullptr;
}

// ---------------------------------------------------------------- layout

void TFormMasterConfigRelatorios::CriarControles()
{
    cxSplitter1 = DivisorCatalogo(this);

    // Left: the list over its description.
    cxSplitter2 = new QSplitter(Qt::Vertical, cxSplitter1);
    cxSplitter2->setObjectName(QStringLiteral("cxSplitter2"));
    cxSplitter2->setChildrenCollapsible(true);
    dbgrid_config_relatorios = new platform::widgets::DataGrid(cxSplitter2);
    dbgrid_config_relatorios->setObjectName(QStringLiteral("dbgrid_config_relatorios"));
    // Without the data module the grid has no source; ListaTemLinha checks the same pointer before
    // any command uses the list.
    dbgrid_config_relatorios->setDataSource(ClienteDMGeradorRelatorios ? ClienteDMGeradorRelatorios->DSConfigRelatorios
                                                                       : nullptr);
    dbgrid_config_relatorios->setColumns({{QStringLiteral("CONFR_NOME_RELATORIO"), QString::fromUtf8("Nome Relatório")},
                                          {QStringLiteral("CONFR_NOME_ARQUIVO"), QStringLiteral("Nome Arquivo")}});
    dbgrid_config_relatorios->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrid_config_relatorios->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrid_config_relatorios->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrid_config_relatorios->setContextMenuPolicy(Qt::CustomContextMenu);
    dbgrid_config_relatorios->setMinimumSize(480, 360);
    QFont negrito = dbgrid_config_relatorios->horizontalHeader()->font();
    negrito.setBold(true);
    dbgrid_config_relatorios->horizontalHeader()->setFont(negrito);
    dbgrid_config_relatorios->horizontalHeader()->setStretchLastSection(true);
    dbgrid_config_relatorios->setColumnWidth(0, 300);
    DBMemo1 = new platform::widgets::DataMemo(cxSplitter2);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    DBMemo1->setFocusPolicy(Qt::NoFocus);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (ClienteDMGeradorRelatorios)
        DBMemo1->setDataSource(ClienteDMGeradorRelatorios->DSConfigRelatorios);
    DBMemo1->setFieldName(QStringLiteral("CONFR_DESCRICAO"));
    cxSplitter2->addWidget(dbgrid_config_relatorios);
    cxSplitter2->addWidget(DBMemo1);
    // The list cannot be collapsed; the description below it can, and FormCreate starts it
    // collapsed.
    cxSplitter2->setCollapsible(0, false);

    // Right: the button column.
    MontarBotoes(this, cxSplitter1,
                 MontarMenuImprimir(this, style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                    QString::fromUtf8("Imprimir Relatório")),
                 QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogDetailedView);

    EncaixarBotoes(cxSplitter1, cxSplitter2);

    // The grid's pop-up menu.
    MontarMenuEntrada(this, QString::fromUtf8("Caminho Relatório"), QString::fromUtf8("Relatório"));

    // The signal gives the point in the viewport's coordinates, so it is mapped from the viewport,
    // not from the grid itself.
    connect(dbgrid_config_relatorios, &QWidget::customContextMenuRequested, this, [this](const QPoint& ponto) {
        RxPopupMenu1->popup(dbgrid_config_relatorios->viewport()->mapToGlobal(ponto));
    });
    connect(dbgrid_config_relatorios, &QAbstractItemView::doubleClicked, this, [this] { SubMenuVisualizarTelaClick(); });
    LigarComandos(this);
    LigarMenuImprimir(this);
}

// ---------------------------------------------------------------- creation, keys, closing

void TFormMasterConfigRelatorios::FormCreate()
{
    TFormMaster::FormCreate();
    setWindowTitle(QString::fromUtf8("Gerador de Relatórios") + QStringLiteral(" - ") + VersaoSistema);
    adjustSize();
    // Both splitters start closed: no button column, no description.
    cxSplitter1->setSizes({cxSplitter1->width(), 0});
    cxSplitter2->setSizes({cxSplitter2->height(), 0});
    CaminhoSistema = platform::programFolder();
    CaminhoRelatorios = MontarCaminhoRelatorios();
    platform::pause(1000);

    Comando([this] {
        LerArquivoSQL();
        CarregarLista();
    });

    LiberarManutencao(UsuarioAdministrador());
    if (QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
}

// Two separate notices: one when the query file cannot be read, one when it was read but gave no
// lines; the output commands check m_linhasSQL again before they load data.
void TFormMasterConfigRelatorios::LerArquivoSQL()
{
    if (!LerArquivoConsulta(m_linhasSQL))
        MsgAviso(QString::fromUtf8("É preciso informar o arquivo com a consulta SQL!"), false);
    if (m_linhasSQL.isEmpty())
        MsgAviso(QString::fromUtf8("É preciso informar a consulta SQL!"), false);
}

// A failed open closes the dataset before the error is passed on, so ListaTemLinha sees no row and
// the row commands do nothing. An empty result is closed as well; a non-empty one has its fields
// made writable for the entry commands.
void TFormMasterConfigRelatorios::CarregarLista()
{
    ClientDataSet& cd = CDConfigRelatorios();
    InstrucaoSQL = ConsultaRelatoriosTela();
    try {
        AbrirConsulta(cd, InstrucaoSQL);
    } catch (...) {
        cd.close();
        throw;
    }
    if (cd.isEmpty())
        cd.close();
    else
        LiberarCampos();
}

void TFormMasterConfigRelatorios::FormShow()
{
    TFormMaster::FormShow();
    dbgrid_config_relatorios->setFocus();
}

void TFormMasterConfigRelatorios::FormClose()
{
    m_linhasSQL.clear();
    DesligarModulo(true);
    TFormMaster::FormClose();
}

// The catalog's shortcut keys are tried first; only a key they don't handle reaches the base
// class. True means the key was handled.
bool TFormMasterConfigRelatorios::FormKeyDown(QKeyEvent* tecla)
{
    return TeclaJanelaCatalogo(tecla, TeclasCatalogo(this)) || TFormMaster::FormKeyDown(tecla);
}

// Closing is refused while the close button is disabled, so this path follows the button's state.
void TFormMasterConfigRelatorios::BtnFecharClick()
{
    if (BtnFechar->isEnabled())
        Fechar();
}

// ---------------------------------------------------------------- helpers

bool TFormMasterConfigRelatorios::ListaTemLinha() const
{
    // A closed list counts as having no row; CarregarLista leaves it closed after an empty or
    // failed query.
    return ClienteDMGeradorRelatorios && CDConfigRelatorios().active() && !CDConfigRelatorios().isEmpty();
}

// A row command runs only when its button is enabled and the list holds a row. Several commands
// use BtnImprimir's state as their own.
bool TFormMasterConfigRelatorios::Guarda(QWidget* botao) const
{
    return botao->isEnabled() && ListaTemLinha();
}

// A row has no layout when the column is null or holds zero bytes.
bool TFormMasterConfigRelatorios::SemModelo() const
{
    const platform::Field* f = CDConfigRelatorios().fieldByName(QStringLiteral("CONFR_ARQUIVO"));
    return f->isNull() || f->asBytes().isEmpty();
}

QString TFormMasterConfigRelatorios::ChavePermissao() const
{
    return ChaveUsuario(CodigoUsuario, QString());
}

// Makes each field writable and sets how the provider uses it: only the id locates the row, and
// the other columns are written. It does nothing on a closed list. The writing commands call it
// again before they write.
void TFormMasterConfigRelatorios::LiberarCampos()
{
    ClientDataSet& cd = CDConfigRelatorios();
    if (!cd.active())
        return;
    for (int i = 0; i < cd.fieldCount(); ++i) {
        platform::Field* f = cd.field(i);
        f->setReadOnly(false);
        // The id finds the row; every other column is written.
        if (f->fieldName().compare(QLatin1String("CONFR_CODIGO_ID"), Qt::CaseInsensitive) == 0)
            f->setProviderFlags(platform::InWhere | platform::InKey);
        else
            f->setProviderFlags(platform::InUpdate);
    }
}

bool TFormMasterConfigRelatorios::TemPermissao(const QString& chaveUsuario, QChar letra)
{
    return PermissaoEntrada(m_catalogo, chaveUsuario, letra);
}

// A failed rollback is ignored so the local cleanup still runs: an unposted edit or insert is
// cancelled and the cached changes are dropped, so nothing pending is left for a later save.
void TFormMasterConfigRelatorios::DescartarEscrita()
{
    try {
        ModuloDados().ControlarTransacao(QStringLiteral("R"));
    } catch (...) {
    }
    ClientDataSet& cd = CDConfigRelatorios();
    if (EmEdicaoOuInclusao(cd))
        cd.cancel();
    if (cd.active() && cd.changeCount() > 0)
        cd.cancelUpdates();
}

bool TFormMasterConfigRelatorios::ConfirmarGravacao()
{
    // A change the database refused has been shown by the reconcile dialog and is still pending:
    // the write is rolled back and dropped, so that no later save of the window writes it.
    if (CDConfigRelatorios().changeCount() > 0) {
        DescartarEscrita();
        return false;
    }
    // The transaction is committed only when no change is still pending; otherwise the caller gets
    // false and can skip its follow-up, as Duplicar does.
    ModuloDados().ControlarTransacao(QStringLiteral("C"));
    return true;
}

// Runs gravar inside a transaction begun with "A"; a failure to begin is handled like a failure
// inside gravar. A SilentAbort calls soltar, discards the write and is rethrown; the Aguarde
// notice is hidden only when ocultarAoAbortar is set. Any other exception calls soltar, hides the
// notice and discards the write. Its text then goes to avisar, and the call returns normally.
void TFormMasterConfigRelatorios::GravarEmTransacao(const std::function<void()>& gravar,
                                                    const std::function<void(const QString&)>& avisar,
                                                    const std::function<void()>& soltar, bool ocultarAoAbortar)
{
    try {
        ModuloDados().ControlarTransacao(QStringLiteral("A"));
        gravar();
    } catch (const platform::SilentAbort&) {
        if (soltar)
            soltar();
        DescartarEscrita();
        if (ocultarAoAbortar)
            Aguarde(QString(), false);
        throw;
    } catch (const std::exception& e) {
        if (soltar)
            soltar();
        Aguarde(QString(), false);
        DescartarEscrita();
        avisar(platform::errorText(e));
    }
}

// A failed load becomes a notice; when editing, the error text goes on its own line.
void TFormMasterConfigRelatorios::CarregarDadosRelatorio(bool editar)
{
    Aguarde(QStringLiteral("Abrindo consulta SQL!"), true);
    if (m_linhasSQL.isEmpty())
        MsgAviso(QString::fromUtf8("É preciso informar a consulta SQL!"), true);
    AbrirDadosRelatorio(m_linhasSQL, [editar](const QString& erro) {
        MsgAviso(QStringLiteral("Erro ao tentar carregar a consulta SQL! ") + (editar ? QStringLiteral("\n") : QString()) +
                     erro,
                 true);
    });
}

// With testarCampoChave set and no key column in the row, no filter is applied. Otherwise m_filtro
// narrows the report data by the row's filter setting and key column.
void TFormMasterConfigRelatorios::AplicarFiltroChave(bool testarCampoChave)
{
    const QString campo = Texto("CONFR_CAMPO_CHAVE");
    if (testarCampoChave && campo.isEmpty())
        return;
    // A column the query lacks ends the command with the dataset's error: its notice goes first.
    try {
        m_filtro.Aplicar(CDDadosRelatorios(), Texto("CONFR_FILTRAR"), campo);
    } catch (...) {
        Aguarde(QString(), false);
        throw;
    }
}

void TFormMasterConfigRelatorios::DesfazerFiltroChave()
{
    m_filtro.Desfazer();
}

namespace {
// Undoes the key filter when the command ends, whichever way it ends.
struct DesfazerAoSair {
    TFormMasterConfigRelatorios* janela;
    void (TFormMasterConfigRelatorios::*desfazer)();
    // Runs on a normal return and during unwinding alike. Declared before AplicarFiltroChave, it
    // also covers a filter that failed part way. In Editar it also runs after a new design, where
    // no filter was applied.
    ~DesfazerAoSair() { (janela->*desfazer)(); }
};
} // namespace

void TFormMasterConfigRelatorios::Novo()
{
    if (!BotaoDisponivel(BtnNovo))
        return;
    const bool listaFechada = NovaEntrada(m_catalogo);
    ClientDataSet& cd = CDConfigRelatorios();
    // A screen that had no report shows the new one at once.
    if (listaFechada && cd.active() && !EmEdicaoOuInclusao(cd) && cd.changeCount() == 0)
        CarregarLista();
    dbgrid_config_relatorios->setFocus();
}

void TFormMasterConfigRelatorios::Alterar()
{
    if (!Guarda(BtnAlterar))
        return;
    Aguarde(QStringLiteral("Abrindo cadastro!"), true);
    ClientDataSet& cd = CDConfigRelatorios();
    // The id is read before the entry form opens, so the same row is selected again afterwards; if
    // the list is closed by then, no row is looked up.
    const QString id = Texto("CONFR_CODIGO_ID");
    AlterarEntrada(m_catalogo);
    if (cd.active())
        cd.locate(QStringLiteral("CONFR_CODIGO_ID"), id);
    dbgrid_config_relatorios->setFocus();
}

void TFormMasterConfigRelatorios::Excluir()
{
    if (!Guarda(BtnExcluir))
        return;
    if (!Confirmacao(QString::fromUtf8("Deseja excluir o relatório [") + Texto("CONFR_NOME_RELATORIO") +
                     QStringLiteral("] ?")))
        return;
    Aguarde(QString::fromUtf8("Excluindo relatório!"), true);
    const QString id = Texto("CONFR_CODIGO_ID");
    // The id goes unquoted into the SQL text: only a whole number is accepted.
    if (!NumeroInteiro(id)) {
        Aguarde(QString(), false);
        // The notice is hidden before the exception ends the command, so the wait message does not
        // stay on screen.
        throw platform::Exception(QString::fromUtf8("Identificação inválida do relatório: \"%1\".").arg(id));
    }
    // The delete runs outside GravarEmTransacao. The refresh re-reads the list so the deleted row
    // leaves the grid.
    ModuloDados().ExecutarSQL(QStringLiteral("DELETE FROM CONFIG_REL WHERE CONFR_CODIGO_ID = ") + id);
    CDConfigRelatorios().refresh();
    Aguarde(QString(), false);
}

void TFormMasterConfigRelatorios::Permissoes()
{
    if (!Guarda(BtnPermissoes))
        return;
    Aguarde(QString::fromUtf8("Abrindo permissões!"), true);
    LiberarCampos();
    ClientDataSet* usuarios = nullptr;
    try {
        // A failure opening the users hides the notice and passes the error on. On success the
        // cursor is set on the first user before the access form opens.
        usuarios = &AbrirUsuariosFilial();
    } catch (...) {
        Aguarde(QString(), false);
        throw;
    }
    usuarios->first();
    Aguarde(QString(), false);
    MostrarFormModal(FormCadRelNivelAcesso);
}

// ---------------------------------------------------------------- layout and output commands

void TFormMasterConfigRelatorios::EmitirRelatorio(TipoEmissao tipo)
{
    if (!Guarda(BtnImprimir))
        return;
    if (SemModelo())
        MsgAviso(QString::fromUtf8("Não existem relatórios gerados!"), true);
    // Viewing needs the 'V' permission. This is checked after the missing-layout notice and before
    // any data is loaded.
    ExigirPermissao(m_catalogo, u'V', QString::fromUtf8("Usuário sem permissão para visualizar o relatório!"));
    Aguarde(QStringLiteral("Abrindo consulta SQL!"), true);
    if (m_linhasSQL.isEmpty())
        MsgAviso(QString::fromUtf8("É preciso informar a consulta SQL!"), true);
    QString alvo;
    // For PDF the target is asked for first, so cancelling the file dialog ends the command before
    // any data is loaded.
    if (tipo == TipoEmissao::PDF) {
        alvo = EscolherArquivoPDF();
        if (alvo.isEmpty())
            return;
    }
    CarregarDadosRelatorio(false);
    Aguarde(QString::fromUtf8("Gerando relatório!"), true);
    const QString caminho = PastaCopiaTrabalho(m_catalogo);
    MotorRelatorio::DefinirApelidosCampos();
    GravarCopiaTrabalho(CDConfigRelatorios().fieldByName(QStringLiteral("CONFR_ARQUIVO"))->asBytes(), caminho);
    DesfazerAoSair desfazer{this, &TFormMasterConfigRelatorios::DesfazerFiltroChave};
    AplicarFiltroChave(false);
    MotorRelatorio::ConfigurarEmail();
    MotorRelatorio::Carregar(caminho);
    Aguarde(QString(), false);
    switch (tipo) {
    case TipoEmissao::Tela:
        if (MotorRelatorio::Preparar())
            MotorRelatorio::Visualizar();
        break;
    case TipoEmissao::Impressora:
        if (MotorRelatorio::Preparar())
            MotorRelatorio::Imprimir();
        break;
    case TipoEmissao::PDF:
        if (MotorRelatorio::Preparar()) {
            // The target's folder is created only after the report has been prepared, so a failed
            // preparation creates no folder and writes no file.
            CriarPastas(PartePasta(alvo));
            MotorRelatorio::ExportarPDF(alvo, false);
        }
        break;
    }
}

void TFormMasterConfigRelatorios::Editar()
{
    if (!Guarda(BtnImprimir))
        return;
    // Editing needs the 'A' permission. The report data is loaded before the designer opens,
    // whether for a new design or a stored one.
    ExigirPermissao(m_catalogo, u'A', QString::fromUtf8("Usuário sem permissão para editar o relatório!"));
    CarregarDadosRelatorio(true);
    LiberarCampos();
    Aguarde(QString::fromUtf8("Salvando relatório!"), true);
    try {
        CriarPastas(CaminhoRelatorios);
    } catch (const std::exception& e) {
        MsgAviso(MensagemErroGravacao(CaminhoRelatorios, platform::errorText(e)), true);
    }
    QString trabalho;
    MotorRelatorio::DefinirApelidosCampos();
    MotorRelatorio::ConfigurarEmail();
    DesfazerAoSair desfazer{this, &TFormMasterConfigRelatorios::DesfazerFiltroChave};
    if (SemModelo()) {
        // A new design, named after the time of day, in the working folder; no key filter.
        const QString nome =
            QStringLiteral("REL_") + platform::currentDateTime().toString(QStringLiteral("HHmmss")) + QStringLiteral(".FR3");
        // With the clock at 14:05:09, for example, the designer's file is CaminhoRelatorios +
        // "REL_140509.FR3".
        MotorRelatorio::PastasDesigner(CaminhoRelatorios);
        Aguarde(QString(), false);
        MotorRelatorio::Limpar();
        MotorRelatorio::DefinirNomeArquivo(CaminhoRelatorios + nome);
        MotorRelatorio::Projetar();
    } else {
        const QString caminho = CaminhoCopiaTrabalho(Texto("CONFR_NOME_ARQUIVO"));
        // trabalho stays empty for a new design and holds the working copy's path otherwise;
        // GravarArquivoRelatorio passes it with the saved file to AlvoGravacao to choose what is
        // stored.
        trabalho = caminho;
        GravarCopiaTrabalho(CDConfigRelatorios().fieldByName(QStringLiteral("CONFR_ARQUIVO"))->asBytes(), caminho);
        AplicarFiltroChave(true);
        MotorRelatorio::PastasDesigner(CaminhoRelatorios);
        MotorRelatorio::Carregar(caminho);
        Aguarde(QString(), false);
        MotorRelatorio::Projetar();
    }
    const QString arquivo = MotorRelatorio::NomeArquivo();
    // The designer's last file is stored only if it has a name and exists on disk, so a new design
    // never saved to disk stores nothing.
    if (!AparaTexto(arquivo).isEmpty() && ArquivoExiste(arquivo))
        GravarArquivoRelatorio(trabalho, CaminhoExistente(arquivo));
    Aguarde(QString(), false);
}

void TFormMasterConfigRelatorios::GravarArquivoRelatorio(const QString& trabalho, const QString& salvo)
{
    const QString alvo = AlvoGravacao(trabalho, salvo);
    Aguarde(QString::fromUtf8("Salvando relatório!"), true);
    // The chosen file is stored in the current row inside a transaction; a read or database
    // failure is rolled back and shown in the "Impossível ler" notice.
    GravarEmTransacao(
        [&] {
            ArmazenarArquivo(m_catalogo, alvo);
            ConfirmarGravacao();
        },
        [](const QString& erro) {
            MsgAviso(QString::fromUtf8("Impossível ler o arquivo do relatório! \n") + erro, false);
        });
    Aguarde(QString(), false);
}

void TFormMasterConfigRelatorios::Caminho()
{
    if (!Guarda(BtnImprimir))
        return;
    ExigirPermissao(m_catalogo, u'C', QString::fromUtf8("Usuário sem permissão para alterar o caminho do relatório!"));
    // An existing layout is replaced only after confirmation; a row with no layout is filled at
    // once.
    if (!SemModelo() && !Confirmacao(QString::fromUtf8("Já existe um relatório gerado. Deseja alterar?")))
        return;
    const QString escolhido = EscolherArquivoCaminho();
    if (escolhido.isEmpty())
        return;
    Aguarde(QString::fromUtf8("Salvando relatório!"), true);
    if (AparaTexto(escolhido).isEmpty())
        MsgAviso(QString::fromUtf8("Informe o nome do relatório!"), true);
    const QString arquivo = ArquivoCaminhoEscolhido(escolhido);
    LiberarCampos();
    // The chosen file serves as both the working copy and the saved file, so AlvoGravacao gets the
    // same path twice.
    GravarArquivoRelatorio(arquivo, arquivo);
    Aguarde(QString(), false);
}

void TFormMasterConfigRelatorios::Duplicar()
{
    if (!Guarda(BtnNovo))
        return;
    Aguarde(QString::fromUtf8("Duplicando relatório!"), true);
    LiberarCampos();
    ClientDataSet& cd = CDConfigRelatorios();
    std::unique_ptr<ClientDataSet> origem = cd.cloneCursor();
    const QString idOrigem = Texto("CONFR_CODIGO_ID");
    // The ids present before the copy are collected through a cloned cursor, so the grid's cursor
    // does not move. After the refresh, the first row whose id is not in this set is taken as the
    // copy.
    QSet<QString> ids;
    for (origem->first(); !origem->eof(); origem->next())
        ids.insert(origem->fieldByName(QStringLiteral("CONFR_CODIGO_ID"))->asString());
    // The clone is set back on the source row before CopiarEntrada gets it with the extra columns
    // to copy.
    origem->locate(QStringLiteral("CONFR_CODIGO_ID"), idOrigem);
    GravarEmTransacao(
        [&] {
            CopiarEntrada(m_catalogo, *origem,
                          {QStringLiteral("CONFR_CAMPO_CHAVE"), QStringLiteral("CONFR_FILTRAR"),
                           QStringLiteral("CONFR_DESCRICAO"), QStringLiteral("CONFR_TELA")});
            SalvarAlteracoes(cd);
            // If the database refused the copy, ConfirmarGravacao has already rolled it back, and
            // the list is left unrefreshed.
            if (!ConfirmarGravacao())
                return;
            // The clone is released here on success, and by the soltar callback on failure.
            origem.reset();
            cd.refresh();
            LiberarCampos();
            // The copy is the row whose id the list did not hold before.
            for (cd.first(); !cd.eof(); cd.next())
                if (!ids.contains(cd.fieldByName(QStringLiteral("CONFR_CODIGO_ID"))->asString()))
                    break;
            // If no new id turns up, the cursor falls back to the first row.
            if (cd.eof())
                cd.first();
        },
        MensagemSimples, [&] { origem.reset(); }, true);
    Aguarde(QString(), false);
}

void TFormMasterConfigRelatorios::Limpar()
{
    if (!Guarda(BtnImprimir))
        return;
    ExigirPermissao(m_catalogo, u'L', QString::fromUtf8("Usuário sem permissão para limpar o relatório!"));
    Aguarde(QString::fromUtf8("Limpando relatório!"), true);
    LiberarCampos();
    GravarEmTransacao(
        [&] {
            // Both the stored layout and its file name are emptied, so SemModelo holds for the row
            // afterwards.
            LimparColunas(m_catalogo, {m_catalogo.ColunaArquivo, m_catalogo.ColunaNomeArquivo});
            ConfirmarGravacao();
        },
        MensagemSimples);
    Aguarde(QString(), false);
}

void TFormMasterConfigRelatorios::Extrair()
{
    if (!Guarda(BtnImprimir))
        return;
    // Unlike the other commands, the 'E' permission is checked through TemPermissao with its own
    // notice, and the missing-layout notice comes first only for a user who has the permission.
    const bool permitido = TemPermissao(ChavePermissao(), QLatin1Char('E'));
    if (permitido && SemModelo())
        MsgAviso(QString::fromUtf8("Não existem relatórios cadastrados!"), true);
    if (!permitido)
        MsgAviso(QString::fromUtf8("Usuário sem permissão para extrair o relatório!"), true);
    // The suggested name is the stored file name with its ASCII letters in upper case.
    const QString escolhido = EscolherArquivoExtrair(MaiusculasAscii(Texto("CONFR_NOME_ARQUIVO")));
    if (escolhido.isEmpty())
        return;
    if (AparaTexto(escolhido).isEmpty())
        MsgAviso(QString::fromUtf8("Informe o nome do relatório!"), true);
    Aguarde(QString::fromUtf8("Extraindo relatório!"), true);
    const QString arquivo = NomeEscolhidoComExtensao(escolhido, QStringLiteral(".FR3"));
    ExtrairArquivo(m_catalogo, arquivo);
    Aguarde(QString(), false);
}
