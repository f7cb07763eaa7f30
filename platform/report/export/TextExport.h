#pragma once
#include "platform/report/export/ExportFilter.h"

namespace platform::report {

// The report as plain text: texts placed in columns, no frames, no empty lines,
// empty columns left out, Windows-1252 (ANSI), CRLF line ends, a form feed between pages.
class TextExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo de texto"); }
    QString defaultExtension() const override { return QStringLiteral("txt"); }
    void run(const PreparedReport& report) override;

    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
