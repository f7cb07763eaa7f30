#pragma once
#include "common/UntMaster.h"

#include <QString>
#include <QStringList>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace platform {
class ClientDataSet;
class DataSource;
} // namespace platform

namespace platform::widgets {
class CheckList;
class DataGrid;
class DataLabel;
class IncrementalFindEdit;
} // namespace platform::widgets

// Permissions of one catalogue report, user by user: the users of the branch in a grid, the
// letters of the current user as ticks, and the whole permission text saved after every change.
// The per-screen report editor (TFormCadRelNivelAcesso) is the same window on another dataset.
class TFormCadNivelAcessoGeradorRel : public TFormMaster {
    Q_OBJECT
public:
    explicit TFormCadNivelAcessoGeradorRel(QWidget* parent = nullptr);
    ~TFormCadNivelAcessoGeradorRel() override;

    // Controls.
    QComboBox* combo_nivel = nullptr;
    QToolButton* BtnExecutar = nullptr;
    platform::widgets::IncrementalFindEdit* edit_filtro = nullptr; // over DSUsuarios, field NOME
    QToolButton* BtnResetar = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    platform::widgets::DataGrid* dbgrid_usuarios_relatorios = nullptr;
    QTabWidget* PCNivel_Acesso = nullptr;
    QWidget* TabSheet1 = nullptr;
    platform::widgets::DataLabel* LabelRelatorio = nullptr; // the entry's name above the check list
    platform::widgets::CheckList* CL_Opcoes = nullptr;
    QPushButton* Btn_Marcar_Cadastros = nullptr;
    QPushButton* BtnFechar = nullptr;

    // Handlers.
    void FormCreate() override;
    bool FormKeyDown(QKeyEvent* key) override;
    void FormClose() override;
    void dbgrid_usuarios_relatoriosCellClick();
    void edit_filtroExit();
    void CL_OpcoesClick(int indice); // the item whose tick the user changed
    void Btn_Marcar_CadastrosClick();
    void BtnExecutarClick();
    void BtnResetarClick();
    void CheckBox2Click();
    void BtnFecharClick();

    // Ticks the check list for the current user, from the permission lines.
    void MarcarOpcoes();

    const QStringList& LinhasPermissoes() const { return m_linhas; }
    const QString& LetrasAtuais() const { return m_letrasAtuais; }

protected:
    struct Entrada {
        QString nomeForm;
        platform::ClientDataSet* dados = nullptr; // the entry's dataset
        platform::DataSource* fonte = nullptr;    // its data source
        QString colunaPermissao;
        QString colunaNome;
    };
    TFormCadNivelAcessoGeradorRel(const Entrada& entrada, QWidget* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Save after an item click or "Marcar Todos"; plain here, in a transaction per screen.
    virtual void SalvarAlteracao();
    // Writes every permission line into the entry's permission column and applies it.
    void GravarPermissoes();

private:
    void CriarControles();
    void CriarGrade(QBoxLayout* layout);
    void CriarBusca(QBoxLayout* layout);
    void VincularDados();
    void AtualizarOpcoes(); // the refresh: current letters and ticks from the current user
    void LimparBusca();
    bool HaUsuarios() const;
    QString ChaveUsuarioAtual() const;
    void MarcarItens(const QString& letras);

    Entrada m_entrada;
    QStringList m_linhas;
    QString m_letrasAtuais;
};

extern TFormCadNivelAcessoGeradorRel* FormCadNivelAcessoGeradorRel;
