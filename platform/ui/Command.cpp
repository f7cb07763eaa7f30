#include "platform/ui/Command.h"

#include "platform/core/Exception.h"
#include "platform/ui/UserInteraction.h"

namespace platform::ui {

bool runCommand(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        current().errorBox(errorText(e));
    } catch (...) {
        current().errorBox(QStringLiteral("Erro inesperado."));
    }
    return false;
}

} // namespace platform::ui
