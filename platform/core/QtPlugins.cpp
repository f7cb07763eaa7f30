/*
 * restrictPluginFolders briefly adds the executable's canonical folder to QT_PLUGIN_PATH and sets
 * the list while Qt sees that folder. It then restores the variable exactly as it was, set or
 * unset. applyPluginFolders resets the list only when it differs.
 */
#include "platform/core/QtPlugins.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace platform {

void restrictPluginFolders(const QStringList& folders)
{
    qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    const QByteArray saved = qgetenv("QT_PLUGIN_PATH");
    // The folder Qt will add: the canonical folder of the running executable.
    const QString own = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!own.isEmpty())
        qputenv("QT_PLUGIN_PATH", saved.isEmpty() ? QFile::encodeName(own) : saved + ':' + QFile::encodeName(own));
    QCoreApplication::setLibraryPaths(folders);
    if (saved.isEmpty())
        qunsetenv("QT_PLUGIN_PATH");
    else
        qputenv("QT_PLUGIN_PATH", saved);
}

void applyPluginFolders(const QStringList& folders)
{
    if (QCoreApplication::libraryPaths() != folders)
        QCoreApplication::setLibraryPaths(folders);
}

} // namespace platform
