/*
 * Runs the report catalogue dialog: a tree of the entries of CONFIG_GERADOR_RELATORIO, the shared
 * maintenance commands in m_comandos, and the layout and output commands on the selected entry
 * (preview, print, PDF, edit, change file, clear, extract). The constructor wires a catalogue
 * description, two global callbacks and an application-wide key filter, then runs FormCreate,
 * which sizes the window and builds the tree. Each layout or output command first guards the
 * selection, reloads the entry by id into CDGeradorRelatorios, checks one permission letter, and
 * then works on the stored template through MotorRelatorio. Closing always passes through the
 * close question and then FormClose.
 */
#include "reports/UntRelatorios.h"

#include "common/UCatalogo.h"
#include "common/UCodigoEstruturado.h"
#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Environment.h"
#include "platform/core/Exception.h"
#include "platform/ui/Command.h"
#include "platform/widgets/IndentedTree.h"
#include "common/UPermissoes.h"
#include "common/catalogo/UntCadGeradorRelatorios.h"
#include "common/catalogo/UntCadNivelAcessoGeradorRel.h"
#include "reports/URelatorioComandos.h"
#include "common/URelatorioLayout.h"
#include "shell/UVariaveis.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Points at the first window constructed. The destructor clears it, so the global callbacks set in
// the constructor see null once that window is gone.
TFormRelatorios* FormRelatorios = nullptr;

namespace {

using platform::ClientDataSet;

// Lets the data module's datasets be used as references whether the module holds them as objects
// or as pointers.
template <class T> T& Ref(T& t) { return t; }
template <class T> T& Ref(T* t) { return *t; }

ClientDataSet& CDGeradorRelatorios() { return Ref(ModuloDados().CDGeradorRelatorios); }
ClientDataSet& CDGeral() { return Ref(ModuloDados().CDGeral); }

// Runs one handler as a command of the window.
void Comando(const std::function<void()>& acao)
{
    // The constructor, closeEvent and the command wiring all run their handlers through this one
    // entry point rather than calling them bare.
    platform::ui::runCommand(acao);
}

} // namespace

TDescricaoCatalogo TFormRelatorios::DescricaoCatalogo()
{
    TDescricaoCatalogo d;
    // The dataset is handed out through a lambda, so the shared commands look it up at each use
    // instead of keeping a pointer taken now.
    d.Dados = []() -> ClientDataSet& { return CDGeradorRelatorios(); };
    d.Tabela = QStringLiteral("CONFIG_GERADOR_RELATORIO");
    d.ColunaId = QStringLiteral("CGR_CODIGO_ID");
    d.ColunaCodigo = QStringLiteral("CGR_CODIGO_ESTRUTURADO");
    d.ColunaNome = QStringLiteral("CGR_NOME_RELATORIO");
    d.ColunaNomeArquivo = QStringLiteral("CGR_NOME_ARQUIVO");
    d.ColunaArquivo = QStringLiteral("CGR_ARQUIVO");
    d.ColunaAcessos = QStringLiteral("CGR_ACESSOS_USUARIO");
    // Selects only rows with a null id, which are the rows MontarMenus leaves out. The result
    // carries the table's columns but no catalogue entry.
    d.SqlVazia = QStringLiteral("SELECT * FROM CONFIG_GERADOR_RELATORIO WHERE CGR_CODIGO_ID IS NULL");
    d.IdNumerico = true;
    d.ColunasCopiadas = {QStringLiteral("CGR_DESCRICAO"), QStringLiteral("CGR_ACESSOS_USUARIO"),
                         QStringLiteral("CGR_ARQUIVO")};
    // Captures this, so neither the description nor m_comandos, which is built from it, may be
    // used after the window is destroyed.
    d.ConfigurarCampos = [this] { ConfigurarCampos(); };
    d.AbrirCadastro = [] { MostrarFormModal(FormCadGeradorRelatorios); };
    d.AbrirPermissoes = [] { MostrarFormModal(FormCadNivelAcessoGeradorRel); };
    d.MensagemGravacao = MensagemErroGravacao;
    d.AvisoVerificar = QString::fromUtf8("Verificando relatório!");
    d.MsgRelacionados = QString::fromUtf8("Relatório não pode ser excluido!\nExistem itens relacionados!");
    d.PerguntaExcluir = QString::fromUtf8("Deseja excluir o relatório ");
    d.MsgIdInvalido = QString::fromUtf8("Identificação inválida do relatório: \"%1\".");
    d.AvisoExcluir = QString::fromUtf8("Excluindo relatório!");
    d.AvisoDuplicar = QString::fromUtf8("Duplicando relatório!");
    return d;
}

