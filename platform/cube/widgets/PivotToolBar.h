#pragma once
#include <QToolBar>

namespace platform::cube {

class PivotGrid;

// The grid's tool bar: save layout (raises the grid's save-layout event), load a layout file,
// clear the layout, open and save a cube file, and the display switches (caption, service
// regions, row and column grand totals, automatic filtering, automatic row height).
class PivotToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit PivotToolBar(PivotGrid* grid, QWidget* parent = nullptr);
    PivotGrid* grid() const { return m_grid; }

    QAction* saveLayoutAction() const { return m_saveLayout; }
    QAction* loadLayoutAction() const { return m_loadLayout; }
    QAction* clearLayoutAction() const { return m_clearLayout; }
    QAction* openCubeAction() const { return m_openCube; }
    QAction* saveCubeAction() const { return m_saveCube; }

    // ---- handlers of the buttons (file names asked through the ui seam)
    void loadLayout();
    void clearLayout();
    void openCube();
    void saveCube();
    void syncSwitches();

private:
    PivotGrid* m_grid;
    QAction* m_saveLayout;
    QAction* m_loadLayout;
    QAction* m_clearLayout;
    QAction* m_openCube;
    QAction* m_saveCube;
    QAction* m_caption;
    QAction* m_regions;
    QAction* m_rowTotals;
    QAction* m_columnTotals;
    QAction* m_autoFilter;
    QAction* m_autoHeight;
};

} // namespace platform::cube
