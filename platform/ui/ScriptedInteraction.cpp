/*
 * Serves the interaction seam from queued answers for tests: each call takes the next queued
 * answer of its kind, if any, and records what was asked (messages with the answer given, file
 * requests, names of modal windows), so a test can drive a command and then check what it showed.
 */
#include "platform/ui/ScriptedInteraction.h"

#include <QDialog>
#include <QPrinter>

namespace platform::ui {

// Construction installs this object as current(), and destruction installs nullptr, so current()
// falls back to the Qt dialogs.
ScriptedInteraction::ScriptedInteraction() { install(this); }

ScriptedInteraction::~ScriptedInteraction() { install(nullptr); }

QStringList ScriptedInteraction::texts() const
{
    QStringList out;
    for (const auto& m : m_messages)
        out << m.text;
    return out;
}

void ScriptedInteraction::clear()
{
    m_answers.clear();
    m_files.clear();
    m_print.clear();
    m_modal.clear();
    m_named.clear();
    m_messages.clear();
    m_modalNames.clear();
    m_fileRequests.clear();
    m_beeps = 0;
}

ModalResult ScriptedInteraction::message(const MessageRequest& request)
{
    // The answer starts as the default button and is replaced only by a queued answer.
    Recorded r{Recorded::Type::Message, request.title, request.text, request.kind, request.buttons,
               request.captions, request.defaultButton, request.defaultButton};
    if (!m_answers.isEmpty())
        r.answer = m_answers.dequeue();
    m_messages.append(r);
    return r.answer;
}

void ScriptedInteraction::plainMessage(const QString& text)
{
    m_messages.append({Recorded::Type::Plain, QString(), text, DialogKind::Custom, {ModalResult::Ok}, {},
                       ModalResult::Ok, ModalResult::Ok});
}

void ScriptedInteraction::errorBox(const QString& text)
{
    m_messages.append({Recorded::Type::Error, QString(), text, DialogKind::Error, {ModalResult::Ok}, {},
                       ModalResult::Ok, ModalResult::Ok});
}

QString ScriptedInteraction::openFileName(const FileRequest& request)
{
    m_fileRequests.append(request);
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString ScriptedInteraction::saveFileName(const FileRequest& request)
{
    m_fileRequests.append(request);
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

int ScriptedInteraction::execModal(QDialog* dialog)
{
    const QString name = dialog->objectName();
    const QString cls = QString::fromLatin1(dialog->metaObject()->className());
    m_modalNames.append(name.isEmpty() ? cls : name);
    // A queued one-shot handler comes first, then a handler keyed by objectName, then one keyed by
    // class name; with none the window counts as rejected without being shown.
    if (!m_modal.isEmpty())
        return m_modal.dequeue()(dialog);
    if (m_named.contains(name))
        return m_named.value(name)(dialog);
    if (m_named.contains(cls))
        return m_named.value(cls)(dialog);
    return QDialog::Rejected;
}

bool ScriptedInteraction::printDialog(QPrinter* printer, QWidget*)
{
    // With no queued answer the print dialog counts as accepted.
    if (m_print.isEmpty())
        return true;
    const QPair<bool, QString> answer = m_print.dequeue();
    // The output file is set only for an accepted answer that names a file, and only when a
    // printer is given.
    if (answer.first && !answer.second.isEmpty() && printer)
        printer->setOutputFileName(answer.second);
    return answer.first;
}

} // namespace platform::ui
