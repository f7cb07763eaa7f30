/*
 * Edits the designer model's current selection through three stacked pages: the report settings
 * (index 0), the selected band (1) and the selected object (2). refresh() chooses the page from
 * the selection and fills the widgets while m_loading is set, so the signals those widgets emit
 * during loading write nothing back. Each user edit copies the selected band or object, changes
 * the copy in a lambda and hands it to the model with a label. The model's selectionChanged and
 * templateChanged signals then run refresh again. DesignerObjectSettings handles the remaining
 * object kinds and calls back into this panel through its commit and pickColor hooks.
 */
#include "platform/report/designer/DesignerPropertyPanel.h"

#include "platform/ui/UserInteraction.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace platform::report {

namespace {

// Length is in tenths of a millimetre. fromMm rounds, so 12.34 mm becomes 123.
double toMm(Length l) { return l / 10.0; }
Length fromMm(double mm) { return Length(qRound(mm * 10)); }

// Returns an empty caption for a kind outside the switch.
QString kindCaption(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Text: return QStringLiteral("Texto");
    case ObjectKind::Line: return QStringLiteral("Linha");
    case ObjectKind::Rectangle: return QStringLiteral("Retângulo");
    case ObjectKind::Picture: return QStringLiteral("Imagem");
    case ObjectKind::CheckBox: return QStringLiteral("Caixa de seleção");
    case ObjectKind::RichText: return QStringLiteral("Texto formatado");
    case ObjectKind::Barcode: return QStringLiteral("Código de barras");
    case ObjectKind::Chart: return QStringLiteral("Gráfico");
    case ObjectKind::CrossTab: return QStringLiteral("Tabela cruzada");
    }
    return QString();
}

} // namespace

