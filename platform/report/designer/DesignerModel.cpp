/*
 * Holds the template being designed, the selection of bands and report objects, the dialog
 * selection and the undo history. Edits go through change or pushChange, which put the whole
 * template and selection from before and after the edit into a SnapshotCommand on a QUndoStack.
 * Pushing runs redo, and both undo and redo call restore, which replaces the template, checks the
 * selection against it and emits the change signals. The modified state is the stack's clean state
 * plus a separate flag for storage settings, which change outside the undo history.
 */
#include "platform/report/designer/DesignerModel.h"

#include <QUndoStack>

namespace platform::report {

namespace {

// One undoable step: the template and the selection before and after it.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(DesignerModel* model, const QString& label, const Template& before, const DesignerSelection& selBefore,
                    const QVector<DesignerSelection>& objsBefore, const Template& after,
                    const DesignerSelection& selAfter, const QVector<DesignerSelection>& objsAfter, int mergeKey)
        : QUndoCommand(label), m_model(model), m_before(before), m_after(after), m_selBefore(selBefore),
          m_selAfter(selAfter), m_objsBefore(objsBefore), m_objsAfter(objsAfter), m_key(mergeKey)
    {
    }

    // Undo and redo swap whole snapshots, so a step needs no knowledge of what the edit did.
    void undo() override { m_model->restore(m_before, m_selBefore, m_objsBefore); }
    void redo() override { m_model->restore(m_after, m_selAfter, m_objsAfter); }
    // A positive merge key becomes the id, so QUndoStack offers consecutive commands with the same
    // id to mergeWith. A key of zero or below gives -1, and such commands never merge.
    int id() const override { return m_key > 0 ? m_key : -1; }

    bool mergeWith(const QUndoCommand* other) override
    {
        // QUndoStack calls this only for a command with the same id; the cast relies on each
        // command pushed with these ids being a SnapshotCommand.
        const auto* o = static_cast<const SnapshotCommand*>(other);
        // Merges only when the new step starts from the selection this one ends with. For example,
        // two nudges of the same object become one step whose undo returns to the state before the
        // first nudge, since m_before is kept.
        if (o->m_key != m_key || o->m_selBefore != m_selAfter || o->m_objsBefore != m_objsAfter)
            return false;
        m_after = o->m_after;
        m_selAfter = o->m_selAfter;
        m_objsAfter = o->m_objsAfter;
        return true;
    }

private:
    DesignerModel* m_model;
    Template m_before;
    Template m_after;
    DesignerSelection m_selBefore;
    DesignerSelection m_selAfter;
    QVector<DesignerSelection> m_objsBefore;
    QVector<DesignerSelection> m_objsAfter;
    int m_key;
};

} // namespace

DesignerModel::DesignerModel(QObject* parent) : QObject(parent), m_undo(new QUndoStack(this))
{
    m_template = newTemplate();
}

DesignerModel::~DesignerModel() = default;

Template DesignerModel::newTemplate()
{
    Template t;
    t.page = PageSettings(); // A4 (210 x 297 mm), portrait, 10 mm margins
    return t;
}

Font DesignerModel::defaultFont()
{
    Font f;
    f.family = QStringLiteral("Arial");
    f.size = 10; // 13 pixels at 96 dots per inch
    f.color = QColor(0, 0, 0);
    return f;
}

// Covers each BandType; a value outside the enum gives an empty caption.
QString DesignerModel::bandCaption(BandType type)
{
    switch (type) {
    case BandType::ReportTitle: return QStringLiteral("Título do relatório");
    case BandType::PageHeader: return QStringLiteral("Cabeçalho de página");
    case BandType::GroupHeader: return QStringLiteral("Cabeçalho de grupo");
    case BandType::MasterData: return QStringLiteral("Dados");
    case BandType::GroupFooter: return QStringLiteral("Rodapé de grupo");
    case BandType::PageFooter: return QStringLiteral("Rodapé de página");
    case BandType::ReportSummary: return QStringLiteral("Sumário");
    case BandType::DetailHeader: return QStringLiteral("Cabeçalho de detalhe");
    case BandType::DetailData: return QStringLiteral("Detalhe");
    case BandType::DetailFooter: return QStringLiteral("Rodapé de detalhe");
    }
    return QString();
}

