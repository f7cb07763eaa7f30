#pragma once
#include "platform/report/Template.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace platform::report {

// How the design's file is stored: compressed, and protected with a password (typed twice).
// The password lives only with the open design; nothing keeps it elsewhere. With a password
// already set, leaving both fields empty keeps it. Object names: chkCompactar, chkSenha,
// edtSenha, edtConfirmacao.
class DesignerProtectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit DesignerProtectionDialog(const TemplateStorage& storage, QWidget* parent = nullptr);
    TemplateStorage storage() const;
    void accept() override; // refuses an empty or unconfirmed password

private:
    TemplateStorage m_start;
    QCheckBox* m_compress;
    QCheckBox* m_protect;
    QLineEdit* m_password;
    QLineEdit* m_confirm;
};

} // namespace platform::report
