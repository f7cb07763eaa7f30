#include "platform/report/designer/DesignerModel.h"

#include "platform/report/TemplateFile.h"

#include <QUndoStack>

#include <algorithm>
#include <cmath>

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

    void undo() override { m_model->restore(m_before, m_selBefore, m_objsBefore); }
    void redo() override { m_model->restore(m_after, m_selAfter, m_objsAfter); }
    int id() const override { return m_key > 0 ? m_key : -1; }

    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* o = static_cast<const SnapshotCommand*>(other);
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

// Where a band type goes among the others: lower ranks above higher ones.
int bandRank(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return 0;
    case BandType::PageHeader: return 1;
    case BandType::GroupHeader:
    case BandType::MasterData:
    case BandType::GroupFooter:
    case BandType::DetailHeader:
    case BandType::DetailData:
    case BandType::DetailFooter: return 2;
    case BandType::ReportSummary: return 3;
    case BandType::PageFooter: return 4;
    }
    return 2;
}

Length defaultBandHeight(BandType t)
{
    switch (t) {
    case BandType::ReportTitle: return 200;
    case BandType::PageHeader: return 100;
    case BandType::GroupHeader: return 80;
    case BandType::MasterData: return 60;
    case BandType::GroupFooter: return 80;
    case BandType::PageFooter: return 100;
    case BandType::ReportSummary: return 100;
    case BandType::DetailHeader:
    case BandType::DetailFooter: return 60;
    case BandType::DetailData: return 50;
    }
    return 100;
}

QString bandPrefix(BandType t)
{
    QString n = bandTypeName(t);
    n[0] = n[0].toUpper();
    return n;
}

QString objectPrefix(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Text: return QStringLiteral("Memo");
    case ObjectKind::Line: return QStringLiteral("Line");
    case ObjectKind::Rectangle: return QStringLiteral("Shape");
    case ObjectKind::Picture: return QStringLiteral("Picture");
    case ObjectKind::CheckBox: return QStringLiteral("CheckBox");
    case ObjectKind::RichText: return QStringLiteral("Rich");
    case ObjectKind::Barcode: return QStringLiteral("Barcode");
    case ObjectKind::Chart: return QStringLiteral("Chart");
    case ObjectKind::CrossTab: return QStringLiteral("Cross");
    }
    return QStringLiteral("Object");
}

enum MergeKeys { MergeNudge = 1 };

// The bands of the data sections, read as the engine reads them: group headers gather above
// a data band, and group footers below it belong to that data band's headers (by name, or
// innermost first).
struct Section {
    int master = -1;
    QVector<int> headers; // outermost first
    QVector<int> footers; // by header level, -1 when none
    int last = -1;        // the section's lowest band
};

QVector<Section> sectionsOf(const QVector<Band>& bands, QVector<int>* sectionOfBand = nullptr)
{
    QVector<Section> result;
    QVector<int> pending;
    int current = -1;
    if (sectionOfBand)
        sectionOfBand->fill(-1, bands.size());
    for (int i = 0; i < bands.size(); ++i) {
        const Band& b = bands[i];
        switch (b.type) {
        case BandType::GroupHeader:
            current = -1;
            pending.append(i);
            break;
        case BandType::MasterData: {
            Section s;
            s.master = i;
            s.headers = pending;
            s.footers = QVector<int>(pending.size(), -1);
            s.last = i;
            pending.clear();
            result.append(s);
            current = result.size() - 1;
            if (sectionOfBand) {
                for (int h : s.headers)
                    (*sectionOfBand)[h] = current;
                (*sectionOfBand)[i] = current;
            }
            break;
        }
        case BandType::GroupFooter: {
            if (current < 0)
                break;
            Section& s = result[current];
            int level = -1;
            if (!b.group.isEmpty()) {
                for (int k = 0; k < s.headers.size(); ++k)
                    if (bands[s.headers[k]].name.compare(b.group, Qt::CaseInsensitive) == 0)
                        level = k;
            } else {
                for (int k = s.headers.size() - 1; k >= 0 && level < 0; --k)
                    if (s.footers[k] < 0)
                        level = k;
            }
            if (level >= 0 && s.footers[level] < 0) {
                s.footers[level] = i;
                s.last = i;
                if (sectionOfBand)
                    (*sectionOfBand)[i] = current;
            }
            break;
        }
        default: break;
        }
    }
    return result;
}

