#pragma once
#include "common/UCatalogoControles.h"
#include "common/catalogo/UCatalogoComandos.h"

#include <QDialog>
#include <QString>

class QCloseEvent;
class QGroupBox;
class QKeyEvent;
class QShowEvent;
class QSplitter;
class QTreeWidgetItem;

// The report catalogue window (mode "G"): the tree of the catalogue's reports, the maintenance
// commands of the administrator, and the layout and output commands on the selected report.
class TFormRelatorios : public QDialog, public TPainelArvore, public TControlesCatalogo, public TMenuImprimir {
    Q_OBJECT
public:
    explicit TFormRelatorios(QWidget* parent = nullptr);
    ~TFormRelatorios() override;

    // ---- controls (the tree, the button column and the menus come from the bases)
    QGroupBox* GroupBoxRelatorios = nullptr;
    QSplitter* cxSplitter1 = nullptr;

    // Text of the node to select after a record editor closes (the editor's save sets it).
    QString TextoSelecao;

    // Rebuilds the tree and the id table from the catalogue table.
    void MontarMenus();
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

    // ---- handlers (each runs as one command: a silent abort ends it quietly)
    void FormCreate();
    void FormShow();
    bool FormKeyDown(QKeyEvent* tecla);  // true when the key was handled
    bool FormKeyPress(QKeyEvent* tecla); // Enter moves the focus on
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void View_MenusClick();
    void BtnFecharClick();

protected:
    bool eventFilter(QObject* observado, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void reject() override;

private:
    void CriarControles();
    TDescricaoCatalogo DescricaoCatalogo();
    // The guard of a layout or output command, its notice and the reload by id; false (notice
    // hidden) when the command must end.
    bool EntradaRecarregada(const QString& aviso);

    void Editar();
    void Caminho();
    void Limpar();
    void Extrair();
    void Visualizar();
    void Imprimir();
    void GerarPDF();

    TComandosCatalogo m_comandos; // New, Alter, Delete, Permissions and Duplicar
    bool m_fechando = false;
    bool m_mostrada = false;
};

extern TFormRelatorios* FormRelatorios;
