/*
 * Turns a report into bytes for a matrix printer and delivers them. render asks MatrixTextExport
 * for the text grid, keeping empty lines and leading blanks. It writes each line in Windows-1252,
 * with escape codes wherever the bold, italic or underline attributes change. Lines end with CR LF
 * and pages with a form feed. run either writes these bytes to a file or pipes them into lp for a
 * raw queue through sendToPrinter.
 */
#include "platform/report/export/MatrixPrinterExport.h"

#include "platform/core/Exception.h"
#include "platform/core/TextDecoding.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/report/preview/ProgressWindow.h"
#include "platform/ui/UserInteraction.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

namespace platform::report {

namespace {
const QByteArray kEsc("\x1b", 1);

// Emits escape codes only for the attribute bits that differ between `from` and `to`: ESC E/F for
// bold, ESC 4/5 for italic, and ESC - followed by a byte 1 or 0 for underline.
QByteArray switchTo(unsigned char from, unsigned char to)
{
    QByteArray out;
    auto toggle = [&](unsigned char bit, const char* on, const char* off) {
        if ((from & bit) != (to & bit))
            out += kEsc + ((to & bit) ? on : off);
    };
    toggle(MatrixPage::Bold, "E", "F");
    toggle(MatrixPage::Italic, "4", "5");
    if ((from & MatrixPage::Underline) != (to & MatrixPage::Underline))
        out += kEsc + QByteArray("-") + char((to & MatrixPage::Underline) ? 1 : 0);
    return out;
}
} // namespace

QByteArray MatrixPrinterExport::render(const PreparedReport& report) const
{
    MatrixTextExport grid;
    grid.emptyLines = true; // the printer moves down line by line
    // Leading blanks are kept so each text stays at the column the layout gave it.
    grid.leadingBlanks = true;
    QByteArray out = kEsc + "@"; // reset
    for (const MatrixPage& page : grid.layout(report)) {
        for (int i = 0; i < page.lines.size(); ++i) {
            const QString& line = page.lines[i];
            const QVector<unsigned char>& attrs = page.attributes[i];
            unsigned char current = 0;
            int start = 0;
            // Runs one column past the line's end with attribute 0. This flushes the last stretch
            // and switches every attribute off before the line ends, so "ab" in bold gives ESC E,
            // "ab", ESC F.
            for (int c = 0; c <= line.size(); ++c) {
                const unsigned char a = c < line.size() ? attrs[c] : 0;
                if (c == line.size() || a != current) {
                    out += toWindows1252(line.mid(start, c - start));
                    out += switchTo(current, a);
                    current = a;
                    start = c;
                }
            }
            out += "\r\n";
        }
        out += '\f';
    }
    return out;
}

void MatrixPrinterExport::sendToPrinter(const QByteArray& bytes, const QString& title) const
{
    // Always a named queue: lp without one would pick whatever its environment names.
    const QString queue = printerName.isEmpty() ? QPrinterInfo::defaultPrinterName() : printerName;
    if (queue.isEmpty())
        throw Exception(QStringLiteral("Nenhuma impressora foi escolhida e o sistema não tem impressora padrão."));
    // A name that begins with '-' is refused so that lp cannot read it as an option.
    if (queue.startsWith(QLatin1Char('-')))
        throw Exception(QStringLiteral("Nome de impressora inválido: \"%1\".").arg(queue));
    QStringList args;
    args << QStringLiteral("-d") << queue << QStringLiteral("-o") << QStringLiteral("raw");
    if (!title.isEmpty())
        args << QStringLiteral("-t") << title;
    QProcess lp;
    lp.setProgram(QStringLiteral("lp"));
    lp.setArguments(args);
    lp.start();
    // Fails when lp cannot be started within the time limit.
    if (!lp.waitForStarted(timeOutMs))
        throw Exception(QStringLiteral("Não foi possível enviar o relatório à impressora: o comando lp não está disponível."));
    lp.write(bytes);
    // Closing the write channel ends lp's input, so it can finish.
    lp.closeWriteChannel();
    if (!lp.waitForFinished(timeOutMs)) {
        // After a time-out the process is killed and waited on briefly before the error is raised.
        lp.kill();
        lp.waitForFinished(5000);
        throw Exception(QStringLiteral("A impressora não respondeu a tempo."));
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        // The spooler's error output, if there is any, is added to the message.
        const QString why = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
        throw Exception(QStringLiteral("Não foi possível enviar o relatório à impressora%1%2")
                            .arg(QStringLiteral(" \"%1\"").arg(queue),
                                 why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why));
    }
}

void MatrixPrinterExport::run(const PreparedReport& report)
{
    if (toFile) {
        runFileExport(*this, report, QStringLiteral("Arquivo de impressora (*.prn)"),
                      [this](const PreparedReport& r) { return render(r); });
        return;
    }
    if (showDialog) {
        QPrinter printer;
        if (!printerName.isEmpty())
            printer.setPrinterName(printerName);
        if (!ui::current().printDialog(&printer, nullptr))
            return;
        if (!printer.outputFileName().isEmpty()) {
            // "Print to file": the printer's own bytes go to the chosen file.
            Progress progress(showProgress, caption(), 2);
            // The bytes are the same as those sent to a printer, escape codes included.
            const QByteArray bytes = render(report);
            progress.step(1, QStringLiteral("Gravando arquivo..."));
            writeExportFile(printer.outputFileName(), bytes);
            progress.step(2, QString());
            return;
        }
        // The printer chosen in the dialog is kept in printerName for later runs.
        printerName = printer.printerName();
    }
    Progress progress(showProgress, caption(), 2);
    const QByteArray bytes = render(report);
    progress.step(1, QStringLiteral("Enviando à impressora..."));
    // The report title becomes the job title; an empty title adds no -t option.
    sendToPrinter(bytes, report.title);
    progress.step(2, QString());
}

} // namespace platform::report
