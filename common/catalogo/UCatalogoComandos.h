#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class TArvoreCatalogo;
class TControlesCatalogo;
namespace platform { class ClientDataSet; }

// What the catalogue windows (report catalogue, the reports of a screen, cube catalogue) do alike
// on their entries, over a small description of each catalogue: its dataset, table and columns,
// its editors and the texts that name its entries.

struct TDescricaoCatalogo {
    std::function<platform::ClientDataSet&()> Dados; // the dataset of one entry
    QString Tabela;
    QString ColunaId;
    QString ColunaCodigo; // the structured code (tree catalogues)
    QString ColunaNome;
    QString ColunaNomeArquivo;
    QString ColunaArquivo;  // the stored layout
    QString ColunaAcessos;  // the permission text
    QString SqlVazia;         // opens the dataset with no row, for a new entry
    bool IdNumerico = false;  // the id goes bare into SQL (a whole number only); otherwise quoted
    QStringList ColunasCopiadas; // copied as they are by Duplicar
    std::function<void()> ConfigurarCampos; // the dataset's saving rules
    std::function<void()> AbrirCadastro;    // the record editor, modal
    std::function<void()> AbrirPermissoes;  // the permission editor, modal
    // The refusal of a file that cannot be written (path, error text).
    std::function<QString(const QString&, const QString&)> MensagemGravacao;

    // Texts of the tree catalogues' commands.
    QString AvisoVerificar;  // Delete's notice
    QString MsgRelacionados; // an entry with entries below it
    QString PerguntaExcluir; // followed by the node's text and "?"
    QString MsgIdInvalido;   // IdNumerico: an id that is not a whole number ("%1": the id)
    QString AvisoExcluir;    // after the question ("" hides the notice)
    QString AvisoDuplicar;   // "" shows none
};

// New: the notice "Abrindo cadastro!", the dataset opened empty when closed, its saving rules, a
// new row and the record editor. Returns whether the dataset was closed.
bool NovaEntrada(const TDescricaoCatalogo& d);
// Alter, once the entry is current: its saving rules, edit state and the record editor.
void AlterarEntrada(const TDescricaoCatalogo& d);
// Opens the users of the branch (CodigoFilial), by name.
platform::ClientDataSet& AbrirUsuariosFilial();
// Duplicar's new row: "Cópia de " and the source's name, its file name upper-cased, the columns
// `comoTexto` copied as text and ColunasCopiadas as they are (nulls are left null).
void CopiarEntrada(const TDescricaoCatalogo& d, const platform::ClientDataSet& origem, const QStringList& comoTexto = {});

// Does the user (by key) hold the letter in the current entry's permission text?
bool PermissaoEntrada(const TDescricaoCatalogo& d, const QString& chaveUsuario, QChar letra);
// Ends the command with `mensagem` when the user (CodigoUsuario) lacks the letter.
void ExigirPermissao(const TDescricaoCatalogo& d, QChar letra, const QString& mensagem);
// The current entry stores no layout (a null column).
bool SemArquivo(const TDescricaoCatalogo& d);
// The working copy's path of the current entry, once its folder is made; a folder that cannot be
// made refuses with MensagemGravacao over that path.
QString PastaCopiaTrabalho(const TDescricaoCatalogo& d);
// Writes the current entry's stored layout to `arquivo`; a write error refuses with MensagemGravacao.
void ExtrairArquivo(const TDescricaoCatalogo& d, const QString& arquivo);
// The file "Caminho" reads: the chosen name as given when it holds ".FR3", otherwise the existing
// file of that name with ".FR3"; refuses with "Arquivo não encontrado\"" when there is none.
QString ArquivoCaminhoEscolhido(const QString& escolhido);
// Stores the file `alvo` (content and upper-cased name) in the current entry and saves it.
void ArmazenarArquivo(const TDescricaoCatalogo& d, const QString& alvo);
// Empties the columns of the current entry and saves it.
void LimparColunas(const TDescricaoCatalogo& d, const QStringList& colunas);

// The maintenance commands of a tree catalogue window (report and cube catalogues), run on the
// selected node and set as the column's commands. Texts, notices and SQL come from the description.
class TComandosCatalogo {
public:
    TComandosCatalogo(TDescricaoCatalogo descricao, TArvoreCatalogo& arvore, TControlesCatalogo& controles,
                      QString& textoSelecao, std::function<void()> montarMenus);

    const TDescricaoCatalogo& Descricao() const { return m_d; }
    // Reopens the dataset on the selected node's id; false when no row came back (or, for a
    // numeric id, the id is not a whole number: the dataset is closed).
    bool RecarregarPorId();

    void Novo();
    void Alterar();
    void Excluir();
    void Permissoes();
    void Duplicar();

private:
    QString IdSQL(const QString& id) const;

    TDescricaoCatalogo m_d;
    TArvoreCatalogo& m_arvore;
    TControlesCatalogo& m_controles;
    QString& m_textoSelecao;
    std::function<void()> m_montarMenus;
};
