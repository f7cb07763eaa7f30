#pragma once
#include "platform/report/export/ReportExportSupport.h"

#include <QBitArray>
#include <QHash>

namespace platform::report {

// What a spreadsheet makes one cell style of.
struct CellLook {
    FontSpec font;
    int alignment = 0;
    QColor color;
    QColor background; // invalid: none
    bool wrap = false; // the text has line breaks
    QString numberFormat; // the cell's format code (CellValues.h); empty for a text
};
// The look of a cell of the grid; its background only when `withBackground`.
CellLook cellLook(const PreparedReport& report, const TextGrid::Cell& cell, bool withBackground);

// The styles of a spreadsheet, one per look: made the first time a look is met, found again
// by its lookKey after that.
template <typename Style>
class CellStyles {
public:
    // `make(look, number)` makes the style of a look not met before; numbers count from 0.
    template <typename Make>
    Style of(const CellLook& look, Make&& make)
    {
        const QString key = lookKey(look.font, look.alignment, look.color, look.background, look.wrap) +
                            QChar(0x1F) + look.numberFormat;
        auto it = m_styles.constFind(key);
        if (it != m_styles.constEnd())
            return *it;
        const Style style = make(look, int(m_styles.size()));
        m_styles.insert(key, style);
        return style;
    }
    int size() const { return int(m_styles.size()); }

private:
    QHash<QString, Style> m_styles;
};

// Per row of a grid page, the cells that another cell's span covers.
QVector<QBitArray> coveredCells(const QVector<QVector<TextGrid::Cell>>& page, int columns);

} // namespace platform::report
