/*
 * Holds process-wide overrides for the clock, the program folder and waiting, kept in plain
 * globals with no locking. Each getter falls back to the real value while its override is unset.
 */
#include "platform/core/Environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

namespace platform {

namespace {
QDateTime g_fixedNow;
QString g_programFolder;
std::function<void(int)> g_pauseHook;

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
    // Without an application object, the working folder stands in for the executable's folder.
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}

void setProgramFolder(const QString& folder)
{
    g_programFolder = folder.isEmpty() ? QString() : withSlash(folder);
}

void pause(int milliseconds)
{
    // A hook receives every value, zero and negatives included; the real wait runs only for
    // positive ones.
    if (g_pauseHook)
        g_pauseHook(milliseconds);
    else if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void setPauseHook(std::function<void(int)> hook) { g_pauseHook = std::move(hook); }

} // namespace platform
