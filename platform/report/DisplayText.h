#pragma once
#include "platform/report/Template.h"
#include "platform/script/Value.h"

#include <QString>

namespace platform::report {

// The text a report shows for a value, in the object's display format and the
// default locale: numbers with fixed decimals and group separators, dates and times
// in a pattern or the locale's short formats. Texts that hold an ISO date
// ("2024-01-31", as SQLite stores dates) count as dates for date formats.
QString displayText(const script::Value& value, const DisplayFormat& format);

} // namespace platform::report
