#pragma once
#include <QDateTime>
#include <QString>

#include <functional>

// Clock and program folder, read through functions that tests can set.
namespace platform {

// Current local date and time; a fixed value while one is set for tests.
QDateTime currentDateTime();
void setCurrentDateTime(const QDateTime& fixed); // invalid value: back to the real clock

// Folder of the executable, always with a trailing '/'; tests may point it elsewhere.
QString programFolder();
void setProgramFolder(const QString& folder); // empty: back to the executable's folder

// Blocks the calling thread for a number of milliseconds; tests may replace the wait
// (an empty function: back to the real wait).
void pause(int milliseconds);
void setPauseHook(std::function<void(int milliseconds)> hook);
} // namespace platform
