#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Sending one e-mail message through an SMTP server (libcurl, MIME).
namespace platform::report {

struct SmtpServer {
    QString host;
    int port = 25;           // 465 uses implicit TLS; other ports STARTTLS when the server offers it,
                             // and with a login the server must offer it (no password in clear)
    QString login;           // empty: no authentication
    QString password;        // never logged, never part of a message
    int timeoutSeconds = 60; // connection, each server reply, and a stalled transfer
};

struct SmtpAttachment {
    QString fileName;
    QString mimeType = QStringLiteral("application/octet-stream");
    QByteArray data;
};

struct SmtpMessage {
    QString fromName;
    QString fromAddress;
    QString organisation;
    QString to;              // one or more addresses separated by ";" or ","
    QString subject;
    QString text;            // plain text body
    QString readReceiptTo;   // Disposition-Notification-To; empty: none asked
    QList<SmtpAttachment> attachments;
};

// Sends the message. Throws platform::Exception with a Portuguese text that gives the
// reason (the server's own reply when it refused). The password never appears in it.
void sendMail(const SmtpServer& server, const SmtpMessage& message);

// Recipient addresses of a list separated by ";" or ",", trimmed, without empty entries.
QList<QString> splitAddresses(const QString& list);
// A header value in RFC 2047 encoded words when it holds anything but printable ASCII.
QByteArray encodeHeaderText(const QString& text);

} // namespace platform::report