TFormRelatorios::TFormRelatorios(QWidget* parent)
    : QDialog(parent), m_comandos(DescricaoCatalogo(), m_arvore, *this, TextoSelecao, [this] { MontarMenus(); })
{
    DefinirComandosEntrada([this] { Editar(); }, [this] { Caminho(); }, [this] { Limpar(); }, [this] { Extrair(); });
    DefinirComandosImprimir([this] { Visualizar(); }, [this] { Imprimir(); }, [this] { GerarPDF(); });
    // A second window leaves the global on the first one, so the callbacks below keep talking to
    // the first.
    if (!FormRelatorios)
        FormRelatorios = this;
    // The record editor reports its save to the catalogue window.
    SelecaoCatalogoRelatorios = [](const QString& texto) {
        // Reads the global at call time instead of capturing a window, so after the destructor
        // clears it the callback does nothing.
        if (FormRelatorios)
            FormRelatorios->TextoSelecao = texto;
    };
    ReconstrucaoCatalogoRelatorios = [] {
        // Uses the same lookup, so a rebuild asked for after the window is gone is dropped.
        if (FormRelatorios)
            FormRelatorios->MontarMenus();
    };
    setObjectName(QStringLiteral("FormRelatorios"));
    // The dialog is deleted once closed, so the destructor removes the event filter and clears the
    // global.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // Fixed single border; only the system menu among the title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QString::fromUtf8("Gerador de Relatórios"));
    CriarControles();
    // This filter sees key presses for every widget in the application, and eventFilter picks out
    // this window's. It must be removed in the destructor.
    qApp->installEventFilter(this);
    // Runs after CriarControles because FormCreate sizes cxSplitter1 and fills the tree.
    Comando([this] { FormCreate(); });
}

TFormRelatorios::~TFormRelatorios()
{
    // At program exit the application object may already be gone.
    if (qApp)
        qApp->removeEventFilter(this);
    // FormDestroy swallows its own errors, so a failed disconnect cannot escape the destructor.
    FormDestroy();
    if (FormRelatorios == this)
        FormRelatorios = nullptr;
}

// ---------------------------------------------------------------- layout

void TFormRelatorios::CriarControles()
{
    cxSplitter1 = DivisorCatalogo(this);

    // Left: the tree and its expand/collapse strip; right: the button column.
    GroupBoxRelatorios = MontarPainelArvore(cxSplitter1, "GroupBoxRelatorios", QString::fromUtf8("Relatórios"));
    View_Menus->setMinimumSize(420, 480);
    MontarBotoes(this, cxSplitter1, MontarMenuImprimir(this, ImageList1.value(3), QString()),
                 QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogDetailedView);

    EncaixarBotoes(cxSplitter1, GroupBoxRelatorios);

    MontarMenuEntrada(this, QString::fromUtf8("Caminho Relatório"), QString::fromUtf8("Relatório"));

    LigarArvore(this, RxPopupMenu1, &TFormRelatorios::SubMenuVisualizarTelaClick);
    LigarComandos(this);
    LigarMenuImprimir(this);
}

// ---------------------------------------------------------------- creation, keys, closing