// The name prefix of a copied object ("Memo12" -> "Memo").
QString namePrefix(const QString& name)
{
    int end = name.size();
    while (end > 0 && name[end - 1].isDigit())
        --end;
    return end > 0 ? name.left(end) : QStringLiteral("Object");
}

// A band grows to hold an object placed or sized below its lower edge.
void fitBand(Band& b, const ReportObject& o)
{
    b.height = qMax(b.height, o.top + qMax<Length>(0, o.height));
}

} // namespace

LengthRect defaultObjectSize(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text: return {0, 0, 400, 50};
    case ObjectKind::Line: return {0, 0, 500, 0};
    case ObjectKind::Rectangle: return {0, 0, 400, 200};
    case ObjectKind::Picture: return {0, 0, 300, 300};
    case ObjectKind::CheckBox: return {0, 0, 50, 50};
    case ObjectKind::RichText: return {0, 0, 600, 200};
    case ObjectKind::Barcode: return {0, 0, 500, 200};
    case ObjectKind::Chart: return {0, 0, 800, 500};
    case ObjectKind::CrossTab: return {0, 0, 800, 200};
    }
    return {0, 0, 200, 100};
}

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
    m_undo->clear();
    m_storageChanged = false;
    m_template = t;
    m_selection = DesignerSelection();
    m_objects.clear();
    m_undo->setClean();
    emit templateChanged();
    emit selectionChanged();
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
    if (storage.compressed == m_template.storage.compressed && storage.password == m_template.storage.password)
        return;
    m_template.storage = storage;
    m_storageChanged = true;
}

void DesignerModel::select(const DesignerSelection& s)
{
    const DesignerSelection v = valid(s);
    setSelectionState(v, v.isObject() ? QVector<DesignerSelection>{v} : QVector<DesignerSelection>());
}

void DesignerModel::setSelectionState(const DesignerSelection& current, const QVector<DesignerSelection>& objects)
{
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
    if (objects.removeAll(v) == 0) {
        objects.append(v);
        setSelectionState(v, objects);
        return;
    }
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
    if (!m_snap || m_grid <= 1)
        return value;
    const int sign = value < 0 ? -1 : 1;
    const Length a = value * sign;
    return sign * ((a + m_grid / 2) / m_grid) * m_grid;
}

void DesignerModel::restore(const Template& t, const DesignerSelection& s, const QVector<DesignerSelection>& objects)
{
    m_template = t;
    emit templateChanged();
    const DesignerSelection v = valid(s);
    QVector<DesignerSelection> objs = validObjects(objects);
    if (v.isObject() && !objs.contains(v))
        objs = {v};
    if (!v.isObject())
        objs.clear();
    m_selection = v;
    m_objects = objs;
    emit selectionChanged(); // also when unchanged: the selected item's values may have changed
}

bool DesignerModel::pushChange(const QString& label, const Template& next, const DesignerSelection& after,
                               const QVector<DesignerSelection>& afterObjects, int mergeKey)
{
    if (next == m_template) {
        setSelectionState(after, afterObjects);
        return false;
    }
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
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        bool used = false;
        for (const Band& b : m_template.bands) {
            if (b.name.compare(name, Qt::CaseInsensitive) == 0)
                used = true;
            for (const ReportObject& o : b.objects)
                if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                    used = true;
            if (used)
                break;
        }
        if (!used)
            return name;
    }
}

