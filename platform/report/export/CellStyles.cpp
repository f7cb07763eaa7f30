#include "platform/report/export/CellStyles.h"

namespace platform::report {

CellLook cellLook(const PreparedReport& report, const TextGrid::Cell& cell, bool withBackground)
{
    CellLook look;
    look.font = fontOf(report, cell.font);
    look.alignment = cell.alignment;
    look.color = cell.color;
    if (withBackground)
        look.background = cell.background;
    look.wrap = cell.text.contains(QLatin1Char('\n'));
    return look;
}

} // namespace platform::report
