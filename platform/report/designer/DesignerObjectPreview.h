#pragma once
#include "platform/report/PreparedReport.h"
#include "platform/report/Template.h"

// How the designer shows check boxes, rich texts, barcodes, charts and cross-tabs: as they
// print, with sample values where the real ones come from data.
namespace platform::report {

void addObjectPreview(PreparedReport& design, PreparedPage& page, const QRectF& rect, const ReportObject& object);

} // namespace platform::report
