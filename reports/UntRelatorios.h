#pragma once
#include "common/UCatalogo.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QCloseEvent;
class QGroupBox;
class QKeyEvent;
class QMenu;
class QPushButton;
class QShowEvent;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The report catalogue window (mode "G"): the tree of the catalogue's reports, the maintenance
// commands of the administrator, and the layout and output commands on the selected report.
class TFormRelatorios : public QDialog {
    Q_OBJECT
public:
    explicit TFormRelatorios(QWidget* parent = nullptr);
    ~TFormRelatorios() override;

    // ---- controls
    QGroupBox* GroupBoxRelatorios = nullptr;
    QTreeWidget* View_Menus = nullptr;
    QToolButton* BtnExpandirArvore = nullptr;
    QToolButton* BtnFecharArvore = nullptr;
    QSplitter* cxSplitter1 = nullptr;
    QGroupBox* GroupBoxBotoes = nullptr;
    QWidget* PnImprimir = nullptr;
    QToolButton* BtnImprimir = nullptr;
    QMenu* PopupMenuImprimir = nullptr;
    QAction* SubMenuVisualizarTela = nullptr;
    QAction* SubMenuImprimirRelatorio = nullptr;
    QAction* SubMenuGerarPDF = nullptr;
    QWidget* PnAlterarRel = nullptr;
    QPushButton* BtnAlterarRel = nullptr;
    QWidget* PnNovo = nullptr;
    QPushButton* BtnNovo = nullptr;
    QWidget* PnAlterar = nullptr;
    QPushButton* BtnAlterar = nullptr;
    QWidget* PnExcluir = nullptr;
    QPushButton* BtnExcluir = nullptr;
    QWidget* PnPermissoes = nullptr;
    QPushButton* BtnPermissoes = nullptr;
    QWidget* PnFechar = nullptr;
    QPushButton* BtnFechar = nullptr;
    QMenu* RxPopupMenu1 = nullptr;
    QAction* SubMenuEditar = nullptr;
    QAction* SubMenuCaminhoRelatrio = nullptr;
    QAction* SubMenuDuplicar = nullptr;
    QAction* SubMenuLimparRelatorio = nullptr;
    QAction* SubMenuExtrairRelatorio = nullptr;
    // Node pictures: 0 open folder, 1 closed folder, 2 page, 3 printer.
    QList<QIcon> ImageList1;

    // Text of the node to select after a record editor closes (the editor's save sets it).
    QString TextoSelecao;

    // Rebuilds the tree and the id table from the catalogue table.
    void MontarMenus();
    // Selects the first node whose text matches (a-z case-blind) and focuses the tree.
    void SelecionarMenu(const QString& texto);
    // Saving rules of CDGeradorRelatorios: the id finds the row, the other columns are written.
    void ConfigurarCampos();
    // Does the user (by key) hold the letter in the permission text of the catalogue row?
    bool TemPermissao(const QString& chaveUsuario, QChar letra);
    // Reloads the selected entry, checks it and letter V, and loads its template into the
    // report component; otherwise ends the running command.
    void CarregarRelatorio();
    // Stores the working copy (`trabalho`) or the file the designer saved last (`salvo`) into the
    // reloaded entry and saves it.
    void GravarArquivoRelatorio(const QString& trabalho, const QString& salvo);

    // Id of the entry shown at a tree position ("" beyond the table).
    QString IdPosicao(int posicao) const;
    // Tree position of a node (parent before children, collapsed nodes included); -1 for none.
    int PosicaoNo(const QTreeWidgetItem* no) const;
    // Picture index of a node: 1 (folder) with children or at position 0, 3 (printer) otherwise.
    int View_MenusGetImageIndex(const QTreeWidgetItem* no) const;
    int View_MenusGetSelectedIndex(const QTreeWidgetItem* no) const { return View_MenusGetImageIndex(no); }

    // ---- handlers (each runs as one command: a silent abort ends it quietly)
    void FormCreate();
    void FormShow();
    bool FormKeyDown(QKeyEvent* tecla);  // true when the key was handled
    bool FormKeyPress(QKeyEvent* tecla); // Enter moves the focus on
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void View_MenusExpanded();
    void View_MenusClick();
    void BtnExpandirArvoreClick();
    void BtnFecharArvoreClick();
    void BtnNovoClick();
    void BtnAlterarClick();
    void BtnExcluirClick();
    void BtnPermissoesClick();
    void BtnFecharClick();
    void BtnAlterarRelClick();
    void SubMenuCaminhoRelatrioClick();
    void SubMenuDuplicarClick();
    void SubMenuLimparRelatorioClick();
    void SubMenuExtrairRelatorioClick();
    void SubMenuVisualizarTelaClick();
    void SubMenuImprimirRelatorioClick();
    void SubMenuGerarPDFClick();

protected:
    bool eventFilter(QObject* observado, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void reject() override;

private:
    void CriarControles();
    QTreeWidgetItem* NoSelecionado() const;
    bool ArvoreTemNos() const;
    bool GuardaEntrada(QWidget* botao) const;
    bool RecarregarPorId();
    // The guard of a layout or output command, its notice and the reload by id; false (notice
    // hidden) when the command must end.
    bool EntradaRecarregada(const QString& aviso);
    QString ChavePermissao() const;

    void Novo();
    void Alterar();
    void Excluir();
    void Permissoes();
    void Editar();
    void Caminho();
    void Duplicar();
    void Limpar();
    void Extrair();
    void Visualizar();
    void Imprimir();
    void GerarPDF();

    TArvoreCatalogo m_arvore; // the tree and the id of the entry at each tree position
    bool m_fechando = false;
    bool m_mostrada = false;
};

extern TFormRelatorios* FormRelatorios;
