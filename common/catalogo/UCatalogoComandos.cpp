/*
 * Commands shared by the catalogue screens, driven by a TDescricaoCatalogo that names one
 * catalogue's dataset, table, columns and messages. The free functions open, copy, store or clear
 * an entry in that dataset. TComandosCatalogo binds the New, Alter, Delete, Permissions and
 * Duplicate column commands to a catalogue tree, reloading the selected entry by its id before
 * most commands so the dataset holds just that row. Several of them put the SQL they build in the
 * shared InstrucaoSQL variable, and they show the wait notice during queries and clear it before a
 * window opens.
 */
#include "common/catalogo/UCatalogoComandos.h"

#include "common/UCatalogo.h"
#include "common/UCatalogoControles.h"
#include "common/UCodigoEstruturado.h"
#include "common/UFerramentas.h"
#include "data/UntClienteDMGeradorRelatorios.h"
#include "platform/core/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Query.h"
#include "common/UPermissoes.h"
#include "common/URelatorioLayout.h"
#include "shell/UVariaveis.h"

#include <QTreeWidgetItem>

using platform::ClientDataSet;

// The empty-query SQL is opened only when the dataset is closed, then an insert begins; the return
// value tells whether the dataset was opened here.
bool NovaEntrada(const TDescricaoCatalogo& d)
{
    Aguarde(QStringLiteral("Abrindo cadastro!"), true);
    ClientDataSet& cd = d.Dados();
    const bool fechado = !cd.active();
    if (fechado) {
        InstrucaoSQL = d.SqlVazia;
        AbrirConsulta(cd, InstrucaoSQL);
    }
    d.ConfigurarCampos();
    cd.insert();
    Aguarde(QString(), false);
    d.AbrirCadastro();
    return fechado;
}

// Expects the dataset already positioned on the entry; it is put into edit before the entry window
// opens.
void AlterarEntrada(const TDescricaoCatalogo& d)
{
    d.ConfigurarCampos();
    d.Dados().edit();
    Aguarde(QString(), false);
    d.AbrirCadastro();
}

ClientDataSet& AbrirUsuariosFilial()
{
    // The branch code passes through TextoSQL, which quotes it before it goes into the SQL text.
    InstrucaoSQL = QStringLiteral("SELECT * FROM TBUSUARIOSSENHAS WHERE CODFILIAL = ") + TextoSQL(CodigoFilial) +
                   QStringLiteral(" ORDER BY NOME");
    ClientDataSet& usuarios = *ModuloDados().CDUsuarios;
    AbrirConsulta(usuarios, InstrucaoSQL);
    return usuarios;
}

// Begins a new row and fills it from origem. The name gets the prefix "Cópia de ", the file name
// is upper-cased in ASCII, the comoTexto columns are copied as text and ColunasCopiadas by value.
// A null source value leaves the new field untouched. origem is read after the insert begins, so
// it must be a cursor other than cd.
void CopiarEntrada(const TDescricaoCatalogo& d, const ClientDataSet& origem, const QStringList& comoTexto)
{
    ClientDataSet& cd = d.Dados();
    auto valor = [&](const QString& nome) { return origem.fieldByName(nome); };
    cd.insert();
    cd.fieldByName(d.ColunaNome)->setAsString(QString::fromUtf8("Cópia de ") + valor(d.ColunaNome)->asString());
    if (!valor(d.ColunaNomeArquivo)->isNull())
        cd.fieldByName(d.ColunaNomeArquivo)->setAsString(MaiusculasAscii(valor(d.ColunaNomeArquivo)->asString()));
    for (const QString& nome : comoTexto)
        if (!valor(nome)->isNull())
            cd.fieldByName(nome)->setAsString(valor(nome)->asString());
    for (const QString& nome : d.ColunasCopiadas)
        if (!valor(nome)->isNull())
            cd.fieldByName(nome)->setValue(valor(nome)->value());
}

// Reads the entry's access column and asks PermissaoConcedida whether it grants letra to the given
// user key.
bool PermissaoEntrada(const TDescricaoCatalogo& d, const QString& chaveUsuario, QChar letra)
{
    return PermissaoConcedida(d.Dados().fieldByName(d.ColunaAcessos)->asString(), chaveUsuario, letra);
}

void ExigirPermissao(const TDescricaoCatalogo& d, QChar letra, const QString& mensagem)
{
    if (!PermissaoEntrada(d, ChaveUsuario(CodigoUsuario, QString()), letra))
        MsgAviso(mensagem, true);
}

bool SemArquivo(const TDescricaoCatalogo& d)
{
    return d.Dados().fieldByName(d.ColunaArquivo)->isNull();
}

