/*
 * Keeps the process-wide interaction seam (an installed implementation or, by default, a
 * QtInteraction), plus the application title and the standard button captions the implementations
 * use.
 */
#include "platform/ui/UserInteraction.h"

#include "platform/ui/QtInteraction.h"

#include <QCoreApplication>

namespace platform::ui {

namespace {
UserInteraction* g_installed = nullptr;
QString g_title;
} // namespace

void setApplicationTitle(const QString& title) { g_title = title; }

// An unset or empty title falls back to the application name.
QString applicationTitle() { return g_title.isEmpty() ? QCoreApplication::applicationName() : g_title; }

UserInteraction& current()
{
    if (g_installed)
        return *g_installed;
    // Created on first use and kept until the program exits; installing nullptr returns here.
    static QtInteraction fallback;
    return fallback;
}

// Only the pointer is stored, so the object must outlive its installation.
void install(UserInteraction* interaction) { g_installed = interaction; }

void okMessage(DialogKind kind, const QString& title, const QString& text)
{
    MessageRequest r;
    r.title = title;
    r.text = text;
    r.kind = kind;
    r.buttons = {ModalResult::Ok};
    r.defaultButton = ModalResult::Ok;
    // The chosen button is ignored, since OK is the only one.
    current().message(r);
}

QString standardCaption(ModalResult result)
{
    // Qt's own texts of the standard buttons: Portuguese once its translations are installed.
    const auto tr = [](const char* text) { return QCoreApplication::translate("QPlatformTheme", text); };
    switch (result) {
    case ModalResult::Ok: return tr("OK");
    case ModalResult::Cancel: return tr("Cancel");
    case ModalResult::Abort: return tr("Abort");
    case ModalResult::Retry: return tr("Retry");
    case ModalResult::Ignore: return tr("Ignore");
    case ModalResult::Yes: return tr("&Yes");
    case ModalResult::No: return tr("&No");
    case ModalResult::All: return QStringLiteral("&Todos"); // no standard button of its own
    case ModalResult::NoToAll: return tr("N&o to All");
    case ModalResult::YesToAll: return tr("Yes to &All");
    case ModalResult::Help: return tr("Help");
    case ModalResult::Close: return tr("Close");
    // None has no caption; the empty text is returned.
    case ModalResult::None: break;
    }
    return QString();
}

} // namespace platform::ui
