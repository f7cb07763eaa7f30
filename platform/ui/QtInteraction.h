/*
 * Implements the interaction seam with real Qt Widgets dialogs that block until the user answers;
 * current() falls back to an instance of it when no other implementation is installed.
 */
#pragma once
#include "platform/ui/UserInteraction.h"

namespace platform::ui {

// The real dialogs, on Qt Widgets.
class QtInteraction : public UserInteraction {
public:
    ModalResult message(const MessageRequest& request) override;
    void plainMessage(const QString& text) override;
    void errorBox(const QString& text) override;
    QString openFileName(const FileRequest& request) override;
    QString saveFileName(const FileRequest& request) override;
    int execModal(QDialog* dialog) override;
    bool printDialog(QPrinter* printer, QWidget* parent) override;
    void beep() override;
};

} // namespace platform::ui
