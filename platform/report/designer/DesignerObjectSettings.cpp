/*
 * A group box that edits the extra settings of rectangles, check boxes, rich text, barcodes,
 * charts and cross-tabs. The constructor registers each row with row() together with the kinds it
 * belongs to, and wires every widget to a small edit on a ReportObject. load() shows only the rows
 * for the given object's kind and fills every widget while m_loading is set. Edits pass through
 * send(), which hands the label and the edit to the commit hook only when an object is loaded and
 * nothing is being loaded. Colours are picked through the pickColor hook, and rich text reaches
 * the object only through its apply button.
 */
#include "platform/report/designer/DesignerObjectSettings.h"

#include "platform/report/Barcode.h"
#include "platform/report/RichText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace platform::report {

namespace {

// Splits on ';', trims each part and drops blanks, so " a; ;b " gives a and b. This keeps it in
// step with the ';' join in load().
QStringList listOf(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

} // namespace

DesignerObjectSettings::DesignerObjectSettings(QWidget* parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("propObjectSettings"));
    m_form = new QFormLayout(this);
    // Helpers for the rows below: a label built from UTF-8 text, a named line edit, and a 70-wide
    // colour button whose text load() sets to the colour's name.
    auto label = [](const char* text) { return new QLabel(QString::fromUtf8(text)); };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto button = [] {
        auto* b = new QPushButton;
        b->setFixedWidth(70);
        return b;
    };

    // Rectangle: gradient.
    m_gradient = new QCheckBox(QStringLiteral("Degradê"));
    m_gradient->setObjectName(QStringLiteral("propGradient"));
    m_gradientStart = button();
    m_gradientEnd = button();
    m_gradientDirection = new QComboBox;
    m_gradientDirection->setObjectName(QStringLiteral("propGradientDirection"));
    m_gradientDirection->addItems({QStringLiteral("Horizontal"), QStringLiteral("Vertical"), QStringLiteral("Diagonal"),
                                   QStringLiteral("Radial")});
    row(m_gradient, m_gradientDirection, {ObjectKind::Rectangle});
    row(label("Cor inicial:"), m_gradientStart, {ObjectKind::Rectangle});
    row(label("Cor final:"), m_gradientEnd, {ObjectKind::Rectangle});

    // Check box.
    m_expression = edit("propCheckExpression");
    m_mark = new QComboBox;
    m_mark->setObjectName(QStringLiteral("propCheckMark"));
    m_mark->addItems({QStringLiteral("Visto"), QStringLiteral("Xis")});
    m_markColor = button();
    row(label("Expressão:"), m_expression, {ObjectKind::CheckBox});
    row(label("Marca:"), m_mark, {ObjectKind::CheckBox});
    row(label("Cor da marca:"), m_markColor, {ObjectKind::CheckBox});

    // Rich text: edited in place, with the formats of the subset.
    auto* richBox = new QWidget;
    auto* richLayout = new QVBoxLayout(richBox);
    richLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    m_richText = new QTextEdit;
    m_richText->setObjectName(QStringLiteral("propRichText"));
    // The text edit parents the document it is given. The five buttons carry codes 0 to 4: bold,
    // italic, underline, colour and apply.
    m_richText->setDocument(new SafeTextDocument(m_richText));
    m_richText->setAcceptRichText(true);
    m_richText->setMinimumHeight(90);
    const struct {
        const char* name;
        const char* text;
        int format;
    } formats[] = {{"propRichBold", "N", 0}, {"propRichItalic", "I", 1}, {"propRichUnderline", "S", 2},
                   {"propRichColor", "Cor", 3}, {"propRichApply", "Aplicar", 4}};
    for (const auto& f : formats) {
        auto* b = new QPushButton(QString::fromUtf8(f.text));
        b->setObjectName(QString::fromLatin1(f.name));
        const int format = f.format;
        connect(b, &QPushButton::clicked, this, [this, format] {
            QTextCharFormat cf;
            const QTextCharFormat now = m_richText->textCursor().charFormat();
            switch (format) {
            // Each format toggles against the format at the cursor. Bold turns normal once the
            // weight is already at least bold.
            case 0: cf.setFontWeight(now.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold); break;
            case 1: cf.setFontItalic(!now.fontItalic()); break;
            case 2: cf.setFontUnderline(!now.fontUnderline()); break;
            case 3: {
                QColor c = now.foreground().color();
                // With no pickColor hook, or when picking is cancelled, nothing is merged.
                if (!pickColor || !pickColor(c))
                    return;
                cf.setForeground(c);
                break;
            }
            // Code 4 sends the document to the object rather than changing its format.
            default: applyRichText(); return;
            }
            m_richText->mergeCurrentCharFormat(cf);
        });
        buttons->addWidget(b);
    }
    richLayout->addLayout(buttons);
    richLayout->addWidget(m_richText);
    row(nullptr, richBox, {ObjectKind::RichText});
    m_richGrow = new QCheckBox(QStringLiteral("Crescer com o texto"));
    m_richGrow->setObjectName(QStringLiteral("propRichGrow"));
    row(nullptr, m_richGrow, {ObjectKind::RichText});

