#pragma once
#include "platform/report/export/ExportFilter.h"

#include <QStringList>
#include <QVector>

namespace platform::report {

// A page laid out on the character grid of a matrix printer: one string per line, and per
// character its print attributes (bold, italic, underline).
struct MatrixPage {
    enum Attribute : unsigned char { Bold = 1, Italic = 2, Underline = 4 };
    QStringList lines;
    QVector<QVector<unsigned char>> attributes; // same shape as lines
};

// The report as text for a matrix printer: every text placed at its character cell, cut
// to its frame's width as on the printed page
// (10 characters per inch, 6 lines per inch, times the scales), no frames, no
// pseudographics, a form feed after each page, no empty lines, the blank columns that
// every line of a page starts with left out, Windows-1252 (ANSI), CRLF line ends.
class MatrixTextExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Texto para impressora matricial"); }
    QString defaultExtension() const override { return QStringLiteral("prn"); }
    void run(const PreparedReport& report) override;

    double scaleX = 1.0;
    double scaleY = 1.0;
    bool pageBreaks = true;
    bool emptyLines = false;
    bool leadingBlanks = false;

    // The pages on the character grid, with the settings above.
    QVector<MatrixPage> layout(const PreparedReport& report) const;
    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
