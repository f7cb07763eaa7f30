/*
 * Prints the pages of a prepared report. It sets up a QPrinter for the named or default printer
 * and may let the user choose the range and options through the interaction seam. It then opens
 * one QPainter and, for each page in range, sets the layout from that page's own size, starts a
 * new sheet and draws the page with PagePainter. If the loop is cancelled with SilentAbort, the
 * whole job is dropped.
 */
#include "platform/report/PrintJob.h"

#include "platform/core/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/preview/ProgressWindow.h"
#include "platform/ui/UserInteraction.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform::report {

namespace {
QPageLayout layoutFor(const PreparedPage& page)
{
    // Pages without a valid size fall back to a fixed portrait size.
    const QSizeF size = page.size.isValid() && !page.size.isEmpty() ? page.size : QSizeF(595.276, 841.89);
    const bool landscape = size.width() > size.height();
    // QPageSize takes the portrait form, and orientation turns it: an 842×595 page becomes 595×842
    // in Landscape. FuzzyMatch lets it match a standard size near those dimensions, and zero
    // margins with setFullPage put the drawing origin at the sheet's corner.
    const QSizeF portrait = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
}
} // namespace

bool PrintJob::print(const PreparedReport& report, const PrintOptions& options, QWidget* parent)
{
    // An empty report counts as printed.
    if (report.pages.isEmpty())
        return true;
    QPrinter printer(QPrinter::HighResolution);
    if (!options.printerName.isEmpty()) {
        if (!QPrinterInfo::availablePrinterNames().contains(options.printerName))
            throw Exception(QStringLiteral("A impressora \"%1\" não foi encontrada.").arg(options.printerName));
        printer.setPrinterName(options.printerName);
    }
    if (!printer.isValid() || printer.printerName().isEmpty())
        throw Exception(QStringLiteral("Nenhuma impressora está instalada."));
    printer.setDocName(options.jobTitle.isEmpty() ? (report.title.isEmpty() ? QStringLiteral("Relatório") : report.title)
                                                  : options.jobTitle);
    printer.setFullPage(true);
    printer.setCopyCount(qMax(1, options.copies));
    printer.setPageLayout(layoutFor(report.pages.first()));
    // Without the dialog, fromPage stays 0, so the range check below prints every page.
    printer.setFromTo(0, 0);

    if (options.showDialog) {
        printer.setFromTo(1, report.pages.size());
        printer.setPrintRange(QPrinter::AllPages);
        if (!ui::current().printDialog(&printer, parent))
            return false;
    }
    int first = 0;
    int last = report.pages.size() - 1;
    // Only an explicit range narrows the output. Example: with 10 pages and 8–15 requested,
    // first=7 and last=9 (0-based).
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(0, printer.fromPage() - 1, last);
        last = qBound(first, printer.toPage() - 1, last);
    }

    Progress progress(options.showProgress, QStringLiteral("Imprimindo..."), last - first + 1);
    // The first page's layout is set before begin; each later page's layout is set before its
    // newPage.
    printer.setPageLayout(layoutFor(report.pages[first]));
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("Não foi possível iniciar a impressão na impressora \"%1\".")
                            .arg(printer.printerName()));
    PagePainter pagePainter;
    try {
        for (int i = first; i <= last; ++i) {
            if (i > first) {
                printer.setPageLayout(layoutFor(report.pages[i]));
                // The painter is ended before throwing, so the printer is not left open.
                if (!printer.newPage()) {
                    painter.end();
                    throw Exception(QStringLiteral("A impressão foi interrompida na página %1.").arg(i + 1));
                }
            }
            painter.save();
            PagePainter::beginPage(painter, printer.resolution());
            pagePainter.drawPage(painter, report, i);
            painter.restore();
            progress.page(i - first + 1, last - first + 1);
        }
    } catch (const SilentAbort&) {
        // Cancelled: the job is dropped, not sent with the pages drawn so far.
        printer.abort();
        if (painter.isActive())
            painter.end();
        throw;
    }
    if (!painter.end())
        throw Exception(QStringLiteral("Não foi possível concluir a impressão na impressora \"%1\".")
                            .arg(printer.printerName()));
    return true;
}

} // namespace platform::report
