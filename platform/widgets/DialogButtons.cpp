/*
 * Adds an accept-role OK button and a reject-role Cancelar button, and ties the box's accepted and
 * rejected signals to the dialog's accept() and reject(). A dialog that overrides accept() still
 * runs its own checks.
 */
#include "platform/widgets/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace platform::widgets {

void addOkCancel(QDialog* dialog, QDialogButtonBox* buttons)
{
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("okButton"));
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

} // namespace platform::widgets