int DesignerModel::insertPosition(BandType type, int* pairedHeader) const
{
    const auto& bands = m_template.bands;
    const int rank = bandRank(type);
    *pairedHeader = -1;
    const int sel = m_selection.band;
    const Band* selected = selectedBand();
    if (rank == 2 && selected && bandRank(selected->type) == 2) {
        QVector<int> sectionOfBand;
        const QVector<Section> sections = sectionsOf(bands, &sectionOfBand);
        const Section* section = sectionOfBand[sel] >= 0 ? &sections[sectionOfBand[sel]] : nullptr;
        switch (type) {
        case BandType::GroupHeader:
            // Above the data band (the innermost group), or inside the selected group.
            if (selected->type == BandType::GroupHeader)
                return sel + 1;
            if (section)
                return section->master;
            return sel + 1;
        case BandType::MasterData: {
            // Under group headers that have no data band yet; else after the whole section.
            if (selected->type == BandType::GroupHeader && !section) {
                int pos = sel + 1;
                while (pos < bands.size() && bands[pos].type == BandType::GroupHeader)
                    ++pos;
                return pos;
            }
            return section ? section->last + 1 : sel + 1;
        }
        case BandType::GroupFooter: {
            if (!section)
                break;
            // The footer of the selected group header, else of the innermost group without one.
            int level = -1;
            if (selected->type == BandType::GroupHeader)
                level = section->headers.indexOf(sel);
            else
                for (int k = section->headers.size() - 1; k >= 0 && level < 0; --k)
                    if (section->footers[k] < 0)
                        level = k;
            if (level < 0 || section->footers[level] >= 0)
                return section->last + 1;
            *pairedHeader = section->headers[level];
            // Below the data band and below the footers of the groups inside this one.
            int pos = section->master + 1;
            for (int k = level + 1; k < section->footers.size(); ++k)
                pos = qMax(pos, section->footers[k] + 1);
            return pos;
        }
        default: break;
        }
    }
    int pos = 0;
    for (int i = 0; i < bands.size(); ++i)
        if (bandRank(bands[i].type) <= rank)
            pos = i + 1;
    if (type == BandType::GroupFooter) {
        // At the end of the data sections: the footer of the last section's innermost open group.
        const QVector<Section> sections = sectionsOf(bands);
        if (!sections.isEmpty() && sections.last().last == pos - 1) {
            const Section& s = sections.last();
            for (int k = s.headers.size() - 1; k >= 0 && *pairedHeader < 0; --k)
                if (s.footers[k] < 0)
                    *pairedHeader = s.headers[k];
        }
    }
    return pos;
}

int DesignerModel::addBand(BandType type, const QString& dataSet)
{
    Band b;
    b.type = type;
    b.name = uniqueName(bandPrefix(type));
    b.height = defaultBandHeight(type);
    if (type == BandType::MasterData)
        b.dataSet = dataSet;
    if (type == BandType::DetailData || type == BandType::DetailHeader || type == BandType::DetailFooter)
        return addDetailBand(b, dataSet);
    int header = -1;
    const int pos = insertPosition(type, &header);
    if (type == BandType::GroupFooter && header >= 0)
        b.group = m_template.bands[header].name;
    change(QStringLiteral("Inserir banda"), [&](Template& t) { t.bands.insert(pos, b); }, DesignerSelection{pos, -1});
    return pos;
}

// A detail band goes below the selected data band (its master); a detail header above, and
// a detail footer below, the selected detail band. -1 when the selection is not such a band.
int DesignerModel::addDetailBand(Band b, const QString& dataSet)
{
    const int sel = m_selection.band;
    const Band* selected = band(sel);
    if (!selected || selected->name.isEmpty())
        return -1;
    int pos = sel + 1;
    if (b.type == BandType::DetailData) {
        if (!isDataBand(selected->type))
            return -1;
        b.dataSet = dataSet;
    } else {
        if (selected->type != BandType::DetailData)
            return -1;
        if (b.type == BandType::DetailHeader)
            pos = sel;
    }
    b.master = selected->name;
    change(QStringLiteral("Inserir banda"), [&](Template& t) { t.bands.insert(pos, b); }, DesignerSelection{pos, -1});
    return pos;
}

int DesignerModel::addObject(int bandIndex, ObjectKind kind, const LengthRect& place)
{
    const Band* b = band(bandIndex);
    if (!b)
        return -1;
    ReportObject o;
    o.kind = kind;
    o.name = uniqueName(objectPrefix(kind));
    const LengthRect def = defaultObjectSize(kind);
    o.left = qMax<Length>(0, place.left);
    o.top = qMax<Length>(0, place.top);
    o.width = place.width > 0 ? place.width : def.width;
    o.height = place.height > 0 || kind == ObjectKind::Line ? place.height : def.height;
    if (kind == ObjectKind::Line && place.width == 0 && place.height == 0)
        o.width = def.width;
    o.font = m_newFont;
    if (kind == ObjectKind::Rectangle)
        o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
    if (kind == ObjectKind::Line)
        o.frame.width = 3;
    const int index = b->objects.size();
    change(QStringLiteral("Inserir objeto"),
           [&](Template& t) {
               t.bands[bandIndex].objects.append(o);
               fitBand(t.bands[bandIndex], o);
           },
           DesignerSelection{bandIndex, index});
    return index;
}

