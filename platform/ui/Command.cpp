/*
 * Runs a command handler so that no exception reaches the event loop, calls the registered cleanup
 * on every way out and before any error box, and reports failures through the installed
 * interaction.
 */
#include "platform/ui/Command.h"

#include "platform/core/Exception.h"
#include "platform/ui/UserInteraction.h"

namespace platform::ui {

namespace {
std::function<void()>& cleanupHandler()
{
    static std::function<void()> handler;
    return handler;
}

void cleanUp()
{
    if (!cleanupHandler())
        return;
    try {
        cleanupHandler()();
    } catch (...) {
    }
}
} // namespace

void setCommandCleanup(std::function<void()> cleanup)
{
    cleanupHandler() = std::move(cleanup);
}

bool runCommand(const std::function<void()>& handler)
{
    try {
        handler();
        cleanUp();
        return true;
    } catch (const SilentAbort&) {
        // The silent abort is caught before the general branches, so it ends the command with its
        // cleanup but without an error box.
        cleanUp();
    } catch (const std::exception& e) {
        cleanUp();
        current().errorBox(errorText(e));
    } catch (...) {
        cleanUp();
        current().errorBox(QStringLiteral("Erro inesperado."));
    }
    return false;
}

} // namespace platform::ui
