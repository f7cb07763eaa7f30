/*
 * The modal builder window. It holds the design being edited (m_design), the design as it stood
 * after opening (m_baseline), and the SQL text and schema it was given. Each action checks its
 * indexes against m_design, edits it and calls changed(), which redraws the design area, rebuilds
 * the field grid and refreshes the SQL page. Reports from the area and the grid are handled
 * queued, after those widgets finish their own handling. m_refreshing keeps updates made by the
 * code from being taken as user edits. What goes back to the caller comes from comparing m_design
 * with m_baseline.
 */
#include "platform/querybuilder/QueryBuilderWindow.h"

#include "platform/core/Exception.h"
#include "platform/querybuilder/DesignArea.h"
#include "platform/querybuilder/SchemaText.h"
#include "platform/querybuilder/SqlTextEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace platform::querybuilder {

namespace {

// Column indexes of the field grid; GCount is the number of columns.
enum GridColumn { GTable, GColumn, GVisible, GAlias, GAggregate, GCriterion, GSort, GCount };

// Each combo sets its index from int(f.aggregate) or int(f.sort) and maps a chosen index back
// through these arrays. So each array's order has to match its enum's values and the items
// refreshGrid puts in the combo.
const Aggregate kAggregates[] = {Aggregate::None, Aggregate::Sum, Aggregate::Count, Aggregate::Avg, Aggregate::Min,
                                 Aggregate::Max};
const SortOrder kSorts[] = {SortOrder::None, SortOrder::Ascending, SortOrder::Descending};

// Takes a copy and blanks every table position, so comparisons ignore where the boxes sit. Moving
// a box alone is not a design change.
QueryDesign withoutPositions(QueryDesign d)
{
    for (DesignTable& t : d.tables)
        t.position = QPoint();
    return d;
}

// Null shows as empty. Doubles and floats use the default QLocale with 15 significant digits and
// no group separator, so 1234.5 in a comma-decimal locale shows as "1234,5". Other types use
// toString().
QString cellText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    const int type = v.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        QLocale locale; // decimal numbers in the program's locale, as the other windows show them
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(v.toDouble(), 'g', 15);
    }
    return v.toString();
}

} // namespace

QueryBuilderWindow::QueryBuilderWindow(QueryBuilderEngine* engine, const QString& sqlText, const QString& schema,
                                       QWidget* parent)
    : QDialog(parent), m_engine(engine), m_originalSql(sqlText), m_originalSchema(schema)
{
    // Order matters. buildUi creates the widgets that changed() uses. The catalogue loads first
    // because loadSchema prunes against it. The baseline is taken after pruning, so dropping stale
    // parts alone is not a user change and OK still gives back the original schema.
    setObjectName(QStringLiteral("QueryBuilderWindow"));
    setWindowTitle(QStringLiteral("Construtor de Consultas"));
    buildUi();
    loadCatalogue();
    loadSchema(schema);
    m_baseline = m_design;
    changed();
    // Opens on the SQL page when there is SQL text but no design to show; otherwise on the Design
    // page.
    m_tabs->setCurrentIndex(m_design.isEmpty() && !m_originalSql.trimmed().isEmpty() ? 1 : 0);
}

QueryBuilderWindow::~QueryBuilderWindow() = default;

DatabaseKind QueryBuilderWindow::databaseKind() const
{
    // Without an engine the SQL is generated as for SQLite.
    return m_engine ? m_engine->kind() : DatabaseKind::SQLite;
}