bool DesignerModel::removeSelected()
{
    const DesignerSelection s = m_selection;
    if (m_objects.size() > 1) {
        QVector<DesignerSelection> gone = m_objects;
        std::sort(gone.begin(), gone.end(), [](const DesignerSelection& a, const DesignerSelection& b) {
            return a.band != b.band ? a.band > b.band : a.object > b.object;
        });
        return change(
            QStringLiteral("Excluir objetos"),
            [&](Template& t) {
                for (const DesignerSelection& g : gone)
                    t.bands[g.band].objects.removeAt(g.object);
            },
            DesignerSelection{s.band, -1});
    }
    if (s.isObject()) {
        const int remaining = m_template.bands[s.band].objects.size() - 1;
        return change(QStringLiteral("Excluir objeto"),
                      [&](Template& t) { t.bands[s.band].objects.removeAt(s.object); },
                      DesignerSelection{s.band, remaining > 0 ? qMin(s.object, remaining - 1) : -1});
    }
    if (s.isBand()) {
        const QString name = m_template.bands[s.band].name;
        const BandType type = m_template.bands[s.band].type;
        const int remaining = m_template.bands.size() - 1;
        return change(
            QStringLiteral("Excluir banda"),
            [&](Template& t) {
                t.bands.removeAt(s.band);
                // Footers of a removed group header fall back to pairing by nesting.
                if (type == BandType::GroupHeader && !name.isEmpty())
                    for (Band& b : t.bands)
                        if (b.type == BandType::GroupFooter && b.group.compare(name, Qt::CaseInsensitive) == 0)
                            b.group.clear();
            },
            remaining > 0 ? DesignerSelection{qMin(s.band, remaining - 1), -1} : DesignerSelection());
    }
    return false;
}

bool DesignerModel::moveBand(int index, int delta)
{
    const int to = index + delta;
    if (!band(index) || to < 0 || to >= m_template.bands.size() || delta == 0)
        return false;
    DesignerSelection after = m_selection;
    if (after.band == index)
        after.band = to;
    else if (after.band >= qMin(index, to) && after.band <= qMax(index, to))
        after.band += delta > 0 ? -1 : 1;
    return change(QStringLiteral("Mover banda"), [&](Template& t) { t.bands.move(index, to); }, after);
}

bool DesignerModel::setObjectGeometry(int bandIndex, int objectIndex, const LengthRect& place, int toBand)
{
    const ReportObject* o = object(bandIndex, objectIndex);
    if (!o)
        return false;
    if (toBand < 0 || !band(toBand))
        toBand = bandIndex;
    LengthRect r = place;
    const Length least = o->kind == ObjectKind::Line ? 0 : 1; // a line runs right and down
    r.width = qMax<Length>(least, r.width);
    r.height = qMax<Length>(least, r.height);
    r.left = qMax<Length>(0, r.left);
    r.top = qMax<Length>(0, r.top);
    if (toBand == bandIndex) {
        return change(
            QStringLiteral("Mover objeto"),
            [&](Template& t) {
                ReportObject& x = t.bands[bandIndex].objects[objectIndex];
                x.left = r.left;
                x.top = r.top;
                x.width = r.width;
                x.height = r.height;
                fitBand(t.bands[bandIndex], x);
            },
            DesignerSelection{bandIndex, objectIndex});
    }
    ReportObject moved = *o;
    moved.left = r.left;
    moved.top = r.top;
    moved.width = r.width;
    moved.height = r.height;
    const int newIndex = m_template.bands[toBand].objects.size();
    return change(
        QStringLiteral("Mover objeto"),
        [&](Template& t) {
            t.bands[bandIndex].objects.removeAt(objectIndex);
            t.bands[toBand].objects.append(moved);
            fitBand(t.bands[toBand], moved);
        },
        DesignerSelection{toBand, newIndex});
}

bool DesignerModel::editSelectedObjects(const QString& label,
                                        const std::function<void(QVector<ReportObject*>&)>& edit, int mergeKey)
{
    if (m_objects.isEmpty())
        return false;
    const QVector<DesignerSelection> objs = m_objects;
    return change(
        label,
        [&](Template& t) {
            QVector<ReportObject*> list;
            for (const DesignerSelection& s : objs)
                list.append(&t.bands[s.band].objects[s.object]);
            edit(list);
            for (const DesignerSelection& s : objs) {
                ReportObject& x = t.bands[s.band].objects[s.object];
                const Length least = x.kind == ObjectKind::Line ? 0 : 1;
                x.left = qMax<Length>(0, x.left);
                x.top = qMax<Length>(0, x.top);
                x.width = qMax(least, x.width);
                x.height = qMax(least, x.height);
                fitBand(t.bands[s.band], x);
            }
        },
        objs, mergeKey);
}

