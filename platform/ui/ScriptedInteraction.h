#pragma once
#include "platform/ui/UserInteraction.h"

#include <QQueue>
#include <functional>

namespace platform::ui {

// Test double of the interaction seam: answers from queues, records every message,
// never blocks. Without a queued answer a message returns its default button,
// a file dialog returns "" (cancelled) and a modal window returns Rejected at once.
class ScriptedInteraction : public UserInteraction {
public:
    struct Recorded {
        enum class Type { Message, Plain, Error } type;
        QString title;
        QString text;
        DialogKind kind = DialogKind::Information;
        QList<ModalResult> buttons;
        QMap<ModalResult, QString> captions;
        ModalResult defaultButton = ModalResult::None;
        ModalResult answer = ModalResult::None;
    };
    using ModalHandler = std::function<int(QDialog*)>;

    ScriptedInteraction();           // installs itself
    ~ScriptedInteraction() override; // restores the default

    // Answers, consumed in order.
    void answer(ModalResult result) { m_answers.enqueue(result); }
    void pickFile(const QString& path) { m_files.enqueue(path); }
    void answerPrintDialog(bool accepted) { m_print.enqueue({accepted, QString()}); }
    // The print dialog accepted with "print to file" and this file chosen.
    void answerPrintDialogToFile(const QString& path) { m_print.enqueue({true, path}); }
    // The next modal window is handed to this function (which may drive it, accept or reject it).
    void onModal(ModalHandler handler) { m_modal.enqueue(std::move(handler)); }
    // Every modal window whose objectName or class name is `name` goes to this function.
    void onModalNamed(const QString& name, ModalHandler handler) { m_named.insert(name, std::move(handler)); }

    const QList<Recorded>& messages() const { return m_messages; }
    QStringList texts() const;           // texts of every message of any type, in order
    const QStringList& modalWindows() const { return m_modalNames; }
    const QList<FileRequest>& fileRequests() const { return m_fileRequests; }
    int beeps() const { return m_beeps; }
    void clear();

    ModalResult message(const MessageRequest& request) override;
    void plainMessage(const QString& text) override;
    void errorBox(const QString& text) override;
    QString openFileName(const FileRequest& request) override;
    QString saveFileName(const FileRequest& request) override;
    int execModal(QDialog* dialog) override;
    bool printDialog(QPrinter* printer, QWidget* parent) override;
    void beep() override { ++m_beeps; }

private:
    QQueue<ModalResult> m_answers;
    QQueue<QString> m_files;
    QQueue<QPair<bool, QString>> m_print;
    QQueue<ModalHandler> m_modal;
    QMap<QString, ModalHandler> m_named;
    QList<Recorded> m_messages;
    QStringList m_modalNames;
    QList<FileRequest> m_fileRequests;
    int m_beeps = 0;
};

} // namespace platform::ui
