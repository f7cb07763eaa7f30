#pragma once
#include "platform/ui/UserInteraction.h"

namespace platform::ui {

// True when nobody can see a window: neither an X nor a Wayland display is named and no other
// window platform is chosen (QT_QPA_PLATFORM), or Qt's offscreen or minimal platform is chosen.
bool noDisplay();

// The seam of a run that nobody can answer (a service, a scheduled job, a remote shell): every
// message goes to standard error, titled, and the run goes on as if it had been confirmed (a
// question with No or Cancel gets that answer); no file is picked, no modal window runs and no
// print dialog is accepted.
class StandardErrorInteraction : public UserInteraction {
public:
    ModalResult message(const MessageRequest& request) override;
    void plainMessage(const QString& text) override;
    void errorBox(const QString& text) override;
    QString openFileName(const FileRequest& request) override;
    QString saveFileName(const FileRequest& request) override;
    int execModal(QDialog* dialog) override;
    bool printDialog(QPrinter* printer, QWidget* parent) override;
    void beep() override {}
    bool showsWindows() const override { return false; }
};

} // namespace platform::ui
