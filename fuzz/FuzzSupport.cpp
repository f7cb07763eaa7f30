/*
 * Shared helpers for the fuzz targets. initQt creates a single offscreen Qt application per
 * process, with pt-BR formats and the program folder set to a private temporary folder.
 * preparedReportFile wraps raw input as a packed report file, and fail reports a finding by
 * aborting.
 */
#include "FuzzSupport.h"

#include "platform/core/Environment.h"
#include "platform/report/TemplateProtection.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

namespace {
// Qt keeps references to argc and argv, so they live as statics for the whole process.
int argc = 1;
char arg0[] = "fuzz";
char* argv[] = {arg0, nullptr};
} // namespace

QByteArray preparedReportFile(const uint8_t* data, size_t size)
{
    const QByteArray input = bytes(data, size);
    // Input that already carries the header passes unchanged. Otherwise the first two bytes are
    // kept as the version and the rest is gzip-packed: a 10-byte input becomes header, 2 bytes,
    // then 8 packed bytes.
    if (input.startsWith("GRPREP\r\n"))
        return input;
    return QByteArray("GRPREP\r\n") + input.left(2) + platform::report::gzipCompress(input.mid(2));
}

void initQt(bool widgets)
{
    // Made once and never destroyed: statics of the targets and of Qt outlive it otherwise.
    static QCoreApplication* app = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Gives Qt an owner-only runtime folder when the environment names none.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::tempPath() + QStringLiteral("/gr-fuzz-runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    if (widgets)
        app = new QApplication(argc, argv);
    else
        app = new QGuiApplication(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    platform::setProgramFolder(workFolder());
}

QString workFolder()
{
    // Static, so every call returns the same folder, made on the first call.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/gr-fuzz-XXXXXX"));
    return dir.path() + QLatin1Char('/');
}

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "FUZZ FINDING: %s\n%s\n", what, detail.toLocal8Bit().constData());
    std::abort();
}

} // namespace fuzzsupport
