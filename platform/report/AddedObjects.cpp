/*
 * Lays out the report's extra object kinds on a PreparedPage as plain rect, line, text and
 * gradient items: check boxes, gradients, barcodes, charts and cross tabs. drawGradient later
 * turns a stored gradient item into paint. Text goes through addText, which interns the font in
 * the PreparedReport and stores its index. Cross tabs take two steps. crossTabLines splits the
 * grid into column blocks that fit a width and lists one line per block and row, and
 * placeCrossTabLine then draws one listed line at a given point.
 */
#include "platform/report/AddedObjects.h"

#include "platform/core/Exception.h"
#include "platform/report/Barcode.h"
#include "platform/report/DisplayText.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportFonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace platform::report {

namespace {

FontSpec specOf(const Font& f, bool bold)
{
    return FontSpec{f.family, f.size, f.bold || bold, f.italic, f.underline, f.strikeOut};
}

// One line of the font, in points.
double lineHeight(const Font& f)
{
    // A 1x1 image at 2835 dots per metre, about 72 dots per inch, makes one device pixel one
    // point, so the metrics come out in points.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        img.setDotsPerMeterX(2835);
        img.setDotsPerMeterY(2835);
        return img;
    }();
    // Called before every lookup so the report fonts are registered before reportFont is used.
    registerReportFonts();
    return QFontMetricsF(reportFont(specOf(f, false)), &device).height();
}

void addText(PreparedReport& report, PreparedPage& page, const QRectF& rect, const QString& text, const Font& font,
             int alignment, bool wordWrap, bool bold = false)
{
    TextItem t;
    t.rect = rect;
    t.text = text;
    // The font is stored as an index into the report's font table, and bold forces bold over the
    // font's own setting.
    t.font = report.fontIndex(specOf(font, bold));
    t.color = font.color;
    t.alignment = alignment;
    t.wordWrap = wordWrap;
    page.texts.append(t);
}

} // namespace

