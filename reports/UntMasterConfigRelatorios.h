#pragma once
#include "common/UCatalogoControles.h"
#include "common/UntMaster.h"
#include "common/catalogo/UCatalogoComandos.h"
#include "reports/URelatorioComandos.h"

#include <QString>
#include <QStringList>
#include <functional>

class QKeyEvent;
class QSplitter;

namespace platform::widgets {
class DataGrid;
class DataMemo;
} // namespace platform::widgets

// The per-screen report window (mode "T"): the reports of one calling screen (CONFIG_REL, by
// name), run over the rows of the screen's own query, with the administrator's maintenance
// commands and the layout and output commands on the current report.
class TFormMasterConfigRelatorios : public TFormMaster, public TControlesCatalogo, public TMenuImprimir {
    Q_OBJECT
public:
    // How EmitirRelatorio outputs the report.
    enum class TipoEmissao { Tela, Impressora, PDF };

    explicit TFormMasterConfigRelatorios(QWidget* parent = nullptr);
    ~TFormMasterConfigRelatorios() override;

    // ---- controls
    QSplitter* cxSplitter1 = nullptr; // list | buttons
    QSplitter* cxSplitter2 = nullptr; // grid / description
    platform::widgets::DataGrid* dbgrid_config_relatorios = nullptr;
    platform::widgets::DataMemo* DBMemo1 = nullptr;

    // The calling screen's query, read once from the SQL file when the window is created.
    const QStringList& LinhasSQL() const { return m_linhasSQL; }

    // Makes every column of CDConfigRelatorios writable (the id finds the row; the rest is written).
    void LiberarCampos();
    // Does the user (by key) hold the letter in the current report's permission text?
    bool TemPermissao(const QString& chaveUsuario, QChar letra);
    // Stores the working copy (`trabalho`) or the file the designer saved (`salvo`) into the
    // current report, in a transaction of its own.
    void GravarArquivoRelatorio(const QString& trabalho, const QString& salvo);
    // Preview, print or PDF of the current report over the calling screen's rows.
    void EmitirRelatorio(TipoEmissao tipo);

    // ---- handlers (each runs as one command: a silent abort ends it quietly)
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    bool FormKeyDown(QKeyEvent* tecla) override;
    void BtnFecharClick();

private:
    void CriarControles();
    void LerArquivoSQL();
    void CarregarLista();
    // The list holds a current row (open and not empty).
    bool ListaTemLinha() const;
    bool Guarda(QWidget* botao) const;
    bool SemModelo() const;
    QString ChavePermissao() const;
    // Runs the screen's query into CDDadosRelatorios; refuses when there is none or it fails.
    void CarregarDadosRelatorio(bool editar);
    // The key filter on CDDadosRelatorios, set for one command and undone when it ends.
    void AplicarFiltroChave(bool testarCampoChave);
    void DesfazerFiltroChave();
    // Rolls back and drops every pending change of the list after a failed write.
    void DescartarEscrita();
    // Commits the write begun by GravarEmTransacao; false (rolled back and dropped) when the
    // database refused a change of it.
    bool ConfirmarGravacao();
    // Runs `gravar` (which commits) inside a transaction begun here. A failure runs `soltar`, rolls
    // back and drops the pending changes: a silent abort goes on (the notice hidden when
    // `ocultarAoAbortar`), any other error hides the notice and goes to `avisar` with its text.
    void GravarEmTransacao(const std::function<void()>& gravar, const std::function<void(const QString&)>& avisar,
                           const std::function<void()>& soltar = {}, bool ocultarAoAbortar = false);

    void Novo();
    void Alterar();
    void Excluir();
    void Permissoes();
    void Editar();
    void Caminho();
    void Duplicar();
    void Limpar();
    void Extrair();

    TDescricaoCatalogo m_catalogo;
    QStringList m_linhasSQL;
    TFiltroChave m_filtro;
};

extern TFormMasterConfigRelatorios* FormMasterConfigRelatorios;
