#include "platform/report/designer/DesignerModel.h"

#include <QUndoStack>

namespace platform::report {

namespace {

// One undoable step: the template and the selection before and after it.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(DesignerModel* model, const QString& label, const Template& before, const DesignerSelection& selBefore,
                    const Template& after, const DesignerSelection& selAfter, int mergeKey)
        : QUndoCommand(label), m_model(model), m_before(before), m_after(after), m_selBefore(selBefore),
          m_selAfter(selAfter), m_key(mergeKey)
    {
    }

    void undo() override { m_model->restore(m_before, m_selBefore); }
    void redo() override { m_model->restore(m_after, m_selAfter); }
    int id() const override { return m_key > 0 ? m_key : -1; }

    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* o = static_cast<const SnapshotCommand*>(other);
        if (o->m_key != m_key || o->m_selBefore != m_selAfter)
            return false;
        m_after = o->m_after;
        m_selAfter = o->m_selAfter;
        return true;
    }

private:
    DesignerModel* m_model;
    Template m_before;
    Template m_after;
    DesignerSelection m_selBefore;
    DesignerSelection m_selAfter;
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
    case BandType::GroupFooter: return 2;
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
    }
    return QString();
}

void DesignerModel::reset(const Template& t)
{
    m_undo->clear();
    m_template = t;
    m_selection = DesignerSelection();
    m_undo->setClean();
    emit templateChanged();
    emit selectionChanged();
}

bool DesignerModel::isModified() const
{
    return !m_undo->isClean();
}

void DesignerModel::setSaved()
{
    m_undo->setClean();
}

void DesignerModel::select(const DesignerSelection& s)
{
    const DesignerSelection v = valid(s);
    if (v == m_selection)
        return;
    m_selection = v;
    emit selectionChanged();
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

void DesignerModel::restore(const Template& t, const DesignerSelection& s)
{
    m_template = t;
    emit templateChanged();
    const DesignerSelection v = valid(s);
    if (v != m_selection) {
        m_selection = v;
        emit selectionChanged();
    } else {
        emit selectionChanged(); // the selected item's values may have changed
    }
}

bool DesignerModel::change(const QString& label, const std::function<void(Template&)>& edit,
                           const DesignerSelection& after, int mergeKey)
{
    Template next = m_template;
    edit(next);
    if (next == m_template && after == m_selection)
        return false;
    if (next == m_template) {
        select(after);
        return false;
    }
    m_undo->push(new SnapshotCommand(this, label, m_template, m_selection, next, after, mergeKey));
    return true;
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

int DesignerModel::insertPosition(BandType type) const
{
    const auto& bands = m_template.bands;
    const int rank = bandRank(type);
    if (rank == 2) {
        const Band* sel = selectedBand();
        if (sel && bandRank(sel->type) == 2) {
            // A group header goes above the selected data band, anything else below it.
            return type == BandType::GroupHeader && sel->type != BandType::GroupHeader ? m_selection.band
                                                                                     : m_selection.band + 1;
        }
    }
    int pos = 0;
    for (int i = 0; i < bands.size(); ++i)
        if (bandRank(bands[i].type) <= rank)
            pos = i + 1;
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
    if (type == BandType::GroupFooter) {
        // Paired with the nearest group header above that has no footer yet.
        const int pos = insertPosition(type);
        for (int i = pos - 1; i >= 0; --i) {
            if (m_template.bands[i].type != BandType::GroupHeader)
                continue;
            bool paired = false;
            for (const Band& other : m_template.bands)
                if (other.type == BandType::GroupFooter &&
                    other.group.compare(m_template.bands[i].name, Qt::CaseInsensitive) == 0)
                    paired = true;
            if (!paired) {
                b.group = m_template.bands[i].name;
                break;
            }
        }
    }
    const int pos = insertPosition(type);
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

bool DesignerModel::nudgeSelected(Length dx, Length dy, bool resize)
{
    const DesignerSelection s = m_selection;
    const ReportObject* o = selectedObject();
    if (!o)
        return false;
    ReportObject x = *o;
    if (resize) {
        const Length least = x.kind == ObjectKind::Line ? 0 : 1;
        x.width = qMax<Length>(least, x.width + dx);
        x.height = qMax<Length>(least, x.height + dy);
    } else {
        x.left = qMax<Length>(0, x.left + dx);
        x.top = qMax<Length>(0, x.top + dy);
    }
    return change(
        resize ? QStringLiteral("Redimensionar objeto") : QStringLiteral("Mover objeto"),
        [&](Template& t) {
            t.bands[s.band].objects[s.object] = x;
            fitBand(t.bands[s.band], x);
        },
        s, MergeNudge);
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
