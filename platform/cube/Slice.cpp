/*
 * Holds the editable layout of a cube pivot and recomputes the pivot lazily. Each mutator changes
 * m_settings and calls touch(), which marks the result dirty and emits changed(); result() runs
 * PivotEngine only on the next read. normalize() appends default settings for cube fields that
 * lack an entry, so once the cube is open every field has one. Layout files go through the
 * SliceLayout text format: fields and measures the open cube lacks are dropped before the settings
 * are applied, and failures are reported through the ui message call.
 */
#include "platform/cube/Slice.h"

#include "platform/ui/UserInteraction.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform::cube {

namespace {
void warn(const QString& text, ui::DialogKind kind = ui::DialogKind::Warning)
{
    ui::okMessage(kind, QStringLiteral("Cubo de Decisão"), text);
}
} // namespace

Slice::Slice(Cube* cube, QObject* parent) : QObject(parent), m_cube(cube)
{
    // A newly opened cube may bring new fields, so entries are added before the change is
    // announced.
    connect(cube, &Cube::opened, this, [this] {
        normalize();
        touch();
    });
    connect(cube, &Cube::closed, this, [this] { touch(); });
    // No touch is needed here: m_dirty starts true, so the first result() computes.
    normalize();
}

void Slice::touch()
{
    m_dirty = true;
    emit changed();
}

void Slice::normalize()
{
    // Without an open cube there are no field names, and the settings stay as they are, including
    // fields the cube may lack.
    if (!m_cube->active())
        return;
    for (const QString& name : m_cube->fieldNames())
        if (!m_settings.find(name)) {
            FieldSettings f;
            f.name = name;
            m_settings.fields.push_back(f);
        }
}

void Slice::setSettings(const SliceSettings& settings)
{
    m_settings = settings;
    normalize();
    touch();
}

void Slice::clear()
{
    m_settings = SliceSettings();
    normalize();
    touch();
}

Area Slice::area(const QString& field) const
{
    const FieldSettings* f = m_settings.find(field);
    return f ? f->area : Area::Hidden;
}

void Slice::moveField(const QString& field, Area area, int position)
{
    auto& fs = m_settings.fields;
    auto it = std::find_if(fs.begin(), fs.end(),
                           [&](const FieldSettings& f) { return f.name.compare(field, Qt::CaseInsensitive) == 0; });
    if (it == fs.end())
        return;
    // The field is taken out first, so position counts the other fields of the area; moving within
    // an area works the same way.
    FieldSettings f = *it;
    fs.erase(it);
    f.area = area;
    // Insert before the position-th field of the area (or after its last one).
    int seen = 0;
    auto at = fs.end();
    for (auto i = fs.begin(); i != fs.end(); ++i)
        if (i->area == area) {
            // Example: the area holds A, B and C, and D is moved to position 1: it goes before B.
            // A negative or too large position finds no match.
            if (position >= 0 && seen == position) {
                at = i;
                break;
            }
            ++seen;
        }
    // A position of 0 that found nothing means the area is empty, and the end of the list is used.
    if (at == fs.end() && position != 0) {
        // after the last field of the area, so that the file keeps areas together
        auto last = fs.end();
        for (auto i = fs.begin(); i != fs.end(); ++i)
            if (i->area == area)
                last = i;
        // Right after the last field of the area, even when fields of other areas follow; when the
        // area is empty, at the end.
        at = last == fs.end() ? fs.end() : last + 1;
    }
    fs.insert(at, f);
    touch();
}

void Slice::setTotals(const QString& field, bool on)
{
    if (FieldSettings* f = m_settings.find(field)) {
        f->totals = on;
        touch();
    }
}

void Slice::setGrandTotal(Area axis, bool on)
{
    // Any other area only announces a change.
    if (axis == Area::Rows)
        m_settings.rowGrandTotal = on;
    else if (axis == Area::Columns)
        m_settings.columnGrandTotal = on;
    touch();
}

void Slice::setSort(const QString& field, SortBy by, int measure, bool descending)
{
    if (FieldSettings* f = m_settings.find(field)) {
        f->sortBy = by;
        f->sortMeasure = measure;
        f->descending = descending;
        touch();
    }
}

void Slice::addMeasure(const QString& field, Aggregate aggregate, const QString& caption)
{
    m_settings.measures.push_back(MeasureSettings{field, aggregate, caption});
    touch();
}

void Slice::removeMeasure(int index)
{
    if (index < 0 || index >= measureCount())
        return;
    m_settings.measures.erase(m_settings.measures.begin() + index);
    // Sort indices follow the removal. Example: removing measure 1 turns a sort by measure 1 into
    // a sort by label, moves 3 to 2 and leaves 0.
    for (FieldSettings& f : m_settings.fields)
        if (f.sortBy == SortBy::Measure && f.sortMeasure >= index) {
            if (f.sortMeasure == index)
                f.sortBy = SortBy::Label, f.sortMeasure = 0;
            else
                --f.sortMeasure;
        }
    touch();
}

QString Slice::measureCaption(int index) const
{
    const MeasureSettings& m = m_settings.measures[index];
    if (!m.caption.isEmpty())
        return m.caption;
    // A measure without a field is the row count; the layout reader allows this only for Count.
    if (m.field.isEmpty())
        return aggregateCaption(m.aggregate);
    return QStringLiteral("%1 de %2").arg(aggregateCaption(m.aggregate), m.field);
}

void Slice::setAutoFilter(bool on)
{
    m_settings.autoFilter = on;
    touch();
}