QString PastaCopiaTrabalho(const TDescricaoCatalogo& d)
{
    // The working-copy path is computed before the folder is created, so a folder error can be
    // reported with that path.
    const QString caminho = CaminhoCopiaTrabalho(d.Dados().fieldByName(d.ColunaNomeArquivo)->asString());
    try {
        CriarPastas(CaminhoRelatorios);
    } catch (const std::exception& e) {
        MsgAviso(d.MensagemGravacao(caminho, platform::errorText(e)), true);
    }
    return caminho;
}

void ExtrairArquivo(const TDescricaoCatalogo& d, const QString& arquivo)
{
    try {
        GravarConteudoArquivo(d.Dados().fieldByName(d.ColunaArquivo)->asBytes(), arquivo);
    } catch (const platform::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        MsgAviso(d.MensagemGravacao(arquivo, platform::errorText(e)), true);
    }
}

QString ArquivoCaminhoEscolhido(const QString& escolhido)
{
    // A file chosen by the user is read under the name chosen; ".FR3" is added when absent.
    const QString arquivo = MaiusculasAscii(escolhido).contains(QStringLiteral(".FR3"))
                                ? escolhido
                                : CaminhoExistente(escolhido + QStringLiteral(".FR3"));
    if (!ArquivoExiste(arquivo))
        MsgAviso(QString::fromUtf8("Arquivo não encontrado\""), true);
    return arquivo;
}

void ArmazenarArquivo(const TDescricaoCatalogo& d, const QString& alvo)
{
    ClientDataSet& cd = d.Dados();
    // Edit begins only when EmEdicao reports the dataset is not already editing; the file bytes
    // and its upper-case name are then saved together.
    if (!EmEdicao(&cd))
        cd.edit();
    cd.fieldByName(d.ColunaArquivo)->setAsBytes(LerConteudoArquivo(alvo));
    cd.fieldByName(d.ColunaNomeArquivo)->setAsString(MaiusculasAscii(ParteNomeArquivo(alvo)));
    SalvarAlteracoes(cd);
}

void LimparColunas(const TDescricaoCatalogo& d, const QStringList& colunas)
{
    ClientDataSet& cd = d.Dados();
    cd.edit();
    for (const QString& nome : colunas)
        cd.fieldByName(nome)->clear();
    SalvarAlteracoes(cd);
}

// ---------------------------------------------------------------- tree catalogues

TComandosCatalogo::TComandosCatalogo(TDescricaoCatalogo descricao, TArvoreCatalogo& arvore,
                                     TControlesCatalogo& controles, QString& textoSelecao,
                                     std::function<void()> montarMenus)
    : m_d(std::move(descricao)), m_arvore(arvore), m_controles(controles), m_textoSelecao(textoSelecao),
      m_montarMenus(std::move(montarMenus))
{
    TControlesCatalogo::TComandosColuna& c = m_controles.ComandosColuna;
    c.Novo = [this] { Novo(); };
    c.Alterar = [this] { Alterar(); };
    c.Excluir = [this] { Excluir(); };
    c.Permissoes = [this] { Permissoes(); };
    c.Duplicar = [this] { Duplicar(); };
}

// Formats an id for a WHERE clause; for a numeric catalogue an id such as "12a" throws with
// MsgIdInvalido.
QString TComandosCatalogo::IdSQL(const QString& id) const
{
    if (!m_d.IdNumerico)
        return TextoSQL(id); // quoted, inner quotes doubled
    // The id goes unquoted into the SQL text: only a whole number is accepted.
    if (!NumeroInteiro(id))
        throw platform::Exception(m_d.MsgIdInvalido.arg(id));
    return id;
}

bool TComandosCatalogo::RecarregarPorId()
{
    const QString id = m_arvore.IdSelecionado();
    ClientDataSet& cd = m_d.Dados();
    // A non-whole id in a numeric catalogue closes the dataset and reports no entry instead of
    // throwing.
    if (m_d.IdNumerico && !NumeroInteiro(id)) {
        cd.close();
        return false;
    }
    AbrirConsulta(cd, QStringLiteral("SELECT * FROM ") + m_d.Tabela + QStringLiteral(" WHERE ") + m_d.ColunaId +
                          QStringLiteral(" = ") + IdSQL(id));
    // False when no row has the id, which leaves the caller to stop the command.
    return !cd.isEmpty();
}

void TComandosCatalogo::Novo()
{
    if (!BotaoDisponivel(m_controles.BtnNovo))
        return;
    // m_textoSelecao refers to the caller's string; it is cleared before the entry window opens,
    // and the tree then selects by whatever it holds.
    m_textoSelecao.clear();
    NovaEntrada(m_d);
    m_arvore.Selecionar(m_textoSelecao);
}

