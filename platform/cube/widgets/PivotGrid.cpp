/*
 * Implements the pivot grid widget and its table model. PivotModel builds a PivotTable from the
 * Slice on first access and drops it inside a model reset on every Slice change. Its data() turns
 * each cell's kind and total flag into text, alignment, a bold font and a background. PivotGrid
 * stacks a toolbar, a caption label, five FieldArea regions and a QTableView with FrozenPanes for
 * the header rows and columns, and rebuilds them all when the slice or the caption changes. Column
 * widths and multi-line row heights are fitted only for the cells on screen, as scrolling and
 * resizing bring them into view. Double clicks and context menus on the main view or any pane open
 * drill-through and value-filter dialogs, which act back on the Slice.
 */
#include "platform/cube/widgets/PivotGrid.h"

#include "platform/cube/widgets/FieldArea.h"
#include "platform/cube/widgets/FrozenPanes.h"
#include "platform/cube/widgets/PivotToolBar.h"
#include "platform/cube/widgets/SourceRowsModel.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/UserInteraction.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace platform::cube {

// ---------------------------------------------------------------- model

PivotModel::PivotModel(Slice* slice, QObject* parent) : QAbstractTableModel(parent), m_slice(slice)
{
    connect(slice, &Slice::changed, this, &PivotModel::refresh);
}

void PivotModel::refresh()
{
    // The table is freed between the begin and end reset calls, so views have dropped their
    // indexes first. The next call to table() builds a fresh one.
    beginResetModel();
    m_table.reset();
    endResetModel();
}

const PivotTable& PivotModel::table() const
{
    // Built lazily, so several changes in a row cost one table build.
    if (!m_table)
        m_table = std::make_unique<PivotTable>(*m_slice);
    return *m_table;
}

int PivotModel::rowCount(const QModelIndex& parent) const
{
    // An inactive cube gives an empty model without building the table.
    return parent.isValid() || !m_slice->cube()->active() ? 0 : table().rowCount();
}

int PivotModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_slice->cube()->active() ? 0 : table().columnCount();
}

QVariant PivotModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const PivotTable& t = table();
    const int r = index.row(), c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return t.text(r, c);
    case Qt::ToolTipRole:
        return ui::plainToolTip(t.text(r, c));
    case Qt::TextAlignmentRole:
        return t.kind(r, c) == PivotTable::Kind::Value ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole: {
        // Plain value cells keep the default font; totals and all label cells are bold.
        if (t.kind(r, c) == PivotTable::Kind::Value && !t.isTotal(r, c))
            return QVariant();
        QFont f;
        f.setBold(true);
        return f;
    }
    // Label cells get a grey background; totals get a light tint.
    case Qt::BackgroundRole:
        if (t.kind(r, c) != PivotTable::Kind::Value)
            return QColor(0xe8, 0xe8, 0xe8);
        if (t.isTotal(r, c))
            return QColor(0xf4, 0xf4, 0xf0);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant PivotModel::headerData(int, Qt::Orientation, int role) const
{
    // The view's header texts are blank; the labels live in the grid's own header rows and
    // columns.
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
}

// ---------------------------------------------------------------- grid

PivotGrid::PivotGrid(Slice* slice, QWidget* parent) : QWidget(parent), m_slice(slice)
{
    setObjectName(QStringLiteral("PivotGrid"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignCenter);
    QFont cf = m_caption->font();
    cf.setBold(true);
    cf.setPointSizeF(cf.pointSizeF() * 1.2);
    m_caption->setFont(cf);
    m_regions = new QWidget(this);
    auto* rl = new QVBoxLayout(m_regions);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(1);
    // The five areas fill m_areas in this order, which is the order fieldAreaAt searches them.
    const FieldArea::Kind kinds[] = {FieldArea::FilterArea, FieldArea::ColumnArea, FieldArea::RowArea,
                                     FieldArea::MeasureArea, FieldArea::HiddenArea};
    for (int i = 0; i < 5; ++i) {
        m_areas[i] = new FieldArea(this, kinds[i], m_regions);
        rl->addWidget(m_areas[i]);
    }
    m_model = new PivotModel(slice, this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("PivotView"));
    m_view->setModel(m_model);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setMinimumSectionSize(8);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->horizontalHeader()->setDefaultSectionSize(slice->defaultColumnWidth());
    m_view->verticalHeader()->setDefaultSectionSize(slice->defaultRowHeight());
    m_view->verticalHeader()->setMinimumSectionSize(1);
    m_toolBar = new PivotToolBar(this, this);
    lay->addWidget(m_toolBar);
    lay->addWidget(m_caption);
    lay->addWidget(m_regions);
    lay->addWidget(m_view, 1);

    // Created after setModel, because the panes take their model and selection model from the
    // view.
    m_frozen = new FrozenPanes(m_view);
    // The same handlers go on every pane, so double clicks and menus also work on frozen cells.
    for (QTableView* v : {m_view, m_frozen->leftView(), m_frozen->topView(), m_frozen->cornerView()}) {
        connect(v, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { drillThrough(i.row(), i.column()); });
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& p) { openMenuAt(v, p); });
    }
    connect(slice, &Slice::changed, this, &PivotGrid::rebuild);
    connect(slice->cube(), &Cube::captionChanged, this, &PivotGrid::rebuild);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &PivotGrid::fitVisibleRows);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &PivotGrid::fitVisibleRows);
    // Fitted after the scroll, not inside it: the view lays its range out again afterwards.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { QMetaObject::invokeMethod(this, &PivotGrid::fitVisibleColumns, Qt::QueuedConnection); });
    m_view->viewport()->installEventFilter(this);
    rebuild();
}