void DesignerModel::reset(const Template& t)
{
    // The history is cleared first, so commands holding snapshots of the previous template can no
    // longer restore it.
    m_undo->clear();
    m_storageChanged = false;
    m_template = t;
    m_selection = DesignerSelection();
    m_objects.clear();
    m_dialog = -1;
    m_dialogControl = -1;
    // Marks the new template as unmodified.
    m_undo->setClean();
    emit templateChanged();
    emit selectionChanged();
    emit dialogSelectionChanged();
}

bool DesignerModel::isModified() const
{
    return !m_undo->isClean() || m_storageChanged;
}

void DesignerModel::setSaved()
{
    m_storageChanged = false;
    m_undo->setClean();
}

void DesignerModel::setStorage(const TemplateStorage& storage)
{
    // A storage with the same compression and password is ignored and leaves the modified state
    // alone. Otherwise it is stored outside the undo history, and only the flag marks the template
    // modified.
    if (storage.compressed == m_template.storage.compressed && storage.password == m_template.storage.password)
        return;
    m_template.storage = storage;
    m_storageChanged = true;
}

void DesignerModel::select(const DesignerSelection& s)
{
    // A single object becomes the only selected object; a band, or nothing, empties the object
    // list.
    const DesignerSelection v = valid(s);
    setSelectionState(v, v.isObject() ? QVector<DesignerSelection>{v} : QVector<DesignerSelection>());
}

void DesignerModel::setSelectionState(const DesignerSelection& current, const QVector<DesignerSelection>& objects)
{
    // selectionChanged is emitted only on a real change.
    if (current == m_selection && objects == m_objects)
        return;
    m_selection = current;
    m_objects = objects;
    emit selectionChanged();
}

void DesignerModel::toggleObject(const DesignerSelection& s)
{
    const DesignerSelection v = valid(s);
    if (!v.isObject())
        return;
    QVector<DesignerSelection> objects = m_objects;
    // removeAll returns how many entries it removed. Zero means the object was not selected, so it
    // is added and becomes current.
    if (objects.removeAll(v) == 0) {
        objects.append(v);
        setSelectionState(v, objects);
        return;
    }
    // Removing the last object leaves its band selected. Otherwise the current object stays
    // current if it is still selected, else the last remaining object becomes current.
    if (objects.isEmpty())
        setSelectionState(DesignerSelection{v.band, -1}, {});
    else
        setSelectionState(objects.contains(m_selection) ? m_selection : objects.last(), objects);
}

void DesignerModel::selectObjects(const QVector<DesignerSelection>& objects)
{
    const QVector<DesignerSelection> v = validObjects(objects);
    if (v.isEmpty())
        return;
    setSelectionState(v.first(), v);
}

QVector<DesignerSelection> DesignerModel::validObjects(const QVector<DesignerSelection>& objects) const
{
    QVector<DesignerSelection> result;
    for (const DesignerSelection& s : objects)
        if (object(s.band, s.object) && !result.contains(s))
            result.append(s);
    return result;
}

DesignerSelection DesignerModel::valid(const DesignerSelection& s) const
{
    if (s.band < 0 || s.band >= m_template.bands.size())
        return DesignerSelection();
    // An object index past the band's end falls back to the band, and any negative index becomes
    // -1, the band itself. On a band with 3 objects, {2, 7} and {2, -5} both give {2, -1}.
    if (s.object >= m_template.bands[s.band].objects.size())
        return DesignerSelection{s.band, -1};
    return DesignerSelection{s.band, qMax(-1, s.object)};
}

const Band* DesignerModel::band(int index) const
{
    return index >= 0 && index < m_template.bands.size() ? &m_template.bands[index] : nullptr;
}

const ReportObject* DesignerModel::object(int b, int o) const
{
    const Band* bp = band(b);
    return bp && o >= 0 && o < bp->objects.size() ? &bp->objects[o] : nullptr;
}

const Band* DesignerModel::selectedBand() const
{
    return band(m_selection.band);
}

const ReportObject* DesignerModel::selectedObject() const
{
    return object(m_selection.band, m_selection.object);
}

Length DesignerModel::snap(Length value) const
{
    // With snapping off, or a grid of 1 or less, the value is returned unchanged.
    if (!m_snap || m_grid <= 1)
        return value;
    // Rounds the magnitude to the nearest grid multiple, with halves going away from zero, then
    // restores the sign. With a grid of 50: 74 gives 50, 75 gives 100 and -75 gives -100.
    const int sign = value < 0 ? -1 : 1;
    const Length a = value * sign;
    return sign * ((a + m_grid / 2) / m_grid) * m_grid;
}