void QueryBuilderWindow::buildUi()
{
    resize(1000, 680);
    auto* top = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    top->addWidget(m_tabs, 1);

    // design page
    auto* design = new QWidget;
    auto* dl = new QVBoxLayout(design);
    auto* hsplit = new QSplitter(Qt::Horizontal, design);
    auto* left = new QWidget;
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(QStringLiteral("Tabelas e visões:")));
    m_tableList = new QListWidget;
    m_tableList->setObjectName(QStringLiteral("tableList"));
    ll->addWidget(m_tableList, 1);
    auto* add = new QPushButton(QStringLiteral("Adicionar"));
    add->setObjectName(QStringLiteral("addTableButton"));
    ll->addWidget(add);
    hsplit->addWidget(left);
    auto* vsplit = new QSplitter(Qt::Vertical);
    m_area = new DesignArea;
    vsplit->addWidget(m_area);
    auto* lower = new QWidget;
    auto* lo = new QVBoxLayout(lower);
    lo->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableWidget(0, GCount);
    m_grid->setObjectName(QStringLiteral("fieldGrid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Tabela"), QStringLiteral("Coluna"), QStringLiteral("Visível"),
                                       QStringLiteral("Apelido"), QStringLiteral("Agregação"),
                                       QStringLiteral("Critério"), QStringLiteral("Ordem")});
    m_grid->horizontalHeader()->setSectionResizeMode(GCriterion, QHeaderView::Stretch);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets eventFilter turn the Delete key into removing the current field.
    m_grid->installEventFilter(this);
    lo->addWidget(m_grid, 1);
    auto* gridButtons = new QHBoxLayout;
    m_distinct = new QCheckBox(QStringLiteral("Sem linhas repetidas (DISTINCT)"));
    m_distinct->setObjectName(QStringLiteral("distinctBox"));
    gridButtons->addWidget(m_distinct);
    gridButtons->addStretch(1);
    auto* up = new QPushButton(QStringLiteral("Subir"));
    auto* down = new QPushButton(QStringLiteral("Descer"));
    auto* remove = new QPushButton(QStringLiteral("Remover campo"));
    up->setObjectName(QStringLiteral("fieldUpButton"));
    down->setObjectName(QStringLiteral("fieldDownButton"));
    remove->setObjectName(QStringLiteral("fieldRemoveButton"));
    gridButtons->addWidget(up);
    gridButtons->addWidget(down);
    gridButtons->addWidget(remove);
    lo->addLayout(gridButtons);
    vsplit->addWidget(lower);
    vsplit->setStretchFactor(0, 3);
    vsplit->setStretchFactor(1, 2);
    hsplit->addWidget(vsplit);
    hsplit->setStretchFactor(1, 1);
    dl->addWidget(hsplit);
    m_tabs->addTab(design, QStringLiteral("Desenho"));

    // SQL page
    auto* sqlPage = new QWidget;
    auto* sl = new QVBoxLayout(sqlPage);
    m_sqlNote = new QLabel;
    m_sqlNote->setTextFormat(Qt::PlainText);
    m_sqlNote->setObjectName(QStringLiteral("sqlNote"));
    m_sqlNote->setWordWrap(true);
    sl->addWidget(m_sqlNote);
    m_sqlView = new SqlTextEditor;
    m_sqlView->setReadOnly(true);
    sl->addWidget(m_sqlView, 1);
    m_tabs->addTab(sqlPage, QStringLiteral("SQL"));

    // result page
    auto* resultPage = new QWidget;
    auto* rl = new QVBoxLayout(resultPage);
    auto* rh = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("Executar"));
    run->setObjectName(QStringLiteral("runButton"));
    rh->addWidget(run);
    m_resultStatus = new QLabel;
    m_resultStatus->setTextFormat(Qt::PlainText);
    m_resultStatus->setObjectName(QStringLiteral("resultStatus"));
    m_resultStatus->setWordWrap(true);
    m_resultStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rh->addWidget(m_resultStatus, 1);
    rl->addLayout(rh);
    m_result = new QTableWidget;
    m_result->setObjectName(QStringLiteral("resultGrid"));
    m_result->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rl->addWidget(m_result, 1);
    m_tabs->addTab(resultPage, QStringLiteral("Resultado"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancelar"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    top->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] { addSelectedTable(); });
    // A double click on a list entry adds it like the Add button does.
    connect(m_tableList, &QListWidget::itemDoubleClicked, this, [this] { addSelectedTable(); });
    connect(m_distinct, &QCheckBox::toggled, this, [this](bool on) {
        // refreshGrid calls setChecked, which emits toggled; the guard ignores that echo.
        if (!m_refreshing)
            setDistinct(on);
    });
    connect(up, &QPushButton::clicked, this, [this] {
        // The move rebuilds the grid and restores the old row; the current cell is then moved to
        // follow the field.
        const int r = m_grid->currentRow();
        if (r > 0) {
            moveField(r, r - 1);
            m_grid->setCurrentCell(r - 1, GColumn);
        }
    });
    connect(down, &QPushButton::clicked, this, [this] {
        const int r = m_grid->currentRow();
        // The field below must exist; with no current row, r is -1 and nothing moves.
        if (r >= 0 && r + 1 < m_design.fields.size()) {
            moveField(r, r + 1);
            m_grid->setCurrentCell(r + 1, GColumn);
        }
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_grid->currentRow() >= 0)
            removeField(m_grid->currentRow());
    });
    connect(m_grid, &QTableWidget::cellChanged, this, [this](int r, int c) { gridItemChanged(r, c); });
    connect(run, &QPushButton::clicked, this, [this] { runQuery(); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) {
        // Switching to the Result page (index 2) runs the query each time it is shown.
        if (page == 2 && !m_refreshing)
            runQuery();
    });
    // The area's reports arrive after its own mouse handling has finished (it rebuilds its items).
    connect(m_area, &DesignArea::columnToggled, this,
            [this](int t, const QString& c, bool on) { setColumnChecked(t, c, on); }, Qt::QueuedConnection);
    // Each of these calls checks its indexes against m_design before changing anything.
    connect(m_area, &DesignArea::linkDropped, this,
            [this](int a, const QString& ca, int b, const QString& cb) { addLink(a, ca, b, cb); }, Qt::QueuedConnection);
    connect(m_area, &DesignArea::linkKindChosen, this, [this](int l, JoinKind k) { setLinkKind(l, k); },
            Qt::QueuedConnection);
    connect(m_area, &DesignArea::linkRemoved, this, [this](int l) { removeLink(l); }, Qt::QueuedConnection);
    connect(m_area, &DesignArea::tableRemoved, this, [this](int t) { removeTable(t); }, Qt::QueuedConnection);
    connect(m_area, &DesignArea::tableMoved, this, [this](int t, const QPoint& p) { moveTable(t, p); },
            Qt::QueuedConnection);
}

