#pragma once

// Internal to the designer model: what its parts share. Not part of the public headers.

#include "platform/report/Template.h"

namespace platform::report::detail {

// A band grows to hold an object placed or sized below its lower edge.
inline void fitBand(Band& b, const ReportObject& o)
{
    b.height = qMax(b.height, o.top + qMax<Length>(0, o.height));
}

} // namespace platform::report::detail
