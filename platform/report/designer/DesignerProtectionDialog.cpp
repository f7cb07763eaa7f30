/*
 * Lets the user choose how the design's file is stored: compressed or not, and protected by a
 * password typed twice. The starting settings are kept in m_start, so the dialog can tell whether
 * a password already exists. The two password fields are enabled only while the protect box is
 * checked. accept() checks the typed password before closing, and storage() then builds the
 * settings from the boxes. When a password was already set, leaving both fields empty keeps it.
 */
#include "platform/report/designer/DesignerProtectionDialog.h"

#include "platform/ui/UserInteraction.h"
#include "platform/widgets/DialogButtons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::report {

DesignerProtectionDialog::DesignerProtectionDialog(const TemplateStorage& storage, QWidget* parent)
    : QDialog(parent), m_start(storage)
{
    setObjectName(QStringLiteral("DesignerProtectionDialog"));
    setWindowTitle(QStringLiteral("Proteção do arquivo"));
    auto* layout = new QVBoxLayout(this);
    m_compress = new QCheckBox(QStringLiteral("Compactar o arquivo"));
    m_compress->setObjectName(QStringLiteral("chkCompactar"));
    m_compress->setChecked(storage.compressed);
    m_protect = new QCheckBox(QStringLiteral("Proteger com senha"));
    m_protect->setObjectName(QStringLiteral("chkSenha"));
    // The box starts checked exactly when the incoming settings already carry a password.
    m_protect->setChecked(!storage.password.isEmpty());
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("edtSenha"));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm = new QLineEdit;
    m_confirm->setObjectName(QStringLiteral("edtConfirmacao"));
    m_confirm->setEchoMode(QLineEdit::Password);
    if (!storage.password.isEmpty()) {
        m_password->setPlaceholderText(QStringLiteral("(a senha atual)"));
        m_confirm->setPlaceholderText(QStringLiteral("(a senha atual)"));
    }
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Senha:"), m_password);
    form->addRow(QStringLiteral("Confirmação:"), m_confirm);
    layout->addWidget(m_compress);
    layout->addWidget(m_protect);
    layout->addLayout(form);
    // Called once right after connecting, so the fields' enabled state matches the box when the
    // dialog first shows.
    auto enable = [this] {
        m_password->setEnabled(m_protect->isChecked());
        m_confirm->setEnabled(m_protect->isChecked());
    };
    connect(m_protect, &QCheckBox::toggled, this, enable);
    enable();

    auto* buttons = new QDialogButtonBox;
    widgets::addOkCancel(this, buttons);
    layout->addWidget(buttons);
}

TemplateStorage DesignerProtectionDialog::storage() const
{
    // With protection unchecked, the password stays as the default-constructed value and any
    // earlier one is dropped.
    TemplateStorage s;
    s.compressed = m_compress->isChecked();
    // Both fields empty means the starting password is kept; for example, a start password "abc"
    // with blank fields gives "abc". The confirmation check is left to accept().
    if (m_protect->isChecked())
        s.password = m_password->text().isEmpty() && m_confirm->text().isEmpty() ? m_start.password : m_password->text();
    return s;
}

void DesignerProtectionDialog::accept()
{
    QString problem;
    if (m_protect->isChecked()) {
        // Keeping is possible only when there was a password to keep. With no start password and
        // blank fields, keep is false and the empty password is refused.
        const bool keep = !m_start.password.isEmpty() && m_password->text().isEmpty() && m_confirm->text().isEmpty();
        if (!keep && m_password->text().isEmpty())
            problem = QStringLiteral("Informe a senha!");
        else if (!keep && m_password->text() != m_confirm->text())
            problem = QStringLiteral("A confirmação não confere com a senha!");
    }
    // On a problem the dialog stays open and focus returns to the password field.
    if (!problem.isEmpty()) {
        ui::okMessage(ui::DialogKind::Warning, QStringLiteral("Aviso"), problem);
        m_password->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace platform::report
