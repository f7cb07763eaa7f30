#pragma once
#include "platform/report/export/ExportFilter.h"

#include <QString>

#include <functional>

namespace platform::report {

// The PDF filter: every page drawn by PagePainter into QPdfWriter, fonts embedded.
// With showDialog set its options window (file name, compression) runs first through
// the interaction seam; cancelling it ends the command silently (platform::SilentAbort).
class PdfExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo PDF"); }
    QString defaultExtension() const override { return QStringLiteral("pdf"); }
    void run(const PreparedReport& report) override;

    // Settings the callers set before each export.
    bool compressed = true;   // accepted for the callers; the writer always compresses page content
    bool embedFonts = true;   // the writer embeds every font it uses
    bool background = false;  // page fills are always drawn (reports have no separate background)
    QString defaultFolder;    // folder proposed by the dialog for a bare file name
    // Document information.
    QString author = QStringLiteral("Gerador de Relatórios");
    QString subject;
    QString creator = QStringLiteral("Gerador de Relatórios");

    // Writes the report to a PDF file without any window (used by run() and the benchmark).
    static void write(const PreparedReport& report, const QString& fileName, const QString& creator = QString(),
                      const QString& author = QString(), const QString& subject = QString(),
                      const std::function<void(int)>& progress = {});

private:
    bool execDialog();
};

} // namespace platform::report