void QueryBuilderWindow::loadCatalogue()
{
    // Without an engine the catalogue stays empty and m_catalogueRead stays false.
    if (!m_engine) {
        m_problems.append(QStringLiteral("O construtor de consultas não tem conexão com o banco de dados: "
                                         "a consulta abre só como texto."));
        return;
    }
    try {
        // The catalogue is kept as a copy, so the catalogueTable() pointers point into
        // m_catalogue, not into the engine's cache.
        m_engine->refresh(); // tables made since the last opening show up
        m_catalogue = m_engine->tables();
        // Set only when the read succeeded. Otherwise loadSchema skips pruning, which against an
        // empty catalogue would mark every table as missing.
        m_catalogueRead = true;
    } catch (const Exception& e) {
        m_problems.append(QStringLiteral("Não foi possível ler as tabelas do banco de dados:\n") + e.message());
        return;
    }
    for (const CatalogueTable& t : m_catalogue) {
        // The item text is displayName(), which addTable(QString) matches back to a catalogue
        // entry.
        auto* item = new QListWidgetItem(t.displayName(), m_tableList);
        item->setToolTip(t.view ? QStringLiteral("Visão") : QStringLiteral("Tabela"));
    }
}

void QueryBuilderWindow::loadSchema(const QString& schema)
{
    // An empty schema keeps the empty design, so the window works on the SQL text alone.
    if (schema.trimmed().isEmpty())
        return;
    try {
        m_design = readSchemaText(schema);
    } catch (const Exception& e) {
        m_problems.append(QStringLiteral("O desenho guardado desta consulta não pôde ser lido; a consulta abre só "
                                         "como texto e o desenho guardado fica como estava até que um novo "
                                         "desenho seja feito.\n") +
                          e.message());
        // The unreadable schema is left in m_originalSchema. While the design stays empty,
        // resultSchema() gives it back unchanged.
        m_design = QueryDesign();
        return;
    }
    if (m_catalogueRead)
        pruneStale();
}