void TFormRelatorios::FormCreate()
{
    setWindowTitle(QString::fromUtf8("Gerador de Relatórios") + QStringLiteral(" - ") + VersaoSistema);
    // The splitter opens: the button column shows.
    cxSplitter1->setSizes({520, 180});
    CaminhoSistema = platform::programFolder();
    CaminhoRelatorios = MontarCaminhoRelatorios();

    LiberarManutencao(UsuarioAdministrador());

    // The size is taken from the laid-out contents and then fixed. The window is then centred on
    // its screen's available area; with no screen it stays where it is.
    adjustSize();
    setFixedSize(sizeHint());
    if (QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());

    // Runs while the window is still hidden, so MontarMenus shows no notice.
    MontarMenus();
}

void TFormRelatorios::FormShow()
{
    raise();
    activateWindow();
}

void TFormRelatorios::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // FormShow runs on the first show only; later shows only pass through QDialog.
    if (!m_mostrada) {
        m_mostrada = true;
        FormShow();
    }
}

bool TFormRelatorios::FormKeyDown(QKeyEvent* tecla)
{
    return TeclaJanelaCatalogo(tecla, TeclasCatalogo(this));
}

bool TFormRelatorios::FormKeyPress(QKeyEvent* tecla)
{
    // Enter and Return move the focus to the next control and are consumed here, so the dialog
    // never receives them.
    if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
        focusNextChild();
        return true;
    }
    return false;
}

bool TFormRelatorios::eventFilter(QObject* observado, QEvent* evento)
{
    // Key preview: the window sees the keys of its own controls first while it is the active modal window.
    if (evento->type() != QEvent::KeyPress)
        return false;
    auto* w = qobject_cast<QWidget*>(observado);
    // Only key presses aimed at this window, or at a widget inside it in the same top-level
    // window, are previewed. Keys for other windows pass through.
    if (!w || (w != this && !isAncestorOf(w)) || w->window() != this)
        return false;
    // While another modal window is active, its keys are left to it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        return false;
    auto* tecla = static_cast<QKeyEvent*>(evento);
    // FormKeyDown gets the key first; FormKeyPress only sees the keys it did not handle.
    if (FormKeyDown(tecla))
        return true;
    return FormKeyPress(tecla);
}

bool TFormRelatorios::FormCloseQuery()
{
    return Confirmacao(QString::fromUtf8("Deseja finalizar a aplicação?"));
}

void TFormRelatorios::FormClose()
{
    DesligarModulo(false);
}

void TFormRelatorios::FormDestroy()
{
    // Runs from the destructor, so any error while disconnecting is swallowed. A null data module
    // is skipped.
    if (ClienteDMGeradorRelatorios) {
        try {
            ClienteDMGeradorRelatorios->Conexao->setConnected(false);
        } catch (...) {
        }
    }
}

void TFormRelatorios::closeEvent(QCloseEvent* evento)
{
    // Stays false if the command aborts inside FormCloseQuery, so an aborted question keeps the
    // window open.
    bool fechar = false;
    Comando([&] { fechar = FormCloseQuery(); });
    if (!fechar) {
        evento->ignore();
        return;
    }
    Comando([this] { FormClose(); });
    // The flag is set around QDialog::closeEvent because that can call reject(). reject then goes
    // straight to QDialog::reject instead of calling close() again.
    m_fechando = true;
    QDialog::closeEvent(evento);
    m_fechando = false;
}

void TFormRelatorios::reject()
{
    // Every way to close the window goes through the close question.
    if (m_fechando)
        QDialog::reject();
    else
        close();
}

void TFormRelatorios::BtnFecharClick()
{
    // A disabled close button does not close the window.
    if (BtnFechar->isEnabled())
        close();
}

// ---------------------------------------------------------------- tree