DesignerPropertyPanel::DesignerPropertyPanel(DesignerModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("designerProperties"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_stack = new QStackedWidget;
    // The order in which pages are added fixes the stack indices 0, 1 and 2 that refresh()
    // selects.
    m_stack->addWidget(buildReportPage());
    m_stack->addWidget(buildBandPage());
    m_stack->addWidget(buildObjectPage());
    scroll->setWidget(m_stack);
    layout->addWidget(scroll);
    connect(model, &DesignerModel::selectionChanged, this, &DesignerPropertyPanel::refresh);
    connect(model, &DesignerModel::templateChanged, this, &DesignerPropertyPanel::refresh);
    // Fills in the page for whatever is already selected.
    refresh();
}

void DesignerPropertyPanel::setDataSetNames(const QStringList& names)
{
    m_dataSets = names;
    // Refreshed because the data set names feed both the band's data set combo and the object
    // settings.
    refresh();
}

// With keyboard tracking off, valueChanged fires once typing is finished rather than on every
// keystroke, so each edit reaches the model as a single change.
QDoubleSpinBox* DesignerPropertyPanel::mmBox(double minimum)
{
    auto* box = new QDoubleSpinBox;
    box->setDecimals(1);
    box->setRange(minimum, 5000);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    return box;
}

QPushButton* DesignerPropertyPanel::colorButton()
{
    auto* b = new QPushButton;
    b->setFixedWidth(70);
    return b;
}

// An invalid colour shows "(nenhuma)" with the default style. Otherwise the button is painted in
// the colour, with white text when lightness is below 128 so that the name stays readable.
void DesignerPropertyPanel::showColor(QPushButton* button, const QColor& color)
{
    button->setText(color.isValid() ? color.name() : QStringLiteral("(nenhuma)"));
    button->setStyleSheet(color.isValid() ? QStringLiteral("background-color: %1; color: %2")
                                                .arg(color.name(), color.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black"))
                                          : QString());
}

// Starts from white when there is no colour yet. On cancel it returns false and leaves color
// unchanged.
bool DesignerPropertyPanel::pickColor(QColor& color)
{
    QColorDialog dialog(color.isValid() ? color : QColor(Qt::white), this);
    dialog.setWindowTitle(QStringLiteral("Cor"));
    if (ui::current().execModal(&dialog) != QDialog::Accepted)
        return false;
    color = dialog.currentColor();
    return true;
}

// Checks every band name and every object name in every band, case-insensitively. It skips the
// selected item itself: a band is selected when sel.object < 0, an object when sel.object == k.
// That skip lets "Total" be renamed to "TOTAL".
bool DesignerPropertyPanel::nameInUse(const QString& name) const
{
    const DesignerSelection sel = m_model->selection();
    const Template& t = m_model->reportTemplate();
    for (int i = 0; i < t.bands.size(); ++i) {
        if (!(sel.band == i && sel.object < 0) && t.bands[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        for (int k = 0; k < t.bands[i].objects.size(); ++k)
            if (!(sel.band == i && sel.object == k) &&
                t.bands[i].objects[k].name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// Does nothing while refresh() is loading widgets or when no object is selected. The model
// receives the whole edited copy, along with the selection's band and object indices.
void DesignerPropertyPanel::commitObject(const QString& label, const std::function<void(ReportObject&)>& edit)
{
    if (m_loading)
        return;
    const DesignerSelection sel = m_model->selection();
    const ReportObject* o = m_model->selectedObject();
    if (!o)
        return;
    ReportObject x = *o;
    edit(x);
    m_model->setObject(sel.band, sel.object, x, label);
}

// Applies only when a band itself is selected (sel.object < 0), so band widgets never change the
// band of a selected object.
void DesignerPropertyPanel::commitBand(const QString& label, const std::function<void(Band&)>& edit)
{
    if (m_loading)
        return;
    const DesignerSelection sel = m_model->selection();
    const Band* b = m_model->selectedBand();
    if (!b || sel.object >= 0)
        return;
    Band x = *b;
    edit(x);
    m_model->setBand(sel.band, x, label);
}

// ------------------------------------------------------------------ pages

QWidget* DesignerPropertyPanel::buildReportPage()
{
    auto* page = new QGroupBox(QStringLiteral("Relatório"));
    auto* form = new QFormLayout(page);
    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("propReportTitle"));
    m_description = new QLineEdit;
    m_printIfEmpty = new QCheckBox(QStringLiteral("Imprimir mesmo sem dados"));
    form->addRow(QStringLiteral("Título:"), m_title);
    form->addRow(QStringLiteral("Descrição:"), m_description);
    form->addRow(m_printIfEmpty);
    // Writes all three fields together, so a change to any one of them stores the current value of
    // the others as well.
    auto commit = [this] {
        if (m_loading)
            return;
        ReportSettings s = m_model->reportTemplate().settings;
        s.title = m_title->text();
        s.description = m_description->text();
        s.printIfEmpty = m_printIfEmpty->isChecked();
        m_model->setSettings(s);
    };
    connect(m_title, &QLineEdit::editingFinished, this, commit);
    connect(m_description, &QLineEdit::editingFinished, this, commit);
    connect(m_printIfEmpty, &QCheckBox::toggled, this, commit);
    return page;
}

QWidget* DesignerPropertyPanel::buildBandPage()
{
    auto* page = new QGroupBox(QStringLiteral("Banda"));
    m_bandForm = new QFormLayout(page);
    m_bandName = new QLineEdit;
    m_bandName->setObjectName(QStringLiteral("propBandName"));
    m_bandType = new QLabel;
    m_bandType->setTextFormat(Qt::PlainText);
    m_bandHeight = mmBox();
    m_bandHeight->setObjectName(QStringLiteral("propBandHeight"));
    m_bandDataSet = new QComboBox;
    m_bandDataSet->setObjectName(QStringLiteral("propBandDataSet"));
    m_bandDataSet->setEditable(true);
    m_bandCondition = new QLineEdit;
    m_bandCondition->setObjectName(QStringLiteral("propBandCondition"));
    m_bandGroup = new QComboBox;
    m_bandForm->addRow(QStringLiteral("Tipo:"), m_bandType);
    m_bandForm->addRow(QStringLiteral("Nome:"), m_bandName);
    m_bandForm->addRow(QStringLiteral("Altura:"), m_bandHeight);
    // Each with its field picker.
    auto pickerRow = [](QWidget* editor, const QString& name) {
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(editor, 1);
        auto* button = new QPushButton(QStringLiteral("..."));
        button->setObjectName(name);
        button->setFixedWidth(28);
        rowLayout->addWidget(button);
        return std::make_pair(row, button);
    };
    auto [dataSetRow, dataSetButton] = pickerRow(m_bandDataSet, QStringLiteral("pickBandDataSet"));
    auto [conditionRow, conditionButton] = pickerRow(m_bandCondition, QStringLiteral("pickBandCondition"));
    m_bandDataSetRow = dataSetRow;
    m_bandConditionRow = conditionRow;
    m_bandForm->addRow(QStringLiteral("Conjunto de dados:"), m_bandDataSetRow);
    m_bandForm->addRow(QStringLiteral("Condição:"), m_bandConditionRow);
    // An empty result from the picker means nothing was chosen, and no change is made.
    connect(dataSetButton, &QPushButton::clicked, this, [this] {
        if (!pickDataSet)
            return;
        const Band* b = m_model->selectedBand();
        const QString chosen = pickDataSet(b ? b->dataSet : QString());
        if (!chosen.isEmpty())
            commitBand(QStringLiteral("Conjunto de dados"), [&](Band& x) { x.dataSet = chosen; });
    });
    connect(conditionButton, &QPushButton::clicked, this, [this] {
        if (!pickCondition)
            return;
        const QString chosen = pickCondition();
        if (!chosen.isEmpty())
            commitBand(QStringLiteral("Condição do grupo"), [&](Band& x) { x.condition = chosen; });
    });
    m_bandForm->addRow(QStringLiteral("Cabeçalho:"), m_bandGroup);
    m_bandMaster = new QComboBox;
    m_bandMaster->setObjectName(QStringLiteral("propBandMaster"));
    m_bandLinks = new QLineEdit;
    m_bandLinks->setObjectName(QStringLiteral("propBandLinks"));
    m_bandLinks->setPlaceholderText(QStringLiteral("CAMPO_MESTRE=CAMPO_DETALHE; CAMPO_MESTRE=:PARAMETRO"));
    m_bandLinks->setToolTip(QStringLiteral("Liga as linhas do detalhe à linha mestre: por campos iguais, ou pelo "
                                           "parâmetro da consulta do detalhe (:NOME no SQL), vazio: todas as linhas"));
    m_startNewPage = new QCheckBox(QStringLiteral("Cada grupo em nova página"));
    m_startNewPage->setObjectName(QStringLiteral("propBandStartNewPage"));
    m_reprintOnNewPage = new QCheckBox(QStringLiteral("Reimprimir em nova página"));
    m_reprintOnNewPage->setObjectName(QStringLiteral("propBandReprint"));
    m_keepTogether = new QCheckBox(QStringLiteral("Manter junto na página"));
    m_keepTogether->setObjectName(QStringLiteral("propBandKeepTogether"));
    m_bandForm->addRow(QStringLiteral("Banda mestre:"), m_bandMaster);
    m_bandForm->addRow(QStringLiteral("Ligação:"), m_bandLinks);
    m_bandForm->addRow(QString(), m_startNewPage);
    m_bandForm->addRow(QString(), m_reprintOnNewPage);
    m_bandForm->addRow(QString(), m_keepTogether);
    m_bandOutline = new QLineEdit;
    m_bandOutline->setObjectName(QStringLiteral("propBandOutline"));
    m_bandOutline->setToolTip(QStringLiteral("Texto do item da estrutura da visualização a cada vez que a banda é "
                                             "impressa (pode ter [expressões]); vazio: nenhum item"));
    m_bandForm->addRow(QStringLiteral("Estrutura:"), m_bandOutline);
    // Compared with the stored outline, so losing focus without having typed anything makes no
    // change. commitBand supplies the loading guard.
    connect(m_bandOutline, &QLineEdit::editingFinished, this, [this] {
        const Band* b = m_model->selectedBand();
        const QString text = m_bandOutline->text();
        if (b && text != b->outline)
            commitBand(QStringLiteral("Item da estrutura"), [&](Band& x) { x.outline = text; });
    });
    // activated fires only when the user picks an item, not while showBandFeatures clears and
    // refills the list.
    connect(m_bandMaster, &QComboBox::activated, this, [this](int) {
        commitBand(QStringLiteral("Banda mestre"), [&](Band& x) { x.master = m_bandMaster->currentText(); });
    });
    // Parses "ID=ID_PEDIDO; CLIENTE=:CLI" into {ID, ID_PEDIDO, ""} and {CLIENTE, "", CLI}: a right
    // side starting with ':' names a query parameter instead of a detail field. Empty text gives
    // no links. The first malformed part, such as "ID", "A=B=C" or "A=:", stops the parse and is
    // the one reported.
    connect(m_bandLinks, &QLineEdit::editingFinished, this, [this] {
        const Band* b = m_model->selectedBand();
        if (m_loading || !b)
            return;
        QVector<BandLink> links;
        QString wrong;
        for (const QString& part : m_bandLinks->text().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList sides = part.split(QLatin1Char('='));
            const QString master = sides.value(0).trimmed(), detail = sides.value(1).trimmed();
            const bool parameter = detail.startsWith(QLatin1Char(':'));
            if (sides.size() != 2 || master.isEmpty() || detail.isEmpty() || detail == QLatin1String(":")) {
                wrong = part.trimmed();
                break;
            }
            links << BandLink{master, parameter ? QString() : detail, parameter ? detail.mid(1).trimmed() : QString()};
        }
        if (!wrong.isEmpty()) {
            ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Aviso"),
                          QStringLiteral("Ligação inválida: \"%1\". Use CAMPO_MESTRE=CAMPO_DETALHE ou "
                                         "CAMPO_MESTRE=:PARAMETRO, separados por ponto e vírgula.")
                              .arg(wrong));
            // Restores the stored links in the field after the warning.
            refresh();
            return;
        }
        // Skipped when the parsed links equal the stored ones, so reformatting the same links is
        // not an edit.
        if (links != b->links)
            commitBand(QStringLiteral("Ligação do detalhe"), [&](Band& x) { x.links = links; });
    });
    connect(m_startNewPage, &QCheckBox::toggled, this, [this](bool on) {
        commitBand(QStringLiteral("Nova página a cada grupo"), [&](Band& x) { x.startNewPage = on; });
    });
    connect(m_reprintOnNewPage, &QCheckBox::toggled, this, [this](bool on) {
        commitBand(QStringLiteral("Reimprimir em nova página"), [&](Band& x) { x.reprintOnNewPage = on; });
    });
    connect(m_keepTogether, &QCheckBox::toggled, this, [this](bool on) {
        commitBand(QStringLiteral("Manter junto"), [&](Band& x) { x.keepTogether = on; });
    });

    // A band name must be non-empty and unused by any other band or object. On failure, refresh()
    // puts the old name back.
    connect(m_bandName, &QLineEdit::editingFinished, this, [this] {
        const QString name = m_bandName->text().trimmed();
        const Band* b = m_model->selectedBand();
        if (m_loading || !b || name == b->name)
            return;
        if (name.isEmpty() || nameInUse(name)) {
            ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Aviso"),
                          name.isEmpty() ? QStringLiteral("Informe o nome da banda!")
                                         : QStringLiteral("Já existe uma banda ou objeto com o nome \"%1\"!").arg(name));
            refresh();
            return;
        }
        commitBand(QStringLiteral("Nome da banda"), [&](Band& x) { x.name = name; });
    });
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        commitBand(QStringLiteral("Altura da banda"), [&](Band& x) { x.height = fromMm(v); });
    });
    auto dataSet = [this] {
        const QString v = m_bandDataSet->currentText().trimmed();
        commitBand(QStringLiteral("Conjunto de dados"), [&](Band& x) { x.dataSet = v; });
    };
    // Commits both a name picked from the list and a name typed into the editable field, trimmed.
    connect(m_bandDataSet, &QComboBox::activated, this, dataSet);
    connect(m_bandDataSet->lineEdit(), &QLineEdit::editingFinished, this, dataSet);
    connect(m_bandCondition, &QLineEdit::editingFinished, this, [this] {
        commitBand(QStringLiteral("Condição do grupo"), [&](Band& x) { x.condition = m_bandCondition->text(); });
    });
    // The item data is the group header's name, or empty for "(o de cima)". Index changes caused
    // by refresh() clearing and refilling the combo are blocked by m_loading inside commitBand.
    connect(m_bandGroup, &QComboBox::currentIndexChanged, this, [this](int) {
        commitBand(QStringLiteral("Cabeçalho do rodapé"),
                   [&](Band& x) { x.group = m_bandGroup->currentData().toString(); });
    });
    return page;
}

// The master or detail band, links and page flags that the band's type has.
void DesignerPropertyPanel::showBandFeatures(const Band& b)
{
    const Template& t = m_model->reportTemplate();
    const bool detail = b.type == BandType::DetailData;
    const bool headOrFoot = b.type == BandType::DetailHeader || b.type == BandType::DetailFooter;
    m_bandMaster->clear();
    for (const Band& other : t.bands) {
        if (&other == &b || other.name.isEmpty())
            continue;
        if ((detail && isDataBand(other.type)) || (headOrFoot && other.type == BandType::DetailData))
            m_bandMaster->addItem(other.name);
    }
    // A stored master that the list lacks is inserted at the top so that it still shows. findText
    // with MatchFixedString compares case-insensitively.
    if (!b.master.isEmpty() && m_bandMaster->findText(b.master, Qt::MatchFixedString) < 0)
        m_bandMaster->insertItem(0, b.master);
    m_bandMaster->setCurrentIndex(m_bandMaster->findText(b.master, Qt::MatchFixedString));
    if (auto* label = qobject_cast<QLabel*>(m_bandForm->labelForField(m_bandMaster)))
        label->setText(detail ? QStringLiteral("Banda mestre:") : QStringLiteral("Banda de detalhe:"));
    QStringList links;
    for (const BandLink& l : b.links)
        links << l.masterField + QLatin1Char('=') +
                     (l.parameter.isEmpty() ? l.detailField : QLatin1Char(':') + l.parameter);
    m_bandLinks->setText(links.join(QStringLiteral("; ")));
    m_startNewPage->setChecked(b.startNewPage);
    m_reprintOnNewPage->setChecked(b.reprintOnNewPage);
    m_keepTogether->setChecked(b.keepTogether);
    m_keepTogether->setText(b.type == BandType::GroupHeader ? QStringLiteral("Manter o grupo junto na página")
                                                            : QStringLiteral("Manter com os detalhes na página"));
    // The master row is shown for detail data, headers and footers, the links only for detail
    // data, new page only for group headers, reprint for group and detail headers, and keep
    // together for group headers and data bands.
    m_bandForm->setRowVisible(m_bandMaster, detail || headOrFoot);
    m_bandForm->setRowVisible(m_bandLinks, detail);
    m_bandForm->setRowVisible(m_startNewPage, b.type == BandType::GroupHeader);
    m_bandForm->setRowVisible(m_reprintOnNewPage,
                              b.type == BandType::GroupHeader || b.type == BandType::DetailHeader);
    m_bandForm->setRowVisible(m_keepTogether, b.type == BandType::GroupHeader || isDataBand(b.type));
}

QWidget* DesignerPropertyPanel::buildObjectPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* general = new QGroupBox(QStringLiteral("Objeto"));
    auto* form = new QFormLayout(general);
    m_objectKind = new QLabel;
    m_objectKind->setTextFormat(Qt::PlainText);
    m_objectName = new QLineEdit;
    m_objectName->setObjectName(QStringLiteral("propObjectName"));
    m_left = mmBox();
    m_left->setObjectName(QStringLiteral("propLeft"));
    m_top = mmBox();
    m_top->setObjectName(QStringLiteral("propTop"));
    m_width = mmBox();
    m_width->setObjectName(QStringLiteral("propWidth"));
    m_height = mmBox();
    m_height->setObjectName(QStringLiteral("propHeight"));
    form->addRow(QStringLiteral("Tipo:"), m_objectKind);
    form->addRow(QStringLiteral("Nome:"), m_objectName);
    form->addRow(QStringLiteral("Esquerda:"), m_left);
    form->addRow(QStringLiteral("Topo:"), m_top);
    form->addRow(QStringLiteral("Largura:"), m_width);
    form->addRow(QStringLiteral("Altura:"), m_height);
    layout->addWidget(general);

    // Unlike a band, an object may be left unnamed; only a name another item already uses is
    // refused.
    connect(m_objectName, &QLineEdit::editingFinished, this, [this] {
        const QString name = m_objectName->text().trimmed();
        const ReportObject* o = m_model->selectedObject();
        if (m_loading || !o || name == o->name)
            return;
        if (!name.isEmpty() && nameInUse(name)) {
            ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Aviso"),
                          QStringLiteral("Já existe uma banda ou objeto com o nome \"%1\"!").arg(name));
            refresh();
            return;
        }
        commitObject(QStringLiteral("Nome do objeto"), [&](ReportObject& x) { x.name = name; });
    });
    // Writes all four boxes at once. Objects other than lines are kept at least 1 tenth wide and
    // high, while a line may be 0, as a horizontal line's height is. The clamped value shows once
    // the model's change triggers refresh().
    auto geometry = [this](double) {
        commitObject(QStringLiteral("Posição do objeto"), [&](ReportObject& x) {
            x.left = fromMm(m_left->value());
            x.top = fromMm(m_top->value());
            x.width = fromMm(m_width->value());
            x.height = fromMm(m_height->value());
            const Length least = x.kind == ObjectKind::Line ? 0 : 1;
            x.width = qMax<Length>(least, x.width);
            x.height = qMax<Length>(least, x.height);
        });
    };
    for (QDoubleSpinBox* b : {m_left, m_top, m_width, m_height})
        connect(b, &QDoubleSpinBox::valueChanged, this, geometry);

    // Text.
    m_textGroup = new QGroupBox(QStringLiteral("Texto"));
    auto* tf = new QFormLayout(m_textGroup);
    auto* textRow = new QHBoxLayout;
    m_text = new QLineEdit;
    m_text->setObjectName(QStringLiteral("propText"));
    m_textEdit = new QPushButton(QStringLiteral("..."));
    m_textEdit->setToolTip(QStringLiteral("Editar texto"));
    m_textEdit->setFixedWidth(30);
    textRow->addWidget(m_text);
    textRow->addWidget(m_textEdit);
    tf->addRow(QStringLiteral("Texto:"), textRow);
    m_fontFamily = new QFontComboBox;
    m_fontFamily->setObjectName(QStringLiteral("propFontFamily"));
    m_fontSize = new QDoubleSpinBox;
    m_fontSize->setObjectName(QStringLiteral("propFontSize"));
    m_fontSize->setRange(1, 400);
    m_fontSize->setDecimals(1);
    m_fontSize->setKeyboardTracking(false);
    tf->addRow(QStringLiteral("Fonte:"), m_fontFamily);
    tf->addRow(QStringLiteral("Tamanho:"), m_fontSize);
    auto* styles = new QHBoxLayout;
    m_bold = new QCheckBox(QStringLiteral("N"));
    m_bold->setObjectName(QStringLiteral("propBold"));
    m_bold->setToolTip(QStringLiteral("Negrito"));
    m_italic = new QCheckBox(QStringLiteral("I"));
    m_italic->setToolTip(QStringLiteral("Itálico"));
    m_underline = new QCheckBox(QStringLiteral("S"));
    m_underline->setToolTip(QStringLiteral("Sublinhado"));
    m_strikeOut = new QCheckBox(QStringLiteral("R"));
    m_strikeOut->setToolTip(QStringLiteral("Riscado"));
    for (QCheckBox* c : {m_bold, m_italic, m_underline, m_strikeOut})
        styles->addWidget(c);
    tf->addRow(QStringLiteral("Estilo:"), styles);
    m_fontColor = colorButton();
    tf->addRow(QStringLiteral("Cor do texto:"), m_fontColor);
    m_hAlign = new QComboBox;
    m_hAlign->setObjectName(QStringLiteral("propHAlign"));
    m_hAlign->addItems({QStringLiteral("Esquerda"), QStringLiteral("Centro"), QStringLiteral("Direita"),
                        QStringLiteral("Justificado")});
    m_vAlign = new QComboBox;
    m_vAlign->addItems({QStringLiteral("Topo"), QStringLiteral("Centro"), QStringLiteral("Base")});
    tf->addRow(QStringLiteral("Alinhamento:"), m_hAlign);
    tf->addRow(QStringLiteral("Vertical:"), m_vAlign);
    m_wordWrap = new QCheckBox(QStringLiteral("Quebrar linhas"));
    m_growToFit = new QCheckBox(QStringLiteral("Crescer com o texto"));
    tf->addRow(m_wordWrap);
    tf->addRow(m_growToFit);
    m_formatKind = new QComboBox;
    m_formatKind->setObjectName(QStringLiteral("propFormat"));
    m_formatKind->addItems({QStringLiteral("Nenhum"), QStringLiteral("Número"), QStringLiteral("Data"),
                            QStringLiteral("Hora"), QStringLiteral("Data e hora")});
    m_decimals = new QSpinBox;
    m_decimals->setRange(0, 10);
    m_thousands = new QCheckBox(QStringLiteral("Separador de milhar"));
    m_pattern = new QLineEdit;
    m_pattern->setPlaceholderText(QStringLiteral("dd/MM/yyyy"));
    tf->addRow(QStringLiteral("Formato:"), m_formatKind);
    tf->addRow(QStringLiteral("Casas decimais:"), m_decimals);
    tf->addRow(m_thousands);
    tf->addRow(QStringLiteral("Máscara:"), m_pattern);
    layout->addWidget(m_textGroup);

    // A multi-line text is shown read-only with ¶ markers, and those edits are not written back,
    // so the display form never replaces the real line breaks.
    connect(m_text, &QLineEdit::editingFinished, this, [this] {
        if (!m_text->isReadOnly())
            commitObject(QStringLiteral("Texto"), [&](ReportObject& x) { x.text = m_text->text(); });
    });
    connect(m_textEdit, &QPushButton::clicked, this, [this] {
        if (editText)
            editText();
    });
    connect(m_fontFamily, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        commitObject(QStringLiteral("Fonte"), [&](ReportObject& x) { x.font.family = f.family(); });
    });
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        commitObject(QStringLiteral("Tamanho da fonte"), [&](ReportObject& x) { x.font.size = v; });
    });
    auto style = [this](bool) {
        commitObject(QStringLiteral("Estilo da fonte"), [&](ReportObject& x) {
            x.font.bold = m_bold->isChecked();
            x.font.italic = m_italic->isChecked();
            x.font.underline = m_underline->isChecked();
            x.font.strikeOut = m_strikeOut->isChecked();
        });
    };
    for (QCheckBox* c : {m_bold, m_italic, m_underline, m_strikeOut})
        connect(c, &QCheckBox::toggled, this, style);
    connect(m_fontColor, &QPushButton::clicked, this, [this] {
        const ReportObject* o = m_model->selectedObject();
        if (!o)
            return;
        QColor c = o->font.color;
        // Committed only when the colour dialog was accepted.
        if (pickColor(c))
            commitObject(QStringLiteral("Cor do texto"), [&](ReportObject& x) { x.font.color = c; });
    });
    // The index is cast straight to HAlign, so the items must stay in the enum's order. The same
    // holds for VAlign and DisplayFormat::Kind below.
    connect(m_hAlign, &QComboBox::currentIndexChanged, this, [this](int i) {
        commitObject(QStringLiteral("Alinhamento"), [&](ReportObject& x) { x.hAlign = HAlign(i); });
    });
    connect(m_vAlign, &QComboBox::currentIndexChanged, this, [this](int i) {
        commitObject(QStringLiteral("Alinhamento vertical"), [&](ReportObject& x) { x.vAlign = VAlign(i); });
    });
    connect(m_wordWrap, &QCheckBox::toggled, this, [this](bool on) {
        commitObject(QStringLiteral("Quebrar linhas"), [&](ReportObject& x) { x.wordWrap = on; });
    });
    connect(m_growToFit, &QCheckBox::toggled, this, [this](bool on) {
        commitObject(QStringLiteral("Crescer com o texto"), [&](ReportObject& x) { x.growToFit = on; });
    });
    // Stores the kind, decimals, thousands separator and pattern together whenever any of them
    // changes.
    auto format = [this] {
        commitObject(QStringLiteral("Formato"), [&](ReportObject& x) {
            x.format.kind = DisplayFormat::Kind(m_formatKind->currentIndex());
            x.format.decimals = m_decimals->value();
            x.format.thousands = m_thousands->isChecked();
            x.format.pattern = m_pattern->text();
        });
    };
    connect(m_formatKind, &QComboBox::currentIndexChanged, this, format);
    connect(m_decimals, &QSpinBox::valueChanged, this, format);
    connect(m_thousands, &QCheckBox::toggled, this, format);
    connect(m_pattern, &QLineEdit::editingFinished, this, format);

    // Frame, pen and fill.
    m_frameGroup = new QGroupBox(QStringLiteral("Moldura"));
    auto* ff = new QFormLayout(m_frameGroup);
    m_frameForm = ff;
    auto* sides = new QHBoxLayout;
    m_sides = sides;
    m_frameLeft = new QCheckBox(QStringLiteral("Esq."));
    m_frameLeft->setObjectName(QStringLiteral("propFrameLeft"));
    m_frameTop = new QCheckBox(QStringLiteral("Topo"));
    m_frameRight = new QCheckBox(QStringLiteral("Dir."));
    m_frameBottom = new QCheckBox(QStringLiteral("Base"));
    for (QCheckBox* c : {m_frameLeft, m_frameTop, m_frameRight, m_frameBottom})
        sides->addWidget(c);
    ff->addRow(QStringLiteral("Lados:"), sides);
    m_frameWidth = mmBox();
    m_frameWidth->setObjectName(QStringLiteral("propFrameWidth"));
    ff->addRow(QStringLiteral("Espessura:"), m_frameWidth);
    m_frameColor = colorButton();
    ff->addRow(QStringLiteral("Cor da linha:"), m_frameColor);
    m_filled = new QCheckBox(QStringLiteral("Preencher"));
    m_fillColor = colorButton();
    ff->addRow(m_filled, m_fillColor);
    layout->addWidget(m_frameGroup);

    // Writes all four sides at once, whichever check box was toggled.
    auto frame = [this](bool) {
        commitObject(QStringLiteral("Moldura"), [&](ReportObject& x) {
            x.frame.left = m_frameLeft->isChecked();
            x.frame.top = m_frameTop->isChecked();
            x.frame.right = m_frameRight->isChecked();
            x.frame.bottom = m_frameBottom->isChecked();
        });
    };
    for (QCheckBox* c : {m_frameLeft, m_frameTop, m_frameRight, m_frameBottom})
        connect(c, &QCheckBox::toggled, this, frame);
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        commitObject(QStringLiteral("Espessura da linha"), [&](ReportObject& x) { x.frame.width = fromMm(v); });
    });
    connect(m_frameColor, &QPushButton::clicked, this, [this] {
        const ReportObject* o = m_model->selectedObject();
        if (!o)
            return;
        QColor c = o->frame.color;
        if (pickColor(c))
            commitObject(QStringLiteral("Cor da linha"), [&](ReportObject& x) { x.frame.color = c; });
    });
    // Turning fill on keeps an existing colour or starts with white. Turning it off stores an
    // invalid QColor, which refresh() reads as "not filled".
    connect(m_filled, &QCheckBox::toggled, this, [this](bool on) {
        commitObject(QStringLiteral("Preenchimento"),
                     [&](ReportObject& x) { x.fill = on ? (x.fill.isValid() ? x.fill : QColor(Qt::white)) : QColor(); });
    });
    connect(m_fillColor, &QPushButton::clicked, this, [this] {
        const ReportObject* o = m_model->selectedObject();
        if (!o)
            return;
        QColor c = o->fill;
        if (pickColor(c))
            commitObject(QStringLiteral("Cor do preenchimento"), [&](ReportObject& x) { x.fill = c; });
    });

    // Check box, rich text, barcode, chart, cross-tab, gradient.
    m_objectSettings = new DesignerObjectSettings;
    // Changes made in the object settings go through commitObject, so they get the same loading
    // guard and selection handling.
    m_objectSettings->commit = [this](const QString& label, const DesignerObjectSettings::Edit& edit) {
        commitObject(label, edit);
    };
    m_objectSettings->pickColor = [this](QColor& c) { return pickColor(c); };
    layout->addWidget(m_objectSettings);

    // Picture.
    m_pictureGroup = new QGroupBox(QStringLiteral("Imagem"));
    auto* pf = new QVBoxLayout(m_pictureGroup);
    auto* load = new QPushButton(QStringLiteral("Carregar imagem..."));
    load->setObjectName(QStringLiteral("propLoadPicture"));
    m_keepAspect = new QCheckBox(QStringLiteral("Manter proporção"));
    pf->addWidget(load);
    pf->addWidget(m_keepAspect);
    layout->addWidget(m_pictureGroup);
    // The picture is loaded through the optional loadPicture hook; nothing happens when it is
    // unset.
    connect(load, &QPushButton::clicked, this, [this] {
        if (loadPicture)
            loadPicture();
    });
    connect(m_keepAspect, &QCheckBox::toggled, this, [this](bool on) {
        commitObject(QStringLiteral("Manter proporção"), [&](ReportObject& x) { x.keepAspect = on; });
    });

    layout->addStretch(1);
    return page;
}