PivotGrid::~PivotGrid() = default;

void PivotGrid::openMenuAt(QTableView* view, const QPoint& pos)
{
    const QModelIndex i = view->indexAt(pos);
    if (!i.isValid())
        return;
    // This sets the current cell of the shared selection model, which FrozenPanes reacts to by
    // bringing a non-frozen cell out from under the panes.
    m_view->setCurrentIndex(i);
    if (QMenu* menu = contextMenuFor(i.row(), i.column()))
        menu->popup(view->viewport()->mapToGlobal(pos));
}

FieldArea* PivotGrid::fieldAreaAt(const QPoint& globalPos) const
{
    // With the regions hidden no area accepts a drop; otherwise the first visible area under the
    // point wins.
    if (!serviceRegionsVisible())
        return nullptr;
    for (FieldArea* a : m_areas)
        if (a->isVisible() && a->rect().contains(a->mapFromGlobal(globalPos)))
            return a;
    return nullptr;
}

bool PivotGrid::captionVisible() const { return !m_caption->isHidden(); }
void PivotGrid::setCaptionVisible(bool on)
{
    m_caption->setVisible(on);
    if (m_toolBar)
        m_toolBar->syncSwitches();
}
QString PivotGrid::captionText() const { return m_caption->text(); }
bool PivotGrid::serviceRegionsVisible() const { return !m_regions->isHidden(); }
void PivotGrid::setServiceRegionsVisible(bool on)
{
    m_regions->setVisible(on);
    if (m_toolBar)
        m_toolBar->syncSwitches();
}

void PivotGrid::setAutoRowHeight(bool on)
{
    m_autoRowHeight = on;
    resizeCells();
    if (m_toolBar)
        m_toolBar->syncSwitches();
}

void PivotGrid::rebuild()
{
    m_caption->setText(cube()->caption());
    for (FieldArea* a : m_areas)
        a->rebuild();
    m_view->horizontalHeader()->setDefaultSectionSize(m_slice->defaultColumnWidth());
    m_view->verticalHeader()->setDefaultSectionSize(m_slice->defaultRowHeight());
    // One flag per column: each column is fitted at most once per rebuild, and fitVisibleColumns
    // does nothing while the flag count differs from the column count.
    m_fittedColumns.assign(static_cast<std::size_t>(m_model->columnCount()), 0);
    resizeCells();
    fitVisibleColumns();
    // An empty or inactive model freezes nothing.
    if (m_model->rowCount() > 0) {
        const PivotTable& t = m_model->table();
        m_frozen->setFrozen(t.headerRows(), t.headerColumns());
    } else {
        m_frozen->setFrozen(0, 0);
    }
}

int PivotGrid::fittedWidth(int column) const
{
    // The header rows, the first lines and the last ones (the grand total): a sample that is
    // the same for a slice of any size.
    const PivotTable& t = m_model->table();
    const int rows = t.rowCount();
    QFont bold = m_view->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    int width = 0;
    auto measure = [&](int r) {
        const QString text = t.text(r, column);
        for (const QString& line : text.split(QLatin1Char('\n')))
            width = std::max(width, fm.horizontalAdvance(line));
    };
    // With 1000 rows and 2 header rows, rows 0 to 201 and 950 to 999 are measured. With 100 rows,
    // head covers all of them and the second loop starts at 100, so it measures none.
    const int head = std::min(rows, t.headerRows() + 200);
    for (int r = 0; r < head; ++r)
        measure(r);
    for (int r = std::max(head, rows - 50); r < rows; ++r)
        measure(r);
    const int margin = 2 * m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 12;
    // Example: a 70 px text with a 1 px focus margin needs 70 + 14 = 84 px, which stays within 24
    // and maxFittedColumnWidth.
    return std::clamp(width + margin, 24, maxFittedColumnWidth);
}

