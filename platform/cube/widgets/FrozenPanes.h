#pragma once
#include <QModelIndex>
#include <QObject>

class QTableView;

namespace platform::cube {

// Keeps the first rows and columns of a table view in view while it scrolls: three views of
// the same model and selection laid over it (the top rows, the left columns and their corner),
// each showing its part at the main view's column widths and row heights, scrolled along with
// it in one direction only. Nothing is hidden in the model, so the cost does not grow with it.
class FrozenPanes : public QObject {
    Q_OBJECT
public:
    explicit FrozenPanes(QTableView* view);
    // The number of rows on top and columns on the left that stay in view.
    void setFrozen(int rows, int columns);
    int frozenRows() const { return m_rows; }
    int frozenColumns() const { return m_columns; }
    QTableView* topView() const { return m_top; }
    QTableView* leftView() const { return m_left; }
    QTableView* cornerView() const { return m_corner; }
    // Sizes and places the panes again (after the main view's sections changed wholesale).
    void update();
    // Scrolls the main view so that a cell outside the frozen part is not under a pane.
    void revealFromPanes(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* makePane(const QString& name, bool withHeader);
    void copySections(QTableView* pane);
    QTableView* m_view;
    QTableView* m_top;
    QTableView* m_left;
    QTableView* m_corner;
    int m_rows = 0;
    int m_columns = 0;
    bool m_syncing = false; // sizes being copied to the panes, not resized by the user
};

} // namespace platform::cube
