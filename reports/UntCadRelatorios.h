#pragma once
#include "common/UntMaster.h"

class QLabel;
class QPushButton;

namespace platform::widgets {
class DataCheckBox;
class DataEdit;
class DataMemo;
} // namespace platform::widgets

// Record editor of one report of the calling screen: name, key filter flag and description, on
// the current row of CDConfigRelatorios (insert state for New, edit state for Alter). Ok stamps
// the user, the screen and its key column from the command line and saves in a transaction.
class TFormCadRelatorios : public TFormMaster {
    Q_OBJECT
public:
    explicit TFormCadRelatorios(QWidget* parent = nullptr);
    ~TFormCadRelatorios() override;

    platform::widgets::DataEdit* dbedit_codigo_id = nullptr;   // CONFR_CODIGO_ID
    platform::widgets::DataEdit* dbedit_dt_cadastro = nullptr; // CONFR_DT_CRIACAO
    platform::widgets::DataEdit* dbedit_nome = nullptr;        // CONFR_NOME_RELATORIO
    platform::widgets::DataCheckBox* dbcheck_filtrar = nullptr; // CONFR_FILTRAR
    platform::widgets::DataMemo* DBMemo1 = nullptr;            // CONFR_DESCRICAO
    QWidget* PnNovo = nullptr;
    QPushButton* BtnOk = nullptr;
    QWidget* PnFechar = nullptr;
    QPushButton* BtnFechar = nullptr;

    void FormCreate() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* key) override;
    void FormClose() override;
    void BtnOkClick();
    void BtnFecharClick();

private:
    void CriarControles();
    // Drops the row the editor leaves unsaved (an edit or insert still open, changes still pending).
    void DescartarPendencias();
};

extern TFormCadRelatorios* FormCadRelatorios;