void QueryBuilderWindow::pruneStale()
{
    QStringList gone;
    // Goes backwards so removing table t does not shift tables not yet visited. prepend keeps the
    // messages in design order.
    for (int t = m_design.tables.size() - 1; t >= 0; --t) {
        const DesignTable& dt = m_design.tables[t];
        if (!catalogueTable(t)) {
            gone.prepend(QStringLiteral("- tabela %1").arg(dt.schema.isEmpty() ? dt.name : dt.schema + QLatin1Char('.') + dt.name));
            m_design.removeTable(t);
        }
    }
    QStringList goneColumns;
    // Returns true when the table or its column is not in the catalogue. Each "alias.column"
    // message is recorded once, even if several links or fields cite it.
    auto missing = [&](int table, const QString& column) {
        const CatalogueTable* ct = catalogueTable(table);
        if (ct && ct->column(column))
            return false;
        const QString text = QStringLiteral("- coluna %1.%2").arg(m_design.tables[table].alias, column);
        if (!goneColumns.contains(text))
            goneColumns.append(text);
        return true;
    };
    // Links and fields are also removed backwards. A link goes when either end is missing, and
    // both ends are checked so both get reported.
    for (int i = m_design.links.size() - 1; i >= 0; --i) {
        const DesignLink l = m_design.links[i];
        const bool a = missing(l.fromTable, l.fromColumn);
        const bool b = missing(l.toTable, l.toColumn);
        if (a || b)
            m_design.links.removeAt(i);
    }
    for (int i = m_design.fields.size() - 1; i >= 0; --i)
        if (missing(m_design.fields[i].table, m_design.fields[i].column))
            m_design.fields.removeAt(i);
    // Column messages are sorted and listed after the table messages; all of them become one
    // problem entry.
    std::sort(goneColumns.begin(), goneColumns.end());
    gone += goneColumns;
    if (!gone.isEmpty())
        m_problems.append(QStringLiteral("O desenho guardado desta consulta cita o que não existe mais no banco de "
                                         "dados; ele abre com o restante:\n") +
                          gone.join(QLatin1Char('\n')));
}

const CatalogueTable* QueryBuilderWindow::catalogueTable(int table) const
{
    // Out-of-range indexes give null, and so do tables that are not in the catalogue (matched by
    // schema and name).
    if (table < 0 || table >= m_design.tables.size())
        return nullptr;
    const DesignTable& t = m_design.tables[table];
    for (const CatalogueTable& c : m_catalogue)
        if (c.schema == t.schema && c.name == t.name)
            return &c;
    return nullptr;
}

bool QueryBuilderWindow::designChanged() const
{
    return withoutPositions(m_design) != withoutPositions(m_baseline);
}

QString QueryBuilderWindow::generatedSql() const
{
    return generateSql(m_design, databaseKind());
}

// An empty design, or one unchanged apart from positions, gives back the original text, so text
// typed by hand survives. Only a real design change replaces it with generated SQL.
QString QueryBuilderWindow::resultSqlText() const
{
    if (m_design.isEmpty() || !designChanged())
        return m_originalSql;
    return generatedSql();
}

QString QueryBuilderWindow::resultSchema() const
{
    // This compares with positions, unlike resultSqlText. Moving a box alone gives back a new
    // schema while the SQL text stays the original.
    if (m_design.isEmpty() || m_design == m_baseline)
        return m_originalSchema;
    return writeSchemaText(m_design);
}

// ---- actions

int QueryBuilderWindow::addTable(const QString& displayName)
{
    // Maps a list entry's display name to its catalogue table; -1 when no entry matches.
    for (const CatalogueTable& t : m_catalogue)
        if (t.displayName() == displayName)
            return addTable(t.schema, t.name);
    return -1;
}

