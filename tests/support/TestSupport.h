#pragma once
#include <QRgb>
#include <QString>
#include <QStringList>

class QImage;

// Shared helpers for the test executables.
namespace testsupport {

// A fresh temporary folder for one test (removed at process end).
QString tempFolder();
// Path of a file under the source tree.
QString sourcePath(const QString& relative);

// What the program printed on standard output; empty when it could not run or did not end
// within a minute (it is then killed).
QString programOutput(const QString& program, const QStringList& args);

// The text of a PDF file as pdftotext lays it out.
QString pdfText(const QString& pdf);
// The PostgreSQL server the test script started; false when none is configured.
struct PgServer { QString host; int port = 0; QString user; };
bool pgServer(PgServer* out);
// Creates a new empty PostgreSQL database with a unique name and returns the name ("" on failure).
QString createPgDatabase(const QString& prefix);

// How many pixels of the picture have exactly this colour.
int pixelsOf(const QImage& image, QRgb colour);

} // namespace testsupport