void PivotGrid::fitVisibleColumns()
{
    const int columns = m_model->columnCount();
    if (columns == 0 || static_cast<int>(m_fittedColumns.size()) != columns)
        return;
    QHeaderView* hh = m_view->horizontalHeader();
    auto fit = [&](int c) {
        // A column fitted once keeps any width the user gives it later, until the next rebuild.
        if (m_fittedColumns[c])
            return;
        m_fittedColumns[c] = 1;
        hh->resizeSection(c, fittedWidth(c));
    };
    // The header columns first (they stay in view), then the columns on screen, left to right
    // as each fitted width moves the next ones.
    const int headers = m_model->table().headerColumns();
    for (int c = 0; c < std::min(headers, columns); ++c)
        fit(c);
    const int right = m_view->viewport()->width();
    // columnAt returns -1 on an empty viewport, so the loop starts at 0. It stops at the first
    // column that begins past the right edge.
    for (int c = std::max(0, m_view->columnAt(0)); c < columns && m_view->columnViewportPosition(c) < right; ++c)
        fit(c);
}

void PivotGrid::resizeCells()
{
    QHeaderView* vh = m_view->verticalHeader();
    vh->setSectionResizeMode(QHeaderView::Interactive);
    int standard = m_slice->defaultRowHeight();
    if (m_autoRowHeight) {
        // At least one line of the font.
        const QFontMetrics fm(m_view->font());
        // An automatic standard row is at least one line plus 4 px. With 16 px line spacing and a
        // slice default of 18, it becomes 20.
        standard = std::max(standard, fm.lineSpacing() + 4);
    }
    vh->setDefaultSectionSize(standard);
    fitVisibleRows();
}

bool PivotGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        fitVisibleRows();
        fitVisibleColumns();
    }
    return QWidget::eventFilter(watched, event);
}

void PivotGrid::fitVisibleRows()
{
    // Resizing sections changes the scroll range and can emit valueChanged, which calls back in
    // here. The flag stops that reentry.
    if (m_fitting)
        return;
    m_fitting = true;
    QHeaderView* vh = m_view->verticalHeader();
    const int standard = vh->defaultSectionSize();
    const int rows = m_model->rowCount();
    // Rows fitted before: back to the standard height (the model may have changed under them).
    for (int r : m_fittedRows)
        if (r < vh->count() && vh->sectionSize(r) != standard)
            vh->resizeSection(r, standard);
    m_fittedRows.clear();
    if (!m_autoRowHeight || rows == 0) {
        m_fitting = false;
        return;
    }
    const PivotTable& t = m_model->table();
    const int columns = t.columnCount();
    QFont bold = m_view->font();
    bold.setBold(true);
    // The larger of the normal and bold line spacing, because label cells are drawn bold.
    const int spacing = std::max(QFontMetrics(m_view->font()).lineSpacing(), QFontMetrics(bold).lineSpacing());
    const int height = m_view->viewport()->height();
    int firstColumn = m_view->columnAt(0);
    int lastColumn = m_view->columnAt(m_view->viewport()->width() - 1);
    if (firstColumn < 0)
        firstColumn = 0;
    // columnAt gives -1 when the viewport reaches past the last column, so the range runs to the
    // end.
    if (lastColumn < 0)
        lastColumn = columns - 1;
    // Only label cells can hold several lines: the row labels on the left, and on the header
    // rows the column labels in view.
    for (int r = std::max(0, m_view->rowAt(0)); r < rows && m_view->rowViewportPosition(r) < height; ++r) {
        int lines = 1;
        auto measure = [&](int c) {
            const QString text = t.text(r, c);
            if (!text.isEmpty())
                lines = std::max(lines, static_cast<int>(text.count(QLatin1Char('\n'))) + 1);
        };
        for (int c = 0; c < std::min(columns, t.headerColumns()); ++c)
            measure(c);
        if (r < t.headerRows())
            for (int c = std::max(firstColumn, t.headerColumns()); c <= lastColumn && c < columns; ++c)
                measure(c);
        if (lines > 1) {
            // Three lines at 16 px spacing give 52 px, unless the standard height is larger.
            vh->resizeSection(r, std::max(standard, lines * spacing + 4));
            m_fittedRows.push_back(r);
        }
    }
    m_fitting = false;
}