bool DesignerModel::nudgeSelected(Length dx, Length dy, bool resize)
{
    return editSelectedObjects(
        resize ? QStringLiteral("Redimensionar objeto") : QStringLiteral("Mover objeto"),
        [&](QVector<ReportObject*>& list) {
            for (ReportObject* x : list) {
                if (resize) {
                    const Length least = x->kind == ObjectKind::Line ? 0 : 1;
                    x->width = qMax<Length>(least, x->width + dx);
                    x->height = qMax<Length>(least, x->height + dy);
                } else {
                    x->left = qMax<Length>(0, x->left + dx);
                    x->top = qMax<Length>(0, x->top + dy);
                }
            }
        },
        MergeNudge);
}

bool DesignerModel::moveSelected(Length dx, Length dy)
{
    // The group moves as a whole: no object goes past the band's left or top edge.
    for (const DesignerSelection& s : m_objects) {
        const ReportObject* o = object(s.band, s.object);
        dx = qMax(dx, -o->left);
        dy = qMax(dy, -o->top);
    }
    return editSelectedObjects(QStringLiteral("Mover objetos"), [&](QVector<ReportObject*>& list) {
        for (ReportObject* x : list) {
            x->left += dx;
            x->top += dy;
        }
    });
}

bool DesignerModel::alignSelected(Align how)
{
    if (m_objects.size() < 2)
        return false;
    return editSelectedObjects(QStringLiteral("Alinhar"), [how](QVector<ReportObject*>& list) {
        const ReportObject a = *list.first();
        for (ReportObject* x : list) {
            switch (how) {
            case Align::Left: x->left = a.left; break;
            case Align::Right: x->left = a.left + a.width - x->width; break;
            case Align::Top: x->top = a.top; break;
            case Align::Bottom: x->top = a.top + a.height - x->height; break;
            case Align::HorizontalCenter: x->left = a.left + (a.width - x->width) / 2; break;
            case Align::VerticalCenter: x->top = a.top + (a.height - x->height) / 2; break;
            }
        }
    });
}

bool DesignerModel::sameSizeSelected(SameSize what)
{
    if (m_objects.size() < 2)
        return false;
    return editSelectedObjects(what == SameSize::Width ? QStringLiteral("Mesma largura") : QStringLiteral("Mesma altura"),
                               [what](QVector<ReportObject*>& list) {
                                   const ReportObject a = *list.first();
                                   for (ReportObject* x : list) {
                                       if (what == SameSize::Width)
                                           x->width = a.width;
                                       else
                                           x->height = a.height;
                                   }
                               });
}

bool DesignerModel::distributeSelected(Qt::Orientation direction)
{
    if (m_objects.size() < 3)
        return false;
    const bool horizontal = direction == Qt::Horizontal;
    return editSelectedObjects(QStringLiteral("Distribuir"), [horizontal](QVector<ReportObject*>& list) {
        auto start = [horizontal](const ReportObject* o) { return horizontal ? o->left : o->top; };
        auto size = [horizontal](const ReportObject* o) { return horizontal ? o->width : o->height; };
        QVector<ReportObject*> sorted = list;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const ReportObject* a, const ReportObject* b) { return start(a) < start(b); });
        // Equal gaps between neighbours, the first and the last staying where they are.
        const ReportObject* first = sorted.first();
        const ReportObject* last = sorted.last();
        Length total = 0;
        for (const ReportObject* o : sorted)
            total += size(o);
        const Length span = start(last) + size(last) - start(first);
        const double gap = double(span - total) / (sorted.size() - 1);
        double pos = start(first);
        for (int i = 0; i < sorted.size(); ++i) {
            ReportObject* o = sorted[i];
            if (i > 0 && i < sorted.size() - 1)
                (horizontal ? o->left : o->top) = Length(std::lround(pos));
            pos += size(o) + gap;
        }
    });
}

