#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace platform::report {

class MailExport;

// The e-mail export's dialog: message, sender and server. Shows the export's fields;
// apply() writes what the user typed back into it.
class MailExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit MailExportDialog(const MailExport& mail, QWidget* parent = nullptr);
    void apply(MailExport& mail) const;

private:
    void send();

    QLineEdit* m_address;
    QLineEdit* m_subject;
    QPlainTextEdit* m_text;
    QCheckBox* m_confirmReading;
    QLineEdit* m_fromName;
    QLineEdit* m_fromMail;
    QLineEdit* m_fromCompany;
    QPlainTextEdit* m_signature;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_login;
    QLineEdit* m_password;
    QSpinBox* m_timeout;
};

} // namespace platform::report
