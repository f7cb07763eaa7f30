/*
 * Edits the selected dialog page, or its selected control, through a form whose fields write back
 * to the DesignerModel. load copies the model's current page and control into the widgets while
 * m_loading is set, so the signals its setters raise do not reach apply. apply builds a changed
 * copy, checks a control with problemOf, hands it to the model as one named step and reloads. The
 * model's dialogSelectionChanged and templateChanged signals call load again, so the form follows
 * undo, redo and selection. Lengths are held in tenths of a millimetre and shown in millimetres.
 */
#include "platform/report/designer/DesignerDialogPanel.h"

#include "platform/report/TemplateDialogs.h"
#include "platform/ui/UserInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace platform::report {

namespace {

// Builds a length box in millimetres with one decimal, from 0 to 1000 mm, which matches the tenths
// the model stores. Keyboard tracking is off, so typing does not change the value at each
// keystroke.
QDoubleSpinBox* millimetres(QWidget* parent, const QString& name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(1);
    box->setRange(0, 1000);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

DesignerDialogPanel::DesignerDialogPanel(DesignerModel* model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("designerDialogPanel"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    outer->addStretch(1);
    m_kind = new QLabel(this);
    m_kind->setObjectName(QStringLiteral("dlgKind"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("dlgName"));
    m_caption = new QLineEdit(this);
    m_caption->setObjectName(QStringLiteral("dlgCaption"));
    m_items = new QPlainTextEdit(this);
    m_items->setObjectName(QStringLiteral("dlgItems"));
    m_items->setToolTip(QStringLiteral("Um item por linha"));
    m_items->setMaximumHeight(120);
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("dlgValue"));
    m_value->setToolTip(QStringLiteral("Valor padrão: datas como aaaa-mm-dd, caixas de seleção true ou false"));
    m_required = new QCheckBox(QStringLiteral("Obrigatório"), this);
    m_required->setObjectName(QStringLiteral("dlgRequired"));
    m_valueType = new QComboBox(this);
    m_valueType->setObjectName(QStringLiteral("dlgValueType"));
    m_valueType->addItems({QStringLiteral("Texto"), QStringLiteral("Número inteiro"), QStringLiteral("Número")});
    m_left = millimetres(this, QStringLiteral("dlgLeft"));
    m_top = millimetres(this, QStringLiteral("dlgTop"));
    m_width = millimetres(this, QStringLiteral("dlgWidth"));
    m_height = millimetres(this, QStringLiteral("dlgHeight"));
    form->addRow(QStringLiteral("Tipo"), m_kind);
    form->addRow(QStringLiteral("Nome"), m_name);
    form->addRow(QStringLiteral("Legenda"), m_caption);
    form->addRow(QStringLiteral("Itens"), m_items);
    form->addRow(QStringLiteral("Valor padrão"), m_value);
    form->addRow(QString(), m_required);
    form->addRow(QStringLiteral("Tipo do valor"), m_valueType);
    form->addRow(QStringLiteral("Esquerda"), m_left);
    form->addRow(QStringLiteral("Topo"), m_top);
    form->addRow(QStringLiteral("Largura"), m_width);
    form->addRow(QStringLiteral("Altura"), m_height);

    // Every field signal funnels through here. The m_loading check drops the toggled and
    // currentIndexChanged signals that load's own setters raise, which would otherwise write a
    // half-loaded form back to the model.
    auto applyLater = [this] {
        if (!m_loading)
            apply();
    };
    for (QLineEdit* e : {m_name, m_caption, m_value})
        connect(e, &QLineEdit::editingFinished, this, applyLater);
    for (QDoubleSpinBox* b : {m_left, m_top, m_width, m_height})
        connect(b, &QDoubleSpinBox::editingFinished, this, applyLater);
    connect(m_required, &QCheckBox::toggled, this, applyLater);
    connect(m_valueType, &QComboBox::currentIndexChanged, this, applyLater);
    // QPlainTextEdit has no editingFinished, so eventFilter applies the items when the box loses
    // focus; Enter inside the box only starts a new item line.
    m_items->installEventFilter(this);
    // Both signals reload the form, so a selection change, an undo or a redo shows the model's
    // values.
    connect(model, &DesignerModel::dialogSelectionChanged, this, &DesignerDialogPanel::load);
    connect(model, &DesignerModel::templateChanged, this, &DesignerDialogPanel::load);
    load();
}

bool DesignerDialogPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only a focus-out of the items box applies; the event then goes on to the base filter
    // unchanged.
    if (watched == m_items && event->type() == QEvent::FocusOut && !m_loading)
        apply();
    return QWidget::eventFilter(watched, event);
}

void DesignerDialogPanel::load()
{
    m_loading = true;
    const int page = m_model->currentDialog();
    const DialogPage* p = m_model->dialogPage(page);
    const DialogControl* c = m_model->dialogControl(page, m_model->currentControl());
    // With no current page the whole panel is disabled, but the fields are still emptied below.
    setEnabled(p != nullptr);
    const bool control = c != nullptr;
    const bool items = control && (c->kind == DialogControlKind::ComboBox || c->kind == DialogControlKind::ListBox);
    m_kind->setText(control ? DesignerModel::controlCaption(c->kind) : QStringLiteral("Página de diálogo"));
    // A control shows its own name and caption, with no control the page's, and with neither an
    // empty text.
    m_name->setText(control ? c->name : p ? p->name : QString());
    m_caption->setText(control ? c->caption : p ? p->caption : QString());
    m_items->setPlainText(items ? c->items.join(QLatin1Char('\n')) : QString());
    m_items->setEnabled(items);
    m_value->setText(control ? c->value : QString());
    m_value->setEnabled(control && c->hasValue());
    m_required->setChecked(control && c->required);
    m_required->setEnabled(control && c->canBeRequired());
    // The valueType is used directly as the combo index, and apply casts the index back, so the
    // three entries must stay in the enum's order.
    m_valueType->setCurrentIndex(control ? int(c->valueType) : 0);
    m_valueType->setEnabled(control && c->kind == DialogControlKind::Edit);
    // Lengths are stored in tenths of a millimetre: a left of 125 shows as 12.5 mm.
    m_left->setValue(control ? c->left / 10.0 : 0);
    m_top->setValue(control ? c->top / 10.0 : 0);
    m_left->setEnabled(control);
    m_top->setEnabled(control);
    // Width and height are the only lengths a page has, so they fall back to the page's size when
    // no control is selected.
    m_width->setValue(control ? c->width / 10.0 : p ? p->width / 10.0 : 0);
    m_height->setValue(control ? c->height / 10.0 : p ? p->height / 10.0 : 0);
    m_loading = false;
}

QString DesignerDialogPanel::problemOf(const DialogControl& c) const
{
    // Accepts 1 to 64 characters: an ASCII letter or underscore first, then letters, digits or
    // underscores. For example, cliente_1 passes, while 1cliente and "nome cliente" fail. It is
    // compiled once, on the first call.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    // Only controls that hold a value are checked for name form and uniqueness.
    if (c.hasValue() && !identifier.match(c.name).hasMatch())
        return QStringLiteral("O nome \"%1\" não serve para um controle: use letras sem acento, dígitos e _, "
                              "começando por uma letra.")
            .arg(c.name);
    const Template& t = m_model->reportTemplate();
    const DialogControl* same = t.findControl(c.name);
    // The edited control can find itself by name, so a match is a clash only when it is a
    // different control than the model's current one, compared by pointer.
    const DialogControl* current = m_model->dialogControl(m_model->currentDialog(), m_model->currentControl());
    if (c.hasValue() && ((same && same != current) || t.findBand(c.name)))
        return QStringLiteral("Já existe um controle ou banda com o nome \"%1\".").arg(c.name);
    const QString problem = dialogValueProblem(c);
    // Keeps everything after the first ": " of dialogValueProblem's message and adds a prefix: "x:
    // y: z" becomes "Valor padrão inválido: y: z". An empty problem gives an empty result.
    return problem.isEmpty() ? QString() : QStringLiteral("Valor padrão inválido: ") + problem.section(QStringLiteral(": "), 1);
}

void DesignerDialogPanel::apply()
{
    const int page = m_model->currentDialog();
    const DialogPage* p = m_model->dialogPage(page);
    if (!p)
        return;
    const int control = m_model->currentControl();
    const DialogControl* c = m_model->dialogControl(page, control);
    // No selected control means the page itself is edited; only its name, caption and size are
    // taken from the form.
    if (!c) {
        DialogPage next = *p;
        next.name = m_name->text().trimmed();
        next.caption = m_caption->text();
        // Millimetres are turned back into rounded tenths: 12.3 mm becomes 123.
        next.width = Length(qRound(m_width->value() * 10));
        next.height = Length(qRound(m_height->value() * 10));
        m_model->setDialogPage(page, next, QStringLiteral("Página de diálogo"));
        // Reloads so the form shows what the model holds after the step.
        load();
        return;
    }
    DialogControl next = *c;
    next.name = m_name->text().trimmed();
    next.caption = m_caption->text();
    if (next.kind == DialogControlKind::ComboBox || next.kind == DialogControlKind::ListBox) {
        next.items = m_items->toPlainText().split(QLatin1Char('\n'));
        // Trailing empty lines are dropped, so a final newline adds no empty item; empty lines
        // between items stay.
        while (!next.items.isEmpty() && next.items.last().isEmpty())
            next.items.removeLast();
    }
    // A control without a value keeps an empty value, whatever the field holds.
    next.value = c->hasValue() ? m_value->text() : QString();
    // required is only kept for controls that can be required, even if the box was checked.
    next.required = m_required->isChecked() && next.canBeRequired();
    // Only an Edit control keeps the chosen value type; every other kind is forced to Text.
    next.valueType = next.kind == DialogControlKind::Edit ? DialogControl::ValueType(m_valueType->currentIndex())
                                                          : DialogControl::Text;
    next.left = Length(qRound(m_left->value() * 10));
    next.top = Length(qRound(m_top->value() * 10));
    next.width = Length(qRound(m_width->value() * 10));
    next.height = Length(qRound(m_height->value() * 10));
    const QString problem = problemOf(next);
    if (!problem.isEmpty()) {
        ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Aviso"), problem);
        // Reloading puts the model's unchanged values back in every field, not only the refused
        // one.
        load(); // the value kept
        return;
    }
    m_model->setDialogControl(page, control, next, QStringLiteral("Propriedades do controle"));
    load();
}

} // namespace platform::report
