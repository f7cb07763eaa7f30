#pragma once
#include "platform/report/export/ExportFilter.h"
#include "platform/report/export/SmtpClient.h"

#include <QStringList>
#include <memory>

namespace platform::report {

// Sends the report as a PDF attachment by e-mail, through an SMTP server. With
// showDialog its dialog shows every field first; what the user changes there stays.
class MailExport : public ExportFilter {
public:
    MailExport();
    ~MailExport() override;
    QString caption() const override { return QStringLiteral("E-mail"); }
    QString defaultExtension() const override { return QStringLiteral("pdf"); }
    void run(const PreparedReport& report) override;

    QString address;         // recipient(s), separated by ";" or ","
    QString subject;
    QStringList lines;       // message text
    bool confirmReading = false;
    QString fromName;
    QString fromMail;
    QString fromCompany;
    QStringList signature;
    QString smtpHost;
    int smtpPort = 25;
    QString login;
    QString password;
    int timeOut = 60;        // seconds

    // The filter that makes the attachment (a PDF export of its own unless replaced).
    ExportFilter* attachmentFilter() const { return m_attachment; }
    void setAttachmentFilter(ExportFilter* filter) { m_attachment = filter; }

    // What would be sent, for the given attachment bytes.
    SmtpServer server() const;
    SmtpMessage message(const PreparedReport& report, const QByteArray& pdf) const;

private:
    std::unique_ptr<ExportFilter> m_ownAttachment;
    ExportFilter* m_attachment = nullptr;
};

} // namespace platform::report
