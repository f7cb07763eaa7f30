/*
 * Edits the report's named SQL queries in a dialog that shows a list, the selected query's name
 * and SQL, and a run button that lists the query's result columns. The dialog works on its own
 * copy, m_queries. The row being edited lives in the widgets: store() copies it back and load()
 * fills the widgets from a row, so every switch, add, removal and accept calls store() first.
 * m_loading marks changes the code makes to the list itself, so the currentRowChanged handler
 * ignores them. queryColumns() asks the database for a statement's columns, and accept() validates
 * every query before closing.
 */
#include "platform/report/designer/DesignerQueryEditor.h"

#include "platform/core/Exception.h"
#include "platform/ui/UserInteraction.h"
#include "platform/widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

namespace platform::report {

namespace {

// Maps a field's meta type to a caption: all integer widths give one caption and both floating
// types another. A valid but unlisted type shows its own type name, and an invalid type shows
// "Variante".
QString kindCaption(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return QStringLiteral("Inteiro");
    case QMetaType::Double:
    case QMetaType::Float: return QStringLiteral("Número");
    case QMetaType::QString:
    case QMetaType::QChar: return QStringLiteral("Texto");
    case QMetaType::QDate: return QStringLiteral("Data");
    case QMetaType::QTime: return QStringLiteral("Hora");
    case QMetaType::QDateTime: return QStringLiteral("Data e hora");
    case QMetaType::Bool: return QStringLiteral("Lógico");
    case QMetaType::QByteArray: return QStringLiteral("Binário");
    default: return type.isValid() ? QString::fromLatin1(type.name()) : QStringLiteral("Variante");
    }
}

// One (field name, caption) pair per field, in the record's order.
QVector<QueryColumn> columnsOf(const QSqlRecord& rec)
{
    QVector<QueryColumn> result;
    for (int i = 0; i < rec.count(); ++i)
        result.append({rec.fieldName(i), kindCaption(rec.field(i).metaType())});
    return result;
}

} // namespace