    // Barcode.
    m_barcodeType = new QComboBox;
    m_barcodeType->setObjectName(QStringLiteral("propBarcodeType"));
    // Items show the caption and store the type name as data, which the type handler and load()
    // both look up.
    for (const BarcodeType& t : barcodeTypes())
        m_barcodeType->addItem(t.caption, t.name);
    m_barcodeData = edit("propBarcodeData");
    m_barcodeText = new QCheckBox(QStringLiteral("Mostrar o texto"));
    m_barColor = button();
    row(label("Tipo:"), m_barcodeType, {ObjectKind::Barcode});
    row(label("Dados:"), m_barcodeData, {ObjectKind::Barcode});
    row(nullptr, m_barcodeText, {ObjectKind::Barcode});
    row(label("Cor das barras:"), m_barColor, {ObjectKind::Barcode});

    // Chart and cross-tab.
    m_chartType = new QComboBox;
    m_chartType->setObjectName(QStringLiteral("propChartType"));
    m_chartType->addItems({QStringLiteral("Barras"), QStringLiteral("Linhas"), QStringLiteral("Pizza")});
    m_dataSet = new QComboBox;
    m_dataSet->setObjectName(QStringLiteral("propObjectDataSet"));
    m_dataSet->setEditable(true);
    m_category = edit("propChartCategory");
    m_values = edit("propChartValues");
    m_chartTitle = edit("propChartTitle");
    m_legend = new QCheckBox(QStringLiteral("Legenda"));
    row(label("Tipo:"), m_chartType, {ObjectKind::Chart});
    row(label("Conjunto de dados:"), m_dataSet, {ObjectKind::Chart, ObjectKind::CrossTab});
    row(label("Campo das categorias:"), m_category, {ObjectKind::Chart});
    row(label("Campos dos valores:"), m_values, {ObjectKind::Chart});
    row(label("Título:"), m_chartTitle, {ObjectKind::Chart});
    row(nullptr, m_legend, {ObjectKind::Chart});
    m_rowFields = edit("propCrossRows");
    m_columnFields = edit("propCrossColumns");
    m_valueField = edit("propCrossValue");
    m_aggregate = new QComboBox;
    m_aggregate->setObjectName(QStringLiteral("propCrossAggregate"));
    m_aggregate->addItems({QStringLiteral("Soma"), QStringLiteral("Contagem"), QStringLiteral("Média"),
                           QStringLiteral("Mínimo"), QStringLiteral("Máximo")});
    m_totals = new QCheckBox(QStringLiteral("Totais"));
    m_cellWidth = new QDoubleSpinBox;
    m_cellWidth->setObjectName(QStringLiteral("propCrossCellWidth"));
    m_cellWidth->setDecimals(1);
    // Edited in millimetres with one decimal. Because keyboard tracking is off, a typed value is
    // sent only once typing is finished.
    m_cellWidth->setRange(1, 1000);
    m_cellWidth->setSuffix(QStringLiteral(" mm"));
    m_cellWidth->setKeyboardTracking(false);
    row(label("Campos das linhas:"), m_rowFields, {ObjectKind::CrossTab});
    row(label("Campos das colunas:"), m_columnFields, {ObjectKind::CrossTab});
    row(label("Campo dos valores:"), m_valueField, {ObjectKind::CrossTab});
    row(label("Cálculo:"), m_aggregate, {ObjectKind::CrossTab});
    row(nullptr, m_totals, {ObjectKind::CrossTab});
    row(label("Largura das colunas:"), m_cellWidth, {ObjectKind::CrossTab});

