#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
class ClientDataSet;
class Field;
} // namespace platform

// Routines shared by the layout and output commands of the catalogue window and the per-screen
// window (the data protocol is in common/UCatalogo.h): the report component's steps, the working copy, the write-back
// question, the file choices and the key filter.

// Edit or insert state.
bool EmEdicaoOuInclusao(const platform::ClientDataSet& cd);
// What the layout and output commands need of the data module's report component. Errors of
// the engine are the component's to show; the command goes on.
namespace MotorRelatorio {
void Carregar(const QString& arquivo);
void Limpar();
QString NomeArquivo();
void DefinirNomeArquivo(const QString& arquivo);
bool Preparar();
void Visualizar();
bool Imprimir();
void Projetar();
// The designer's open and save folders.
void PastasDesigner(const QString& pasta);
// Exports the prepared report through the module's PDF export, with its dialog and progress.
void ExportarPDF(const QString& arquivo, bool comprimir);
// Copies the handed-over e-mail settings into the report's e-mail export.
void ConfigurarEmail();
// The field aliases of the calling screen's report dataset: one "NAME=NAME" line per column of
// CDDadosRelatorios when it is open.
void DefinirApelidosCampos();
} // namespace MotorRelatorio

// Writes a stored layout to its working copy. A write error refuses with
// "Erro ao tentar salvar o arquivo no caminho: [...]", a missing file afterwards with
// "Arquivo do relatório não existe!" (both end the command).
void GravarCopiaTrabalho(const QByteArray& conteudo, const QString& caminho);

// The file a write-back reads: the working path, or the saved path when there is none. When the
// designer saved under another name the user is asked whether that file replaces the stored one.
QString AlvoGravacao(const QString& trabalho, const QString& salvo);

// The save dialog of "Gerar PDF" in the program folder, proposing "Relatorio.PDF". Empty when
// cancelled; a blank name refuses with "Informe o nome do relatório!"; otherwise the name with
// its file name upper-cased and ".PDF" added when absent.
QString EscolherArquivoPDF();
// The save dialog of "Extrair Relatório", proposing `proposto`. Empty when cancelled; otherwise
// the chosen name as given (the caller tests it and adds ".FR3").
QString EscolherArquivoExtrair(const QString& proposto);
// The open dialog of "Caminho Relatório"; empty when cancelled.
QString EscolherArquivoCaminho();

// The filter text that keeps exactly the rows whose column equals `valor`'s value: numbers bare,
// texts, dates and times quoted (quotes inside doubled), a null value as IS NULL.
QString FiltroCampoChave(const platform::Field& valor);

// The key filter of a per-screen report on the calling screen's rows, set for one command (or one
// unattended run) and undone when it ends, however it ends.
class TFiltroChave {
public:
    TFiltroChave() = default;
    TFiltroChave(const TFiltroChave&) = delete;
    TFiltroChave& operator=(const TFiltroChave&) = delete;
    ~TFiltroChave() { Desfazer(); }

    // When `filtrar` is "S" and the dataset is open and holds rows: remembers its first row and
    // its filter, then keeps only the rows whose column `campo` equals the first row's. Raises the
    // dataset's error when the query has no such column (an empty name included).
    void Aplicar(platform::ClientDataSet& dados, const QString& filtrar, const QString& campo);
    // Sets the remembered filter again (filtering on only when it is not empty) and makes the
    // remembered row current; nothing when no filter was set.
    void Desfazer();

private:
    platform::ClientDataSet* m_dados = nullptr;
    QString m_anterior;
};

// The calling screen's SQL file: ArquivoSQL, relative to the program folder unless absolute,
// found with its letters' case ignored. False when it does not exist; the file's lines otherwise
// (split at CR, LF or CR LF; a line break at the end adds no line). Throws when it cannot be read.
bool LerArquivoConsulta(QStringList& linhas);
// The query's SQL text: every line followed by a line break, otherwise as the file holds it.
QString TextoConsulta(const QStringList& linhas);
// Runs the screen's query into CDDadosRelatorios. A failure (other than a silent abort) closes the
// dataset and goes to `recusar` with the error's text.
void AbrirDadosRelatorio(const QStringList& linhas, const std::function<void(const QString&)>& recusar);
// The query of the screen's reports (CONFIG_REL by name), the screen id quoted as an SQL text.
QString ConsultaRelatoriosTela();
