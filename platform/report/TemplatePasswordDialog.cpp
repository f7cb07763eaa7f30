/*
 * Builds a modal password prompt for an encrypted template and runs it. The constructor lays out a
 * label naming the file, a masked line edit and OK and Cancel buttons. askTemplatePassword creates
 * the dialog on the stack, parented to the active window, shows it through
 * ui::current().execModal, and reads the edit's text only when the dialog was accepted.
 */
#include "platform/report/TemplatePasswordDialog.h"

#include "platform/ui/UserInteraction.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::report {

TemplatePasswordDialog::TemplatePasswordDialog(const QString& sourceName, bool retry, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TemplatePasswordDialog"));
    setWindowTitle(QStringLiteral("Relatório protegido"));
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setObjectName(QStringLiteral("lblSenha"));
    // Only the file-name part of sourceName is shown, so a path such as /a/b/x.xml appears as
    // x.xml.
    const QString name = QFileInfo(sourceName).fileName();
    // When retry is set, the label first reports that the password was wrong and then asks again.
    m_label->setText(retry ? QStringLiteral("Senha incorreta. Informe a senha do relatório \"%1\":").arg(name)
                           : QStringLiteral("Informe a senha do relatório \"%1\":").arg(name));
    layout->addWidget(m_label);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtSenha"));
    m_edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString TemplatePasswordDialog::password() const { return m_edit->text(); }

QString askTemplatePassword(const QString& sourceName, bool retry)
{
    // Widgets need a QApplication, so a QCoreApplication-only program gets an empty string here,
    // the same result as cancelling.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QString();
    TemplatePasswordDialog dialog(sourceName, retry, QApplication::activeWindow());
    if (ui::current().execModal(&dialog) != QDialog::Accepted)
        return QString();
    return dialog.password();
}

} // namespace platform::report
