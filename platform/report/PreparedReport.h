#pragma once
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

// A report prepared into pages of simple drawing items. One painter draws these
// for the screen, the printer, PDF and images. Lengths are in points (1/72 inch),
// measured from the page's top-left corner.
namespace platform::report {

struct FontSpec {
    QString family;
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const FontSpec& o) const
    {
        return family == o.family && pointSize == o.pointSize && bold == o.bold && italic == o.italic &&
               underline == o.underline && strikeOut == o.strikeOut;
    }
};

// What a text shows when its text is one value: spreadsheets keep it as a number or date.
enum class ValueType : quint8 { Text, Number, Date, Time, DateTime };
constexpr quint8 valueTypeCount = 5;

// How a text's value is shown: numbers with `decimals` (-1: as many as needed) and the group
// separator when `thousands`; dates and times in `pattern` (a Qt date-time pattern).
struct ValueFormat {
    int decimals = -1;
    bool thousands = false;
    QString pattern;
    bool operator==(const ValueFormat& o) const
    {
        return decimals == o.decimals && thousands == o.thousands && pattern == o.pattern;
    }
};

struct TextItem {
    QRectF rect;
    QString text;
    int font = 0;          // index into PreparedReport::fonts
    QColor color = Qt::black;
    int alignment = 0x0001 | 0x0020; // Qt::AlignmentFlag bits (left | top)
    bool wordWrap = false;
    // The value the text shows, when not Text: a number, or days since 30/12/1899 (the
    // fraction is the time of day); its format is an index into PreparedReport::valueFormats.
    ValueType valueType = ValueType::Text;
    int valueFormat = -1;
    double value = 0;
};

struct LineItem {
    QPointF from;
    QPointF to;
    double width = 0.5;
    QColor color = Qt::black;
};

struct RectItem {
    QRectF rect;
    QColor fill;           // invalid: no fill
    QColor frame;          // invalid: no frame
    double frameWidth = 0.5;
};

struct ImageItem {
    QRectF rect;
    int image = 0;         // index into PreparedReport::images
};

// An entry of the outline shown beside the pages: a place in the report and its text.
// Entries are in report order; an entry belongs under the last one before it of a lower level.
struct OutlineEntry {
    QString text;
    int page = 0;   // 0-based
    double y = 0;   // points from the page's top
    int level = 0;
    bool operator==(const OutlineEntry& o) const { return text == o.text && page == o.page && y == o.y && level == o.level; }
};

// The lists of a page, and a run of items taken in turn from one of them.
enum class ItemList : quint8 { Rects, Images, Lines, Texts, Gradients, Charts, RichTexts };
constexpr int itemListCount = 7;
// The lists in the order a page without an order of its own paints them.
constexpr ItemList paintOrderByKind[itemListCount] = {ItemList::Gradients, ItemList::Rects,     ItemList::Images,
                                                      ItemList::Charts,    ItemList::RichTexts, ItemList::Lines,
                                                      ItemList::Texts};
struct PaintRun {
    ItemList list = ItemList::Rects;
    int count = 0;
};

// A rectangle filled from one colour to another.
struct GradientItem {
    QRectF rect;
    QColor start;
    QColor end;
    int direction = 0; // Gradient::Direction of the template
};

// Formatted text: a subset of HTML (RichText.h), laid out to the rectangle's width.
struct RichTextItem {
    QRectF rect;
    QString html;
};

// A chart: one value per category and series.
struct ChartItem {
    QRectF rect;
    int type = 0; // ChartSettings::Type of the template
    QString title;
    bool legend = true;
    QStringList categories;
    QStringList series;             // names
    QVector<QVector<double>> values; // [series][category]
};

struct PreparedPage {
    QSizeF size;           // points
    QVector<RectItem> rects;   // drawn first (after the gradients)
    QVector<ImageItem> images;
    QVector<LineItem> lines;
    QVector<TextItem> texts;   // drawn last
    QVector<GradientItem> gradients; // drawn before the rectangles
    QVector<ChartItem> charts;       // drawn after the pictures
    QVector<RichTextItem> richTexts; // drawn after the charts
    // When objects overlap out of that order: the order to paint them in, as runs over the
    // lists (items past the runs follow by kind). Empty: by kind, as above.
    QVector<PaintRun> order;
};

struct PreparedReport {
    QString title;
    QVector<FontSpec> fonts;
    QVector<QImage> images;
    QVector<PreparedPage> pages;
    QVector<OutlineEntry> outline;
    QVector<ValueFormat> valueFormats;

    // Index of the value format in `valueFormats`, added when it is not there yet.
    int valueFormatIndex(const ValueFormat& format)
    {
        const int at = int(valueFormats.indexOf(format));
        if (at >= 0)
            return at;
        valueFormats.append(format);
        return int(valueFormats.size()) - 1;
    }

    // Index of the font in `fonts`, added when it is not there yet.
    int fontIndex(const FontSpec& font)
    {
        for (int i = 0; i < fonts.size(); ++i)
            if (fonts[i] == font)
                return i;
        fonts.append(font);
        return fonts.size() - 1;
    }
};

} // namespace platform::report

// Items are moved as plain memory when their vectors grow.
Q_DECLARE_TYPEINFO(platform::report::FontSpec, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(platform::report::TextItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(platform::report::LineItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(platform::report::RectItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(platform::report::ImageItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(platform::report::GradientItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(platform::report::PaintRun, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(platform::report::PreparedPage, Q_RELOCATABLE_TYPE);