void TComandosCatalogo::Alterar()
{
    if (!m_arvore.Guarda(m_controles.BtnAlterar))
        return;
    Aguarde(QStringLiteral("Abrindo cadastro!"), true);
    // An entry deleted since the tree was built ends the command (no new row is begun).
    if (!RecarregarPorId()) {
        Aguarde(QString(), false);
        return;
    }
    ClientDataSet& cd = m_d.Dados();
    // The selection text joins the code and the name with " - ".
    m_textoSelecao = cd.fieldByName(m_d.ColunaCodigo)->asString() + QStringLiteral(" - ") +
                     cd.fieldByName(m_d.ColunaNome)->asString();
    AlterarEntrada(m_d);
    m_arvore.Selecionar(m_textoSelecao);
}

void TComandosCatalogo::Excluir()
{
    if (!m_arvore.Guarda(m_controles.BtnExcluir))
        return;
    Aguarde(m_d.AvisoVerificar, true);
    const QString texto = m_arvore.Selecionado()->text(0);
    const QString codigo = CodigoDoNo(texto);
    const QString id = m_arvore.IdSelecionado();

    ClientDataSet& geral = *ModuloDados().CDGeral;
    // Counts entries whose code starts with this code followed by a dot: for code "3" the pattern
    // "3.%" matches "3.1" and "3.1.2".
    AbrirConsulta(geral, QStringLiteral("SELECT COUNT(") + m_d.ColunaId + QStringLiteral(") AS TOTAL   FROM ") +
                             m_d.Tabela + QStringLiteral("  WHERE ") + m_d.ColunaCodigo + QStringLiteral(" LIKE ") +
                             TextoSQL(codigo + QStringLiteral(".%")));
    if (geral.fieldByName(QStringLiteral("TOTAL"))->asInteger() > 0) {
        geral.close();
        MsgAviso(m_d.MsgRelacionados, true);
    }
    geral.close();
    if (!Confirmacao(m_d.PerguntaExcluir + texto + QStringLiteral("?"))) {
        Aguarde(QString(), false);
        return;
    }
    // The id is formatted, and checked for a numeric catalogue, before the delete notice appears
    // and before any SQL runs.
    const QString chave = IdSQL(id);
    const bool aviso = !m_d.AvisoExcluir.isEmpty();
    Aguarde(m_d.AvisoExcluir, aviso);
    InstrucaoSQL = QStringLiteral("DELETE FROM ") + m_d.Tabela + QStringLiteral(" WHERE ") + m_d.ColunaId +
                   QStringLiteral(" = ") + chave;
    platform::Query& executar = *ModuloDados().QryExecutar;
    // The shared query is closed before its SQL is replaced and run.
    executar.close();
    executar.setSql(InstrucaoSQL);
    executar.execSQL();
    if (aviso)
        Aguarde(QString(), false);
    m_montarMenus();
    if (aviso)
        Aguarde(QString(), false);
}

void TComandosCatalogo::Permissoes()
{
    if (!m_arvore.Guarda(m_controles.BtnPermissoes))
        return;
    Aguarde(QString::fromUtf8("Abrindo permissões!"), true);
    if (!RecarregarPorId()) {
        Aguarde(QString(), false);
        return;
    }
    m_d.ConfigurarCampos();
    // The branch's users are opened and placed on the first one before the permissions window
    // opens.
    AbrirUsuariosFilial().first();
    Aguarde(QString(), false);
    m_d.AbrirPermissoes();
}

void TComandosCatalogo::Duplicar()
{
    // "Duplicar" is enabled with "Novo" (the administrator's alone).
    if (!m_arvore.Guarda(m_controles.BtnNovo) || !m_controles.SubMenuDuplicar->isEnabled())
        return;
    const bool aviso = !m_d.AvisoDuplicar.isEmpty();
    if (aviso)
        Aguarde(m_d.AvisoDuplicar, true);
    m_textoSelecao.clear();
    if (!RecarregarPorId()) {
        if (aviso)
            Aguarde(QString(), false);
        return;
    }
    m_d.ConfigurarCampos();
    // The clone reads the reloaded row while cd itself moves to the new row begun by
    // CopiarEntrada.
    std::unique_ptr<ClientDataSet> origem = m_d.Dados().cloneCursor();
    try {
        origem->first();
        CopiarEntrada(m_d, *origem);
        if (aviso)
            Aguarde(QString(), false);
        m_d.AbrirCadastro();
        m_arvore.Selecionar(m_textoSelecao);
    } catch (...) {
        if (aviso)
            Aguarde(QString(), false);
        throw;
    }
    if (aviso)
        Aguarde(QString(), false);
}
