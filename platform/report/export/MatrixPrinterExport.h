#pragma once
#include "platform/report/export/ExportFilter.h"
#include "platform/report/export/MatrixTextExport.h"

namespace platform::report {

// The report for a matrix printer with its escape codes (model 0: the common ESC/P
// commands: reset, bold, italic, underline, form feed), laid out as MatrixTextExport
// lays out text. Sent to a printer's raw queue ("lp -o raw", no shell) or, with
// toFile, written to fileName. With showDialog the printer is chosen in the print dialog.
class MatrixPrinterExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Impressora matricial"); }
    QString defaultExtension() const override { return QStringLiteral("prn"); }
    void run(const PreparedReport& report) override;

    int model = 0;
    bool graphicFrames = false;
    bool toFile = false;
    QString printerName;   // the raw queue; empty: the system's default printer
    int timeOutMs = 60000; // for the print spooler to take the job

    QByteArray render(const PreparedReport& report) const;
    // Hands the bytes to the spooler's raw queue. Throws with the spooler's message on failure.
    void sendToPrinter(const QByteArray& bytes, const QString& title) const;
};

} // namespace platform::report