    // Changes.
    connect(m_gradient, &QCheckBox::toggled, this, [this](bool on) {
        send(QStringLiteral("Degradê"), [on](ReportObject& x) {
            // Turning the gradient on keeps any valid start colour and otherwise uses black.
            // Turning it off makes the start colour invalid.
            x.gradient.start = on ? (x.gradient.start.isValid() ? x.gradient.start : QColor(Qt::black)) : QColor();
        });
    });
    connect(m_gradientDirection, &QComboBox::activated, this, [this](int i) {
        send(QStringLiteral("Direção do degradê"), [i](ReportObject& x) { x.gradient.direction = Gradient::Direction(i); });
    });
    // Exactly one member pointer is given for each button, and it chooses which colour the button
    // reads and writes.
    color(m_gradientStart, QStringLiteral("Cor inicial"), nullptr, &Gradient::start, nullptr, nullptr);
    color(m_gradientEnd, QStringLiteral("Cor final"), nullptr, &Gradient::end, nullptr, nullptr);
    color(m_markColor, QStringLiteral("Cor da marca"), nullptr, nullptr, &CheckBoxSettings::color, nullptr);
    color(m_barColor, QStringLiteral("Cor das barras"), nullptr, nullptr, nullptr, &BarcodeSettings::color);
    // Each field sends when editing finishes, reading the text at that moment.
    auto text = [this](QLineEdit* e, const QString& label, std::function<void(ReportObject&, const QString&)> set) {
        connect(e, &QLineEdit::editingFinished, this, [this, e, label, set] {
            const QString v = e->text();
            send(label, [&](ReportObject& x) { set(x, v); });
        });
    };
    text(m_expression, QStringLiteral("Expressão"), [](ReportObject& x, const QString& v) { x.checkBox.expression = v; });
    text(m_barcodeData, QStringLiteral("Dados do código"), [](ReportObject& x, const QString& v) { x.text = v; });
    text(m_category, QStringLiteral("Categorias"), [](ReportObject& x, const QString& v) { x.chart.categoryField = v.trimmed(); });
    text(m_values, QStringLiteral("Valores"), [](ReportObject& x, const QString& v) { x.chart.valueFields = listOf(v); });
    text(m_chartTitle, QStringLiteral("Título do gráfico"), [](ReportObject& x, const QString& v) { x.chart.title = v; });
    text(m_rowFields, QStringLiteral("Linhas"), [](ReportObject& x, const QString& v) { x.crossTab.rowFields = listOf(v); });
    text(m_columnFields, QStringLiteral("Colunas"),
         [](ReportObject& x, const QString& v) { x.crossTab.columnFields = listOf(v); });
    text(m_valueField, QStringLiteral("Valores"), [](ReportObject& x, const QString& v) { x.crossTab.valueField = v.trimmed(); });
    connect(m_mark, &QComboBox::activated, this, [this](int i) {
        send(QStringLiteral("Marca"), [i](ReportObject& x) { x.checkBox.mark = CheckBoxSettings::Mark(i); });
    });
    connect(m_barcodeType, &QComboBox::activated, this, [this](int i) {
        // The type name is read from the item data, so the stored value does not depend on the
        // caption shown.
        const QString type = m_barcodeType->itemData(i).toString();
        send(QStringLiteral("Tipo do código"), [&](ReportObject& x) { x.barcode.type = type; });
    });
    connect(m_richGrow, &QCheckBox::toggled, this, [this](bool on) {
        send(QStringLiteral("Crescer com o texto"), [on](ReportObject& x) { x.growToFit = on; });
    });
    connect(m_barcodeText, &QCheckBox::toggled, this, [this](bool on) {
        send(QStringLiteral("Texto do código"), [on](ReportObject& x) { x.barcode.showText = on; });
    });
    connect(m_chartType, &QComboBox::activated, this, [this](int i) {
        send(QStringLiteral("Tipo do gráfico"), [i](ReportObject& x) { x.chart.type = ChartSettings::Type(i); });
    });
    // One field serves both kinds, and the object's kind decides whether the chart or the
    // cross-tab data set is written. It sends both when an item is picked and when typing is
    // finished.
    auto dataSet = [this] {
        const QString v = m_dataSet->currentText().trimmed();
        send(QStringLiteral("Conjunto de dados"), [&](ReportObject& x) {
            if (x.kind == ObjectKind::Chart)
                x.chart.dataSet = v;
            else
                x.crossTab.dataSet = v;
        });
    };
    connect(m_dataSet, &QComboBox::activated, this, dataSet);
    connect(m_dataSet->lineEdit(), &QLineEdit::editingFinished, this, dataSet);
    connect(m_legend, &QCheckBox::toggled, this, [this](bool on) {
        send(QStringLiteral("Legenda"), [on](ReportObject& x) { x.chart.legend = on; });
    });
    connect(m_aggregate, &QComboBox::activated, this, [this](int i) {
        send(QStringLiteral("Cálculo"), [i](ReportObject& x) { x.crossTab.aggregate = CrossTabSettings::Aggregate(i); });
    });
    connect(m_totals, &QCheckBox::toggled, this, [this](bool on) {
        send(QStringLiteral("Totais"), [on](ReportObject& x) { x.crossTab.totals = on; });
    });
    connect(m_cellWidth, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        // Stored in tenths of a millimetre, so 12.5 mm becomes 125. load() divides by 10 to show
        // it again.
        send(QStringLiteral("Largura das colunas"), [mm](ReportObject& x) { x.crossTab.cellWidth = Length(qRound(mm * 10)); });
    });
}

