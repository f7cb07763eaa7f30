/*
 * Builds and runs the update-conflict dialog. The constructor lays out a compact upper part (icon,
 * kind of change, error text, action buttons and command buttons) and a details part (a value grid
 * and two filter boxes) that starts hidden. FormCreate then turns the received fields into
 * TFieldData text records, chooses which value columns the grid has and which actions are offered.
 * DisplayFieldValues refills the grid whenever the dialog is visible and the action or a filter
 * changes. Under Correct the new-value column becomes editable, and edits are stored back in the
 * records through m_linhaRegistro, which maps grid rows to records.
 */
#include "common/UntReconcileErrorForm.h"

#include "common/UFerramentas.h"
#include "platform/ui/Command.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Marker for an unassigned value; the filters in DisplayFieldValues test rows by comparing their
// texts with this exact string.
const QString kUnchanged = QStringLiteral("<Unchanged>");
// The two fixed dialog sizes: compact shows only the upper part, expanded adds the grid, the
// separator and the filters.
const QSize kCompacto(535, 197);
const QSize kExpandido(535, 365);
} // namespace

QString TReconcileErrorForm::NomeTipo(TTipoAtualizacao tipo)
{
    switch (tipo) {
    case TTipoAtualizacao::Modificado: return QStringLiteral("Modified");
    case TTipoAtualizacao::Inserido: return QStringLiteral("Inserted");
    case TTipoAtualizacao::Excluido: return QStringLiteral("Deleted");
    }
    return QString();
}

QString TReconcileErrorForm::NomeAcao(TAcaoReconciliacao acao)
{
    switch (acao) {
    case TAcaoReconciliacao::Skip: return QStringLiteral("Skip");
    case TAcaoReconciliacao::Cancel: return QStringLiteral("Cancel");
    case TAcaoReconciliacao::Correct: return QStringLiteral("Correct");
    case TAcaoReconciliacao::Refresh: return QStringLiteral("Refresh");
    case TAcaoReconciliacao::Merge: return QStringLiteral("Merge");
    case TAcaoReconciliacao::Abort: return QStringLiteral("Abort");
    }
    return QString();
}

QString TReconcileErrorForm::TextoValor(const TCampoConflito& campo, const std::optional<QVariant>& valor)
{
    // Unassigned is tested before the blob flag, so an unassigned blob shows <Unchanged> rather
    // than (Binary).
    if (!valor)
        return kUnchanged;
    if (campo.binario)
        return QStringLiteral("(Binary)");
    const QVariant& v = *valor;
    // A null value shows as empty text, whatever its type.
    if (v.isNull())
        return QString();
    // The plain conversion of a value to text: the locale's short date with a four-digit year, the
    // time with seconds (none at midnight), decimals without grouping, True/False.
    const QLocale local;
    auto data = [&](const QDate& d) {
        QString formato = local.dateFormat(QLocale::ShortFormat);
        // A short format with a two-digit year gets a four-digit one, so "dd/MM/yy" becomes
        // "dd/MM/yyyy"; a format that already has yyyy is kept as it is.
        if (!formato.contains(QLatin1String("yyyy")))
            formato.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        return local.toString(d, formato);
    };
    const QString hora = QStringLiteral("hh:mm:ss");
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A value at exactly 00:00:00 shows only its date; any other time is added after a space.
        return dt.time() == QTime(0, 0) ? data(dt.date()) : data(dt.date()) + u' ' + dt.time().toString(hora);
    }
    case QMetaType::QDate: return data(v.toDate());
    case QMetaType::QTime: return v.toTime().toString(hora);
    case QMetaType::Double:
    case QMetaType::Float: {
        QLocale semGrupos = local;
        semGrupos.setNumberOptions(QLocale::OmitGroupSeparator);
        // Up to 15 significant digits in 'g' form and no group separator, so 1234.5 in an English
        // locale shows as 1234.5, not 1,234.5.
        return semGrupos.toString(v.toDouble(), 'g', 15);
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return QStringLiteral("(Binary)");
    default: break;
    }
    // A type with no string conversion yields a message naming the type instead of an empty or
    // failed conversion.
    if (!v.canConvert<QString>())
        return QStringLiteral("Could not convert variant of type (%1) into type (String)")
            .arg(QString::fromLatin1(v.typeName()));
    return v.toString();
}

