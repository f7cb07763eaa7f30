/*
 * Sends a report by e-mail with a PDF attachment. run may first show the dialog and copy its
 * fields back. It then has the attachment filter write the PDF into a temporary folder, with that
 * filter's own dialog and progress turned off, and reads the bytes back. Finally it passes
 * server() and message() to sendMail.
 */
#include "platform/report/export/MailExport.h"

#include "platform/core/Exception.h"
#include "platform/report/export/MailExportDialog.h"
#include "platform/report/export/PdfExport.h"
#include "platform/report/preview/ProgressWindow.h"
#include "platform/report/export/ReportExportSupport.h"
#include "platform/ui/UserInteraction.h"

#include <QFile>
#include <QTemporaryDir>

namespace platform::report {

// Owns a PDF export of its own and points the attachment at it. A filter set later replaces only
// the pointer, not the owned export.
MailExport::MailExport() : m_ownAttachment(std::make_unique<PdfExport>())
{
    m_attachment = m_ownAttachment.get();
}

MailExport::~MailExport() = default;

SmtpServer MailExport::server() const
{
    SmtpServer s;
    s.host = smtpHost.trimmed();
    s.port = smtpPort;
    s.login = login;
    s.password = password;
    s.timeoutSeconds = timeOut;
    return s;
}

SmtpMessage MailExport::message(const PreparedReport& report, const QByteArray& pdf) const
{
    SmtpMessage m;
    m.fromName = fromName;
    m.fromAddress = fromMail.trimmed();
    m.organisation = fromCompany;
    m.to = address;
    m.subject = subject;
    // Message lines are joined with CR LF. The signature follows after a blank line, and only when
    // some signature line has non-blank text.
    m.text = lines.join(QStringLiteral("\r\n"));
    if (!signature.join(QString()).trimmed().isEmpty())
        m.text += QStringLiteral("\r\n\r\n") + signature.join(QStringLiteral("\r\n"));
    // A read receipt, when asked for, goes to the sender's address.
    if (confirmReading)
        m.readReceiptTo = fromMail.trimmed();
    SmtpAttachment a;
    a.fileName = reportBaseName(report) + QStringLiteral(".pdf");
    a.mimeType = QStringLiteral("application/pdf");
    a.data = pdf;
    m.attachments.append(a);
    return m;
}

void MailExport::run(const PreparedReport& report)
{
    if (showDialog) {
        MailExportDialog dialog(*this);
        if (ui::current().execModal(&dialog) != QDialog::Accepted)
            return;
        dialog.apply(*this);
    }
    ExportFilter* pdf = m_attachment;
    if (!pdf)
        throw Exception(QStringLiteral("Não há exportação PDF para anexar o relatório ao e-mail."));

    Progress progress(showProgress, caption(), 2);
    progress.step(0, QStringLiteral("Gerando o arquivo PDF..."));
    // The temporary folder, and the PDF in it, are removed when dir goes out of scope.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw Exception(QStringLiteral("Não foi possível criar a pasta temporária para o anexo: %1").arg(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("anexo.pdf"));
    // The filter's own settings are saved and restored after the run, on failure too. A filter
    // shared with other code therefore keeps its target and dialog settings.
    const QString oldName = pdf->fileName;
    const bool oldDialog = pdf->showDialog;
    const bool oldProgress = pdf->showProgress;
    pdf->fileName = path;
    pdf->showDialog = false;
    pdf->showProgress = false;
    try {
        pdf->run(report);
    } catch (...) {
        pdf->fileName = oldName;
        pdf->showDialog = oldDialog;
        pdf->showProgress = oldProgress;
        throw;
    }
    pdf->fileName = oldName;
    pdf->showDialog = oldDialog;
    pdf->showProgress = oldProgress;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler o anexo PDF: %1").arg(file.errorString()));
    const QByteArray bytes = file.readAll();

    // The recipient is shown trimmed in the progress text; the message itself uses the address as
    // stored.
    progress.step(1, QStringLiteral("Enviando e-mail para %1...").arg(address.trimmed()));
    sendMail(server(), message(report, bytes));
    progress.step(2, QString());
}

} // namespace platform::report
