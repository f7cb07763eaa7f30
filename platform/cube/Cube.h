#pragma once
// Decision cube library: a cube over a client dataset's rows, slices that pivot it, a pivot
// grid with its tool bar, a chart and a grid report.
//
// How a window uses it
// --------------------
//   platform::cube::Cube cube;                       // the rows
//   cube.setDataSet(&cdsql);                         // a ClientDataSet with a provider
//   cube.setCaption("01.02 - Vendas");
//   cube.open();     // opens the dataset, reads every row, closes the dataset again; an open
//                    // cube stays as it is; a query error goes to the error box, cube stays closed
//   cube.close();    // drops the rows; setFileName("") forgets a loaded cube file
//
//   platform::cube::Slice slice(&cube);              // the arrangement of the fields
//   slice.clear();                                   // every field hidden, no measure
//   slice.loadLayout(path);  // ".MDS" text file; says (through the ui seam) what it dropped or
//                            // why the file cannot be read, and then leaves the slice unchanged
//   slice.saveLayout(path);  // false (and a message) when the file cannot be written
//
//   widgets/PivotGrid.h: PivotGrid grid(&slice);     // grid.toolBar() is its PivotToolBar;
//       grid.saveSchemeRequested() is raised by the tool bar's save-layout button and by the
//       grid's menu instead of saving; connect it to take over (otherwise nothing is saved).
//   widgets/CubeChart.h: CubeChart chart(&slice);    // bars of the first measure, own tool bar
//   widgets/GridReport.h: GridReport report(&grid);  report.showReport(); // preview
//   Geometry.h: pointInPolygon(point, polygon)       // the pop-up placement test
//
// The engine (Cube, Slice, PivotEngine, SliceLayout, CubeFile, ValueFormat) needs no widgets.
#include "platform/dataset/DataTypes.h"
#include "platform/dataset/PackedArray.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class ClientDataSet;
namespace detail {
struct RowStore;
class Column;
}
}

namespace platform::cube {

// How a measure rolls up the values of its field.
enum class Aggregate { Sum, Count, Average, Min, Max, DistinctCount };
QString aggregateName(Aggregate a);                         // "sum", "count", ... (layout files)
bool aggregateFromName(const QString& name, Aggregate* out); // case-blind
QString aggregateCaption(Aggregate a);                      // "Soma", "Contagem", ...

// Display formats of values without a format of their own.
struct DisplayFormats {
    QString booleans = QStringLiteral("False,True");
    QString date = QStringLiteral("dd/MM/yyyy");
    QString time = QStringLiteral("hh:mm");
    QString dateTime = QStringLiteral("hh:mm dd/MM/yyyy");
    QString floats = QStringLiteral("%2.2n");
    QString currency = QStringLiteral("%2.2m");
    QString integers = QStringLiteral("%g");
    QString percent = QStringLiteral("%2.2n");
};

// The distinct values of one field, sorted (null first), and each row's position among them.
class Dimension {
public:
    std::vector<QVariant> values; // sorted; a null value first when any row is null
    int nullIndex = -1;           // index of the null value, -1 when no row is null
    // The position of a cube row's value among values.
    std::uint32_t code(int row) const;
    // keys[i] = keys[i] * factor + code(first + i), for `count` rows: the tight loops' way in.
    void addCodes(int first, int count, std::uint64_t factor, std::uint64_t* keys) const;
    std::size_t memoryUsed() const;

private:
    friend class Cube;
    detail::PackedInts<false> m_codes; // per cube row, unless the column's text codes serve
    // Texts of a column the cube holds alone: its own codes, each mapped to its position.
    const detail::Column* m_column = nullptr;
    std::vector<std::uint32_t> m_rank; // text code -> position
    const int* m_slots = nullptr;      // cube row -> slot; nullptr: row n is slot n
};

class Cube : public QObject {
    Q_OBJECT
public:
    explicit Cube(QObject* parent = nullptr);
    ~Cube() override;

    // ---- source and state
    void setDataSet(ClientDataSet* dataSet) { m_dataSet = dataSet; }
    ClientDataSet* dataSet() const { return m_dataSet; }
    // Opens the dataset, takes every row and closes the dataset. An open cube is left as it is.
    // A failure is shown in the error box (through the ui seam); the cube stays closed: false.
    bool open();
    void close();
    bool active() const { return m_active; }
    QString lastError() const { return m_lastError; }

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    // The cube file the rows came from ("" when they came from the dataset).
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    // ---- display
    QString nullText() const { return m_nullText; }
    void setNullText(const QString& text) { m_nullText = text; }
    DisplayFormats& displayFormats() { return m_formats; }
    const DisplayFormats& displayFormats() const { return m_formats; }
    QLocale locale() const { return m_locale; }
    void setLocale(const QLocale& locale) { m_locale = locale; }
    // A value of a field as the grid shows it (null: nullText()).
    QString displayText(const QVariant& value, DataType type) const;
    // A measure's value: integers for integer sums, counts and distinct counts, else fractions.
    QString measureText(double value, bool integral) const;

    // ---- fields and rows
    int fieldCount() const;
    QString fieldName(int field) const;
    DataType fieldType(int field) const;
    int fieldIndex(const QString& name) const; // case-blind; -1 when absent
    QStringList fieldNames() const;
    int rowCount() const { return m_rowCount; }
    QVariant value(int row, int field) const;
    bool isNull(int row, int field) const;
    // The numeric value of a cell for the measures (a date is its day number; null: 0).
    double number(int row, int field) const;
    bool isNumeric(int field) const; // integer, float and exact decimal types: summed and averaged
    bool isIntegral(int field) const;
    // A date field's value from its day number (number() and the measures).
    static QVariant dateOfNumber(double number, DataType type);
    // The storage of a field and the slot of each cube row in it, for tight loops.
    const detail::Column& column(int field) const;
    // Slot per cube row; empty when row n is slot n (rows as read, the usual case).
    const std::vector<int>& rowSlots() const { return m_rows; }
    int slotOf(int row) const { return m_rows.empty() ? row : m_rows[static_cast<std::size_t>(row)]; }
    // The field's distinct values and row codes, built on first use and kept while open.
    const Dimension& dimension(int field) const;

    // ---- loading rows without a dataset (cube files, tests)
    struct ColumnData {
        QString name;
        DataType type = DataType::String;
        std::vector<QVariant> values;
    };
    void setRows(const std::vector<ColumnData>& columns);
    // Approximate bytes held by the rows and the built dimensions.
    std::size_t memoryUsed() const;

    // ---- cube file: the rows and a slice layout text in one file
    bool saveToFile(const QString& path, const QString& layoutText, QString* error = nullptr) const;
    // Replaces the rows (cube left open) and sets fileName(); the layout text is handed back.
    bool loadFromFile(const QString& path, QString* layoutText, QString* error = nullptr);

signals:
    void opened();
    void closed();
    void captionChanged();

private:
    void adopt(std::shared_ptr<detail::RowStore> store);
    ClientDataSet* m_dataSet = nullptr;
    std::shared_ptr<detail::RowStore> m_store;
    std::vector<int> m_rows; // store slots in order; empty when they are 0, 1, 2...
    int m_rowCount = 0;
    bool m_exclusive = false; // nobody else holds the rows: dimensions may read the columns' codes
    mutable std::vector<std::unique_ptr<Dimension>> m_dims;
    bool m_active = false;
    QString m_caption;
    QString m_fileName;
    QString m_lastError;
    QString m_nullText = QStringLiteral("[Null]");
    DisplayFormats m_formats;
    QLocale m_locale{QLocale::Portuguese, QLocale::Brazil};
};

} // namespace platform::cube
