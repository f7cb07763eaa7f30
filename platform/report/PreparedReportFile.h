#pragma once
#include "platform/report/PreparedReport.h"

#include <QByteArray>
#include <QString>

// The file of a prepared report (extension "rpp"): the pages as prepared, so that they can
// be viewed, printed and exported again without the data. Our own versioned binary format:
// the 8 bytes "GRPREP\r\n", a 16-bit version (big-endian), then the gzip-compressed body
// (see FORMAT.md, "Prepared reports"). Every failure throws platform::Exception.
namespace platform::report {

// 1: pages; 2: pages may keep a paint order; 3: gradients, charts, rich texts; 4: and the outline;
// 5: and the values of texts that show one number or date.
constexpr quint16 preparedReportFormatVersion = 5;

QByteArray serializePreparedReport(const PreparedReport& report);
PreparedReport parsePreparedReport(const QByteArray& bytes, const QString& sourceName);

void savePreparedReport(const PreparedReport& report, const QString& path); // written whole
PreparedReport loadPreparedReport(const QString& path);

} // namespace platform::report
