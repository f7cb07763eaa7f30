#pragma once
#include "platform/report/ReportData.h"
#include "platform/report/Template.h"

#include <QString>
#include <QVector>

// The cross-tab object: a dataset's rows crossed by the values of some fields down and
// others across, computed by the cube's pivot engine, as a table of texts.
namespace platform::report {

class ReportDataSet;

struct CrossTabCell {
    QString text;
    bool header = false; // field names and values
    bool total = false;  // a total line or column
    bool number = false; // a value cell (aligned right)
};

struct CrossTabGrid {
    int rows = 0;
    int columns = 0;
    int headerRows = 0;    // the column headers at the top
    int headerColumns = 0; // the row headers at the left
    QVector<CrossTabCell> cells; // row by row
    const CrossTabCell& at(int row, int column) const { return cells[row * columns + column]; }
};

// Reads the selected rows of the (open) dataset, by default all. A field the dataset lacks
// throws platform::Exception.
CrossTabGrid buildCrossTab(const CrossTabSettings& settings, const ReportDataSet& dataSet,
                           const RowSelection& rows = RowSelection());

} // namespace platform::report
