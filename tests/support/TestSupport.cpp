/*
 * Helpers shared by the test programs. They provide temporary folders that live until the process
 * ends, run an external program and capture its standard output (pdftotext builds on this), and
 * build paths into the source tree. They also locate the shared PostgreSQL server from environment
 * variables, create a uniquely named database on it, and count the pixels of one colour in an
 * image.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <vector>

namespace testsupport {

// Each call adds a new QTemporaryDir to a function-static vector, which owns it until static
// destruction at exit. The returned path ends with a slash, so callers can append a file name
// directly.
QString tempFolder()
{
    // Removed with everything in them when the test program ends.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    return dirs.back()->path() + QLatin1Char('/');
}

// Only standard output is read; stderr stays a separate channel and is dropped. A program that
// cannot start also makes waitForFinished return false, so it yields an empty string too.
QString programOutput(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& pdf)
{
    return programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

QString sourcePath(const QString& relative)
{
    // GR_SOURCE_DIR must be a string literal, since it is joined to "/" at compile time.
    return QStringLiteral(GR_SOURCE_DIR "/") + relative;
}

// Only GR_TEST_PG_HOST is required. The port is 0 when GR_TEST_PG_PORT is unset or not a number,
// and the user defaults to postgres. out must not be null.
bool pgServer(PgServer* out)
{
    const QByteArray host = qgetenv("GR_TEST_PG_HOST");
    if (host.isEmpty())
        return false;
    out->host = QString::fromLocal8Bit(host);
    out->port = qEnvironmentVariableIntValue("GR_TEST_PG_PORT");
    out->user = qEnvironmentVariable("GR_TEST_PG_USER", QStringLiteral("postgres"));
    return true;
}

QString createPgDatabase(const QString& prefix)
{
    PgServer pg;
    if (!pgServer(&pg))
        return QString();
    // The name is prefix_ plus the first 12 hex digits of a random UUID, lowercased because it is
    // used unquoted and PostgreSQL folds unquoted names to lower case. The prefix therefore has to
    // be a plain identifier.
    const QString name = (prefix + QLatin1Char('_') +
                          QUuid::createUuid().toString(QUuid::Id128).left(12)).toLower();
    const QString conn = QStringLiteral("pg-admin-") + name;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
        db.setHostName(pg.host);
        db.setPort(pg.port);
        db.setUserName(pg.user);
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("CREATE DATABASE ") + name);
            if (!ok)
                qWarning("CREATE DATABASE failed: %s", qPrintable(q.lastError().text()));
            db.close();
        } else {
            qWarning("PostgreSQL admin connection failed: %s", qPrintable(db.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return ok ? name : QString();
}

int pixelsOf(const QImage& image, QRgb colour)
{
    // After conversion to RGB32, each pixel reads back with full alpha, so the colour must carry
    // alpha 255 to match. For example, qRgb(255, 0, 0) counts pure red.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            n += rgb.pixel(x, y) == colour;
    return n;
}

} // namespace testsupport