// Null is unchecked and booleans are taken as they are. Text is checked only when, after trimming,
// it equals a listed word ignoring case. Any other type is checked when its number is nonzero, and
// unchecked if it cannot be read as a number.
bool checkBoxChecked(const script::Value& value)
{
    switch (value.type()) {
    case script::Value::Type::Null: return false;
    case script::Value::Type::Boolean: return value.rawBoolean();
    case script::Value::Type::Text: {
        static const char* const yes[] = {"s", "sim", "t", "true", "y", "yes", "1", "x", "v", "verdadeiro"};
        const QString t = value.rawText().trimmed();
        for (const char* y : yes)
            if (t.compare(QLatin1String(y), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    default:
        try {
            return value.toReal() != 0;
        } catch (...) {
            return false;
        }
    }
}

void placeCheckBox(PreparedPage& page, const QRectF& rect, const ReportObject& o, bool checked)
{
    // A square box centred in the object.
    const double side = std::min(rect.width(), rect.height());
    // Example: a 40 by 20 rect gives side 20 and a box starting 10 in from the left edge.
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    RectItem frame;
    frame.rect = box;
    frame.frame = o.frame.color;
    frame.frameWidth = std::max(0.0, toPoints(o.frame.width));
    page.rects.append(frame);
    // The frame is placed either way; only the mark depends on checked.
    if (!checked)
        return;
    // Mark lines are an eighth of the side thick, at least 1. Points are fractions of the side
    // from the box corner, and any mark other than Cross is drawn as a tick.
    const double w = std::max(1.0, side / 8);
    const QColor c = o.checkBox.color;
    auto at = [&](double x, double y) { return QPointF(box.left() + x * side, box.top() + y * side); };
    if (o.checkBox.mark == CheckBoxSettings::Cross) {
        page.lines.append({at(0.2, 0.2), at(0.8, 0.8), w, c});
        page.lines.append({at(0.8, 0.2), at(0.2, 0.8), w, c});
    } else {
        page.lines.append({at(0.2, 0.5), at(0.42, 0.75), w, c});
        page.lines.append({at(0.42, 0.75), at(0.8, 0.25), w, c});
    }
}

void placeGradient(PreparedPage& page, const QRectF& rect, const Gradient& g)
{
    page.gradients.append({rect, g.start, g.end, int(g.direction)});
}

void drawGradient(QPainter& painter, const GradientItem& g)
{
    const QRectF r = g.rect;
    QBrush brush;
    if (g.direction == Gradient::Radial) {
        // The radius is half the longer side, so the end colour reaches the middle of the longer
        // edges.
        QRadialGradient radial(r.center(), std::max(r.width(), r.height()) / 2);
        radial.setColorAt(0, g.start);
        radial.setColorAt(1, g.end);
        brush = QBrush(radial);
    } else {
        // Vertical runs top to bottom, Diagonal from top-left to bottom-right, and any other
        // linear direction left to right.
        const QPointF to = g.direction == Gradient::Vertical   ? r.bottomLeft()
                           : g.direction == Gradient::Diagonal ? r.bottomRight()
                                                               : r.topRight();
        QLinearGradient linear(r.topLeft(), to);
        linear.setColorAt(0, g.start);
        linear.setColorAt(1, g.end);
        brush = QBrush(linear);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRect(r);
}

void placeBarcode(PreparedReport& report, PreparedPage& page, const QRectF& rect, const ReportObject& o,
                  const QString& data)
{
    // Empty data places nothing, and data the encoder rejects places its error text in the rect
    // instead of bars.
    if (data.isEmpty())
        return;
    const BarcodeSymbol symbol = encodeBarcode(o.barcode.type, data);
    if (!symbol.ok()) {
        addText(report, page, rect, symbol.error, o.font, Qt::AlignLeft | Qt::AlignTop, true);
        return;
    }
    QRectF area = rect;
    const bool text = o.barcode.showText && !symbol.text.isEmpty();
    const double textHeight = text ? lineHeight(o.font) : 0;
    // Room for the caption is taken only when the rect is more than twice a text line tall;
    // otherwise the bars keep the whole height.
    if (text && area.height() > 2 * textHeight)
        area.setHeight(area.height() - textHeight);
    // The module size is the area divided by the symbol's grid. Square symbols use the smaller
    // size on both axes and are centred in the whole rect. Example: a 100 by 50 area and a 25 by
    // 25 symbol give 4 by 2 modules, made 2 by 2, and a 50 by 50 symbol starting 25 in.
    double mw = area.width() / symbol.columns;
    double mh = area.height() / symbol.rows;
    if (symbol.square) {
        mw = mh = std::min(mw, mh);
        area = QRectF(rect.center().x() - mw * symbol.columns / 2, rect.center().y() - mh * symbol.rows / 2,
                      mw * symbol.columns, mh * symbol.rows);
    }
    for (const QRect& bar : symbol.bars) {
        RectItem item;
        item.rect = QRectF(area.left() + bar.x() * mw, area.top() + bar.y() * mh, bar.width() * mw, bar.height() * mh);
        item.fill = o.barcode.color;
        page.rects.append(item);
    }
    // The caption, centred, fills the space from the bottom of the bars to the bottom of the rect.
    if (text && area.height() < rect.height())
        addText(report, page, QRectF(rect.left(), area.bottom(), rect.width(), rect.bottom() - area.bottom()),
                symbol.text, o.font, Qt::AlignHCenter | Qt::AlignTop, false);
}

ChartItem chartOf(const ReportObject& o, const ReportDataSet& ds, const RowSelection& rows)
{
    ChartItem item;
    item.type = int(o.chart.type);
    item.title = o.chart.title;
    item.legend = o.chart.legend;
    // Names are trimmed, and a name the data set lacks aborts with an exception naming both the
    // field and the data set.
    auto field = [&](const QString& name) {
        const int f = ds.fieldIndex(name.trimmed());
        if (f < 0)
            throw Exception(QStringLiteral("o gráfico usa o campo \"%1\", que o conjunto de dados \"%2\" não tem")
                                .arg(name.trimmed(), ds.name()));
        return f;
    };
    // Without a category field, each row is its own category, named by its 1-based position in the
    // selection.
    const int category = o.chart.categoryField.trimmed().isEmpty() ? -1 : field(o.chart.categoryField);
    QVector<int> values;
    for (const QString& v : o.chart.valueFields)
        if (!v.trimmed().isEmpty()) {
            values.append(field(v));
            item.series.append(ds.fieldName(values.last()));
        }
    item.values.resize(values.size());
    QHash<QString, int> seen; // rows of the same category add up
    const int count = rows.size(ds);
    for (int i = 0; i < count; ++i) {
        const int r = rows.at(i);
        const QString name =
            category < 0 ? QString::number(i + 1) : displayText(ds.value(r, category), DisplayFormat());
        auto it = seen.constFind(name);
        // A new category appends a zero to every series, so each series stays as long as the
        // category list. Example: rows A 5, B 3, A 2 give categories A and B with values 7 and 3.
        if (it == seen.constEnd()) {
            it = seen.insert(name, int(item.categories.size()));
            item.categories.append(name);
            for (QVector<double>& s : item.values)
                s.append(0);
        }
        for (int s = 0; s < values.size(); ++s) {
            double v = 0;
            const script::Value value = ds.value(r, values[s]);
            try {
                // Null values and values that cannot be read as numbers count as 0; infinite or
                // NaN results are left out of the sum.
                v = value.isNull() ? 0 : value.toReal();
            } catch (...) {
                v = 0;
            }
            if (std::isfinite(v))
                item.values[s][*it] += v;
        }
    }
    return item;
}

CrossTabLines crossTabLines(const ReportObject& o, const CrossTabGrid& grid, double width)
{
    CrossTabLines out;
    // Row height is one line of the font plus 4 points, rounded up.
    out.rowHeight = std::ceil(lineHeight(o.font) + 4);
    out.headerRows = grid.headerRows;
    const double cell = toPoints(o.crossTab.cellWidth);
    // As many value columns as fit beside the row headers, at least one per block.
    const int perBlock = std::max(1, int(std::floor((width - grid.headerColumns * cell) / cell + 1e-6)));
    for (int c = grid.headerColumns; c < grid.columns; c += perBlock)
        out.blocks.append({c, std::min(grid.columns, c + perBlock)});
    // With no value columns, one empty block is kept so that the header columns are still drawn.
    if (out.blocks.isEmpty())
        out.blocks.append({grid.columns, grid.columns});
    // Lines go block by block, each block repeating every row, header rows included.
    for (int b = 0; b < out.blocks.size(); ++b)
        for (int r = 0; r < grid.rows; ++r)
            out.lines.append({b, r});
    return out;
}

void placeCrossTabLine(PreparedReport& report, PreparedPage& page, const QPointF& at, const ReportObject& o,
                       const CrossTabGrid& grid, const CrossTabLines& lines, int line)
{
    const double h = lines.rowHeight;
    const double w = toPoints(o.crossTab.cellWidth);
    const double pen = std::max(0.0, toPoints(o.frame.width));
    const CrossTabLines::Line& l = lines.lines[line];
    const QPair<int, int> block = lines.blocks[l.block];
    // Places one cell at x as a framed box, filled only for header cells when a fill colour is
    // set. Its text is inset 2 points, numbers are right-aligned, and header or total cells are
    // bold.
    auto one = [&](int c, double x) {
        const CrossTabCell& cell = grid.at(l.row, c);
        const QRectF box(x, at.y(), w, h);
        RectItem frame;
        frame.rect = box;
        frame.frame = o.frame.color;
        frame.frameWidth = pen;
        if (cell.header && o.fill.isValid())
            frame.fill = o.fill;
        page.rects.append(frame);
        if (cell.text.isEmpty())
            return;
        const int align = (cell.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        addText(report, page, box.adjusted(2, 0, -2, 0), cell.text, o.font, align, false, cell.total || cell.header);
    };
    // Each line starts with the header columns, then the block's columns, each cell w wide.
    double x = at.x();
    for (int c = 0; c < grid.headerColumns; ++c, x += w)
        one(c, x);
    for (int c = block.first; c < block.second; ++c, x += w)
        one(c, x);
}

} // namespace platform::report