bool DesignerModel::arrowStep(int key, Qt::KeyboardModifiers modifiers, Length* dx, Length* dy) const
{
    // Ctrl moves by one unit; otherwise the step is the grid when snapping, else 10 units.
    const Length step = modifiers & Qt::ControlModifier ? 1 : (m_snap ? m_grid : 10);
    *dx = *dy = 0;
    switch (key) {
    case Qt::Key_Left: *dx = -step; return true;
    case Qt::Key_Right: *dx = step; return true;
    case Qt::Key_Up: *dy = -step; return true;
    case Qt::Key_Down: *dy = step; return true;
    default: return false;
    }
}

void DesignerModel::restore(const Template& t, const DesignerSelection& s, const QVector<DesignerSelection>& objects)
{
    m_template = t;
    emit templateChanged();
    const DesignerSelection v = valid(s);
    QVector<DesignerSelection> objs = validObjects(objects);
    // The current object must be among the selected objects. If it was dropped the list becomes
    // just that object, and with no current object the list is emptied.
    if (v.isObject() && !objs.contains(v))
        objs = {v};
    if (!v.isObject())
        objs.clear();
    m_selection = v;
    m_objects = objs;
    // Emitted even when the selection is unchanged, because the selected item's values may have
    // changed.
    emit selectionChanged(); // also when unchanged: the selected item's values may have changed
    // The template may have lost dialog pages or controls, so the dialog selection is brought back
    // into range before listeners reload.
    clampDialogSelection();
    emit dialogSelectionChanged();
}

bool DesignerModel::pushChange(const QString& label, const Template& next, const DesignerSelection& after,
                               const QVector<DesignerSelection>& afterObjects, int mergeKey)
{
    // An edit that changes nothing pushes no step but still applies the new selection, and returns
    // false.
    if (next == m_template) {
        setSelectionState(after, afterObjects);
        return false;
    }
    // push calls redo at once, so restore applies next and the after selection through the same
    // path undo and redo use.
    m_undo->push(
        new SnapshotCommand(this, label, m_template, m_selection, m_objects, next, after, afterObjects, mergeKey));
    return true;
}

bool DesignerModel::change(const QString& label, const std::function<void(Template&)>& edit,
                           const DesignerSelection& after, int mergeKey)
{
    Template next = m_template;
    edit(next);
    return pushChange(label, next, after, after.isObject() ? QVector<DesignerSelection>{after} : QVector<DesignerSelection>(),
                      mergeKey);
}

bool DesignerModel::change(const QString& label, const std::function<void(Template&)>& edit,
                           const QVector<DesignerSelection>& afterObjects, int mergeKey)
{
    Template next = m_template;
    edit(next);
    if (afterObjects.isEmpty())
        return pushChange(label, next, DesignerSelection(), {}, mergeKey);
    // The current object stays current when it is still selected.
    const DesignerSelection current = afterObjects.contains(m_selection) ? m_selection : afterObjects.first();
    return pushChange(label, next, current, afterObjects, mergeKey);
}

QString DesignerModel::uniqueName(const QString& prefix) const
{
    // Counts up from 1 until a name is used by no band, report object, dialog page or control,
    // compared without case. With Text1 and text2 taken, the prefix Text gives Text3.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        bool used = false;
        for (const Band& b : m_template.bands) {
            if (b.name.compare(name, Qt::CaseInsensitive) == 0)
                used = true;
            for (const ReportObject& o : b.objects)
                if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                    used = true;
            // Stops scanning bands at the first use; the dialog loop still runs but keeps used
            // true.
            if (used)
                break;
        }
        for (const DialogPage& p : m_template.dialogs) {
            used = used || p.name.compare(name, Qt::CaseInsensitive) == 0;
            for (const DialogControl& c : p.controls)
                used = used || c.name.compare(name, Qt::CaseInsensitive) == 0;
        }
        if (!used)
            return name;
    }
}

// Each of these setters is one named undo step that keeps the current selection.
bool DesignerModel::setPage(const PageSettings& page)
{
    return change(QStringLiteral("Configurar página"), [&](Template& t) { t.page = page; }, m_selection);
}

bool DesignerModel::setQueries(const QVector<QueryDef>& queries)
{
    return change(QStringLiteral("Consultas"), [&](Template& t) { t.queries = queries; }, m_selection);
}

bool DesignerModel::setSettings(const ReportSettings& settings)
{
    return change(QStringLiteral("Propriedades do relatório"), [&](Template& t) { t.settings = settings; },
                  m_selection);
}

} // namespace platform::report
