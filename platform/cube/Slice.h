#pragma once
#include "platform/cube/Cube.h"
#include "platform/cube/PivotEngine.h"
#include "platform/cube/SliceLayout.h"
#include "platform/cube/SliceSettings.h"

#include <QObject>

namespace platform::cube {

// The arrangement of a cube's fields (rows, columns, filter area, hidden), its measures,
// totals, sorting and value filters, and the pivot it gives. The pivot is computed when
// first asked for after a change.
class Slice : public QObject {
    Q_OBJECT
public:
    explicit Slice(Cube* cube, QObject* parent = nullptr);
    Cube* cube() const { return m_cube; }

    const SliceSettings& settings() const { return m_settings; }
    void setSettings(const SliceSettings& settings);
    // Clears the layout: every field of the cube hidden, no measure, standard settings.
    void clear();

    // ---- fields
    QStringList fields(Area area) const { return m_settings.fieldsIn(area); }
    Area area(const QString& field) const;
    // Moves a field to an area, at a level position (-1: last). Unknown names are ignored.
    void moveField(const QString& field, Area area, int position = -1);
    void setTotals(const QString& field, bool on);
    void setGrandTotal(Area axis, bool on); // Rows or Columns
    void setSort(const QString& field, SortBy by, int measure = 0, bool descending = false);

    // ---- measures
    int measureCount() const { return static_cast<int>(m_settings.measures.size()); }
    const MeasureSettings& measure(int index) const { return m_settings.measures[index]; }
    void addMeasure(const QString& field, Aggregate aggregate, const QString& caption = QString());
    void removeMeasure(int index);
    // "Soma de VALOR", or the measure's own caption.
    QString measureCaption(int index) const;

    // ---- value filters (automatic filtering)
    bool autoFilter() const { return m_settings.autoFilter; }
    void setAutoFilter(bool on);
    std::vector<QVariant> fieldValues(const QString& field) const; // sorted, null first
    bool isValueVisible(const QString& field, const QVariant& value) const;
    void setValueVisible(const QString& field, const QVariant& value, bool visible);
    void setAllValuesVisible(const QString& field, bool visible);
    // The field is placed (not hidden) and has unticked values: it filters the pivot.
    bool isFiltered(const QString& field) const;

    // ---- display settings
    int defaultColumnWidth() const { return m_settings.columnWidth; }
    void setDefaultColumnWidth(int w);
    int defaultRowHeight() const { return m_settings.rowHeight; }
    void setDefaultRowHeight(int h);

    // ---- the pivot
    const PivotResult& result() const;
    // The cube rows behind a cell (a total included).
    std::vector<int> drillThrough(const AxisLine& row, const AxisLine& column) const;

    // ---- layout files
    QString layoutText() const { return writeSliceLayout(m_settings); }
    // Applies a layout text. Fields and measures the open cube lacks are dropped (their names in
    // *dropped); a text that cannot be read leaves the slice as it was and answers false.
    bool applyLayoutText(const QByteArray& text, QString* error = nullptr, QStringList* dropped = nullptr);
    // Writes the layout file; false with a message (through the ui seam) when it cannot.
    bool saveLayout(const QString& path);
    // Reads a layout file; a message (through the ui seam) tells what was dropped, or why the
    // file cannot be used, in which case the slice stays as it was and the answer is false.
    bool loadLayout(const QString& path);

signals:
    void changed();

private:
    void touch();
    void normalize(); // every cube field present once
    Cube* m_cube;
    SliceSettings m_settings;
    mutable PivotResult m_result;
    mutable bool m_dirty = true;
};

} // namespace platform::cube
