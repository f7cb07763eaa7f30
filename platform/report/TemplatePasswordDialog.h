#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

namespace platform::report {

// Asks for the password of an encrypted template. Object names: "edtSenha", "lblSenha".
class TemplatePasswordDialog : public QDialog {
    Q_OBJECT
public:
    TemplatePasswordDialog(const QString& sourceName, bool retry, QWidget* parent = nullptr);
    QString password() const;
    QLineEdit* passwordEdit() const { return m_edit; }

private:
    QLabel* m_label;
    QLineEdit* m_edit;
};

// Runs the dialog through the interaction seam; empty when cancelled or when there is no
// window system (a program without a QApplication).
QString askTemplatePassword(const QString& sourceName, bool retry);

} // namespace platform::report
