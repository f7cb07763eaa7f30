#pragma once
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

// Runs a reader of tests/report/readers on an exported file and returns what it printed as JSON
// (empty, with a warning, when it fails or takes over a minute).
inline QJsonObject readExported(const QString& reader, const QString& format, const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {testsupport::sourcePath(QStringLiteral("tests/report/readers/") + reader), format, path});
    if (!python.waitForFinished(60000)) {
        python.kill();
        python.waitForFinished(5000);
        qWarning("reader timed out");
        return {};
    }
    if (python.exitCode() != 0)
        qWarning("reader failed: %s", python.readAllStandardError().constData());
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
