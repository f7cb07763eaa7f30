/*
 * Converts areas to and from their lowercase names, compares field and slice settings, finds a
 * field by name without regard to case, and turns a cell value into a text key. Slice equality
 * relies on fieldsIn for each area's order and on the case-blind find to pair fields. As a result,
 * a field's place in the whole vector does not count, only its place among the fields of its own
 * area.
 */
#include "platform/cube/SliceSettings.h"

#include <QDateTime>

namespace platform::cube {

QString areaName(Area a)
{
    switch (a) {
    case Area::Hidden: return QStringLiteral("hidden");
    case Area::Rows: return QStringLiteral("rows");
    case Area::Columns: return QStringLiteral("columns");
    case Area::Filter: return QStringLiteral("filter");
    }
    return QString();
}

// Matching ignores case, so "ROWS" gives Area::Rows; on an unknown name *out is left as it was and
// the result is false.
bool areaFromName(const QString& name, Area* out)
{
    static const Area all[] = {Area::Hidden, Area::Rows, Area::Columns, Area::Filter};
    for (Area a : all)
        if (areaName(a).compare(name, Qt::CaseInsensitive) == 0) {
            *out = a;
            return true;
        }
    return false;
}

bool FieldSettings::operator==(const FieldSettings& o) const
{
    return name == o.name && area == o.area && totals == o.totals && sortBy == o.sortBy &&
           sortMeasure == o.sortMeasure && descending == o.descending && hiddenValues == o.hiddenValues;
}

QStringList SliceSettings::fieldsIn(Area area) const
{
    QStringList out;
    for (const FieldSettings& f : fields)
        if (f.area == area)
            out << f.name;
    return out;
}

// Returns the first match, so of two fields whose names differ only in case the later one is never
// found; the pointer points into the vector and is valid only until the vector reallocates.
const FieldSettings* SliceSettings::find(const QString& name) const
{
    for (const FieldSettings& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

FieldSettings* SliceSettings::find(const QString& name)
{
    return const_cast<FieldSettings*>(static_cast<const SliceSettings*>(this)->find(name));
}

bool SliceSettings::operator==(const SliceSettings& o) const
{
    // The order of fields matters inside an area only.
    if (fields.size() != o.fields.size())
        return false;
    // Example: {A rows, C filter, B rows} equals {C filter, A rows, B rows}, since each lists A
    // then B in rows; {B rows, A rows, C filter} does not.
    static const Area areas[] = {Area::Rows, Area::Columns, Area::Filter, Area::Hidden};
    for (Area a : areas)
        if (fieldsIn(a) != o.fieldsIn(a))
            return false;
    for (const FieldSettings& f : fields) {
        const FieldSettings* g = o.find(f.name);
        if (!g || !(*g == f))
            return false;
    }
    return measures == o.measures && rowGrandTotal == o.rowGrandTotal &&
           columnGrandTotal == o.columnGrandTotal && autoFilter == o.autoFilter && columnWidth == o.columnWidth &&
           rowHeight == o.rowHeight;
}

QString valueKey(const QVariant& value, DataType type)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("\\N");
    switch (type) {
    case DataType::Integer: return QString::number(value.toLongLong());
    // Seventeen significant digits read back as the same double, so 0.1 becomes
    // "0.10000000000000001" rather than a rounded text.
    case DataType::Float: return QString::number(value.toDouble(), 'g', 17);
    case DataType::BCD: return value.metaType().id() == QMetaType::LongLong ? QString::number(value.toLongLong())
                                                                            : QString::number(value.toDouble(), 'g', 17);
    case DataType::Boolean: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case DataType::Date: return value.toDate().toString(Qt::ISODate);
    case DataType::Time: return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case DataType::DateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case DataType::Blob: return QString::fromLatin1(value.toByteArray().toBase64());
    default: {
        const QString s = value.toString();
        return s == QLatin1String("\\N") ? QStringLiteral("\\\\N") : s;
    }
    }
}

} // namespace platform::cube