void TFormRelatorios::MontarMenus()
{
    // While the window is being created it is not on the screen yet: the notice would only flash,
    // empty, before it.
    Aguarde(QString::fromUtf8("Montando gerador de relatórios!"), isVisible());
    // CDGeral is a shared dataset, so it is closed on success and on error alike.
    ClientDataSet& cd = CDGeral();
    try {
        // Rows with a null id are left out and the rest come sorted by structured code. The tree
        // is then built from the id, code and name columns.
        AbrirConsulta(cd, QStringLiteral("SELECT CGR_CODIGO_ID, CGR_CODIGO_ESTRUTURADO, CGR_NOME_RELATORIO   FROM "
                                         "CONFIG_GERADOR_RELATORIO  WHERE CGR_CODIGO_ID IS NOT NULL  ORDER BY "
                                         "CGR_CODIGO_ESTRUTURADO"));
        m_arvore.Montar(cd, QStringLiteral("CGR_CODIGO_ID"), QStringLiteral("CGR_CODIGO_ESTRUTURADO"),
                        QStringLiteral("CGR_NOME_RELATORIO"));
        cd.close();
        Aguarde(QString(), false);
    } catch (const platform::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        cd.close();
        MsgAviso(QString::fromUtf8("Atenção ocorreu um erro na montagem dos menus \n") + platform::errorText(e),
                 true);
    }
}

void TFormRelatorios::View_MenusClick()
{
    // The selected node stays selected; nothing else happens.
}

// ---------------------------------------------------------------- data of the entry

void TFormRelatorios::ConfigurarCampos()
{
    // CGR_CODIGO_ID locates the row, and the ten listed columns are the ones written.
    ConfigurarCamposCatalogo(
        CDGeradorRelatorios(), QStringLiteral("CGR_CODIGO_ID"),
        {QStringLiteral("CGR_CODIGO_ESTRUTURADO"), QStringLiteral("CGR_NIVEL"), QStringLiteral("CGR_NOME_RELATORIO"),
         QStringLiteral("CGR_DESCRICAO"), QStringLiteral("CGR_NOME_ARQUIVO"), QStringLiteral("CGR_ARQUIVO"),
         QStringLiteral("CGR_ACESSOS_USUARIO"), QStringLiteral("CGR_USUARIO_CRIACAO_ID"),
         QStringLiteral("CGR_DT_CRIACAO"), QStringLiteral("CGR_USUARIO_ALTERACAO_ID")});
}

bool TFormRelatorios::EntradaRecarregada(const QString& aviso)
{
    // When this guard fails, no notice has been shown yet.
    if (!m_arvore.Guarda(BtnImprimir))
        return false;
    Aguarde(aviso, true);
    // On a failed reload the notice is hidden here; on success it stays up for the caller to hide.
    if (!m_comandos.RecarregarPorId()) {
        Aguarde(QString(), false);
        return false;
    }
    return true;
}

bool TFormRelatorios::TemPermissao(const QString& chaveUsuario, QChar letra)
{
    return PermissaoEntrada(m_comandos.Descricao(), chaveUsuario, letra);
}

// ---------------------------------------------------------------- layout and output commands

void TFormRelatorios::CarregarRelatorio()
{
    // Unlike the other commands, a failed guard or reload throws a silent abort here. That stops
    // Visualizar, Imprimir and GerarPDF before Preparar.
    if (!EntradaRecarregada(QString::fromUtf8("Imprimindo relatório!")))
        throw platform::SilentAbort();
    const TDescricaoCatalogo& d = m_comandos.Descricao();
    ClientDataSet& cd = CDGeradorRelatorios();
    if (SemArquivo(d))
        MsgAviso(QString::fromUtf8("Não existem relatórios gerados!"), true);
    // Letter V is required to preview, print or export.
    ExigirPermissao(d, u'V', QString::fromUtf8("Usuário sem permissão para visualizar/imprimir o relatório!"));
    ConfigurarCampos();
    // The stored template is written out as a working copy, and the engine loads that file. E-mail
    // settings are applied before the load.
    const QString caminho = PastaCopiaTrabalho(d);
    GravarCopiaTrabalho(cd.fieldByName(QStringLiteral("CGR_ARQUIVO"))->asBytes(), caminho);
    MotorRelatorio::ConfigurarEmail();
    MotorRelatorio::Carregar(caminho);
    Aguarde(QString(), false);
}