// Throws unless the database is valid and open, and throws when the text is empty once trimmed.
QVector<QueryColumn> queryColumns(const QSqlDatabase& db, const QString& sql, bool schemaOnly)
{
    if (!db.isValid() || !db.isOpen())
        throw Exception(QStringLiteral("Não há conexão com o banco de dados."));
    // Trailing semicolons are stripped, so "SELECT a FROM t;;" becomes "SELECT a FROM t". This
    // matters because the text may be wrapped as a subquery below.
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    if (text.isEmpty())
        throw Exception(QStringLiteral("Informe a instrução SQL da consulta!"));
    // The wrapper's WHERE 1=0 returns no rows but still yields the column record. If the wrapped
    // form fails, the code falls through and runs the statement itself.
    if (schemaOnly) {
        QSqlQuery probe(db);
        probe.setForwardOnly(true);
        if (probe.exec(QStringLiteral("SELECT * FROM (%1) consulta WHERE 1=0").arg(text)))
            return columnsOf(probe.record());
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A failing statement throws with the driver's error text.
    if (!q.exec(text))
        throw Exception(QStringLiteral("Erro ao executar a consulta:\n%1").arg(q.lastError().text()));
    return columnsOf(q.record());
}

// reservedNames are names that accept() refuses for a query.
DesignerQueryEditor::DesignerQueryEditor(const QVector<QueryDef>& queries, std::function<QSqlDatabase()> connection,
                                         const QStringList& reservedNames, QWidget* parent)
    : QDialog(parent), m_queries(queries), m_connection(std::move(connection)), m_reserved(reservedNames)
{
    setObjectName(QStringLiteral("DesignerQueryEditor"));
    setWindowTitle(QStringLiteral("Consultas do Relatório"));
    resize(860, 520);

    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal);

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("queryList"));
    leftLayout->addWidget(m_list, 1);
    auto* listButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Nova"));
    add->setObjectName(QStringLiteral("addButton"));
    auto* remove = new QPushButton(QStringLiteral("Excluir"));
    remove->setObjectName(QStringLiteral("removeButton"));
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    leftLayout->addLayout(listButtons);
    splitter->addWidget(left);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("queryName"));
    form->addRow(QStringLiteral("Nome:"), m_name);
    rightLayout->addLayout(form);
    m_sql = new QPlainTextEdit;
    m_sql->setObjectName(QStringLiteral("querySql"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    m_sql->setFont(mono);
    rightLayout->addWidget(m_sql, 2);
    auto* runRow = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("Executar"));
    run->setObjectName(QStringLiteral("runButton"));
    m_status = new QLabel;
    m_status->setTextFormat(Qt::PlainText);
    m_status->setObjectName(QStringLiteral("queryStatus"));
    runRow->addWidget(run);
    runRow->addWidget(m_status, 1);
    rightLayout->addLayout(runRow);
    m_columns = new QTableWidget(0, 2);
    m_columns->setObjectName(QStringLiteral("columnTable"));
    m_columns->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Tipo")});
    m_columns->horizontalHeader()->setStretchLastSection(true);
    m_columns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rightLayout->addWidget(m_columns, 1);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    auto* buttons = new QDialogButtonBox;
    widgets::addOkCancel(this, buttons);
    layout->addWidget(buttons);
    connect(add, &QPushButton::clicked, this, &DesignerQueryEditor::addQuery);
    connect(remove, &QPushButton::clicked, this, &DesignerQueryEditor::removeQuery);
    connect(run, &QPushButton::clicked, this, &DesignerQueryEditor::runQuery);
    // Without the m_loading guard, load()'s own setCurrentRow would call store() after m_current
    // already points at the new row, writing the old row's text into it.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_loading)
            return;
        store();
        load(row);
    });
    // The list entry follows the name exactly as typed. m_queries gets the trimmed name only when
    // store() runs.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QListWidgetItem* item = m_list->item(m_current))
            item->setText(text);
    });

    for (const QueryDef& q : m_queries)
        m_list->addItem(q.name);
    // With no queries, -1 leaves the editors disabled and empty.
    load(m_queries.isEmpty() ? -1 : 0);
}

void DesignerQueryEditor::warn(const QString& text)
{
    ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Aviso"), text);
}

void DesignerQueryEditor::store()
{
    // Does nothing when no row is current.
    if (m_current < 0 || m_current >= m_queries.size())
        return;
    m_queries[m_current].name = m_name->text().trimmed();
    m_queries[m_current].sql = m_sql->toPlainText();
}

void DesignerQueryEditor::load(int index)
{
    m_loading = true;
    // Any index out of range, such as -1 or size(), becomes -1, which disables and clears the
    // editors.
    m_current = index >= 0 && index < m_queries.size() ? index : -1;
    m_list->setCurrentRow(m_current);
    m_name->setEnabled(m_current >= 0);
    m_sql->setEnabled(m_current >= 0);
    m_name->setText(m_current >= 0 ? m_queries[m_current].name : QString());
    m_sql->setPlainText(m_current >= 0 ? m_queries[m_current].sql : QString());
    // The columns and status describe the previous query's run, so they are cleared.
    m_columns->setRowCount(0);
    m_status->clear();
    m_loading = false;
}

QVector<QueryDef> DesignerQueryEditor::queries() const
{
    // Merges the unsaved widget text into a copy and leaves m_queries untouched, so it works as a
    // const call.
    QVector<QueryDef> result = m_queries;
    if (m_current >= 0 && m_current < result.size()) {
        result[m_current].name = m_name->text().trimmed();
        result[m_current].sql = m_sql->toPlainText();
    }
    return result;
}

int DesignerQueryEditor::currentQuery() const
{
    return m_current;
}

void DesignerQueryEditor::setCurrentQuery(int index)
{
    // Storing first keeps the current row's edits before another row is shown.
    store();
    load(index);
}