std::vector<QVariant> Slice::fieldValues(const QString& field) const
{
    // An inactive cube or an unknown field gives an empty list.
    const int f = m_cube->active() ? m_cube->fieldIndex(field) : -1;
    return f < 0 ? std::vector<QVariant>() : m_cube->dimension(f).values;
}

bool Slice::isValueVisible(const QString& field, const QVariant& value) const
{
    const FieldSettings* f = m_settings.find(field);
    const int i = m_cube->fieldIndex(field);
    // Unknown fields count as visible.
    if (!f || i < 0)
        return true;
    // Values are compared through valueKey for the field's type, so values with equal keys share
    // one state.
    return !f->hiddenValues.contains(valueKey(value, m_cube->fieldType(i)));
}

void Slice::setValueVisible(const QString& field, const QVariant& value, bool visible)
{
    FieldSettings* f = m_settings.find(field);
    const int i = m_cube->fieldIndex(field);
    if (!f || i < 0)
        return;
    const QString key = valueKey(value, m_cube->fieldType(i));
    // The contains check keeps each key at most once in the list.
    if (visible)
        f->hiddenValues.removeAll(key);
    else if (!f->hiddenValues.contains(key))
        f->hiddenValues << key;
    touch();
}

void Slice::setAllValuesVisible(const QString& field, bool visible)
{
    FieldSettings* f = m_settings.find(field);
    const int i = m_cube->fieldIndex(field);
    if (!f || i < 0)
        return;
    // Showing all clears the list; hiding all lists the key of every value of the dimension.
    f->hiddenValues.clear();
    if (!visible)
        for (const QVariant& v : m_cube->dimension(i).values)
            f->hiddenValues << valueKey(v, m_cube->fieldType(i));
    touch();
}

bool Slice::isFiltered(const QString& field) const
{
    const FieldSettings* f = m_settings.find(field);
    // Unticked values of a hidden field do not count as filtering.
    return f && f->area != Area::Hidden && !f->hiddenValues.isEmpty();
}

void Slice::setDefaultColumnWidth(int w)
{
    m_settings.columnWidth = w;
    touch();
}

void Slice::setDefaultRowHeight(int h)
{
    m_settings.rowHeight = h;
    touch();
}

const PivotResult& Slice::result() const
{
    if (m_dirty) {
        // The old result is passed as previous so that its per-row storage is reused, and the new
        // one is assigned back over it.
        m_result = PivotEngine::compute(*m_cube, m_settings, &m_result);
        m_dirty = false;
    }
    return m_result;
}

std::vector<int> Slice::drillThrough(const AxisLine& row, const AxisLine& column) const
{
    // This may recompute the pivot first, as result() does.
    return result().sourceRows(row, column);
}

bool Slice::applyLayoutText(const QByteArray& text, QString* error, QStringList* dropped)
{
    // A text that cannot be read returns before anything is changed.
    SliceLayoutRead read = readSliceLayout(text);
    if (!read.ok) {
        if (error)
            *error = read.error;
        return false;
    }
    QStringList gone;
    // Fields and measures are checked only against an open cube; with none, the layout is applied
    // whole.
    if (m_cube->active()) {
        auto& fs = read.settings.fields;
        for (auto it = fs.begin(); it != fs.end();) {
            if (m_cube->fieldIndex(it->name) < 0) {
                gone << it->name;
                it = fs.erase(it);
            } else {
                ++it;
            }
        }
        auto& ms = read.settings.measures;
        for (auto it = ms.begin(); it != ms.end();) {
            // Measures without a field count rows and are kept.
            if (!it->field.isEmpty() && m_cube->fieldIndex(it->field) < 0) {
                if (!gone.contains(it->field))
                    gone << it->field;
                it = ms.erase(it);
            } else {
                ++it;
            }
        }
        // Dropped measures may leave sort indices past the end; those fields fall back to sorting
        // by label.
        for (FieldSettings& f : fs)
            if (f.sortBy == SortBy::Measure && f.sortMeasure >= static_cast<int>(ms.size()))
                f.sortBy = SortBy::Label, f.sortMeasure = 0;
    }
    if (dropped)
        *dropped = gone;
    // setSettings also normalizes, adding the cube fields the layout did not name.
    setSettings(read.settings);
    return true;
}

bool Slice::saveLayout(const QString& path)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(layoutText().toUtf8()) < 0 || !f.commit()) {
        warn(QStringLiteral("Não foi possível gravar o layout do cubo de decisão em \"%1\": %2").arg(path, f.errorString()),
             ui::DialogKind::Error);
        return false;
    }
    return true;
}

bool Slice::loadLayout(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("Não foi possível abrir o layout do cubo de decisão \"%1\": %2").arg(path, f.errorString()),
             ui::DialogKind::Error);
        return false;
    }
    // A layout is a few kilobytes; a huge file is not one.
    const QByteArray bytes = f.read(16 * 1024 * 1024 + 1);
    QString error;
    QStringList dropped;
    if (bytes.size() > 16 * 1024 * 1024 || !applyLayoutText(bytes, &error, &dropped)) {
        // A file that is too large, or a reader failure without a message, gets the general text.
        if (error.isEmpty())
            error = QStringLiteral("O arquivo não é um layout de cubo de decisão.");
        warn(QStringLiteral("%1\n%2").arg(QFileInfo(path).fileName(), error));
        return false;
    }
    // Dropped names are only reported; the load still succeeds.
    if (!dropped.isEmpty())
        warn(QStringLiteral("A consulta do cubo não tem os campos a seguir, retirados do layout \"%1\": %2.")
                 .arg(QFileInfo(path).fileName(), dropped.join(QStringLiteral(", "))),
             ui::DialogKind::Information);
    return true;
}

} // namespace platform::cube