bool DesignerModel::bringSelectedToFront()
{
    return reorderSelected(true);
}

bool DesignerModel::sendSelectedToBack()
{
    return reorderSelected(false);
}

bool DesignerModel::reorderSelected(bool toFront)
{
    if (m_objects.isEmpty())
        return false;
    QVector<DesignerSelection> after;
    Template next = m_template;
    QVector<int> bandsTouched;
    for (const DesignerSelection& s : m_objects)
        if (!bandsTouched.contains(s.band))
            bandsTouched.append(s.band);
    // Selected objects keep their order among themselves; each band is rebuilt.
    QVector<QPair<DesignerSelection, int>> moved; // old selection -> new index
    for (int b : bandsTouched) {
        const QVector<ReportObject>& old = m_template.bands[b].objects;
        QVector<int> chosen, others;
        for (int k = 0; k < old.size(); ++k)
            (m_objects.contains(DesignerSelection{b, k}) ? chosen : others).append(k);
        const QVector<int> order = toFront ? others + chosen : chosen + others;
        QVector<ReportObject> rebuilt;
        for (int k = 0; k < order.size(); ++k) {
            rebuilt.append(old[order[k]]);
            if (chosen.contains(order[k]))
                moved.append({DesignerSelection{b, order[k]}, k});
        }
        next.bands[b].objects = rebuilt;
    }
    for (const DesignerSelection& s : m_objects)
        for (const auto& m : moved)
            if (m.first == s)
                after.append(DesignerSelection{s.band, m.second});
    const DesignerSelection current = [&] {
        for (const auto& m : moved)
            if (m.first == m_selection)
                return DesignerSelection{m_selection.band, m.second};
        return after.first();
    }();
    return pushChange(toFront ? QStringLiteral("Trazer para a frente") : QStringLiteral("Enviar para trás"), next,
                      current, after, 0);
}

QString DesignerModel::clipboardMimeType()
{
    return QStringLiteral("application/x-gerador-relatorios-objetos");
}

QByteArray DesignerModel::copySelection() const
{
    if (m_objects.isEmpty())
        return QByteArray();
    // A template of one band per source band, in the file format (new object kinds come along).
    Template clip;
    clip.page = m_template.page;
    QVector<int> bandOf;
    for (const DesignerSelection& s : m_objects) {
        int index = bandOf.indexOf(s.band);
        if (index < 0) {
            bandOf.append(s.band);
            Band b;
            b.type = BandType::PageHeader;
            b.name = QStringLiteral("Copia%1").arg(bandOf.size());
            b.height = m_template.bands[s.band].height;
            clip.bands.append(b);
            index = bandOf.size() - 1;
        }
        clip.bands[index].objects.append(m_template.bands[s.band].objects[s.object]);
    }
    return serializeTemplate(clip);
}

QByteArray DesignerModel::cutSelection()
{
    const QByteArray data = copySelection();
    if (data.isEmpty())
        return data;
    if (!removeSelected())
        return QByteArray();
    return data;
}

