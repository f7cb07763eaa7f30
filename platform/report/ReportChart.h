#pragma once
#include "platform/report/PreparedReport.h"

#include <QColor>
#include <QStringList>

class QPainter;

// The chart object drawn with Qt Charts on any painter (screen, printer, PDF, images).
namespace platform::report {

// Qt Charts reads titles, names and labels as HTML (pictures named in them are loaded from
// disk): text from data goes through these to show as typed.
QString chartText(const QString& text);
QStringList chartTexts(const QStringList& texts);

// The colour of a series (bars, lines) or of a pie's slice, by position.
QColor chartColor(int index);

// Draws the chart in its rectangle; the painter is in points. Needs a QApplication. The texts
// are sized to the rectangle (as large as fit, down to a readable least size), the value axis
// reads in the program's locale and a pie's legend names its slices with their shares. Every
// output (screen, printer, PDF, pictures) gets the same layout.
void drawChart(QPainter& painter, const ChartItem& chart);
// The texts that drawing shows (title, axis labels, legend entries), as laid out.
QStringList chartShownTexts(const ChartItem& chart);

} // namespace platform::report
