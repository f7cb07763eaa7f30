#pragma once
#include <QStringList>

namespace platform {

// Qt loads its plugins from `folders` only: never from the executable's folder (where the
// program keeps per-user data, so users may write there) nor from QT_PLUGIN_PATH or
// QT_QPA_PLATFORM_PLUGIN_PATH. Call it first thing in main, before anything asks Qt for its
// plugin folders and before the application object is created; call applyPluginFolders() again
// once the object exists.
//
// Qt adds the executable's folder to its plugin folders when the application object is created,
// on top of a list set beforehand; it takes a folder out again only when the folder was among
// those it had found itself before the list was set. So the executable's folder is made one of
// those first (through QT_PLUGIN_PATH for that moment), and the list then leaves it out.
void restrictPluginFolders(const QStringList& folders);
// Sets the list again (after the application object exists, the list is used as it is).
void applyPluginFolders(const QStringList& folders);

} // namespace platform
