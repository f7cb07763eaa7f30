#pragma once
#include "common/UntMaster.h"

#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace platform {
class ClientDataSet;
class DataSource;
} // namespace platform

namespace platform::widgets {
class DataEdit;
class DataMemo;
} // namespace platform::widgets

// Record editor of one catalogue entry: structured code, name and description, on the current
// row of CDGeradorRelatorios (insert state for New and Duplicar, edit state for Alter).
// The cube record editor (TFormCadGeradorCubo) is the same window on the cube catalogue.
class TFormCadGeradorRelatorios : public TFormMaster {
    Q_OBJECT
public:
    explicit TFormCadGeradorRelatorios(QWidget* parent = nullptr);
    ~TFormCadGeradorRelatorios() override;

    // Controls.
    platform::widgets::DataEdit* dbedit_codigo_id = nullptr; // CGR_CODIGO_ESTRUTURADO
    platform::widgets::DataEdit* dbedit_descricao = nullptr; // CGR_NOME_RELATORIO
    platform::widgets::DataMemo* DBMemo1 = nullptr;          // CGR_DESCRICAO
    QLabel* PanelUltimo = nullptr;
    QPushButton* BtnSalvar = nullptr;
    QPushButton* BtnFechar = nullptr;

    // Handlers.
    void FormCreate() override;
    void FormActivate() override;
    bool FormKeyDown(QKeyEvent* key) override;
    void dbedit_codigo_idChange();
    void dbedit_codigo_idExit();
    void BtnSalvarClick();
    void BtnFecharClick();

protected:
    // What differs between the catalogue editors: the entry's dataset, table and columns, the
    // word of the messages, the save's notice (none when empty), the run's last searched prefix
    // and the catalogue window it reports to.
    struct Cadastro {
        QString nomeForm;
        QString legenda;
        platform::ClientDataSet* dados = nullptr;
        platform::DataSource* fonte = nullptr;
        QString tabela;
        QString colunaCodigo;
        QString colunaNivel;
        QString colunaNome;
        QString colunaDescricao;
        QString palavra;      // "relatório": "O código do relatório [ ..."
        QString avisoSalvar;  // notice while saving
        QString* ultimoPrefixo = nullptr;
        std::function<void(const QString&)> definirSelecao; // the window's re-selection text
        std::function<void()> reconstruir;                 // the window's tree rebuild
    };
    TFormCadGeradorRelatorios(const Cadastro& cadastro, QWidget* parent);

    // Runs after the code is stored compact and before the re-selection text and the apply.
    virtual void AntesDeAplicar() {}
    // Focus to the code edit in insert state; the opening code text, taken once.
    void PrepararCodigo();
    // Room for controls between the description and the buttons.
    QVBoxLayout* m_raiz = nullptr;
    const Cadastro& cadastro() const { return m_cadastro; }

private:
    void CriarControles();
    void VincularDados();
    void MostrarUltimoCodigo();
    // The greatest stored code under the typed prefix; nothing when no search was needed.
    std::optional<QString> BuscarUltimoCodigo(platform::widgets::DataEdit* edit);
    static QString PrefixoCodigo(const QString& texto);
    bool CodigoExiste(platform::widgets::DataEdit* edit);
    QString FormatarComMascara(const QString& codigo) const;

    QString m_codigoInicial; // the code edit's text at the first activation
    bool m_codigoInicialTomado = false;
    QString m_ultimoResultado; // the last "Último:" result
    Cadastro m_cadastro;
};

extern TFormCadGeradorRelatorios* FormCadGeradorRelatorios;

// The last prefix searched for the "Último:" panel, shared by every opening of the editor for
// the whole run.
extern QString UltimoPrefixoGeradorRelatorios;

// The report catalogue window's side of the editor (set by that window): the node to select
// after a save and the tree rebuild.
extern std::function<void(const QString&)> SelecaoCatalogoRelatorios;
extern std::function<void()> ReconstrucaoCatalogoRelatorios;
