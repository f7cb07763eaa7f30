#pragma once
#include "common/UntMaster.h"

#include <QString>
#include <optional>

class QLabel;
class QPushButton;

namespace platform::widgets {
class MaskedEdit;
}

// Record editor of one catalogue entry: structured code, name and description, on the current
// row of CDGeradorRelatorios (insert state for New and Duplicar, edit state for Alter).
class TFormCadGeradorRelatorios : public TFormMaster {
    Q_OBJECT
public:
    explicit TFormCadGeradorRelatorios(QWidget* parent = nullptr);
    ~TFormCadGeradorRelatorios() override;

    // Controls.
    platform::widgets::MaskedEdit* dbedit_codigo_id = nullptr; // CGR_CODIGO_ESTRUTURADO
    QWidget* dbedit_descricao = nullptr;                        // CGR_NOME_RELATORIO
    QWidget* DBMemo1 = nullptr;                                 // CGR_DESCRICAO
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CriarControles();
    void VincularDados();
    void MostrarUltimoCodigo();
    // The greatest stored code under the typed prefix; nothing when no search was needed.
    std::optional<QString> BuscarUltimoCodigo(platform::widgets::MaskedEdit* edit);
    static QString PrefixoCodigo(const QString& texto);
    bool CodigoExiste(platform::widgets::MaskedEdit* edit);
    QString FormatarComMascara(const QString& codigo) const;

    QString m_codigoInicial; // the code edit's text at the first activation
    bool m_codigoInicialTomado = false;
    QString m_ultimoResultado; // the last "Último:" result
};

extern TFormCadGeradorRelatorios* FormCadGeradorRelatorios;

// The last prefix searched for the "Último:" panel, shared by every opening of the editor for
// the whole run.
extern QString UltimoPrefixoGeradorRelatorios;