void DesignerQueryEditor::addQuery()
{
    store();
    QString name;
    // Picks the smallest n whose "Consulta<n>" is unused, ignoring case. For example, with
    // Consulta1 and consulta2 present it gives Consulta3.
    for (int n = 1;; ++n) {
        name = QStringLiteral("Consulta%1").arg(n);
        bool used = false;
        for (const QueryDef& q : m_queries)
            used = used || q.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!used)
            break;
    }
    m_queries.append({name, QString()});
    // Guards the list insertion so a row change it causes is not taken as a user switch.
    m_loading = true;
    m_list->addItem(name);
    m_loading = false;
    load(m_queries.size() - 1);
    m_sql->setFocus();
}

void DesignerQueryEditor::removeQuery()
{
    if (m_current < 0)
        return;
    const int index = m_current;
    m_queries.removeAt(index);
    m_loading = true;
    // Deleting the item taken from the list frees it, and the guard stops the row change from
    // storing into a shifted index.
    delete m_list->takeItem(index);
    m_loading = false;
    m_current = -1;
    // The row that moves into the removed one's place is shown, or the new last row. Removing
    // index 2 of 3 loads index 1, and removing the only query loads -1.
    load(qMin(index, int(m_queries.size()) - 1));
}

// Reads the column table, so it reflects only the last successful run since the current row was
// loaded.
QStringList DesignerQueryEditor::columnNames() const
{
    QStringList names;
    for (int i = 0; i < m_columns->rowCount(); ++i)
        names << m_columns->item(i, 0)->text();
    return names;
}

// Runs the SQL in the editor, not the stored copy. Without a connection function an invalid
// database is passed, and queryColumns throws its no-connection error.
bool DesignerQueryEditor::runQuery()
{
    if (m_current < 0)
        return false;
    m_columns->setRowCount(0);
    m_status->clear();
    try {
        const QSqlDatabase db = m_connection ? m_connection() : QSqlDatabase();
        const QVector<QueryColumn> cols = queryColumns(db, m_sql->toPlainText());
        m_columns->setRowCount(cols.size());
        for (int i = 0; i < cols.size(); ++i) {
            m_columns->setItem(i, 0, new QTableWidgetItem(cols[i].first));
            m_columns->setItem(i, 1, new QTableWidgetItem(cols[i].second));
        }
        m_status->setText(QStringLiteral("%1 campo(s).").arg(cols.size()));
        return true;
    } catch (const std::exception& e) {
        m_status->setText(QStringLiteral("A consulta falhou."));
        warn(errorText(e));
        return false;
    }
}

// Stores first so the row being edited is validated too.
void DesignerQueryEditor::accept()
{
    store();
    // A single word of ASCII letters, digits and underscores that does not start with a digit.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (int i = 0; i < m_queries.size(); ++i) {
        const QueryDef& q = m_queries[i];
        QString problem;
        if (q.name.isEmpty())
            problem = QStringLiteral("Informe o nome da consulta!");
        else if (!word.match(q.name).hasMatch())
            problem = QStringLiteral("O nome da consulta \"%1\" deve ser uma palavra só, de letras, números e \"_\", "
                                     "começando por uma letra!")
                          .arg(q.name);
        else if (m_reserved.contains(q.name, Qt::CaseInsensitive))
            problem = QStringLiteral("O nome \"%1\" já é usado pelos dados do sistema!").arg(q.name);
        else if (q.sql.trimmed().isEmpty())
            problem = QStringLiteral("Informe a instrução SQL da consulta \"%1\"!").arg(q.name);
        // Each name is compared, ignoring case, only with earlier rows, so the later query of a
        // duplicate pair is the one reported.
        for (int j = 0; j < i && problem.isEmpty(); ++j)
            if (m_queries[j].name.compare(q.name, Qt::CaseInsensitive) == 0)
                problem = QStringLiteral("Já existe uma consulta com o nome \"%1\"!").arg(q.name);
        // Validation stops at the first failing query, which is selected so its fields are shown
        // with the warning.
        if (!problem.isEmpty()) {
            load(i);
            warn(problem);
            return;
        }
    }
    QDialog::accept();
}

} // namespace platform::report