void TFormRelatorios::Visualizar()
{
    CarregarRelatorio();
    // When Preparar returns false, nothing is shown or printed.
    if (MotorRelatorio::Preparar())
        MotorRelatorio::Visualizar();
}

void TFormRelatorios::Imprimir()
{
    CarregarRelatorio();
    if (MotorRelatorio::Preparar())
        MotorRelatorio::Imprimir();
}

void TFormRelatorios::GerarPDF()
{
    // The target file is chosen before anything is loaded, so cancelling (an empty name) costs no
    // reload.
    const QString arquivo = EscolherArquivoPDF();
    if (arquivo.isEmpty())
        return;
    CarregarRelatorio();
    if (!MotorRelatorio::Preparar())
        return;
    CriarPastas(PartePasta(arquivo));
    MotorRelatorio::ExportarPDF(arquivo, true);
}

void TFormRelatorios::GravarArquivoRelatorio(const QString& trabalho, const QString& salvo)
{
    Aguarde(QString::fromUtf8("Salvando arquivo do relatório!"), true);
    // The file read is the one named (a file the user chose is read under the name chosen);
    // the comparison and the stored name go by the upper-cased names.
    const QString alvo = AlvoGravacao(trabalho, salvo);
    try {
        // A silent abort passes through. Any other read error is reported, and the code then goes
        // on to hide the notice.
        ArmazenarArquivo(m_comandos.Descricao(), alvo);
    } catch (const platform::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        MsgAviso(QString::fromUtf8("Impossível ler o arquivo do relatório! \n") + platform::errorText(e), false);
    }
    Aguarde(QString(), false);
}

void TFormRelatorios::Editar()
{
    if (!EntradaRecarregada(QString::fromUtf8("Abrindo editor de relatórios!")))
        return;
    const TDescricaoCatalogo& d = m_comandos.Descricao();
    // Letter A is required to edit.
    ExigirPermissao(d, u'A', QString::fromUtf8("Usuário sem permissão para editar o relatório!"));
    ConfigurarCampos();
    ClientDataSet& cd = CDGeradorRelatorios();
    // The working folder is created before either branch writes to it or opens the designer.
    CriarPastas(CaminhoRelatorios);
    QString trabalho;
    MotorRelatorio::ConfigurarEmail();
    // With no stored template a new design starts; at 14:05:09, for example, it is named
    // REL_140509.FR3 in CaminhoRelatorios. trabalho stays empty in this branch.
    if (SemArquivo(d)) {
        // A new design: named after the time of day, in the working folder.
        const QString nome =
            QStringLiteral("REL_") + platform::currentDateTime().toString(QStringLiteral("HHmmss")) + QStringLiteral(".FR3");
        MotorRelatorio::PastasDesigner(CaminhoRelatorios);
        MotorRelatorio::Limpar();
        MotorRelatorio::DefinirNomeArquivo(CaminhoRelatorios + nome);
        // The notice is hidden before Projetar because the designer is interactive.
        Aguarde(QString(), false);
        MotorRelatorio::Projetar();
    } else {
        // The working copy keeps the stored file name. Its path is kept in trabalho and handed to
        // GravarArquivoRelatorio once the designer closes.
        const QString caminho = CaminhoCopiaTrabalho(cd.fieldByName(QStringLiteral("CGR_NOME_ARQUIVO"))->asString());
        trabalho = caminho;
        GravarCopiaTrabalho(cd.fieldByName(QStringLiteral("CGR_ARQUIVO"))->asBytes(), caminho);
        MotorRelatorio::PastasDesigner(CaminhoRelatorios);
        MotorRelatorio::Carregar(caminho);
        Aguarde(QString(), false);
        MotorRelatorio::Projetar();
    }
    Aguarde(QString(), false);
    // After the designer closes, the engine's current file is stored only when its name is not
    // blank and the file exists. Otherwise the entry is left as it was.
    const QString arquivo = MotorRelatorio::NomeArquivo();
    if (!AparaTexto(arquivo).isEmpty() && ArquivoExiste(arquivo))
        GravarArquivoRelatorio(trabalho, CaminhoExistente(arquivo));
}

