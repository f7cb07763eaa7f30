/*
 * Serves the interaction seam without windows: messages become single lines on standard error and
 * every request is answered at once; noDisplay tells from the environment whether a window could
 * be seen.
 */
#include "platform/ui/StandardErrorInteraction.h"

#include <QCoreApplication>
#include <QDialog>

#include <cstdio>

namespace platform::ui {

namespace {

void write(const QString& title, const QString& text)
{
    const QString name = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("gerador-relatorios")
                                                                       : QCoreApplication::applicationName();
    // Each line reads "name: title: text", with the title part left out when the title is empty.
    const QString line = name + QStringLiteral(": ") + (title.isEmpty() ? QString() : title + QStringLiteral(": ")) + text;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    // Flushed at once, so each line appears as soon as it is written.
    std::fflush(stderr);
}

} // namespace

bool noDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return true;
    // Any other platform named in QT_QPA_PLATFORM counts as having a display, whatever DISPLAY
    // says.
    return platform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

ModalResult StandardErrorInteraction::message(const MessageRequest& request)
{
    write(request.title, request.text);
    // Cancel is tried before No, so {Yes, No, Cancel} gets Cancel; without either, the default
    // button answers, or the first button when there is no default: {Ok} with no default gets Ok,
    // and an empty list gets None.
    for (ModalResult refusal : {ModalResult::Cancel, ModalResult::No})
        if (request.buttons.contains(refusal))
            return refusal;
    return request.defaultButton != ModalResult::None || request.buttons.isEmpty() ? request.defaultButton
                                                                                     : request.buttons.constFirst();
}

void StandardErrorInteraction::plainMessage(const QString& text) { write(QString(), text); }

void StandardErrorInteraction::errorBox(const QString& text) { write(QStringLiteral("Erro"), text); }

QString StandardErrorInteraction::openFileName(const FileRequest&) { return QString(); }

QString StandardErrorInteraction::saveFileName(const FileRequest&) { return QString(); }

int StandardErrorInteraction::execModal(QDialog*) { return QDialog::Rejected; }

bool StandardErrorInteraction::printDialog(QPrinter*, QWidget*) { return false; }

} // namespace platform::ui
