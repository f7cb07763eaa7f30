/*
 * A dialog with three tabs (message, sender, server) that shows a MailExport's fields. The
 * constructor fills the widgets from the export, clamping port and timeout to the spin boxes'
 * ranges. Send runs send(), which checks the required fields before accepting. After that the
 * caller calls apply(), which writes the values back and trims the addresses and host.
 */
#include "platform/report/export/MailExportDialog.h"

#include "platform/report/export/MailExport.h"
#include "platform/ui/UserInteraction.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace platform::report {

namespace {
// Each widget gets an object name matching the field it shows, so it can be found by name.
QLineEdit* lineEdit(QWidget* parent, const char* name, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Lines are joined with newlines for editing. Tab moves focus to the next field instead of
// inserting a tab character.
QPlainTextEdit* textEdit(QWidget* parent, const char* name, const QStringList& lines)
{
    auto* e = new QPlainTextEdit(lines.join(QLatin1Char('\n')), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setTabChangesFocus(true);
    return e;
}

// Splits the editor's text back into lines. Empty text gives an empty list rather than one empty
// line, while "a\n" gives "a" followed by an empty line.
QStringList linesOf(const QPlainTextEdit* e)
{
    const QString t = e->toPlainText();
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}
} // namespace

MailExportDialog::MailExportDialog(const MailExport& mail, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MailExportDialog"));
    setWindowTitle(QStringLiteral("Enviar por e-mail"));
    auto* tabs = new QTabWidget(this);

    auto* messagePage = new QWidget(tabs);
    auto* mf = new QFormLayout(messagePage);
    m_address = lineEdit(messagePage, "address", mail.address);
    m_subject = lineEdit(messagePage, "subject", mail.subject);
    m_text = textEdit(messagePage, "text", mail.lines);
    m_confirmReading = new QCheckBox(QStringLiteral("Solicitar confirmação de leitura"), messagePage);
    m_confirmReading->setObjectName(QStringLiteral("confirmReading"));
    m_confirmReading->setChecked(mail.confirmReading);
    mf->addRow(QStringLiteral("Para:"), m_address);
    mf->addRow(QStringLiteral("Assunto:"), m_subject);
    mf->addRow(QStringLiteral("Mensagem:"), m_text);
    mf->addRow(QString(), m_confirmReading);
    tabs->addTab(messagePage, QStringLiteral("Mensagem"));

    auto* senderPage = new QWidget(tabs);
    auto* sf = new QFormLayout(senderPage);
    m_fromName = lineEdit(senderPage, "fromName", mail.fromName);
    m_fromMail = lineEdit(senderPage, "fromMail", mail.fromMail);
    m_fromCompany = lineEdit(senderPage, "fromCompany", mail.fromCompany);
    m_signature = textEdit(senderPage, "signature", mail.signature);
    sf->addRow(QStringLiteral("Nome:"), m_fromName);
    sf->addRow(QStringLiteral("E-mail:"), m_fromMail);
    sf->addRow(QStringLiteral("Organização:"), m_fromCompany);
    sf->addRow(QStringLiteral("Assinatura:"), m_signature);
    tabs->addTab(senderPage, QStringLiteral("Remetente"));

    auto* serverPage = new QWidget(tabs);
    auto* vf = new QFormLayout(serverPage);
    m_host = lineEdit(serverPage, "smtpHost", mail.smtpHost);
    m_port = new QSpinBox(serverPage);
    m_port->setObjectName(QStringLiteral("smtpPort"));
    m_port->setRange(1, 65535);
    // A stored port outside 1 to 65535 falls back to 25.
    m_port->setValue(mail.smtpPort > 0 && mail.smtpPort < 65536 ? mail.smtpPort : 25);
    m_login = lineEdit(serverPage, "login", mail.login);
    m_password = lineEdit(serverPage, "password", mail.password);
    m_password->setEchoMode(QLineEdit::Password);
    m_timeout = new QSpinBox(serverPage);
    m_timeout->setObjectName(QStringLiteral("timeOut"));
    m_timeout->setRange(1, 3600);
    m_timeout->setSuffix(QStringLiteral(" s"));
    // A timeout of zero or less falls back to 60 seconds; the spin box holds values from 1 to
    // 3600.
    m_timeout->setValue(mail.timeOut > 0 ? mail.timeOut : 60);
    vf->addRow(QStringLiteral("Servidor SMTP:"), m_host);
    vf->addRow(QStringLiteral("Porta:"), m_port);
    vf->addRow(QStringLiteral("Usuário:"), m_login);
    vf->addRow(QStringLiteral("Senha:"), m_password);
    vf->addRow(QStringLiteral("Tempo limite:"), m_timeout);
    tabs->addTab(serverPage, QStringLiteral("Servidor"));

    auto* buttons = new QDialogButtonBox(this);
    auto* sendButton = buttons->addButton(QStringLiteral("Enviar"), QDialogButtonBox::AcceptRole);
    sendButton->setObjectName(QStringLiteral("send"));
    sendButton->setDefault(true);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    // accepted goes to send() rather than accept(), so the dialog closes only once the required
    // fields are filled.
    connect(buttons, &QDialogButtonBox::accepted, this, &MailExportDialog::send);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    resize(460, 380);
}

void MailExportDialog::send()
{
    // The fields the message cannot go without are asked for here, where the user can fill them in.
    QString missing;
    // Only the first missing field is reported, checked in the order recipient, sender address,
    // SMTP server. A field holding only whitespace counts as empty.
    if (m_address->text().trimmed().isEmpty())
        missing = QStringLiteral("Informe o endereço do destinatário.");
    else if (m_fromMail->text().trimmed().isEmpty())
        missing = QStringLiteral("Informe o e-mail do remetente.");
    else if (m_host->text().trimmed().isEmpty())
        missing = QStringLiteral("Informe o servidor SMTP.");
    if (!missing.isEmpty()) {
        ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Aviso"), missing);
        // The dialog stays open so the user can fill in the field.
        return;
    }
    accept();
}

void MailExportDialog::apply(MailExport& mail) const
{
    // Recipient, sender address and host are trimmed; subject, names, login and password are taken
    // as typed.
    mail.address = m_address->text().trimmed();
    mail.subject = m_subject->text();
    // The message and signature are split into lines the same way the constructor joined them.
    mail.lines = linesOf(m_text);
    mail.confirmReading = m_confirmReading->isChecked();
    mail.fromName = m_fromName->text();
    mail.fromMail = m_fromMail->text().trimmed();
    mail.fromCompany = m_fromCompany->text();
    mail.signature = linesOf(m_signature);
    mail.smtpHost = m_host->text().trimmed();
    mail.smtpPort = m_port->value();
    mail.login = m_login->text();
    mail.password = m_password->text();
    mail.timeOut = m_timeout->value();
}

} // namespace platform::report
