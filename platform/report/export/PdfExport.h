#pragma once
#include "platform/report/export/ExportFilter.h"
#include "platform/report/export/PdfWriter.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform::report {

// Writes a report to a PDF file page by page: each page is drawn as soon as it is added.
// Nothing exists at the file name before finish().
class PdfDocumentWriter {
public:
    PdfDocumentWriter(const QString& fileName, const PdfSettings& settings);
    ~PdfDocumentWriter();
    PdfDocumentWriter(const PdfDocumentWriter&) = delete;
    PdfDocumentWriter& operator=(const PdfDocumentWriter&) = delete;

    void addPage(const PreparedReport& report, int pageIndex);
    int pageCount() const;
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The PDF filter: every page drawn by PagePainter into a PdfWriter, fonts embedded and subset.
// With showDialog set its options window (file name, compression) runs first through
// the interaction seam; cancelling it ends the command silently (platform::SilentAbort).
class PdfExport : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("Arquivo PDF"); }
    QString defaultExtension() const override { return QStringLiteral("pdf"); }
    void run(const PreparedReport& report) override;

    // Settings the callers set before each export.
    bool compressed = true;   // streams compressed
    bool embedFonts = true;   // the writer embeds every font it uses
    bool background = false;  // an opaque white page behind the content
    QString defaultFolder;    // folder proposed by the dialog for a bare file name
    // Document information.
    QString author = QStringLiteral("Gerador de Relatórios");
    QString subject;
    QString creator = QStringLiteral("Gerador de Relatórios");

    // Writes the report to a PDF file without any window (used by run() and the benchmark).
    // An empty report (no pages) is refused: no file is written.
    static void write(const PreparedReport& report, const QString& fileName, const QString& creator = QString(),
                      const QString& author = QString(), const QString& subject = QString(),
                      const std::function<void(int)>& progress = {});
    static void write(const PreparedReport& report, const QString& fileName, const PdfSettings& settings,
                      const std::function<void(int)>& progress = {});
    // The settings of this filter for a report of that title.
    PdfSettings settings(const QString& title) const;

    // The name with ".pdf" added when it holds no ".pdf" anywhere (case-blind),
    // as the program's own file dialogs do.
    static QString withPdfSuffix(const QString& name);

private:
    bool execDialog(const PreparedReport& report);
};

} // namespace platform::report