// ------------------------------------------------------------------ loading

void DesignerPropertyPanel::refresh()
{
    // Chooses the page by precedence: a selected object first, then a selected band, otherwise the
    // report settings.
    m_loading = true;
    const Template& t = m_model->reportTemplate();
    const DesignerSelection sel = m_model->selection();
    if (const ReportObject* o = m_model->selectedObject()) {
        m_stack->setCurrentIndex(2);
        m_objectKind->setText(kindCaption(o->kind));
        m_objectName->setText(o->name);
        m_left->setValue(toMm(o->left));
        m_top->setValue(toMm(o->top));
        m_width->setValue(toMm(o->width));
        m_height->setValue(toMm(o->height));
        const bool text = o->kind == ObjectKind::Text;
        m_textGroup->setVisible(text);
        m_pictureGroup->setVisible(o->kind == ObjectKind::Picture);
        // The object settings show or hide their own editors according to the object's kind.
        m_objectSettings->load(o, m_dataSets);
        if (text) {
            // A text containing any line break, such as "Total\nGeral", shows as "Total ¶ Geral".
            const bool multiLine = o->text.contains(QLatin1Char('\n')) || o->text.contains(QLatin1Char('\r'));
            m_text->setReadOnly(multiLine);
            m_text->setText(multiLine ? QString(o->text).replace(QRegularExpression(QStringLiteral("\r?\n|\r")),
                                                                 QStringLiteral(" ¶ "))
                                      : o->text);
            m_text->setToolTip(multiLine ? QStringLiteral("Texto de várias linhas: use o editor de texto.") : QString());
            m_fontFamily->setCurrentFont(QFont(o->font.family));
            m_fontSize->setValue(o->font.size);
            m_bold->setChecked(o->font.bold);
            m_italic->setChecked(o->font.italic);
            m_underline->setChecked(o->font.underline);
            m_strikeOut->setChecked(o->font.strikeOut);
            showColor(m_fontColor, o->font.color);
            m_hAlign->setCurrentIndex(int(o->hAlign));
            m_vAlign->setCurrentIndex(int(o->vAlign));
            m_wordWrap->setChecked(o->wordWrap);
            m_growToFit->setChecked(o->growToFit);
            m_formatKind->setCurrentIndex(int(o->format.kind));
            m_decimals->setValue(o->format.decimals);
            m_thousands->setChecked(o->format.thousands);
            m_pattern->setText(o->format.pattern);
            // Decimals and the thousands separator apply only to numbers, and the pattern only to
            // the date and time kinds.
            m_decimals->setEnabled(o->format.kind == DisplayFormat::Number);
            m_thousands->setEnabled(o->format.kind == DisplayFormat::Number);
            m_pattern->setEnabled(o->format.kind != DisplayFormat::None && o->format.kind != DisplayFormat::Number);
        }
        // For a line, the group is titled "Linha" and the sides and fill rows are hidden.
        const bool line = o->kind == ObjectKind::Line;
        m_frameGroup->setTitle(line ? QStringLiteral("Linha") : QStringLiteral("Moldura"));
        m_frameForm->setRowVisible(m_sides, !line);
        m_frameForm->setRowVisible(m_filled, !line);
        m_frameLeft->setChecked(o->frame.left);
        m_frameTop->setChecked(o->frame.top);
        m_frameRight->setChecked(o->frame.right);
        m_frameBottom->setChecked(o->frame.bottom);
        m_frameWidth->setValue(toMm(o->frame.width));
        showColor(m_frameColor, o->frame.color);
        m_filled->setChecked(o->fill.isValid());
        showColor(m_fillColor, o->fill);
        // A fill colour can be picked only while "Preencher" is checked.
        m_fillColor->setEnabled(o->fill.isValid());
        m_keepAspect->setChecked(o->keepAspect);
    } else if (const Band* b = m_model->selectedBand()) {
        m_stack->setCurrentIndex(1);
        m_bandType->setText(DesignerModel::bandCaption(b->type));
        m_bandName->setText(b->name);
        m_bandHeight->setValue(toMm(b->height));
        m_bandDataSet->clear();
        // A stored data set missing from the known names is put first so that the current value
        // stays in the list.
        QStringList names = m_dataSets;
        if (!b->dataSet.isEmpty() && !names.contains(b->dataSet, Qt::CaseInsensitive))
            names.prepend(b->dataSet);
        m_bandDataSet->addItems(names);
        m_bandDataSet->setCurrentText(b->dataSet);
        m_bandCondition->setText(b->condition);
        m_bandOutline->setText(b->outline);
        m_bandGroup->clear();
        // The first item, with empty data, is the default. A group that is not found in the list
        // falls back to this item (index 0).
        m_bandGroup->addItem(QStringLiteral("(o de cima)"), QString());
        for (const Band& other : t.bands)
            if (other.type == BandType::GroupHeader)
                m_bandGroup->addItem(other.name, other.name);
        // The lookup is on the item data with MatchFixedString, so group names are matched without
        // regard to case.
        const int gi = m_bandGroup->findData(b->group, Qt::UserRole, Qt::MatchFixedString);
        m_bandGroup->setCurrentIndex(gi >= 0 ? gi : 0);
        showBandFeatures(*b);
        m_bandForm->setRowVisible(m_bandDataSetRow, isDataBand(b->type));
        m_bandForm->setRowVisible(m_bandConditionRow, b->type == BandType::GroupHeader);
        m_bandForm->setRowVisible(m_bandGroup, b->type == BandType::GroupFooter);
    } else {
        m_stack->setCurrentIndex(0);
        m_title->setText(t.settings.title);
        m_description->setText(t.settings.description);
        m_printIfEmpty->setChecked(t.settings.printIfEmpty);
    }
    Q_UNUSED(sel);
    m_loading = false;
}

} // namespace platform::report