int QueryBuilderWindow::addTable(const QString& schema, const QString& name)
{
    // Tables not in the catalogue are refused with -1.
    bool known = false;
    for (const CatalogueTable& t : m_catalogue)
        known = known || (t.schema == schema && t.name == name);
    if (!known)
        return -1;
    const int n = m_design.tables.size();
    // New boxes go four to a row, 220 apart, with rows 200 apart and each box in a row 20 lower
    // than the last. For n = 5: x = 20 + 1*220 = 240, y = 20 + 1*200 + 1*20 = 240.
    const QPoint at(20 + (n % 4) * 220, 20 + (n / 4) * 200 + (n % 4) * 20);
    const int index = m_design.addTable(schema, name, at);
    changed();
    return index;
}

void QueryBuilderWindow::addSelectedTable()
{
    if (QListWidgetItem* item = m_tableList->currentItem())
        addTable(item->text());
}

void QueryBuilderWindow::removeTable(int table)
{
    if (table < 0 || table >= m_design.tables.size())
        return;
    m_design.removeTable(table);
    changed();
}

void QueryBuilderWindow::moveTable(int table, const QPoint& position)
{
    // An unchanged position is ignored, so a click on the title without movement causes no
    // rebuild.
    if (table < 0 || table >= m_design.tables.size() || m_design.tables[table].position == position)
        return;
    m_design.tables[table].position = position;
    changed();
}

void QueryBuilderWindow::setColumnChecked(int table, const QString& column, bool checked)
{
    const CatalogueTable* t = catalogueTable(table);
    // Only columns the catalogue knows for that table can be ticked.
    if (!t || !t->column(column))
        return;
    m_design.setColumnChecked(table, column, checked);
    changed();
}

int QueryBuilderWindow::addLink(int fromTable, const QString& fromColumn, int toTable, const QString& toColumn,
                                JoinKind kind)
{
    const CatalogueTable* a = catalogueTable(fromTable);
    const CatalogueTable* b = catalogueTable(toTable);
    // Refuses unknown tables or columns and a link from a column to itself. Two different columns
    // of the same table may still be linked.
    if (!a || !b || !a->column(fromColumn) || !b->column(toColumn) || (fromTable == toTable && fromColumn == toColumn))
        return -1;
    const int index = m_design.addLink(fromTable, fromColumn, toTable, toColumn, kind);
    changed();
    return index;
}

void QueryBuilderWindow::setLinkKind(int link, JoinKind kind)
{
    if (link < 0 || link >= m_design.links.size())
        return;
    m_design.links[link].kind = kind;
    changed();
}

void QueryBuilderWindow::removeLink(int link)
{
    if (link < 0 || link >= m_design.links.size())
        return;
    m_design.links.removeAt(link);
    changed();
}

void QueryBuilderWindow::setFieldVisible(int field, bool visible)
{
    if (field < 0 || field >= m_design.fields.size())
        return;
    m_design.fields[field].visible = visible;
    changed();
}

void QueryBuilderWindow::setFieldAlias(int field, const QString& alias)
{
    if (field < 0 || field >= m_design.fields.size())
        return;
    // Alias and criterion are stored trimmed, so blank input becomes empty.
    m_design.fields[field].alias = alias.trimmed();
    changed();
}

void QueryBuilderWindow::setFieldAggregate(int field, Aggregate aggregate)
{
    if (field < 0 || field >= m_design.fields.size())
        return;
    m_design.fields[field].aggregate = aggregate;
    changed();
}

void QueryBuilderWindow::setFieldCriterion(int field, const QString& criterion)
{
    if (field < 0 || field >= m_design.fields.size())
        return;
    m_design.fields[field].criterion = criterion.trimmed();
    changed();
}

void QueryBuilderWindow::setFieldSort(int field, SortOrder sort)
{
    if (field < 0 || field >= m_design.fields.size())
        return;
    m_design.fields[field].sort = sort;
    changed();
}

