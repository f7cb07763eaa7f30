#pragma once
#include <functional>

namespace platform::ui {

// Runs one command handler: the silent abort ends it quietly, any other error is
// shown in the default error box, and nothing escapes into the event loop.
// Returns true when the handler ran to its end.
bool runCommand(const std::function<void()>& handler);

} // namespace platform::ui
