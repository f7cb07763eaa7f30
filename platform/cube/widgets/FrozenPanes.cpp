/*
 * Overlays three QTableView panes on a main table view so that its first m_rows rows and m_columns
 * columns stay visible while it scrolls. The constructor builds the panes on the same model and
 * selection model, forwards every main-header section resize to them, and ties the left pane's
 * vertical scroll bar and the top pane's horizontal one to the main view's in both directions.
 * update() works out the frozen width and height from the main sections, copies sizes through
 * copySections(), then places and raises the panes. m_syncing marks those copies, so the left
 * pane's header sends only user resizes back to the main view.
 */
#include "platform/cube/widgets/FrozenPanes.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>

namespace platform::cube {

FrozenPanes::FrozenPanes(QTableView* view) : QObject(view), m_view(view)
{
    // The main view and the panes all scroll per pixel, so the scroll bar values they exchange are
    // in the same units and copying a value lines the panes up exactly.
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Only the left pane keeps a horizontal header. update() extends it upward over the main
    // header strip, so the titles of the frozen columns stay visible and can be resized there.
    m_left = makePane(QStringLiteral("FrozenColumns"), true);
    m_top = makePane(QStringLiteral("FrozenRows"), false);
    m_corner = makePane(QStringLiteral("FrozenCorner"), false);

    QHeaderView* hh = m_view->horizontalHeader();
    QHeaderView* vh = m_view->verticalHeader();
    for (QTableView* pane : {m_left, m_top, m_corner}) {
        // m_syncing is true while the copy runs, so the left pane's own sectionResized handler
        // does not send the size back to the main header.
        connect(hh, &QHeaderView::sectionResized, pane, [this, pane](int i, int, int size) {
            const QScopedValueRollback<bool> guard(m_syncing, true);
            pane->horizontalHeader()->resizeSection(i, size);
        });
        connect(vh, &QHeaderView::sectionResized, pane, [this, pane](int i, int, int size) {
            const QScopedValueRollback<bool> guard(m_syncing, true);
            pane->verticalHeader()->resizeSection(i, size);
        });
    }
    // The user resizing a column on the left pane's own header resizes it in the main view.
    connect(m_left->horizontalHeader(), &QHeaderView::sectionResized, hh, [this, hh](int i, int, int size) {
        if (!m_syncing)
            hh->resizeSection(i, size);
    });
    // Only a resize inside the frozen columns changes the panes' extent. With 2 frozen columns,
    // resizing column 5 does not call update().
    connect(hh, &QHeaderView::sectionResized, this, [this](int i) {
        if (i < m_columns)
            update();
    });
    connect(vh, &QHeaderView::sectionResized, this, [this](int i) {
        if (i < m_rows)
            update();
    });
    // A change in the header's geometry, such as its height or visibility, moves where the left
    // pane and the viewport sit.
    connect(hh, &QHeaderView::geometriesChanged, this, &FrozenPanes::update);
    // Each pane follows the main view in one direction; a wheel over a pane moves both.
    auto follow = [](QScrollBar* a, QScrollBar* b) {
        connect(a, &QScrollBar::valueChanged, b, &QScrollBar::setValue);
        connect(b, &QScrollBar::valueChanged, a, &QScrollBar::setValue);
        // The pane's range is laid out later than the main view's: catch up then.
        connect(b, &QScrollBar::rangeChanged, a, [a, b] { b->setValue(a->value()); });
    };
    follow(m_view->verticalScrollBar(), m_left->verticalScrollBar());
    follow(m_view->horizontalScrollBar(), m_top->horizontalScrollBar());
    // Resizes of the view or of its viewport reach eventFilter, which places the panes again.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    // The current cell, moved by the keys, is brought out from under the panes.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { revealFromPanes(current); });
    update();
}

void FrozenPanes::revealFromPanes(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Example: the left pane is 120 px wide and the cell's left edge is at 40 px. The bar moves
    // back by 80 px, so the cell starts at the pane's right edge.
    const QRect cell = m_view->visualRect(index);
    // A hidden pane covers nothing, so its extent counts as 0 and no scroll happens for it.
    const int width = m_left->isVisible() ? m_left->width() : 0;
    const int height = m_top->isVisible() ? m_top->height() : 0;
    if (index.column() >= m_columns && cell.left() < width) {
        QScrollBar* bar = m_view->horizontalScrollBar();
        bar->setValue(bar->value() - (width - cell.left()));
    }
    if (index.row() >= m_rows && cell.top() < height) {
        QScrollBar* bar = m_view->verticalScrollBar();
        bar->setValue(bar->value() - (height - cell.top()));
    }
}

QTableView* FrozenPanes::makePane(const QString& name, bool withHeader)
{
    // The pane is a child of the main view, so its geometry is in the view's coordinates. Because
    // it shares the selection model, a selection made in it shows in every view. It takes no
    // focus, edits nothing and has no scroll bars: the main view drives it.
    auto* pane = new QTableView(m_view);
    pane->setObjectName(name);
    pane->setModel(m_view->model());
    pane->setSelectionModel(m_view->selectionModel());
    pane->setSelectionMode(m_view->selectionMode());
    pane->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pane->setFocusPolicy(Qt::NoFocus);
    pane->setAutoScroll(false);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    pane->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    pane->verticalHeader()->hide();
    pane->horizontalHeader()->setVisible(withHeader);
    pane->setContextMenuPolicy(m_view->contextMenuPolicy());
    pane->setWordWrap(m_view->wordWrap());
    // The pane stays hidden until update() finds frozen rows or columns with a nonzero extent.
    pane->hide();
    return pane;
}

void FrozenPanes::setFrozen(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    update();
}

void FrozenPanes::copySections(QTableView* pane)
{
    // The guard marks every resize made below as a copy, so it is not taken for a user resize.
    const QScopedValueRollback<bool> guard(m_syncing, true);
    QHeaderView* hh = m_view->horizontalHeader();
    QHeaderView* vh = m_view->verticalHeader();
    QHeaderView* ph = pane->horizontalHeader();
    QHeaderView* pv = pane->verticalHeader();
    // Setting a default size resizes every section to it: only when it differs.
    ph->setMinimumSectionSize(hh->minimumSectionSize());
    if (ph->defaultSectionSize() != hh->defaultSectionSize())
        ph->setDefaultSectionSize(hh->defaultSectionSize());
    pv->setMinimumSectionSize(vh->minimumSectionSize());
    if (pv->defaultSectionSize() != vh->defaultSectionSize())
        pv->setDefaultSectionSize(vh->defaultSectionSize());
    pane->setFont(m_view->font());
    // The frozen sections: the others follow the main view's resizes as they happen.
    for (int c = 0; c < std::min(m_columns, hh->count()); ++c)
        if (ph->sectionSize(c) != hh->sectionSize(c))
            ph->resizeSection(c, hh->sectionSize(c));
    for (int r = 0; r < std::min(m_rows, vh->count()); ++r)
        if (pv->sectionSize(r) != vh->sectionSize(r))
            pv->resizeSection(r, vh->sectionSize(r));
}

void FrozenPanes::update()
{
    QHeaderView* hh = m_view->horizontalHeader();
    QHeaderView* vh = m_view->verticalHeader();
    // Frozen counts larger than the model's sections are clamped to the sections that exist.
    const int columns = std::min(m_columns, hh->count());
    const int rows = std::min(m_rows, vh->count());
    int width = 0, height = 0;
    for (int c = 0; c < columns; ++c)
        width += hh->sectionSize(c);
    for (int r = 0; r < rows; ++r)
        height += vh->sectionSize(r);
    const QRect port = m_view->viewport()->geometry();
    // The panes never exceed the viewport. Frozen columns summing 900 px in a 600 px viewport give
    // a 600 px left pane.
    width = std::min(width, port.width());
    height = std::min(height, port.height());
    const int headerHeight = hh->isVisible() ? hh->height() : 0;
    for (QTableView* pane : {m_left, m_top, m_corner})
        copySections(pane);
    m_left->horizontalHeader()->setFixedHeight(headerHeight);
    m_left->horizontalHeader()->setVisible(hh->isVisible());
    // The left pane spans the full viewport height plus the header strip above it, and the top
    // pane spans the full width. The corner covers their overlap and is raised last, so it lies on
    // top.
    m_left->setGeometry(port.x(), port.y() - headerHeight, width, port.height() + headerHeight);
    m_top->setGeometry(port.x(), port.y(), port.width(), height);
    m_corner->setGeometry(port.x(), port.y(), width, height);
    m_left->setVisible(columns > 0 && width > 0);
    m_top->setVisible(rows > 0 && height > 0);
    m_corner->setVisible(columns > 0 && rows > 0 && width > 0 && height > 0);
    // The follow links react only to changes, so the current offsets are copied once here after
    // the panes are resized.
    m_left->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
    m_top->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->value());
    m_left->raise();
    m_top->raise();
    m_corner->raise();
}

bool FrozenPanes::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed; the base call lets it continue to the view.
    if ((watched == m_view || watched == m_view->viewport()) && event->type() == QEvent::Resize)
        update();
    return QObject::eventFilter(watched, event);
}

} // namespace platform::cube
