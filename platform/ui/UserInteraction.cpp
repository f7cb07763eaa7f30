#include "platform/ui/UserInteraction.h"

#include "platform/ui/QtInteraction.h"

#include <QCoreApplication>

namespace platform::ui {

namespace {
UserInteraction* g_installed = nullptr;
QString g_title;
} // namespace

void setApplicationTitle(const QString& title) { g_title = title; }

QString applicationTitle() { return g_title.isEmpty() ? QCoreApplication::applicationName() : g_title; }

UserInteraction& current()
{
    if (g_installed)
        return *g_installed;
    static QtInteraction fallback;
    return fallback;
}

void install(UserInteraction* interaction) { g_installed = interaction; }

QString standardCaption(ModalResult result)
{
    switch (result) {
    case ModalResult::Ok: return QStringLiteral("OK");
    case ModalResult::Cancel: return QStringLiteral("Cancel");
    case ModalResult::Abort: return QStringLiteral("&Abort");
    case ModalResult::Retry: return QStringLiteral("&Retry");
    case ModalResult::Ignore: return QStringLiteral("&Ignore");
    case ModalResult::Yes: return QStringLiteral("&Yes");
    case ModalResult::No: return QStringLiteral("&No");
    case ModalResult::All: return QStringLiteral("&All");
    case ModalResult::NoToAll: return QStringLiteral("N&o to All");
    case ModalResult::YesToAll: return QStringLiteral("Yes to &All");
    case ModalResult::Help: return QStringLiteral("&Help");
    case ModalResult::Close: return QStringLiteral("&Close");
    case ModalResult::None: break;
    }
    return QString();
}

} // namespace platform::ui
