#include "platform/cube/widgets/PivotGrid.h"

#include "platform/cube/widgets/FieldArea.h"
#include "platform/cube/widgets/PivotToolBar.h"
#include "platform/ui/UserInteraction.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace platform::cube {

// ---------------------------------------------------------------- model

PivotModel::PivotModel(Slice* slice, QObject* parent) : QAbstractTableModel(parent), m_slice(slice)
{
    connect(slice, &Slice::changed, this, &PivotModel::refresh);
}

void PivotModel::refresh()
{
    beginResetModel();
    m_table.reset();
    endResetModel();
}

const PivotTable& PivotModel::table() const
{
    if (!m_table)
        m_table = std::make_unique<PivotTable>(*m_slice);
    return *m_table;
}

int PivotModel::rowCount(const QModelIndex& parent) const
{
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
    case Qt::ToolTipRole:
        return t.text(r, c);
    case Qt::TextAlignmentRole:
        return t.kind(r, c) == PivotTable::Kind::Value ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole: {
        if (t.kind(r, c) == PivotTable::Kind::Value && !t.isTotal(r, c))
            return QVariant();
        QFont f;
        f.setBold(true);
        return f;
    }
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
    m_view->horizontalHeader()->hide();
    m_view->verticalHeader()->hide();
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

    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { drillThrough(i.row(), i.column()); });
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = m_view->indexAt(p);
        if (!i.isValid())
            return;
        m_view->setCurrentIndex(i);
        if (QMenu* menu = contextMenuFor(i.row(), i.column()))
            menu->popup(m_view->viewport()->mapToGlobal(p));
    });
    connect(slice, &Slice::changed, this, &PivotGrid::rebuild);
    connect(slice->cube(), &Cube::captionChanged, this, &PivotGrid::rebuild);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &PivotGrid::fitVisibleRows);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &PivotGrid::fitVisibleRows);
    m_view->viewport()->installEventFilter(this);
    rebuild();
}

PivotGrid::~PivotGrid() = default;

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
    resizeCells();
}

void PivotGrid::resizeCells()
{
    QHeaderView* vh = m_view->verticalHeader();
    vh->setSectionResizeMode(QHeaderView::Interactive);
    int standard = m_slice->defaultRowHeight();
    if (m_autoRowHeight) {
        // At least one line of the font.
        const QFontMetrics fm(m_view->font());
        standard = std::max(standard, fm.lineSpacing() + 4);
    }
    vh->setDefaultSectionSize(standard);
    fitVisibleRows();
}

bool PivotGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        fitVisibleRows();
    return QWidget::eventFilter(watched, event);
}

void PivotGrid::fitVisibleRows()
{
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
    const int spacing = std::max(QFontMetrics(m_view->font()).lineSpacing(), QFontMetrics(bold).lineSpacing());
    const int height = m_view->viewport()->height();
    int firstColumn = m_view->columnAt(0);
    int lastColumn = m_view->columnAt(m_view->viewport()->width() - 1);
    if (firstColumn < 0)
        firstColumn = 0;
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
    if (!m_model->table().cellAt(row, column, &r, &c, nullptr))
        return -1;
    const std::vector<int> rows = m_slice->drillThrough(r, c);
    Cube* cb = cube();
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("DrillThroughWindow"));
    dlg.setWindowTitle(QStringLiteral("Registros de origem (%1)").arg(rows.size()));
    auto* lay = new QVBoxLayout(&dlg);
    auto* table = new QTableWidget(static_cast<int>(rows.size()), cb->fieldCount(), &dlg);
    table->setObjectName(QStringLiteral("DrillThroughTable"));
    table->setHorizontalHeaderLabels(cb->fieldNames());
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        for (int f = 0; f < cb->fieldCount(); ++f)
            table->setItem(i, f, new QTableWidgetItem(cb->displayText(cb->value(rows[i], f), cb->fieldType(f))));
    lay->addWidget(table);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(box);
    dlg.resize(800, 500);
    ui::current().execModal(&dlg);
    return static_cast<int>(rows.size());
}

void PivotGrid::showValueFilter(const QString& field)
{
    const std::vector<QVariant> values = m_slice->fieldValues(field);
    const int f = cube()->fieldIndex(field);
    if (f < 0)
        return;
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("ValueFilterWindow"));
    dlg.setWindowTitle(QStringLiteral("Filtrar %1").arg(field));
    auto* lay = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("ValueList"));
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
    SliceSettings s = m_slice->settings();
    FieldSettings* fs = s.find(field);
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
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("Registros de origem..."), this, [this, row, column] { drillThrough(row, column); })
        ->setEnabled(m_model->table().kind(row, column) == PivotTable::Kind::Value);
    const QString field = m_model->table().headerField(row, column);
    if (!field.isEmpty() && m_slice->autoFilter())
        m_menu->addAction(QStringLiteral("Filtrar %1...").arg(field), this, [this, field] { showValueFilter(field); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Salvar layout"), this, &PivotGrid::requestSaveScheme);
    m_menu->addAction(QStringLiteral("Carregar layout"), m_toolBar, &PivotToolBar::loadLayout);
    m_menu->addAction(QStringLiteral("Limpar layout"), m_toolBar, &PivotToolBar::clearLayout);
    return m_menu;
}

} // namespace platform::cube
