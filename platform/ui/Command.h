#pragma once
#include <functional>

namespace platform::ui {

// Runs one command handler: the silent abort ends it quietly, any other error is
// shown in the default error box, and nothing escapes into the event loop.
// Returns true when the handler ran to its end.
bool runCommand(const std::function<void()>& handler);

// Runs when a command ends, whichever way, and before the error box of a failed one: the program
// hides its "Aguarde..." notice there. Errors of the cleanup are ignored.
void setCommandCleanup(std::function<void()> cleanup);

} // namespace platform::ui
