/*
 * Shows the seam's requests as Qt Widgets dialogs: message boxes built button by button from a
 * MessageRequest, open and save file dialogs from a FileRequest, the print dialog and any modal
 * window. Each runs modally with exec(); the message and file dialogs are parented to the active
 * window, the print dialog to the caller's widget. Message texts are set as plain text, so markup
 * in them shows as typed.
 */
#include "platform/ui/QtInteraction.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>

namespace platform::ui {

namespace {

// Maps a dialog kind to the message box icon; Custom gets no icon.
QMessageBox::Icon iconOf(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Warning: return QMessageBox::Warning;
    case DialogKind::Error: return QMessageBox::Critical;
    case DialogKind::Information: return QMessageBox::Information;
    case DialogKind::Confirmation: return QMessageBox::Question;
    case DialogKind::Custom: break;
    }
    return QMessageBox::NoIcon;
}

// Gives each result the button role Qt uses to lay out and classify the button; Ignore and None
// fall to ActionRole.
QMessageBox::ButtonRole roleOf(ModalResult r)
{
    switch (r) {
    case ModalResult::Ok:
    case ModalResult::Yes:
    case ModalResult::YesToAll:
    case ModalResult::All:
    case ModalResult::Retry:
        return QMessageBox::AcceptRole;
    case ModalResult::No:
    case ModalResult::NoToAll:
        return QMessageBox::NoRole;
    case ModalResult::Cancel:
    case ModalResult::Abort:
    case ModalResult::Close:
        return QMessageBox::RejectRole;
    case ModalResult::Help: return QMessageBox::HelpRole;
    default: return QMessageBox::ActionRole;
    }
}

// Qt's file dialog takes its name filters as one string separated by double semicolons.
QString dialogFilter(const QStringList& filters)
{
    return filters.join(QStringLiteral(";;"));
}

} // namespace

ModalResult QtInteraction::message(const MessageRequest& request)
{
    QMessageBox box(iconOf(request.kind), request.title, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QMap<QAbstractButton*, ModalResult> results;
    QAbstractButton* escapeButton = nullptr;
    for (ModalResult r : request.buttons) {
        // A caption from the request replaces the standard one for that button only.
        const QString caption = request.captions.value(r, standardCaption(r));
        QPushButton* b = box.addButton(caption, roleOf(r));
        results.insert(b, r);
        if (r == request.defaultButton) {
            box.setDefaultButton(b);
            b->setFocus();
        }
        // Picks the button Esc chooses: Cancel wins over No, and a box with a single button gives
        // Esc that button; {Yes, No, Cancel} gets Cancel, {Yes, No} gets No, {Ok} gets Ok.
        if (r == ModalResult::Cancel || r == ModalResult::No || (request.buttons.size() == 1))
            if (!escapeButton || r == ModalResult::Cancel)
                escapeButton = b;
    }
    if (escapeButton)
        box.setEscapeButton(escapeButton);
    // Moves Qt's internal message label down by half of labelTop; if no label has that object
    // name, the box keeps its standard layout.
    if (request.labelTop >= 0)
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setContentsMargins(0, request.labelTop / 2, 0, 0);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // No button clicked (the box closed another way) counts as Cancel when Cancel was offered,
    // otherwise None.
    if (!clicked)
        return request.buttons.contains(ModalResult::Cancel) ? ModalResult::Cancel : ModalResult::None;
    return results.value(clicked, ModalResult::None);
}

void QtInteraction::plainMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtInteraction::errorBox(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString QtInteraction::openFileName(const FileRequest& request)
{
    QFileDialog dlg(QApplication::activeWindow(), request.title, request.folder, dialogFilter(request.filters));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // With mustExist false the dialog also accepts a typed name of a file that does not exist.
    dlg.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.fileName.isEmpty())
        dlg.selectFile(request.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

QString QtInteraction::saveFileName(const FileRequest& request)
{
    QFileDialog dlg(QApplication::activeWindow(), request.title, request.folder, dialogFilter(request.filters));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting by default, so the question is turned off unless the request
    // wants it.
    if (!request.confirmOverwrite)
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dlg.selectFile(request.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

// Runs the window's own event loop and returns its result code unchanged.
int QtInteraction::execModal(QDialog* dialog) { return dialog->exec(); }

bool QtInteraction::printDialog(QPrinter* printer, QWidget* parent)
{
    QPrintDialog dlg(printer, parent);
    return dlg.exec() == QDialog::Accepted;
}

void QtInteraction::beep() { QApplication::beep(); }

} // namespace platform::ui