void QueryBuilderWindow::moveField(int field, int to)
{
    // Both indexes must be in range and different; otherwise nothing changes.
    if (field < 0 || field >= m_design.fields.size() || to < 0 || to >= m_design.fields.size() || field == to)
        return;
    m_design.fields.move(field, to);
    changed();
}

void QueryBuilderWindow::removeField(int field)
{
    if (field < 0 || field >= m_design.fields.size())
        return;
    m_design.fields.removeAt(field);
    changed();
}

void QueryBuilderWindow::setDistinct(bool on)
{
    // Setting the same value is a no-op, with no rebuild.
    if (m_design.distinct == on)
        return;
    m_design.distinct = on;
    changed();
}

void QueryBuilderWindow::showPage(int page)
{
    m_tabs->setCurrentIndex(page);
}

bool QueryBuilderWindow::runQuery()
{
    m_result->clear();
    m_result->setRowCount(0);
    m_result->setColumnCount(0);
    // Runs the same text OK would give back, including SQL text typed by hand.
    const QString sql = resultSqlText();
    if (sql.trimmed().isEmpty()) {
        m_resultStatus->setText(QStringLiteral("Não há consulta para executar."));
        return false;
    }
    if (!m_engine) {
        m_resultStatus->setText(QStringLiteral("Sem conexão com o banco de dados."));
        return false;
    }
    QueryPreview p;
    try {
        // Only the first kPreviewRows rows are read; an error is shown in the status line instead
        // of the grid.
        p = m_engine->preview(sql, kPreviewRows);
    } catch (const Exception& e) {
        m_resultStatus->setText(QStringLiteral("Erro ao executar a consulta:\n") + e.message());
        return false;
    }
    m_result->setColumnCount(p.columns.size());
    m_result->setHorizontalHeaderLabels(p.columns);
    m_result->setRowCount(p.rows.size());
    for (int r = 0; r < p.rows.size(); ++r)
        for (int c = 0; c < p.columns.size(); ++c)
            m_result->setItem(r, c, new QTableWidgetItem(cellText(p.rows[r].value(c))));
    // The status says these are the first rows when preview found rows past the limit.
    m_resultStatus->setText(p.more ? QStringLiteral("As primeiras %1 linhas da consulta.").arg(p.rows.size())
                                   : QStringLiteral("%1 linha(s).").arg(p.rows.size()));
    return true;
}

