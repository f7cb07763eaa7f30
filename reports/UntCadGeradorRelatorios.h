#pragma once
#include "common/UntMaster.h"

#include <QString>
#include <optional>

class QLabel;
class QPushButton;

namespace platform::widgets {
class DataEdit;
class DataMemo;
} // namespace platform::widgets

// Record editor of one catalogue entry: structured code, name and description, on the current
// row of CDGeradorRelatorios (insert state for New and Duplicar, edit state for Alter).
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
};

extern TFormCadGeradorRelatorios* FormCadGeradorRelatorios;

// The last prefix searched for the "Último:" panel, shared by every opening of the editor for
// the whole run.
extern QString UltimoPrefixoGeradorRelatorios;
