/*
 * Qt tests for the mail path of the report export: header encoding, address splitting, the checks
 * sendMail makes before it connects, its error texts for refused connections, server replies,
 * missing STARTTLS and time-outs, and the MailExport dialog. Tests that need a delivered message
 * read the sink's host, port and folder from GR_TEST_SMTP_HOST, GR_TEST_SMTP_PORT and
 * GR_TEST_SMTP_DIR, and they are skipped when any of these is missing. Those tests put a fresh
 * UUID into the message so mailtest::waitForMessage can pick out that one message. Protocol
 * failures are driven by mailtest::ScriptedSmtpServer, which answers listed commands with fixed
 * replies and records the commands it receives; finish() is called after sendMail returns and
 * before the commands are read. Dialog tests hand each modal dialog to a ScriptedInteraction
 * callback that fills in the fields and clicks the buttons.
 */
#include "MailTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/report/export/MailExport.h"
#include "platform/report/export/SmtpClient.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUuid>
#include <QtTest>

using namespace platform;
using namespace platform::report;

namespace {

// A small PDF of the report's texts, standing in for the PDF export.
class TinyPdf : public ExportFilter {
public:
    QString caption() const override { return QStringLiteral("PDF"); }
    QString defaultExtension() const override { return QStringLiteral("pdf"); }
    // Counts each call and draws every text of every page at ten times its report coordinates,
    // shifted 200 down, so a text at (40, 40) lands at (400, 600). It writes to fileName, which
    // lets a test check that the mail export leaves that setting as it found it.
    void run(const PreparedReport& report) override
    {
        ++runs;
        QPdfWriter w(fileName);
        QPainter p(&w);
        for (const auto& page : report.pages)
            for (const auto& t : page.texts)
                p.drawText(QPointF(t.rect.left() * 10, t.rect.top() * 10 + 200), t.text);
    }
    // Number of run calls; the dialog tests read it to tell whether an attachment was produced: 1
    // after a send, 0 after a cancel.
    int runs = 0;
};

// Builds one A4 page in points (595 × 842) with one font and one accented text. The title matters:
// exportThroughDialog expects the attachment Vendas.pdf from the title Vendas.
PreparedReport sampleReport(const QString& title)
{
    PreparedReport r;
    r.title = title;
    r.fonts.append(FontSpec{QStringLiteral("Liberation Sans"), 10});
    PreparedPage page;
    page.size = QSizeF(595, 842);
    TextItem t;
    t.rect = QRectF(40, 40, 300, 20);
    t.text = QStringLiteral("Vendas do mês");
    page.texts.append(t);
    r.pages.append(page);
    return r;
}

// Fills all three outputs from the environment and returns true only when host and folder are
// non-empty and the port is positive. qEnvironmentVariableIntValue gives 0 for an unset or
// non-numeric port, and 0 counts as not configured.
bool sinkConfigured(QString* host, int* port, QString* dir)
{
    *host = qEnvironmentVariable("GR_TEST_SMTP_HOST");
    *port = qEnvironmentVariableIntValue("GR_TEST_SMTP_PORT");
    *dir = qEnvironmentVariable("GR_TEST_SMTP_DIR");
    return !host->isEmpty() && *port > 0 && !dir->isEmpty();
}

// Runs sendMail and turns a platform Exception into its message, or returns an empty string when
// sending succeeds. Exceptions of other types are not caught here.
QString sendError(const SmtpServer& server, const SmtpMessage& message)
{
    try {
        sendMail(server, message);
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// The smallest message that passes the field checks: a sender, one recipient, a subject and a
// body, with no attachment.
SmtpMessage minimalMessage()
{
    SmtpMessage m;
    m.fromAddress = QStringLiteral("relatorios@example.com");
    m.to = QStringLiteral("cliente@example.com");
    m.subject = QStringLiteral("Teste");
    m.text = QStringLiteral("Corpo");
    return m;
}

} // namespace

class TestMail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows cover plain ASCII, accents, a header long enough to need several encoded words, and
    // a character outside the Basic Multilingual Plane.
    void headerEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("Relatorio do Sistema");
        QTest::newRow("accents") << QStringLiteral("Relatório do Sistema");
        QTest::newRow("long") << QString::fromUtf8("Relatório de vendas por região, período e vendedor — junho/julho de 2026 ção");
        QTest::newRow("emoji") << QString::fromUtf8("Relatório 📄 final");
    }
    void headerEncoding()
    {
        QFETCH(QString, text);
        const QByteArray encoded = encodeHeaderText(text);
        // When the result is an encoded header, every space-separated word must fit in 75 bytes. A
        // plain-ASCII result is not checked, so the ascii row passes at any length. The failing
        // word is printed.
        for (const QByteArray& word : encoded.split(' '))
            QVERIFY2(word.size() <= 75 || !encoded.startsWith("=?"), word.constData());
        // The round trip through the support decoder must give back the exact text, so the split
        // into words must not cut a multi-byte character or the emoji's surrogate pair.
        QCOMPARE(mailtest::decodeHeader(encoded), text);
    }