void PivotGrid::dropField(const QString& field, Area area, int position)
{
    m_slice->moveField(field, area, position);
}

void PivotGrid::addMeasure(const QString& field, Aggregate aggregate) { m_slice->addMeasure(field, aggregate); }

void PivotGrid::requestSaveScheme() { emit saveSchemeRequested(); }

int PivotGrid::drillThrough(int row, int column)
{
    AxisLine r, c;
    // Cells that do not map to an axis pair open no dialog and return -1.
    if (!m_model->table().cellAt(row, column, &r, &c, nullptr))
        return -1;
    const std::vector<int> rows = m_slice->drillThrough(r, c);
    Cube* cb = cube();
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("DrillThroughWindow"));
    dlg.setWindowTitle(QStringLiteral("Registros de origem (%1)").arg(rows.size()));
    auto* lay = new QVBoxLayout(&dlg);
    // The count is taken before the rows are moved into the model.
    const int count = static_cast<int>(rows.size());
    auto* model = new SourceRowsModel(cb, std::move(rows), &dlg);
    auto* table = new QTableView(&dlg);
    table->setObjectName(QStringLiteral("DrillThroughTable"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    // Every line one height, no per-line sizes: the view lays out any number of rows at once.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().lineSpacing() + 6);
    table->setModel(model);
    lay->addWidget(table);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(box);
    dlg.resize(800, 500);
    // Shown modally through the ui seam; the return value is the number of source rows.
    ui::current().execModal(&dlg);
    return count;
}

void PivotGrid::showValueFilter(const QString& field)
{
    const std::vector<QVariant> values = m_slice->fieldValues(field);
    // An unknown field leaves the dialog unopened.
    const int f = cube()->fieldIndex(field);
    if (f < 0)
        return;
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("ValueFilterWindow"));
    dlg.setWindowTitle(QStringLiteral("Filtrar %1").arg(field));
    auto* lay = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("ValueList"));
    // List rows follow values in order, so list item i maps back to values[i] when the result is
    // read.
    for (const QVariant& v : values) {
        auto* item = new QListWidgetItem(cube()->displayText(v, cube()->fieldType(f)), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_slice->isValueVisible(field, v) ? Qt::Checked : Qt::Unchecked);
    }
    lay->addWidget(list);
    auto* all = new QPushButton(QStringLiteral("Marcar todos"), &dlg);
    auto* none = new QPushButton(QStringLiteral("Desmarcar todos"), &dlg);
    connect(all, &QPushButton::clicked, list, [list] {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Checked);
    });
    connect(none, &QPushButton::clicked, list, [list] {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
    });
    lay->addWidget(all);
    lay->addWidget(none);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(box);
    if (ui::current().execModal(&dlg) != QDialog::Accepted)
        return;
    // The settings are edited as a copy and applied in a single setSettings call. Leaving every
    // item checked empties hiddenValues.
    SliceSettings s = m_slice->settings();
    FieldSettings* fs = s.find(field);
    // A field with no settings entry is left unchanged.
    if (!fs)
        return;
    fs->hiddenValues.clear();
    for (int i = 0; i < list->count() && i < static_cast<int>(values.size()); ++i)
        if (list->item(i)->checkState() != Qt::Checked)
            fs->hiddenValues << valueKey(values[i], cube()->fieldType(f));
    m_slice->setSettings(s);
}

QMenu* PivotGrid::contextMenuFor(int row, int column)
{
    // The previous menu is deleted first, so at most one context menu exists at a time.
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("Registros de origem..."), this, [this, row, column] { drillThrough(row, column); })
        ->setEnabled(m_model->table().kind(row, column) == PivotTable::Kind::Value);
    const QString field = m_model->table().headerField(row, column);
    // The filter entry appears only when the cell belongs to a header field.
    if (!field.isEmpty())
        m_menu->addAction(QStringLiteral("Filtrar %1...").arg(field), this, [this, field] { showValueFilter(field); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Salvar layout"), this, &PivotGrid::requestSaveScheme);
    m_menu->addAction(QStringLiteral("Carregar layout"), m_toolBar, &PivotToolBar::loadLayout);
    m_menu->addAction(QStringLiteral("Limpar layout"), m_toolBar, &PivotToolBar::clearLayout);
    return m_menu;
}

} // namespace platform::cube
