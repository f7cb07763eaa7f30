#pragma once
#include "platform/cube/Cube.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace platform::cube {

// Where a field of the cube stands in a slice.
enum class Area { Hidden, Rows, Columns, Filter };
QString areaName(Area a); // "hidden", "rows", "columns", "filter"
bool areaFromName(const QString& name, Area* out);

enum class SortBy { Label, Measure };

struct FieldSettings {
    QString name;
    Area area = Area::Hidden;
    bool totals = true;          // a subtotal line (column) after each of its values' groups
    SortBy sortBy = SortBy::Label;
    int sortMeasure = 0;         // SortBy::Measure: index of the measure
    bool descending = false;
    QStringList hiddenValues;    // value keys (valueKey) unticked in its value list
    bool operator==(const FieldSettings& o) const;
};

struct MeasureSettings {
    QString field;               // "" with Count: every row
    Aggregate aggregate = Aggregate::Sum;
    QString caption;             // "" for the standard one
    bool operator==(const MeasureSettings& o) const
    {
        return field == o.field && aggregate == o.aggregate && caption == o.caption;
    }
};

// Everything a slice layout holds; the fields' order inside an area is the order of levels.
struct SliceSettings {
    std::vector<FieldSettings> fields;
    std::vector<MeasureSettings> measures;
    bool rowGrandTotal = true;
    bool columnGrandTotal = true;
    bool autoFilter = true;
    int columnWidth = 100;
    int rowHeight = 20;

    QStringList fieldsIn(Area area) const;
    const FieldSettings* find(const QString& name) const; // case-blind
    FieldSettings* find(const QString& name);
    bool operator==(const SliceSettings& o) const;
};

// The text that names a value in layouts and filters: stable across runs and locales.
// Null values have the key "\N" (a text equal to it is written "\\N").
QString valueKey(const QVariant& value, DataType type);

} // namespace platform::cube