bool QueryBuilderWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Delete on the grid removes the current field and consumes the key.
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        m_grid->currentRow() >= 0) {
        removeField(m_grid->currentRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- views

void QueryBuilderWindow::changed()
{
    QList<QList<CatalogueColumn>> columns;
    // One entry per design table. A table missing from the catalogue gets an empty list, so
    // columns[i] stays aligned with m_design.tables.
    for (int i = 0; i < m_design.tables.size(); ++i) {
        const CatalogueTable* t = catalogueTable(i);
        columns.append(t ? t->columns : QList<CatalogueColumn>());
    }
    // The area, the grid and the SQL page are redrawn from m_design in that order.
    m_area->showDesign(m_design, columns);
    refreshGrid();
    refreshSql();
}

void QueryBuilderWindow::refreshGrid()
{
    // While true, the cellChanged, combo and DISTINCT signals raised by rebuilding are ignored.
    m_refreshing = true;
    // The current row is kept and restored if it still exists after the row count changes.
    const int current = m_grid->currentRow();
    m_grid->setRowCount(m_design.fields.size());
    for (int r = 0; r < m_design.fields.size(); ++r) {
        const DesignField& f = m_design.fields[r];
        auto fixed = [](const QString& text) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            return item;
        };
        // Shows the table's alias, or nothing when the field's table index is out of range.
        m_grid->setItem(r, GTable, fixed(f.table >= 0 && f.table < m_design.tables.size() ? m_design.tables[f.table].alias : QString()));
        m_grid->setItem(r, GColumn, fixed(f.column));
        auto* visible = new QTableWidgetItem;
        visible->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        visible->setCheckState(f.visible ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(r, GVisible, visible);
        m_grid->setItem(r, GAlias, new QTableWidgetItem(f.alias));
        m_grid->setItem(r, GCriterion, new QTableWidgetItem(f.criterion));
        // Combos are made anew on every refresh. Each one captures its row r, which matches the
        // field index until the next rebuild.
        auto* agg = new QComboBox;
        for (Aggregate a : kAggregates)
            agg->addItem(a == Aggregate::None ? QString() : aggregateName(a));
        agg->setCurrentIndex(int(f.aggregate));
        connect(agg, &QComboBox::currentIndexChanged, this, [this, r](int i) {
            if (!m_refreshing && i >= 0)
                setFieldAggregate(r, kAggregates[i]);
        });
        m_grid->setCellWidget(r, GAggregate, agg);
        auto* sort = new QComboBox;
        sort->addItems({QString(), QStringLiteral("Crescente"), QStringLiteral("Decrescente")});
        sort->setCurrentIndex(int(f.sort));
        connect(sort, &QComboBox::currentIndexChanged, this, [this, r](int i) {
            if (!m_refreshing && i >= 0)
                setFieldSort(r, kSorts[i]);
        });
        m_grid->setCellWidget(r, GSort, sort);
    }
    // Keeps the user's column in the restored row, or falls back to the Column cell.
    if (current >= 0 && current < m_design.fields.size())
        m_grid->setCurrentCell(current, m_grid->currentColumn() < 0 ? GColumn : m_grid->currentColumn());
    m_distinct->setChecked(m_design.distinct);
    m_refreshing = false;
}

void QueryBuilderWindow::gridItemChanged(int row, int column)
{
    // Changes made while rebuilding, or on rows past the field list, are ignored.
    if (m_refreshing || row < 0 || row >= m_design.fields.size())
        return;
    QTableWidgetItem* item = m_grid->item(row, column);
    if (!item)
        return;
    // The change of one cell rebuilds the grid: do it once the item's own signal has returned.
    switch (column) {
    case GVisible: {
        // The value is read now and captured by copy, because the item may no longer exist when
        // the queued call runs.
        const bool on = item->checkState() == Qt::Checked;
        QMetaObject::invokeMethod(this, [this, row, on] { setFieldVisible(row, on); }, Qt::QueuedConnection);
        break;
    }
    case GAlias: {
        const QString text = item->text();
        QMetaObject::invokeMethod(this, [this, row, text] { setFieldAlias(row, text); }, Qt::QueuedConnection);
        break;
    }
    case GCriterion: {
        const QString text = item->text();
        QMetaObject::invokeMethod(this, [this, row, text] { setFieldCriterion(row, text); }, Qt::QueuedConnection);
        break;
    }
    default: break;
    }
}

void QueryBuilderWindow::refreshSql()
{
    // Set so that changes made here are not taken as user edits.
    m_refreshing = true;
    if (m_design.isEmpty()) {
        // No design: the note says whether there is no query yet or a text-only query that a new
        // design would replace.
        m_sqlNote->setText(m_originalSql.trimmed().isEmpty()
                               ? QStringLiteral("Adicione tabelas na página Desenho para montar a consulta.")
                               : QStringLiteral("Consulta sem desenho: o texto é mantido como está. Adicionar "
                                                "tabelas na página Desenho monta uma nova consulta no lugar dele."));
    } else if (!designChanged() && m_originalSql != generatedSql()) {
        // The design is unchanged but the stored text differs from what it generates, so the text
        // was edited by hand and is kept.
        m_sqlNote->setText(QStringLiteral("O texto guardado foi alterado à mão depois do desenho e é mantido; "
                                          "uma mudança no desenho gera um novo texto no lugar dele."));
    } else {
        m_sqlNote->setText(QStringLiteral("Texto gerado pelo desenho."));
    }
    const QString text = resultSqlText();
    // setPlainText resets the editor's cursor, so it is called only when the text actually
    // differs.
    if (m_sqlView->toPlainText() != text)
        m_sqlView->setPlainText(text);
    m_refreshing = false;
}

} // namespace platform::querybuilder