void TFormRelatorios::Caminho()
{
    if (!EntradaRecarregada(QString::fromUtf8("Verificando relatório!")))
        return;
    const TDescricaoCatalogo& d = m_comandos.Descricao();
    // Letter C is required. An entry that already holds a template asks before it is replaced.
    ExigirPermissao(d, u'C', QString::fromUtf8("Usuário sem permissão para alterar o caminho do relatório!"));
    if (!SemArquivo(d) &&
        !Confirmacao(QString::fromUtf8("Já existe um relatório gerado. Deseja alterar?")))
        return;
    ConfigurarCampos();
    // The notice is hidden before the file dialog opens; an empty choice means the user cancelled.
    Aguarde(QString(), false);
    const QString escolhido = EscolherArquivoCaminho();
    if (escolhido.isEmpty())
        return;
    Aguarde(QString::fromUtf8("Alterando caminho do relatório!"), true);
    const QString arquivo = ArquivoCaminhoEscolhido(escolhido);
    // The chosen file is passed both as the working copy and as the saved file.
    GravarArquivoRelatorio(arquivo, arquivo);
    Aguarde(QString(), false);
}

void TFormRelatorios::Limpar()
{
    // Follows the same steps as EntradaRecarregada, except that the notice is hidden whether or
    // not the reload succeeds.
    if (!m_arvore.Guarda(BtnImprimir))
        return;
    Aguarde(QString::fromUtf8("Verificando relatório!"), true);
    const bool achou = m_comandos.RecarregarPorId();
    Aguarde(QString(), false);
    if (!achou)
        return;
    const TDescricaoCatalogo& d = m_comandos.Descricao();
    // Letter L is required. The template column and its file name are then emptied.
    ExigirPermissao(d, u'L', QString::fromUtf8("Usuário sem permissão para limpar o relatório!"));
    Aguarde(QString::fromUtf8("Limpando relatório!"), true);
    ConfigurarCampos();
    LimparColunas(d, {d.ColunaArquivo, d.ColunaNomeArquivo});
    Aguarde(QString(), false);
}

void TFormRelatorios::Extrair()
{
    if (!EntradaRecarregada(QString::fromUtf8("Verificando relatório!")))
        return;
    const TDescricaoCatalogo& d = m_comandos.Descricao();
    // Letter E is required to extract.
    ExigirPermissao(d, u'E', QString::fromUtf8("Usuário sem permissão para extrair o relatório!"));
    ClientDataSet& cd = CDGeradorRelatorios();
    if (SemArquivo(d))
        MsgAviso(QString::fromUtf8("Não existem relatórios cadastrados!"), true);
    ConfigurarCampos();
    // The suggested name is the stored file name in ASCII capitals.
    const QString escolhido =
        EscolherArquivoExtrair(MaiusculasAscii(cd.fieldByName(QStringLiteral("CGR_NOME_ARQUIVO"))->asString()));
    if (escolhido.isEmpty())
        return;
    Aguarde(QString::fromUtf8("Extraindo relatório!"), true);
    if (AparaTexto(escolhido).isEmpty())
        MsgAviso(QString::fromUtf8("Informe o nome do relatório!"), true);
    // The chosen name is completed with the .FR3 extension before extracting.
    const QString arquivo = NomeEscolhidoComExtensao(escolhido, QStringLiteral(".FR3"));
    ExtrairArquivo(d, arquivo);
    Aguarde(QString(), false);
}