    void addresses()
    {
        // Semicolons and commas both separate addresses, blanks around each address are dropped,
        // and empty entries such as the one between ',,' vanish. A list of only separators and
        // blanks gives an empty list.
        QCOMPARE(splitAddresses(QStringLiteral(" a@x.com; b@y.com ,,c@z.com ")),
                 (QList<QString>{QStringLiteral("a@x.com"), QStringLiteral("b@y.com"), QStringLiteral("c@z.com")}));
        QVERIFY(splitAddresses(QStringLiteral(" ; ")).isEmpty());
    }

    void missingFieldsRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("expected");
        // Each row blanks one required field. The recipient row uses ' ; ', which splits to no
        // addresses, so a list that only looks filled still counts as missing.
        QTest::newRow("server") << "" << "a@x.com" << "b@y.com" << "informe o servidor SMTP";
        QTest::newRow("recipient") << "localhost" << " ; " << "b@y.com" << "informe o endereço do destinatário";
        QTest::newRow("sender") << "localhost" << "a@x.com" << "" << "informe o endereço do remetente";
    }
    void missingFieldsRefused()
    {
        QFETCH(QString, host);
        QFETCH(QString, to);
        QFETCH(QString, from);
        QFETCH(QString, expected);
        SmtpServer s;
        s.host = host;
        SmtpMessage m = minimalMessage();
        m.to = to;
        m.fromAddress = from;
        // Only a substring of the Portuguese error is matched. Whatever port the default server
        // has, the field error is expected rather than a connection error.
        const QString error = sendError(s, m);
        QVERIFY2(error.contains(expected), qPrintable(error));
    }

    // The message reaches the sink with the attachment and every header we set.
    void sendsToSink()
    {
        QString host, dir;
        int port = 0;
        if (!sinkConfigured(&host, &port, &dir))
            QSKIP("GR_TEST_SMTP_HOST/PORT/DIR not set");
        // A fresh UUID goes into the subject, the body and the attachment, so waitForMessage picks
        // this message out of whatever else the sink folder holds.
        const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        SmtpServer s;
        s.host = host;
        s.port = port;
        s.timeoutSeconds = 20;
        SmtpMessage m;
        m.fromName = QStringLiteral("Gerência Comercial");
        m.fromAddress = QStringLiteral("relatorios@example.com");
        m.organisation = QStringLiteral("Norte Distribuição");
        m.to = QStringLiteral("cliente@example.com; outro@example.com");
        m.subject = QStringLiteral("Relatório ") + QString::fromLatin1(token);
        m.text = QStringLiteral("Segue o relatório ") + QString::fromLatin1(token) + QStringLiteral("\n\nAtenciosamente");
        // Asking for a read receipt to the sender must produce the Disposition-Notification-To
        // header that is checked below.
        m.readReceiptTo = m.fromAddress;
        const QByteArray pdf = "%PDF-1.4\n% fake\n" + token + "\n%%EOF\n";
        // The attachment name has an accent. Below, it is looked up as Relatorio de Vendas.pdf, so
        // the name is expected to reach the sink without the accent.
        m.attachments.append({QStringLiteral("Relatório de Vendas.pdf"), QStringLiteral("application/pdf"), pdf});
        sendMail(s, m);

        // The result is empty when the sink folder holds no message with the token before the
        // helper gives up.
        const QByteArray raw = mailtest::waitForMessage(dir, token);
        QVERIFY2(!raw.isEmpty(), "message not found in the sink");
        QCOMPARE(mailtest::decodeHeader(mailtest::header(raw, "Subject")), m.subject);
        QVERIFY(!mailtest::header(raw, "Date").isEmpty());
        QVERIFY(mailtest::header(raw, "Message-ID").endsWith("@example.com>"));
        QCOMPARE(mailtest::decodeHeader(mailtest::header(raw, "Organization")), m.organisation);
        QVERIFY(mailtest::header(raw, "Disposition-Notification-To").contains("<relatorios@example.com>"));
        QVERIFY(mailtest::decodeHeader(mailtest::header(raw, "From")).contains(QStringLiteral("Gerência Comercial")));
        QVERIFY(mailtest::header(raw, "To").contains("outro@example.com"));
        // Besides the To header, the sink's X-RcptTo header must list the second recipient of the
        // semicolon list.
        QVERIFY(mailtest::header(raw, "X-RcptTo").contains("outro@example.com"));
        QCOMPARE(mailtest::attachment(raw, "Relatorio de Vendas.pdf"), pdf);
    }

    // Nothing listens on the port: the reason says so, with the server and port.
    void refusedConnection()
    {
        SmtpServer s;
        s.host = QStringLiteral("127.0.0.1");
        // unusedPort gives a local port with nothing listening on it, so the connection is
        // refused.
        s.port = mailtest::unusedPort();
        s.password = QStringLiteral("Segredo#123");
        s.login = QStringLiteral("usuario");
        const QString error = sendError(s, minimalMessage());
        QVERIFY2(error.contains(QStringLiteral("conexão recusada")), qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("127.0.0.1, porta %1").arg(s.port)));
        QVERIFY(!error.contains(s.password));
    }

    // The server refuses: its own reply is the reason, and the password is never in it.
    void serverRefuses_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("expected");
        // Both rows leave login empty; the column lets a row add one.
        QTest::newRow("recipient") << QByteArray("RCPT") << QByteArray("550 5.1.1 Mailbox unavailable: no such user")
                                   << QString() << "550 Mailbox unavailable: no such user";
        QTest::newRow("sender") << QByteArray("MAIL") << QByteArray("553 5.7.1 Sender address rejected")
                                << QString() << "553 5.7.1 Sender address rejected";
    }
    void serverRefuses()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(QString, login);
        QFETCH(QString, expected);
        // EHLO gets a two-line reply that announces AUTH, and then the command under test gets the
        // scripted refusal.
        mailtest::ScriptedSmtpServer server({{"EHLO", "250-fake\r\n250 AUTH PLAIN LOGIN"}, {command, reply}});
        SmtpServer s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.login = login;
        s.password = QStringLiteral("Pw-Muito-Secreta!");
        s.timeoutSeconds = 15;
        const QString error = sendError(s, minimalMessage());
        server.finish();
        // Every send failure is expected to carry the same Portuguese prefix in front of the
        // reason.
        QVERIFY2(error.startsWith(QStringLiteral("Não foi possível enviar o e-mail: ")), qPrintable(error));
        // Either the expected text or reply.mid(4) is accepted. For '550 5.1.1 Mailbox
        // unavailable: no such user', mid(4) gives '5.1.1 Mailbox unavailable: no such user',
        // which is the reply without its three-digit code.
        QVERIFY2(error.contains(expected) || error.contains(QString::fromLatin1(reply.mid(4))), qPrintable(error));
        // The password is set even though there is no login, and it still must not surface in the
        // error.
        QVERIFY(!error.contains(s.password));
    }

    // With a login, the password goes only over TLS: a server without STARTTLS is refused before
    // anything is authenticated; without a login a plain server still gets the message.
    void passwordNeverInClear_data()
    {
        QTest::addColumn<QByteArray>("ehlo");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("sent");
        // The three refused rows differ in how TLS is missing: it is not announced, there are no
        // extensions at all (a single-line '250 fake'), or it is announced but answered with 454
        // by the script below.
        QTest::newRow("login, no STARTTLS") << QByteArray("250-fake\r\n250 AUTH PLAIN LOGIN") << "usuario" << false;
        QTest::newRow("login, no extensions") << QByteArray("250 fake") << "usuario" << false;
        QTest::newRow("login, STARTTLS refused")
            << QByteArray("250-fake\r\n250-STARTTLS\r\n250 AUTH PLAIN LOGIN") << "usuario" << false;
        // Without a login, the lack of STARTTLS does not block sending.
        QTest::newRow("no login, plain server") << QByteArray("250-fake\r\n250 AUTH PLAIN LOGIN") << "" << true;
    }
    void passwordNeverInClear()
    {
        QFETCH(QByteArray, ehlo);
        QFETCH(QString, login);
        QFETCH(bool, sent);
        // STARTTLS is always answered with 454, so a row that announces it still never gets a
        // secure channel.
        mailtest::ScriptedSmtpServer server({{"EHLO", ehlo}, {"STARTTLS", "454 4.7.0 TLS not available"}});
        SmtpServer s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        s.login = login;
        s.password = QStringLiteral("Pw-Muito-Secreta!");
        s.timeoutSeconds = 15;
        const QString error = sendError(s, minimalMessage());
        server.finish();
        // AUTH must be absent in every row. In the refused rows the TLS check comes first, and in
        // the last row there is no login.
        QVERIFY(!server.commands().contains("AUTH"));
        if (sent) {
            QCOMPARE(error, QString());
            // DATA shows that the message was handed over on the plain connection.
            QVERIFY(server.commands().contains("DATA"));
            return;
        }
        QVERIFY2(error.contains(QStringLiteral("não oferece conexão segura (STARTTLS)")), qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("127.0.0.1, porta %1").arg(s.port)));
        QVERIFY(!error.contains(s.password));
        // No MAIL command means the refusal happens before the mail transaction starts, before the
        // server has seen the sender.
        QVERIFY(!server.commands().contains("MAIL"));
    }

    // A server that never answers: the time-out of the settings ends the wait.
    void silentServerTimesOut()
    {
        // No replies are scripted.
        mailtest::ScriptedSmtpServer server({}, false);
        SmtpServer s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        // A one-second time-out keeps the test short. The message repeats the configured number,
        // hence the expected '1 segundos'.
        s.timeoutSeconds = 1;
        const QString error = sendError(s, minimalMessage());
        server.finish();
        QVERIFY2(error.contains(QStringLiteral("não respondeu em 1 segundos")), qPrintable(error));
    }

    // The export: its dialog shows the fields, what the user types is sent and kept.
    void exportThroughDialog()
    {
        QString host, dir;
        int port = 0;
        if (!sinkConfigured(&host, &port, &dir))
            QSKIP("GR_TEST_SMTP_HOST/PORT/DIR not set");
        // Modal dialogs opened by mail.run are handed to the onModal callback below instead of
        // waiting for a user.
        ui::ScriptedInteraction seam;
        TinyPdf pdf;
        MailExport mail;
        // The PDF filter produces the attachment, and mail.run is expected to call it once per
        // send.
        mail.setAttachmentFilter(&pdf);
        mail.address = QStringLiteral("destino@example.com");
        mail.subject = QStringLiteral("Relatório do Sistema");
        mail.lines = QStringList{QStringLiteral("Linha 1"), QStringLiteral("Linha 2")};
        mail.fromName = QStringLiteral("Sistema");
        mail.fromMail = QStringLiteral("sistema@example.com");
        mail.signature = QStringList{QStringLiteral("-- "), QStringLiteral("Equipe")};
        mail.smtpHost = host;
        mail.smtpPort = port;
        mail.password = QStringLiteral("senha-do-dialogo");
        mail.timeOut = 20;
        // This setting of the attachment filter must not be overwritten by the export; it is
        // checked after the run.
        pdf.fileName = QStringLiteral("/tmp/keep.pdf");
        const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        const QString subject = QStringLiteral("Vendas ") + QString::fromLatin1(token);
        // Receives the dialog and returns its result code, which mail.run then acts on.
        seam.onModal([&](QDialog* d) {
            auto* password = d->findChild<QLineEdit*>(QStringLiteral("password"));
            // QCOMPARE returns from the enclosing function on failure, which only compiles in a
            // function returning void. The outer callback returns int, so the immediately called
            // lambda gives the checks a void function to return from.
            [&] {
                QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("address"))->text(), mail.address);
                QCOMPARE(password->echoMode(), QLineEdit::Password);
                QCOMPARE(d->findChild<QSpinBox*>(QStringLiteral("smtpPort"))->value(), port);
                // The message lines set on the export are shown in the dialog joined with
                // newlines.
                QCOMPARE(d->findChild<QPlainTextEdit*>(QStringLiteral("text"))->toPlainText(),
                         QStringLiteral("Linha 1\nLinha 2"));
            }();
            // The edited subject and the ticked read receipt must come back into the export's own
            // fields after sending.
            d->findChild<QLineEdit*>(QStringLiteral("subject"))->setText(subject);
            d->findChild<QCheckBox*>(QStringLiteral("confirmReading"))->setChecked(true);
            d->findChild<QPushButton*>(QStringLiteral("send"))->click();
            return d->result();
        });
        mail.run(sampleReport(QStringLiteral("Vendas")));
        QCOMPARE(pdf.runs, 1);
        QCOMPARE(pdf.fileName, QStringLiteral("/tmp/keep.pdf")); // the PDF export's own settings stay
        QCOMPARE(mail.subject, subject);                          // the user's change stays
        QVERIFY(mail.confirmReading);
        const QByteArray raw = mailtest::waitForMessage(dir, token);
        QVERIFY2(!raw.isEmpty(), "message not found in the sink");
        QCOMPARE(mailtest::decodeHeader(mailtest::header(raw, "Subject")), subject);
        QVERIFY(mailtest::header(raw, "Disposition-Notification-To").contains("sistema@example.com"));
        // Carriage returns are stripped before matching. The signature's first line '-- ' ends in
        // a space, which quoted-printable writes as '=20', so it appears as '--=20'. The lines are
        // joined by single newlines, and the signature follows after one blank line.
        QVERIFY(QByteArray(raw).replace("\r", "").contains("Linha 1\nLinha 2\n\n--=20\nEquipe")); // quoted-printable
        // The attachment is named after the report title, Vendas, not after the PDF filter's file
        // name.
        QVERIFY(mailtest::attachment(raw, "Vendas.pdf").startsWith("%PDF"));
        // The password typed in the dialog must appear nowhere in the raw message.
        QVERIFY(!raw.contains("senha-do-dialogo"));
    }

    void dialogCancelledOrIncomplete()
    {
        ui::ScriptedInteraction seam;
        TinyPdf pdf;
        MailExport mail;
        mail.setAttachmentFilter(&pdf);
        mail.fromMail = QStringLiteral("a@example.com");
        // A sender and a server are set, so the missing recipient is the only field the dialog can
        // refuse.
        mail.smtpHost = QStringLiteral("127.0.0.1");
        // Sending without a recipient is refused in the dialog, which stays open; then Cancel.
        seam.onModal([&](QDialog* d) {
            d->findChild<QPushButton*>(QStringLiteral("send"))->click();
            // A refused send leaves the dialog without an Accepted result. If send had accepted
            // instead, Accepted is returned, so the run goes on and pdf.runs shows it.
            const bool stillOpen = d->result() != QDialog::Accepted;
            d->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            return stillOpen ? d->result() : int(QDialog::Accepted);
        });
        mail.run(sampleReport(QStringLiteral("x")));
        // A cancelled dialog must not run the attachment filter.
        QCOMPARE(pdf.runs, 0);
        // The refusal is shown through the interaction seam, which records each text it shows;
        // exactly this one text is expected.
        QCOMPARE(seam.texts(), QStringList{QStringLiteral("Informe o endereço do destinatário.")});
    }
};

QTEST_MAIN(TestMail)
#include "test_mail.moc"