// A null label adds the field as a row of its own. Every row is remembered with its kinds so that
// load() can show or hide it.
void DesignerObjectSettings::row(QWidget* label, QWidget* field, std::initializer_list<ObjectKind> kinds)
{
    if (label)
        m_form->addRow(label, field);
    else
        m_form->addRow(field);
    m_rows.append({label, field, QList<ObjectKind>(kinds)});
}

void DesignerObjectSettings::showColor(QPushButton* button, const QColor& color)
{
    // An invalid colour shows "(nenhuma)" instead of a name.
    button->setText(color.isValid() ? color.name() : QStringLiteral("(nenhuma)"));
}

void DesignerObjectSettings::color(QPushButton* button, const QString& label, QColor ReportObject::*member,
                                   QColor Gradient::*gradient, QColor CheckBoxSettings::*check,
                                   QColor BarcodeSettings::*bar)
{
    // Does nothing without a loaded object or a pickColor hook. The current colour comes from the
    // same member that is written back, with member checked first, then gradient, then check, and
    // bar last.
    connect(button, &QPushButton::clicked, this, [=] {
        if (!m_object || !pickColor)
            return;
        QColor c = member ? m_object->*member
                   : gradient ? m_object->gradient.*gradient
                   : check    ? m_object->checkBox.*check
                              : m_object->barcode.*bar;
        if (!pickColor(c))
            return;
        send(label, [&](ReportObject& x) {
            if (member)
                x.*member = c;
            else if (gradient)
                x.gradient.*gradient = c;
            else if (check)
                x.checkBox.*check = c;
            else
                x.barcode.*bar = c;
        });
    });
}

void DesignerObjectSettings::send(const QString& label, const Edit& edit)
{
    // Drops the edit while load() is filling widgets, so signals raised by setting values are not
    // sent back as changes. It also drops the edit when no object or no commit hook is set.
    if (!m_loading && m_object && commit)
        commit(label, edit);
}

