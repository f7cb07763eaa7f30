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

// The chart's values from every row of the (open) dataset; throws platform::Exception
// when a field is missing.
ChartItem chartOf(const ReportObject& object, const ReportDataSet& dataSet);

// A cross-tab's cells from the rectangle's top-left corner, each cellWidth wide.
double crossTabRowHeight(const ReportObject& object);
double crossTabHeight(const ReportObject& object, const CrossTabGrid& grid);
void placeCrossTab(PreparedReport& report, PreparedPage& page, const QRectF& rect, const ReportObject& object,
                   const CrossTabGrid& grid);

} // namespace platform::report