TReconcileErrorForm::TReconcileErrorForm(const QString& nomeDataSet, TTipoAtualizacao tipo, const QString& mensagem,
                                         const QString& contexto, const QVector<TCampoConflito>& campos,
                                         QWidget* parent)
    : QDialog(parent), m_nomeDataSet(nomeDataSet), m_tipo(tipo), m_mensagem(mensagem), m_contexto(contexto),
      m_campos(campos)
{
    setObjectName(QStringLiteral("ReconcileErrorForm"));
    setWindowTitle(QStringLiteral("Error do Sistema"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    auto* icone = new QLabel(this);
    icone->setObjectName(QStringLiteral("IconImage"));
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    Label1 = new QLabel(QString::fromUtf8("Tipo da Atualização:"), this);
    UpdateType = new QLabel(this);
    UpdateType->setTextFormat(Qt::PlainText);
    UpdateType->setObjectName(QStringLiteral("UpdateType"));
    QFont negrito = UpdateType->font();
    negrito.setBold(true);
    UpdateType->setFont(negrito);
    Label3 = new QLabel(QStringLiteral("Mensagem de Erro:"), this);
    ErrorMsg = new QPlainTextEdit(this);
    ErrorMsg->setObjectName(QStringLiteral("ErrorMsg"));
    ErrorMsg->setReadOnly(true);
    // Read-only and kept out of the focus chain, so Tab never stops on the error text.
    ErrorMsg->setFocusPolicy(Qt::NoFocus);
    ActionGroup = new QGroupBox(QString::fromUtf8("Ação a ser Tomada "), this);
    ActionGroup->setObjectName(QStringLiteral("ActionGroup"));
    Acoes = new QButtonGroup(this);
    BtnDetalhes = new QPushButton(QStringLiteral("Detalhes >>"), this);
    BtnDetalhes->setObjectName(QStringLiteral("BtnDetalhes"));
    BtnSalvarImage = new QPushButton(QStringLiteral("Salvar Tela"), this);
    BtnSalvarImage->setObjectName(QStringLiteral("BtnSalvarImage"));
    BtnSalvarImage->setToolTip(QStringLiteral("Salvar Tela de Erro"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    RxSplitter1 = new QFrame(this);
    RxSplitter1->setObjectName(QStringLiteral("RxSplitter1"));
    RxSplitter1->setFrameShape(QFrame::HLine);
    UpdateData = new QTableWidget(this);
    UpdateData->setObjectName(QStringLiteral("UpdateData"));
    UpdateData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UpdateData->setSelectionMode(QAbstractItemView::SingleSelection);
    UpdateData->setSelectionBehavior(QAbstractItemView::SelectItems);
    UpdateData->verticalHeader()->hide();
    ConflictsOnly = new QCheckBox(QStringLiteral("Show conflicting fields only"), this);
    ConflictsOnly->setObjectName(QStringLiteral("ConflictsOnly"));
    ChangedOnly = new QCheckBox(QStringLiteral("Show changed fields only"), this);
    ChangedOnly->setObjectName(QStringLiteral("ChangedOnly"));

    // Upper part: everything the compact size shows.
    auto* topo = new QGridLayout;
    topo->addWidget(icone, 0, 0, 2, 1, Qt::AlignTop);
    topo->addWidget(Label1, 0, 1);
    topo->addWidget(UpdateType, 0, 2);
    topo->addWidget(Label3, 1, 1, Qt::AlignTop);
    topo->addWidget(ErrorMsg, 1, 2);
    topo->setColumnStretch(2, 1);
    auto* acoesLayout = new QVBoxLayout(ActionGroup);
    acoesLayout->setContentsMargins(6, 2, 6, 2);
    auto* botoes = new QVBoxLayout;
    botoes->addWidget(OKBtn);
    botoes->addWidget(CancelBtn);
    botoes->addWidget(BtnDetalhes);
    botoes->addWidget(BtnSalvarImage);
    botoes->addStretch();
    auto* meio = new QHBoxLayout;
    meio->addLayout(topo, 1);
    meio->addWidget(ActionGroup);
    meio->addLayout(botoes);
    auto* filtros = new QHBoxLayout;
    filtros->addWidget(ConflictsOnly);
    filtros->addWidget(ChangedOnly);
    filtros->addStretch();
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 6, 6, 6);
    raiz->addLayout(meio);
    raiz->addWidget(RxSplitter1);
    raiz->addWidget(UpdateData, 1);
    raiz->addLayout(filtros);

    // Detalhes starts with the focus, and Tab from it goes to OK.
    setTabOrder(BtnDetalhes, OKBtn);
    BtnDetalhes->setFocus();

    connect(BtnDetalhes, &QPushButton::clicked, this, [this] { platform::ui::runCommand([this] { BtnDetalhesClick(); }); });
    connect(BtnSalvarImage, &QPushButton::clicked, this,
            [this] { platform::ui::runCommand([this] { BtnSalvarImageClick(); }); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Changing the action or either filter refills the grid, so the values shown follow the
    // current choice.
    connect(Acoes, &QButtonGroup::idClicked, this, [this] { DisplayFieldValues(); });
    connect(ConflictsOnly, &QCheckBox::clicked, this, [this] { DisplayFieldValues(); });
    connect(ChangedOnly, &QCheckBox::clicked, this, [this] { DisplayFieldValues(); });
    // The grid reports 0-based rows; the handlers take 1-based rows, the convention of
    // m_linhaRegistro.
    connect(UpdateData, &QTableWidget::currentCellChanged, this,
            [this](int linha, int coluna) { UpdateDataSelectCell(coluna, linha + 1); });
    // m_preenchendo is set while DisplayFieldValues writes cells, so only a user's edit reaches
    // the records, not the refill itself.
    connect(UpdateData, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_preenchendo)
            UpdateDataSetEditText(item->column(), item->row() + 1, item->text());
    });

    // FormCreate needs the layout already built, because it adds radio buttons to ActionGroup's
    // layout and sets the grid's columns; the details part then starts hidden at the compact size.
    FormCreate();
    setFixedSize(kCompacto);
    UpdateData->hide();
    RxSplitter1->hide();
    ConflictsOnly->hide();
    ChangedOnly->hide();
}

void TReconcileErrorForm::FormCreate()
{
    Aguarde(QString(), false);
    bool haConflitos = false;
    for (int i = 0; i < m_campos.size(); ++i) {
        const TCampoConflito& c = m_campos.at(i);
        // A field flagged as not data gets no record, so record indices can differ from field
        // indices; r.campo keeps the field index.
        if (!c.dados)
            continue;
        TFieldData r;
        r.campo = i;
        // A deleted row gets no new-value text and an inserted row no original text, so those stay
        // empty rather than <Unchanged>.
        if (m_tipo != TTipoAtualizacao::Excluido)
            r.novoTexto = TextoValor(c, c.novo);
        r.conflitoTexto = TextoValor(c, c.atual);
        if (m_tipo != TTipoAtualizacao::Inserido)
            r.antigoTexto = TextoValor(c, c.antigo);
        // Any field with a current database value gives the grid a conflict column and adds
        // Refresh and Merge to the actions.
        if (c.atual)
            haConflitos = true;
        m_registros.append(r);
    }

    QStringList titulos{QStringLiteral("Field Name")};
    // Column 0 is the field name, so a column index of 0 means "no such column". For example, a
    // modify with conflicts gets columns 0 to 3 with new 1, conflict 2 and original 3; an insert
    // without conflicts gets only columns 0 and 1.
    if (m_tipo == TTipoAtualizacao::Excluido) {
        m_colAntigo = 1;
        titulos << QStringLiteral("Original Value");
    } else {
        m_colNovo = 1;
        titulos << NomeTipo(m_tipo) + QStringLiteral(" Value");
    }
    if (haConflitos) {
        m_colConflito = titulos.size();
        titulos << QStringLiteral("Conflicting Value");
    }
    if (m_tipo == TTipoAtualizacao::Modificado) {
        m_colAntigo = titulos.size();
        titulos << QStringLiteral("Original Value");
    }
    UpdateData->setColumnCount(titulos.size());
    UpdateData->setHorizontalHeaderLabels(titulos);

    setWindowTitle(QStringLiteral("Update Error - %1").arg(m_nomeDataSet));
    UpdateType->setText(NomeTipo(m_tipo));
    QString texto = m_mensagem;
    if (!m_contexto.isEmpty()) {
        texto += QLatin1Char('\n') + m_contexto;
        // The substitution runs only when there is context text, and it applies to the whole
        // combined message.
        texto = SubstituirCaractere(texto, QStringLiteral("violation of PRIMARY or UNIQUE KEY"),
                                    QString::fromUtf8("violação da chave primária or chave única"));
    }
    ErrorMsg->setPlainText(texto);

    // The conflict filter starts on whenever a conflict column exists; the changed filter is
    // offered only with a new-value column, that is, not for a delete.
    ConflictsOnly->setEnabled(m_colConflito != 0);
    ConflictsOnly->setChecked(m_colConflito != 0);
    ChangedOnly->setEnabled(m_colNovo != 0);
    ChangedOnly->setChecked(false);

    QList<TAcaoReconciliacao> acoes{TAcaoReconciliacao::Skip, TAcaoReconciliacao::Cancel, TAcaoReconciliacao::Correct};
    if (m_colConflito != 0)
        acoes << TAcaoReconciliacao::Refresh << TAcaoReconciliacao::Merge;
    for (TAcaoReconciliacao a : acoes) {
        auto* item = new QRadioButton(NomeAcao(a), ActionGroup);
        ActionGroup->layout()->addWidget(item);
        // The enum value is the button id, so AcaoSelecionada can cast checkedId straight back.
        Acoes->addButton(item, int(a));
    }
    // Skip, always the first button added, starts checked.
    Acoes->buttons().constFirst()->setChecked(true);

    UpdateData->verticalHeader()->setDefaultSectionSize(QFontMetrics(UpdateData->font()).height() + 7);
}

TAcaoReconciliacao TReconcileErrorForm::AcaoSelecionada() const
{
    const int id = Acoes->checkedId();
    // With no checked button, checkedId is -1, which reads as Skip.
    return id < 0 ? TAcaoReconciliacao::Skip : TAcaoReconciliacao(id);
}

void TReconcileErrorForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    DisplayFieldValues();
}

void TReconcileErrorForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    AjustarColunas();
}

void TReconcileErrorForm::DisplayFieldValues()
{
    // Nothing is filled while the dialog is hidden; showEvent calls this once it becomes visible.
    if (!isVisible())
        return;
    const TAcaoReconciliacao acao = AcaoSelecionada();
    m_preenchendo = true;
    // Editing is switched off during the refill; the UpdateDataSelectCell call at the end switches
    // it back on when that applies.
    UpdateData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UpdateData->clearContents();
    // Row 1 starts as a "<No Records>" placeholder with empty value cells, mapped to no record
    // (-1); the first record shown overwrites it.
    UpdateData->setRowCount(1);
    m_linhaRegistro = {-1};
    auto celula = [this](int linha, int coluna, const QString& texto) {
        auto* item = new QTableWidgetItem(texto);
        // Only cells of the new-value column are editable. When there is none, m_colNovo is 0, and
        // the coluna == 0 test keeps the name column read-only.
        if (coluna != m_colNovo || coluna == 0)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        UpdateData->setItem(linha - 1, coluna, item);
    };
    celula(1, 0, QStringLiteral("<No Records>"));
    for (int c = 1; c < UpdateData->columnCount(); ++c)
        celula(1, c, QString());

    int linha = 0;
    for (int i = 0; i < m_registros.size(); ++i) {
        const TFieldData& r = m_registros.at(i);
        // A filter hides a row whose conflict text, or new-value text, is exactly <Unchanged>.
        if (ConflictsOnly->isChecked() && r.conflitoTexto == kUnchanged)
            continue;
        if (ChangedOnly->isChecked() && r.novoTexto == kUnchanged)
            continue;
        ++linha;
        // The table grows one row at a time past the placeholder, with m_linhaRegistro growing
        // alongside, so grid row n shows record m_linhaRegistro[n-1].
        if (linha > UpdateData->rowCount()) {
            UpdateData->setRowCount(linha);
            m_linhaRegistro.append(-1);
        }
        m_linhaRegistro[linha - 1] = i;
        celula(linha, 0, m_campos.at(r.campo).nomeExibicao);
        if (m_colNovo) {
            QString novo = r.novoTexto;
            // Under Correct, an edited value replaces the new value; under Cancel and Refresh the
            // new value shows as <Unchanged>; Skip and Merge show it as received.
            if (acao == TAcaoReconciliacao::Correct)
                novo = r.editado ? r.textoEditado : r.novoTexto;
            else if (acao == TAcaoReconciliacao::Cancel || acao == TAcaoReconciliacao::Refresh)
                novo = kUnchanged;
            celula(linha, m_colNovo, novo);
        }
        if (m_colConflito)
            celula(linha, m_colConflito, r.conflitoTexto);
        if (m_colAntigo) {
            // Under Merge or Refresh, a field that has a conflicting value shows that value in the
            // original column instead of the stored original.
            const bool atual = (acao == TAcaoReconciliacao::Merge || acao == TAcaoReconciliacao::Refresh) &&
                               r.conflitoTexto != kUnchanged;
            celula(linha, m_colAntigo, atual ? r.conflitoTexto : r.antigoTexto);
        }
    }
    // The first value column of the first row becomes current, and editing is then enabled only if
    // that column is the new-value one under Correct.
    UpdateData->setCurrentCell(0, 1);
    m_preenchendo = false;
    UpdateDataSelectCell(1, 1);
    AjustarColunas();
}

void TReconcileErrorForm::AjustarColunas()
{
    const int colunas = UpdateData->columnCount();
    if (colunas < 2)
        return;
    const int primeira = UpdateData->columnWidth(0);
    // Value columns share the viewport width left after the name column, one pixel less each and
    // never under 20. For example, a 500-pixel viewport with a 100-pixel name column and three
    // value columns gives (400 / 3) - 1 = 132 each.
    const int largura = (UpdateData->viewport()->width() - primeira) / (colunas - 1) - 1;
    for (int c = 1; c < colunas; ++c)
        UpdateData->setColumnWidth(c, qMax(20, largura));
}

// The row is ignored: editing depends only on the column and the selected action.
void TReconcileErrorForm::UpdateDataSelectCell(int coluna, int)
{
    const bool editar = m_colNovo != 0 && coluna == m_colNovo && AcaoSelecionada() == TAcaoReconciliacao::Correct;
    // With AllEditTriggers any click or key starts an edit, but cells outside the new-value column
    // stay read-only through their item flags.
    UpdateData->setEditTriggers(editar ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
}

void TReconcileErrorForm::UpdateDataSetEditText(int coluna, int linha, const QString& texto)
{
    // Edits outside the new-value column or outside the mapped rows are ignored, as is the
    // placeholder row, whose index is -1.
    if (coluna != m_colNovo || linha < 1 || linha > m_linhaRegistro.size())
        return;
    const int indice = m_linhaRegistro.at(linha - 1);
    if (indice < 0)
        return;
    // The edit lives in the record, so it survives refills, is what Correct shows, and is what
    // TratarErroReconciliacao writes back.
    m_registros[indice].textoEditado = texto;
    m_registros[indice].editado = true;
}

void TReconcileErrorForm::BtnDetalhesClick()
{
    // The button's own text holds the state: ">>" means the details are collapsed.
    const bool expandir = BtnDetalhes->text() == QLatin1String("Detalhes >>");
    BtnDetalhes->setText(expandir ? QStringLiteral("Detalhes <<") : QStringLiteral("Detalhes >>"));
    UpdateData->setVisible(expandir);
    RxSplitter1->setVisible(expandir);
    ConflictsOnly->setVisible(expandir);
    ChangedOnly->setVisible(expandir);
    // Visibility and fixed size change together, so the hidden grid never takes space in the
    // compact size.
    setFixedSize(expandir ? kExpandido : kCompacto);
    AjustarColunas();
}

void TReconcileErrorForm::BtnSalvarImageClick() { SalvarImagemTela(); }
