#pragma once
#include "platform/report/PreparedReport.h"
#include "platform/report/Template.h"
#include "platform/script/Value.h"

#include <QString>

namespace platform::report {

// The text a report shows for a value, in the object's display format and the
// default locale: numbers with fixed decimals and group separators, dates and times
// in a pattern or the locale's short formats. Texts that hold an ISO date
// ("2024-01-31", as SQLite stores dates) count as dates for date formats.
QString displayText(const script::Value& value, const DisplayFormat& format);

// The same text with the value it shows: a number, date or time shown as such keeps its
// type, its value and how it is shown (date patterns made concrete from the locale); any
// other value (texts, booleans, integers too wide for a spreadsheet's number) is Text.
struct DisplayedValue {
    QString text;
    ValueType type = ValueType::Text;
    double value = 0;
    ValueFormat format;
};
DisplayedValue displayValue(const script::Value& value, const DisplayFormat& format);

} // namespace platform::report
