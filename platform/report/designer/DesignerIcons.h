#pragma once
#include <QIcon>
#include <QString>

namespace platform::report {

// The icon of a designer command of the tool bar, by the action's object name: the desktop
// theme's where it has one, else drawn here (so the tool bar has icons everywhere). A null
// icon for a name without one.
QIcon designerIcon(const QString& actionName);

} // namespace platform::report
