#pragma once
#include "platform/report/export/ExportFilter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Shared pieces of the file export filters.
namespace platform::report {

// The file an export writes: with showDialog the save dialog proposes the filter's file
// name (or the report's title) and an empty text means the user cancelled; without it
// the filter's file name is used and an empty one is an error.
QString exportTarget(const ExportFilter& filter, const PreparedReport& report, const QString& filterText);

// Writes the whole file or nothing (an existing file is replaced). Throws on failure.
void writeExportFile(const QString& path, const QByteArray& bytes);

// A base name for files derived from a report (title without characters a file name cannot hold).
QString reportBaseName(const PreparedReport& report);

// The texts of a prepared report laid out as a matrix: one column per distinct left edge
// over the whole report, one row per distinct top edge within a page. Empty texts are left out.
struct TextGrid {
    struct Cell {
        QString text;
        int alignment = 0;
    };
    int columns = 0;
    // pages -> rows -> cells (each row has `columns` cells)
    QVector<QVector<QVector<Cell>>> pages;
};
TextGrid buildTextGrid(const PreparedReport& report);

} // namespace platform::report
