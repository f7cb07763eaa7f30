#pragma once

class QDialog;
class QDialogButtonBox;

namespace platform::widgets {

// Adds OK (named "okButton") and Cancel to a dialog's button box: OK accepts the dialog
// (through its own accept()), Cancel rejects it.
void addOkCancel(QDialog* dialog, QDialogButtonBox* buttons);

} // namespace platform::widgets
