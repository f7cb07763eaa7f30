#include "platform/core/Environment.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

namespace {
QDateTime g_fixedNow;
QString g_programFolder;

QString withSlash(QString path)
{
    path = QDir::fromNativeSeparators(path);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
} // namespace

QDateTime currentDateTime()
{
    return g_fixedNow.isValid() ? g_fixedNow : QDateTime::currentDateTime();
}

void setCurrentDateTime(const QDateTime& fixed) { g_fixedNow = fixed; }

QString programFolder()
{
    if (!g_programFolder.isEmpty())
        return g_programFolder;
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}

void setProgramFolder(const QString& folder)
{
    g_programFolder = folder.isEmpty() ? QString() : withSlash(folder);
}

} // namespace platform
