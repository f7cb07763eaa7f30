#pragma once
#include "platform/report/CrossTab.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Template.h"
#include "platform/script/Value.h"

class QPainter;

// How the engine puts check boxes, gradients, barcodes, charts, cross-tabs and rich texts
// on a prepared page, and how the painter draws the items that only they give. Rectangles
// are in points on the page.
namespace platform::report {

class ReportDataSet;

// Whether a check box's value ticks it: true, a number other than 0, or a text such as
// "S", "Sim", "T", "True", "Y", "Yes", "1" or "X" (case-blind).
bool checkBoxChecked(const script::Value& value);
void placeCheckBox(PreparedPage& page, const QRectF& rect, const ReportObject& object, bool checked);

void placeGradient(PreparedPage& page, const QRectF& rect, const Gradient& gradient);
void drawGradient(QPainter& painter, const GradientItem& item);

// The bars of the encoded data, or the reason in the object's font when the data is bad;
// nothing for empty data.
void placeBarcode(PreparedReport& report, PreparedPage& page, const QRectF& rect, const ReportObject& object,
                  const QString& data);

// The chart's values from the selected rows of the (open) dataset, by default all; throws
// platform::Exception when a field is missing.
ChartItem chartOf(const ReportObject& object, const ReportDataSet& dataSet, const RowSelection& rows = RowSelection());

// A cross-tab as it is printed, one line of cells under the other. Columns that do not fit
// the width follow in further blocks below, each with the row headers and the column header
// lines again; totals stay at the end of each block.
struct CrossTabLines {
    struct Line {
        int block = 0;
        int row = 0; // of the grid
    };
    double rowHeight = 0;
    int headerRows = 0;                 // the first lines of each block
    QVector<QPair<int, int>> blocks;    // each block's value columns [first, last)
    QVector<Line> lines;
    double height() const { return lines.size() * rowHeight; }
    bool isHeader(int line) const { return lines[line].row < headerRows; }
};
CrossTabLines crossTabLines(const ReportObject& object, const CrossTabGrid& grid, double width);
// One line's cells, its top-left corner at `at`.
void placeCrossTabLine(PreparedReport& report, PreparedPage& page, const QPointF& at, const ReportObject& object,
                       const CrossTabGrid& grid, const CrossTabLines& lines, int line);

} // namespace platform::report
