// The dialog pages of the design: the page shown, its selected control, and the steps that
// change them (each one undoable, as every other step).
#include "platform/report/designer/DesignerModel.h"

namespace platform::report {

namespace {

// Gives the prefix that uniqueName turns into a new control's name. A kind outside the listed
// cases falls back to "ctl".
QString controlPrefix(DialogControlKind kind)
{
    switch (kind) {
    case DialogControlKind::Label: return QStringLiteral("lbl");
    case DialogControlKind::Edit: return QStringLiteral("edt");
    case DialogControlKind::Memo: return QStringLiteral("mem");
    case DialogControlKind::CheckBox: return QStringLiteral("chk");
    case DialogControlKind::RadioButton: return QStringLiteral("rdb");
    case DialogControlKind::ComboBox: return QStringLiteral("cmb");
    case DialogControlKind::ListBox: return QStringLiteral("lst");
    case DialogControlKind::DateEdit: return QStringLiteral("dat");
    case DialogControlKind::OkButton: return QStringLiteral("btnOK");
    case DialogControlKind::CancelButton: return QStringLiteral("btnCancelar");
    }
    return QStringLiteral("ctl");
}

// Builds one of the two buttons that every new page starts with. The top is fixed at 480 and the
// size comes from defaultControlSize (250 by 70), so on the default 600-high page a button spans
// 480 to 550. OkButton gets the caption "OK"; any other kind gets "Cancelar".
DialogControl button(DialogControlKind kind, const QString& name, Length left)
{
    DialogControl c;
    c.kind = kind;
    c.name = name;
    c.caption = kind == DialogControlKind::OkButton ? QStringLiteral("OK") : QStringLiteral("Cancelar");
    const LengthRect size = defaultControlSize(kind);
    c.left = left;
    c.top = 480;
    c.width = size.width;
    c.height = size.height;
    return c;
}

} // namespace

// Only width and height carry meaning; left and top are always 0. Memo is 500 by 200, ListBox 400
// by 250, both buttons 250 by 70, and Label, CheckBox and RadioButton 400 by 60. Every other kind
// gets 400 by 65.
LengthRect defaultControlSize(DialogControlKind kind)
{
    switch (kind) {
    case DialogControlKind::Memo: return {0, 0, 500, 200};
    case DialogControlKind::ListBox: return {0, 0, 400, 250};
    case DialogControlKind::OkButton:
    case DialogControlKind::CancelButton: return {0, 0, 250, 70};
    case DialogControlKind::Label:
    case DialogControlKind::CheckBox:
    case DialogControlKind::RadioButton: return {0, 0, 400, 60};
    default: return {0, 0, 400, 65};
    }
}

// Display name of a kind, which addDialogControl also uses as the first caption of labels, check
// boxes and radio buttons. A kind outside the listed cases gives an empty string.
QString DesignerModel::controlCaption(DialogControlKind kind)
{
    switch (kind) {
    case DialogControlKind::Label: return QStringLiteral("Rótulo");
    case DialogControlKind::Edit: return QStringLiteral("Caixa de edição");
    case DialogControlKind::Memo: return QStringLiteral("Memorando");
    case DialogControlKind::CheckBox: return QStringLiteral("Caixa de seleção");
    case DialogControlKind::RadioButton: return QStringLiteral("Botão de opção");
    case DialogControlKind::ComboBox: return QStringLiteral("Caixa de combinação");
    case DialogControlKind::ListBox: return QStringLiteral("Caixa de lista");
    case DialogControlKind::DateEdit: return QStringLiteral("Data");
    case DialogControlKind::OkButton: return QStringLiteral("Botão OK");
    case DialogControlKind::CancelButton: return QStringLiteral("Botão Cancelar");
    }
    return QString();
}

// Returns null for any index outside the list, -1 included, so callers use it both as a range
// check and as a lookup.
const DialogPage* DesignerModel::dialogPage(int page) const
{
    return page >= 0 && page < m_template.dialogs.size() ? &m_template.dialogs[page] : nullptr;
}

// Returns null when the page is invalid or when the control index is out of range on a valid page.
const DialogControl* DesignerModel::dialogControl(int page, int control) const
{
    const DialogPage* p = dialogPage(page);
    return p && control >= 0 && control < p->controls.size() ? &p->controls[control] : nullptr;
}

void DesignerModel::clampDialogSelection()
{
    // The page is checked first because the control check below uses m_dialog. Once the page falls
    // to -1, the control always falls to -1 as well.
    if (!dialogPage(m_dialog))
        m_dialog = -1;
    if (!dialogControl(m_dialog, m_dialogControl))
        m_dialogControl = -1;
}

void DesignerModel::setCurrentDialog(int page)
{
    // An invalid index selects no page. A real change of page always clears the control selection,
    // and picking the page already shown emits no signal.
    const int next = dialogPage(page) ? page : -1;
    if (next == m_dialog)
        return;
    m_dialog = next;
    m_dialogControl = -1;
    emit dialogSelectionChanged();
}

void DesignerModel::selectControl(int control)
{
    // Checked against the page currently shown. An invalid index clears the control selection, and
    // an unchanged value emits nothing.
    const int next = dialogControl(m_dialog, control) ? control : -1;
    if (next == m_dialogControl)
        return;
    m_dialogControl = next;
    emit dialogSelectionChanged();
}

int DesignerModel::addDialogPage()
{
    DialogPage p;
    // The name is made unique from "Dialogo" and doubles as the caption. The new page is 1000 by
    // 600, with OK at left 420 (spanning 420 to 670) and Cancel at left 700 (spanning 700 to 950).
    p.name = uniqueName(QStringLiteral("Dialogo"));
    p.caption = p.name;
    p.width = 1000;
    p.height = 600;
    p.controls << button(DialogControlKind::OkButton, uniqueName(QStringLiteral("btnOK")), 420)
               << button(DialogControlKind::CancelButton, uniqueName(QStringLiteral("btnCancelar")), 700);
    // The size is read before the append, so it is exactly the index the new page receives.
    const int index = m_template.dialogs.size();
    change(QStringLiteral("Inserir página de diálogo"), [&](Template& t) { t.dialogs.append(p); }, DesignerSelection());
    setCurrentDialog(index);
    return index;
}

bool DesignerModel::removeDialogPage(int page)
{
    if (!dialogPage(page))
        return false;
    const bool changed =
        change(QStringLiteral("Excluir página de diálogo"), [&](Template& t) { t.dialogs.removeAt(page); }, DesignerSelection());
    // Selects the page before the removed one. If page 0 was removed, the new first page is
    // selected, or none when the list is now empty. For example, removing page 0 of three selects
    // index 0, which is the former page 1.
    setCurrentDialog(page > 0 ? page - 1 : (m_template.dialogs.isEmpty() ? -1 : 0));
    return changed;
}

int DesignerModel::addDialogControl(int page, DialogControlKind kind, const LengthRect& place)
{
    const DialogPage* p = dialogPage(page);
    if (!p)
        return -1;
    DialogControl c;
    c.kind = kind;
    c.name = uniqueName(controlPrefix(kind));
    const LengthRect def = defaultControlSize(kind);
    // The position is kept 10 units inside the page's right and bottom edges. On a 1000-wide page,
    // left 1200 becomes 990 and -5 becomes 0. On a page narrower than 10, left is pinned to 0.
    c.left = qBound<Length>(0, place.left, qMax<Length>(0, p->width - 10));
    c.top = qBound<Length>(0, place.top, qMax<Length>(0, p->height - 10));
    // A zero or negative size, as from a click without a drag, takes the kind's default size.
    c.width = place.width > 0 ? place.width : def.width;
    c.height = place.height > 0 ? place.height : def.height;
    // Only labels, check boxes, radio buttons and the two buttons get a caption; every other kind
    // starts with none.
    if (kind == DialogControlKind::Label || kind == DialogControlKind::CheckBox || kind == DialogControlKind::RadioButton)
        c.caption = controlCaption(kind);
    else if (kind == DialogControlKind::OkButton)
        c.caption = QStringLiteral("OK");
    else if (kind == DialogControlKind::CancelButton)
        c.caption = QStringLiteral("Cancelar");
    const int index = p->controls.size();
    change(QStringLiteral("Inserir controle"), [&](Template& t) { t.dialogs[page].controls.append(c); }, DesignerSelection());
    // The selection is set directly rather than through setCurrentDialog, so the new control stays
    // selected. The signal is emitted once for both fields.
    m_dialog = page;
    m_dialogControl = index;
    emit dialogSelectionChanged();
    return index;
}

bool DesignerModel::setDialogControl(int page, int control, const DialogControl& value, const QString& label, int mergeKey)
{
    if (!dialogControl(page, control))
        return false;
    DialogControl c = value;
    // Width and height are raised to at least 1. Position and every other field are stored exactly
    // as given. mergeKey is passed through to change unchanged.
    c.width = qMax<Length>(1, c.width);
    c.height = qMax<Length>(1, c.height);
    return change(label, [&](Template& t) { t.dialogs[page].controls[control] = c; }, DesignerSelection(), mergeKey);
}

bool DesignerModel::removeDialogControl(int page, int control)
{
    // An out-of-range page or control returns false and records no step.
    if (!dialogControl(page, control))
        return false;
    return change(QStringLiteral("Excluir controle"), [&](Template& t) { t.dialogs[page].controls.removeAt(control); },
                  DesignerSelection());
}

bool DesignerModel::setDialogPage(int page, const DialogPage& value, const QString& label)
{
    if (!dialogPage(page))
        return false;
    // Only the name, caption, width and height are copied, so the page's controls stay as they
    // were. Size is bounded to 100..10000; a width of 50 becomes 100 and 20000 becomes 10000.
    return change(label,
                  [&](Template& t) {
                      DialogPage& p = t.dialogs[page];
                      p.name = value.name;
                      p.caption = value.caption;
                      p.width = qBound<Length>(100, value.width, 10000);
                      p.height = qBound<Length>(100, value.height, 10000);
                  },
                  DesignerSelection());
}

} // namespace platform::report