bool DesignerModel::paste(const QByteArray& data, int bandIndex)
{
    if (bandIndex < 0)
        bandIndex = m_selection.band;
    if (bandIndex < 0 && !m_template.bands.isEmpty())
        bandIndex = 0;
    if (!band(bandIndex) || data.isEmpty())
        return false;
    Template clip;
    try {
        clip = parseTemplate(data, QStringLiteral("clipboard"));
    } catch (const std::exception&) {
        return false;
    }
    QVector<ReportObject> objects;
    for (const Band& b : clip.bands)
        objects += b.objects;
    if (objects.isEmpty())
        return false;
    // Pasted over their own originals they shift by a grid step, so that they are seen.
    const Band& onto = m_template.bands[bandIndex];
    const bool overOriginals = std::all_of(objects.begin(), objects.end(), [&](const ReportObject& o) {
        return std::any_of(onto.objects.begin(), onto.objects.end(), [&](const ReportObject& x) {
            return x.left == o.left && x.top == o.top && x.width == o.width && x.height == o.height;
        });
    });
    if (overOriginals)
        for (ReportObject& o : objects) {
            o.left += m_grid;
            o.top += m_grid;
        }
    Template next = m_template;
    Band& target = next.bands[bandIndex];
    QVector<DesignerSelection> after;
    QStringList taken;
    auto used = [&](const QString& name) {
        if (taken.contains(name, Qt::CaseInsensitive))
            return true;
        for (const Band& b : next.bands) {
            if (b.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
            for (const ReportObject& o : b.objects)
                if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
        }
        return false;
    };
    for (ReportObject o : objects) {
        if (o.name.isEmpty() || used(o.name)) {
            const QString prefix = namePrefix(o.name);
            for (int n = 1;; ++n)
                if (!used(prefix + QString::number(n))) {
                    o.name = prefix + QString::number(n);
                    break;
                }
        }
        taken << o.name;
        target.objects.append(o);
        fitBand(target, o);
        after.append(DesignerSelection{bandIndex, int(target.objects.size() - 1)});
    }
    return pushChange(QStringLiteral("Colar"), next, after.first(), after, 0);
}

bool DesignerModel::addFieldText(int bandIndex, Length x, Length y, const QString& dataSet, const QString& field,
                                 bool withTitle)
{
    if (!band(bandIndex) || field.isEmpty())
        return false;
    const LengthRect size = defaultObjectSize(ObjectKind::Text);
    Template next = m_template;
    QStringList taken;
    auto freeName = [&] {
        for (int n = 1;; ++n) {
            const QString name = QStringLiteral("Memo") + QString::number(n);
            bool used = taken.contains(name, Qt::CaseInsensitive);
            for (const Band& b : next.bands)
                for (const ReportObject& o : b.objects)
                    used = used || o.name.compare(name, Qt::CaseInsensitive) == 0;
            used = used || next.findBand(name);
            if (!used) {
                taken << name;
                return name;
            }
        }
    };
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = freeName();
    o.left = qMax<Length>(0, x);
    o.top = qMax<Length>(0, y);
    o.width = size.width;
    o.height = size.height;
    o.font = m_newFont;
    o.text = dataSet.isEmpty() ? QStringLiteral("[%1]").arg(field) : QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
    next.bands[bandIndex].objects.append(o);
    fitBand(next.bands[bandIndex], o);
    const DesignerSelection placed{bandIndex, int(next.bands[bandIndex].objects.size() - 1)};
    if (withTitle && bandIndex > 0) {
        Band& above = next.bands[bandIndex - 1];
        ReportObject title = o;
        title.name = freeName();
        title.text = field;
        title.font.bold = true;
        title.top = qMax<Length>(0, above.height - title.height);
        above.objects.append(title);
        fitBand(above, title);
    }
    return pushChange(QStringLiteral("Inserir campo"), next, placed, {placed}, 0);
}

bool DesignerModel::setBandHeight(int bandIndex, Length height)
{
    if (!band(bandIndex))
        return false;
    height = qMax<Length>(0, height);
    return change(QStringLiteral("Altura da banda"), [&](Template& t) { t.bands[bandIndex].height = height; },
                  DesignerSelection{bandIndex, -1});
}

bool DesignerModel::setObject(int bandIndex, int objectIndex, const ReportObject& value, const QString& label)
{
    if (!object(bandIndex, objectIndex))
        return false;
    return change(label, [&](Template& t) { t.bands[bandIndex].objects[objectIndex] = value; },
                  DesignerSelection{bandIndex, objectIndex});
}

bool DesignerModel::setBand(int bandIndex, const Band& value, const QString& label)
{
    const Band* old = band(bandIndex);
    if (!old)
        return false;
    const QString oldName = old->name;
    return change(
        label,
        [&](Template& t) {
            t.bands[bandIndex] = value;
            // A renamed group header keeps its footers.
            if (value.type == BandType::GroupHeader && !oldName.isEmpty() &&
                oldName.compare(value.name, Qt::CaseInsensitive) != 0)
                for (Band& b : t.bands)
                    if (b.type == BandType::GroupFooter && b.group.compare(oldName, Qt::CaseInsensitive) == 0)
                        b.group = value.name;
            // A renamed data band keeps its details, a renamed detail its header and footer.
            if (isDataBand(value.type) && !oldName.isEmpty() && oldName.compare(value.name, Qt::CaseInsensitive) != 0)
                for (int i = 0; i < t.bands.size(); ++i)
                    if (i != bandIndex && t.bands[i].master.compare(oldName, Qt::CaseInsensitive) == 0)
                        t.bands[i].master = value.name;
        },
        DesignerSelection{bandIndex, m_selection.band == bandIndex ? m_selection.object : -1});
}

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
