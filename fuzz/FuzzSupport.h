#pragma once
// Shared set-up of the fuzz targets: one Qt application for the whole run (offscreen),
// pt-BR formats and a private program folder for the functions that touch files.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// Creates the application once; `widgets` asks for a QApplication instead of a QGuiApplication.
void initQt(bool widgets = false);

// A fresh private folder (ends with '/') made once per process.
QString workFolder();

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A prepared report file from a fuzz input: a whole file ("GRPREP..."), or a file's version
// (2 bytes) and unpacked body, packed as the program packs it, so that changes reach the pages
// rather than break the compression (corpus *.body).
QByteArray preparedReportFile(const uint8_t* data, size_t size);

// Aborts the run with a message: a broken promise is a finding like a crash.
[[noreturn]] void fail(const char* what, const QString& detail = QString());

} // namespace fuzzsupport