void DesignerObjectSettings::applyRichText()
{
    // Only a loaded rich-text object takes the document, and only when its HTML differs from the
    // object's text.
    if (!m_object || m_object->kind != ObjectKind::RichText)
        return;
    const QString html = richTextFromDocument(*m_richText->document());
    if (html != m_object->text)
        send(QStringLiteral("Texto formatado"), [&](ReportObject& x) { x.text = html; });
}

void DesignerObjectSettings::load(const ReportObject* o, const QStringList& dataSets)
{
    m_object = o;
    bool any = false;
    // A row is visible only when the object's kind is among its kinds. A null object or a kind
    // with no rows, such as plain text, hides the whole box and returns before any widget is
    // filled.
    for (const Row& r : m_rows) {
        const bool on = o && r.kinds.contains(o->kind);
        any = any || on;
        if (r.label)
            r.label->setVisible(on);
        r.field->setVisible(on);
    }
    setVisible(any);
    if (!o || !any)
        return;
    m_loading = true;
    switch (o->kind) {
    case ObjectKind::Rectangle: setTitle(QStringLiteral("Degradê")); break;
    case ObjectKind::CheckBox: setTitle(QStringLiteral("Caixa de seleção")); break;
    case ObjectKind::RichText: setTitle(QStringLiteral("Texto formatado")); break;
    case ObjectKind::Barcode: setTitle(QStringLiteral("Código de barras")); break;
    case ObjectKind::Chart: setTitle(QStringLiteral("Gráfico")); break;
    // Cross-tab is the only remaining kind with rows, so it gets the default title.
    default: setTitle(QStringLiteral("Tabela cruzada")); break;
    }
    m_gradient->setChecked(o->gradient.isSet());
    m_gradientDirection->setCurrentIndex(int(o->gradient.direction));
    showColor(m_gradientStart, o->gradient.start);
    showColor(m_gradientEnd, o->gradient.end);
    m_expression->setText(o->checkBox.expression);
    m_mark->setCurrentIndex(int(o->checkBox.mark));
    showColor(m_markColor, o->checkBox.color);
    // The document is reloaded only when it differs from the object's text, so an unchanged
    // document keeps its state in the editor.
    if (o->kind == ObjectKind::RichText && richTextFromDocument(*m_richText->document()) != o->text)
        loadRichText(*m_richText->document(), o->text);
    m_richGrow->setChecked(o->growToFit);
    // The stored type is lowercased before the lookup, and a type not in the list shows the first
    // item.
    m_barcodeType->setCurrentIndex(qMax(0, m_barcodeType->findData(o->barcode.type.toLower())));
    m_barcodeData->setText(o->text);
    m_barcodeText->setChecked(o->barcode.showText);
    showColor(m_barColor, o->barcode.color);
    m_chartType->setCurrentIndex(int(o->chart.type));
    // The list of data sets is rebuilt on every load. The current text is then set from the chart
    // or the cross-tab according to kind.
    m_dataSet->clear();
    m_dataSet->addItems(dataSets);
    m_dataSet->setCurrentText(o->kind == ObjectKind::Chart ? o->chart.dataSet : o->crossTab.dataSet);
    m_category->setText(o->chart.categoryField);
    m_values->setText(o->chart.valueFields.join(QLatin1Char(';')));
    m_chartTitle->setText(o->chart.title);
    m_legend->setChecked(o->chart.legend);
    m_rowFields->setText(o->crossTab.rowFields.join(QLatin1Char(';')));
    m_columnFields->setText(o->crossTab.columnFields.join(QLatin1Char(';')));
    m_valueField->setText(o->crossTab.valueField);
    m_aggregate->setCurrentIndex(int(o->crossTab.aggregate));
    m_totals->setChecked(o->crossTab.totals);
    m_cellWidth->setValue(o->crossTab.cellWidth / 10.0);
    m_loading = false;
}

} // namespace platform::report
