#pragma once
#include "platform/report/export/ExportFilter.h"

#include <QDate>

namespace platform::report {

// The report's texts as a dBase III table (.dbf): one character field per column of the
// report (COLUNA1, COLUNA2, ...; as wide as its longest text, at most 254 bytes), one
// record per line of texts, Windows-1252 (ANSI) text.
class DbfExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo DBF"); }
    QString defaultExtension() const override { return QStringLiteral("dbf"); }
    void run(const PreparedReport& report) override;

    QDate date; // the header's date of last update; invalid: today

    QByteArray render(const PreparedReport& report) const;
};

} // namespace platform::report
