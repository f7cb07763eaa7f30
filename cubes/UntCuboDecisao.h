#pragma once
#include "common/UCatalogoControles.h"
#include "common/UntMaster.h"
#include "platform/ui/UserInteraction.h"
#include "common/catalogo/UCatalogoComandos.h"

#include <QIcon>
#include <QList>
#include <QString>

class QAction;
class QGroupBox;
class QKeyEvent;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {
class ClientDataSet;
class Provider;
class Query;
} // namespace platform
namespace platform::cube {
class Cube;
class CubeChart;
class GridReport;
class PivotGrid;
class PivotToolBar;
class Slice;
} // namespace platform::cube
namespace platform::querybuilder { class SqlTextEditor; }

// The decision-cube window (mode "C"): the tree of the stored cubes with the maintenance commands
// of the administrator, and the pages of an opened cube: pivot grid, chart and its SQL query,
// with the cube's stored layout.
class TFormCuboDecisao : public TFormMaster, public TPainelArvore, public TControlesCatalogo {
    Q_OBJECT
public:
    explicit TFormCuboDecisao(QWidget* parent = nullptr);
    ~TFormCuboDecisao() override;

    // ---- page control
    QTabWidget* PCCubos = nullptr;
    QWidget* tsListaCubos = nullptr;
    QWidget* tsGrid = nullptr;
    QWidget* tsChart = nullptr;
    QWidget* tsConsultaSQL = nullptr;

    // ---- list page (the tree, the button column and the entry menu come from the bases)
    QGroupBox* GroupBoxCubos = nullptr;
    QSplitter* cxSplitter1 = nullptr;
    QPushButton* BtnVisualizar = nullptr; // in PnImprimir
    QAction* SubMenuImprimir = nullptr;

    // ---- cube pages
    platform::Query* QrySQL = nullptr;
    platform::Provider* PSQL = nullptr;
    platform::ClientDataSet* CDSQL = nullptr;
    platform::cube::Cube* MDCube = nullptr;
    platform::cube::Slice* MDSlice = nullptr;
    platform::cube::PivotGrid* MDGrid = nullptr;
    platform::cube::PivotToolBar* MDToolBar1 = nullptr;
    QToolButton* Button3 = nullptr; // "Visualizar Relatório"
    QMenu* PrintPopupMenu = nullptr;
    QAction* MenuItem1 = nullptr; // "Visualizar Grid"
    platform::cube::GridReport* fcGridReport1 = nullptr;
    platform::cube::CubeChart* fcChart1 = nullptr;
    platform::querybuilder::SqlTextEditor* DBXQueryMemo = nullptr;
    QPushButton* Button1 = nullptr; // "Executar"
    QPushButton* Button2 = nullptr; // "Editar SQL"
    platform::ui::FileRequest OpenDialog1;
    platform::ui::FileRequest SaveDialog1;

    // ---- state
    QString TextoSelecao;   // node to select after the record editor closes
    QString SchemaSQL;      // the query builder's schema of the opened cube's query
    QString ArquivoLayout;  // file name of the opened cube's layout file ("" when none)
    QString PastaLayout;    // its folder, ending with a separator ("" when none)
    // Where the last pop-up of "Visualizar Relatório" opened (screen coordinates).
    QPoint PosicaoMenuRelatorio;

    // ---- routines
    void MontarMenus();
    void ConfigurarCampos();
    bool TemPermissao(const QString& chaveUsuario, QChar letra);
    void MostrarAbasCubo(bool mostrar);
    // Stores the layout file `pasta` + `nomeNovo` (read under that very name) into the cube's row,
    // under the upper-cased file name.
    void GravarArquivoCubo(const QString& nomeExistente, const QString& nomeNovo, const QString& pasta);

    // ---- handlers (each runs as one command: a silent abort ends it quietly)
    void FormCreate() override;
    void FormClose() override;
    bool FormKeyDown(QKeyEvent* tecla) override;
    bool FormKeyPress(QKeyEvent* tecla) override;
    void BtnFecharClick();
    void View_MenusClick();
    void BtnVisualizarClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void MenuItem1Click();
    void PCCubosChange();
    void MDGridSaveScheme();

private:
    void CriarControles();
    QWidget* CriarPaginaLista();
    void CriarPaginasCubo();
    TDescricaoCatalogo DescricaoCatalogo();
    // The guard of a command on a node (with `botao`), its notice and the reload by id; false
    // (notice hidden) when the command must end.
    bool EntradaRecarregada(const QWidget* botao, const QString& aviso);
    bool LayoutArmazenado();
    QString SqlArmazenado();
    void ExigirLetra(QChar letra, const QString& mensagem);
    void FecharCubo();
    void AvisarColunasRepetidas();
    void AbrirCubo(const QString& sql, bool fecharAntes);
    void GravarCopiaTrabalho(const QString& caminho);
    void MostrarCubo();

    void FecharTela();
    void Visualizar();
    void Editar();
    void Executar();
    void EditarSQL();
    void CaminhoArquivo();
    void Limpar();
    void Extrair();
    void SalvarLayout();

    TComandosCatalogo m_comandos; // New, Alter, Delete, Permissions and Duplicar
    bool m_trocandoPagina = false;
};

extern TFormCuboDecisao* FormCuboDecisao;
