/*
 * Builds the grid's tool bar from file actions and checkable display switches, each wired to a
 * PivotGrid or to its Slice. The save-layout action goes straight to PivotGrid::requestSaveScheme.
 * Load, clear, open and save call this class's handlers, which ask for a path through the ui seam
 * and report failures in a warning box. The switches write through to the grid and the slice.
 * syncSwitches reads their states back when the bar is built and on every Slice::changed, so the
 * ticks follow changes made elsewhere.
 */
#include "platform/cube/widgets/PivotToolBar.h"

#include "platform/cube/widgets/PivotGrid.h"
#include "platform/ui/UserInteraction.h"

#include <QStyle>

namespace platform::cube {

namespace {
const QString kLayoutFilter = QStringLiteral("Layout de cubo de decisão (*.mds)");
const QString kCubeFilter = QStringLiteral("Arquivo de cubo de decisão (*.mdc)");

// Every failure in the handlers below ends here, as a warning box with only an OK button.
void tell(const QString& text)
{
    ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Cubo de Decisão"), text);
}
} // namespace

PivotToolBar::PivotToolBar(PivotGrid* grid, QWidget* parent) : QToolBar(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("PivotToolBar"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* st = style();
    m_saveLayout = addAction(st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Salvar layout"), grid,
                             &PivotGrid::requestSaveScheme);
    m_loadLayout = addAction(st->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Carregar layout"), this,
                             &PivotToolBar::loadLayout);
    m_clearLayout = addAction(st->standardIcon(QStyle::SP_DialogResetButton), QStringLiteral("Limpar layout"), this,
                              &PivotToolBar::clearLayout);
    addSeparator();
    m_openCube = addAction(st->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("Abrir cubo"), this,
                           &PivotToolBar::openCube);
    m_saveCube = addAction(st->standardIcon(QStyle::SP_DriveHDIcon), QStringLiteral("Salvar cubo"), this,
                           &PivotToolBar::saveCube);
    addSeparator();
    // Each switch is a checkable action that hands its new checked state to the setter it was
    // given.
    auto toggle = [this](const QString& text, const std::function<void(bool)>& apply) {
        QAction* a = addAction(text);
        a->setCheckable(true);
        // Wired to triggered rather than toggled: the setChecked calls in syncSwitches do not emit
        // triggered, so reading a state back never calls the setter again.
        connect(a, &QAction::triggered, this, [apply](bool on) { apply(on); });
        return a;
    };
    m_caption = toggle(QStringLiteral("Título"), [grid](bool on) { grid->setCaptionVisible(on); });
    m_regions = toggle(QStringLiteral("Campos"), [grid](bool on) { grid->setServiceRegionsVisible(on); });
    m_rowTotals = toggle(QStringLiteral("Totais das linhas"), [grid](bool on) { grid->slice()->setGrandTotal(Area::Rows, on); });
    m_columnTotals =
        toggle(QStringLiteral("Totais das colunas"), [grid](bool on) { grid->slice()->setGrandTotal(Area::Columns, on); });
    m_autoFilter = toggle(QStringLiteral("Filtro automático"), [grid](bool on) { grid->slice()->setAutoFilter(on); });
    m_autoHeight = toggle(QStringLiteral("Altura automática"), [grid](bool on) { grid->setAutoRowHeight(on); });
    connect(grid->slice(), &Slice::changed, this, &PivotToolBar::syncSwitches);
    syncSwitches();
}

void PivotToolBar::syncSwitches()
{
    m_caption->setChecked(m_grid->captionVisible());
    m_regions->setChecked(m_grid->serviceRegionsVisible());
    m_rowTotals->setChecked(m_grid->slice()->settings().rowGrandTotal);
    m_columnTotals->setChecked(m_grid->slice()->settings().columnGrandTotal);
    m_autoFilter->setChecked(m_grid->slice()->autoFilter());
    m_autoHeight->setChecked(m_grid->autoRowHeight());
}

void PivotToolBar::loadLayout()
{
    ui::FileRequest r;
    r.title = QStringLiteral("Carregar layout");
    r.filters = {kLayoutFilter};
    r.defaultSuffix = QStringLiteral("mds");
    const QString path = ui::current().openFileName(r);
    // An empty path leaves the slice's layout as it was.
    if (!path.isEmpty())
        m_grid->slice()->loadLayout(path);
}

void PivotToolBar::clearLayout() { m_grid->slice()->clear(); }

void PivotToolBar::openCube()
{
    ui::FileRequest r;
    r.title = QStringLiteral("Abrir cubo");
    r.filters = {kCubeFilter};
    r.defaultSuffix = QStringLiteral("mdc");
    const QString path = ui::current().openFileName(r);
    if (path.isEmpty())
        return;
    // loadFromFile hands back the layout text stored with the cube, which is then applied to the
    // slice. A layout that fails to apply still leaves the new cube loaded and only raises a
    // warning.
    QString layout, error;
    Cube* cube = m_grid->cube();
    if (!cube->loadFromFile(path, &layout, &error)) {
        tell(error);
        return;
    }
    QString layoutError;
    if (!m_grid->slice()->applyLayoutText(layout.toUtf8(), &layoutError))
        tell(layoutError);
}

void PivotToolBar::saveCube()
{
    Cube* cube = m_grid->cube();
    // An inactive cube is refused before any file name is asked.
    if (!cube->active()) {
        tell(QStringLiteral("O cubo de decisão não está aberto."));
        return;
    }
    ui::FileRequest r;
    r.title = QStringLiteral("Salvar cubo");
    r.filters = {kCubeFilter};
    r.defaultSuffix = QStringLiteral("mdc");
    // Proposed name: the cube's caption plus ".mdc", or "Cubo.mdc" when the caption is empty.
    r.fileName = cube->caption().isEmpty() ? QStringLiteral("Cubo.mdc") : cube->caption() + QStringLiteral(".mdc");
    r.confirmOverwrite = true;
    const QString path = ui::current().saveFileName(r);
    if (path.isEmpty())
        return;
    QString error;
    // The slice's current layout text is written together with the cube, which is the text
    // openCube applies again on load.
    if (!cube->saveToFile(path, m_grid->slice()->layoutText(), &error))
        tell(error);
}

} // namespace platform::cube
