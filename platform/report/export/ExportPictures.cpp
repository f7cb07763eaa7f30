/*
 * Turns the images, charts, gradients and barcode bars that a report's pages draw as pictures into
 * PNG bytes, and numbers each distinct picture once. Every picture goes through add(), which
 * encodes it, drops a repeat by its exact bytes, and records its pixel size and stated resolution
 * under the next number. Images are also cached per report image and gradients per size, colour
 * and direction, so a repeat is not even redrawn. gridPictures() and place() then pair those
 * numbers with where the items lie, for the spreadsheet and document writers.
 */
#include "platform/report/export/ExportPictures.h"

#include "platform/report/export/ReportExportSupport.h"

#include <QPainter>
#include <QtMath>

namespace platform::report {

// Every report image starts as -2 (not met yet), so ofImage() makes each image's picture at most
// once.
ExportPictures::ExportPictures(const PreparedReport& report, double dpi)
    : m_report(report), m_pictureDpi(dpi), m_imageIds(report.images.size(), -2)
{
}

// The picture numbered 0 is "img1.png".
QString ExportPictures::fileName(int id) { return QStringLiteral("img%1.png").arg(id + 1); }

int ExportPictures::add(const QImage& image)
{
    // A null image has no picture; callers treat -1 as "draw nothing".
    if (image.isNull())
        return -1;
    const QByteArray bytes = pngBytes(image);
    // Two pictures that encode to the same PNG bytes share one number, even if they came from
    // different items.
    auto it = m_byBytes.constFind(bytes);
    if (it != m_byBytes.constEnd())
        return *it;
    const int id = int(m_png.size());
    m_png.append(bytes);
    m_pixels.append(image.size());
    // A PNG with no stated resolution reads as 96 per inch; 3780 dots per metre gives 3780 ×
    // 0.0254 ≈ 96.01.
    auto perInch = [](int perMetre) { return perMetre > 0 ? perMetre * 0.0254 : 96.0; };
    m_dpi.append(QPointF(perInch(image.dotsPerMeterX()), perInch(image.dotsPerMeterY())));
    m_byBytes.insert(bytes, id);
    return id;
}

int ExportPictures::ofImage(const ImageItem& item)
{
    if (item.image < 0 || item.image >= m_report.images.size())
        return -1;
    // The cached number is written through this reference, so a null image's -1 is remembered as
    // well and is not encoded again.
    int& id = m_imageIds[item.image];
    if (id == -2)
        id = add(m_report.images[item.image]);
    return id;
}

int ExportPictures::ofChart(const ChartItem& chart)
{
    // A chart with no area yields no picture, rather than an empty image.
    if (chart.rect.width() <= 0 || chart.rect.height() <= 0)
        return -1;
    return add(itemPicture(chart, m_pictureDpi));
}

int ExportPictures::ofGradient(const GradientItem& g)
{
    if (g.rect.width() <= 0 || g.rect.height() <= 0)
        return -1;
    // Size in hundredths of a point plus both colours with alpha and the direction. A gradient of
    // the same size and colours on every page therefore maps to one key and is painted once.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(qRound(g.rect.width() * 100))
                            .arg(qRound(g.rect.height() * 100))
                            .arg(g.start.name(QColor::HexArgb), g.end.name(QColor::HexArgb))
                            .arg(g.direction);
    auto it = m_gradientIds.constFind(key);
    if (it != m_gradientIds.constEnd())
        return *it;
    const int id = add(itemPicture(g, m_pictureDpi));
    m_gradientIds.insert(key, id);
    return id;
}

int ExportPictures::of(const PreparedPage& page, const PaintedItem& item)
{
    switch (item.list) {
    case ItemList::Images: return ofImage(page.images[item.index]);
    case ItemList::Charts: return ofChart(page.charts[item.index]);
    case ItemList::Gradients: return ofGradient(page.gradients[item.index]);
    default: return -1;
    }
}

QRectF pictureRect(const PreparedPage& page, const PaintedItem& item)
{
    return item.list == ItemList::Images   ? page.images[item.index].rect
           : item.list == ItemList::Charts ? page.charts[item.index].rect
                                           : page.gradients[item.index].rect;
}

bool textOn(const PreparedPage& page, const QRectF& rect)
{
    for (const TextItem& t : page.texts)
        if (rect.contains(t.rect.center()) && !t.text.trimmed().isEmpty())
            return true;
    for (const RichTextItem& t : page.richTexts)
        if (rect.contains(t.rect.center()) && !t.html.isEmpty())
            return true;
    return false;
}

QVector<GridPicture> gridPictures(const TextGrid& grid, int p, ExportPictures& store, bool gradientsUnderTexts)
{
    QVector<GridPicture> out;
    const PreparedPage& page = store.report().pages[p];
    // A page with no images, charts or gradients has no pictures to look up.
    if (page.images.isEmpty() && page.charts.isEmpty() && page.gradients.isEmpty())
        return out;
    for (const PaintedItem& item : paintSequence(page)) {
        // Gradients with a text centred on them are skipped here, because those cells take the
        // gradient as their background.
        if (!gradientsUnderTexts && item.list == ItemList::Gradients && textOn(page, page.gradients[item.index].rect))
            continue;
        const int id = store.of(page, item);
        if (id < 0)
            continue;
        const QRectF rect = pictureRect(page, item);
        out.append(GridPicture{item, id, rect, gridAnchor(grid, p, rect.topLeft())});
    }
    return out;
}

ExportPictures::Placed ExportPictures::place(const PreparedPage& page, const PaintedItem& item, int bars)
{
    // Comparing the count before and after tells whether this call created the picture, which sets
    // Placed::added.
    const int before = count();
    const int id = bars > 0 ? ofBars(page, item.index, bars) : of(page, item);
    if (id < 0)
        return {};
    // Numbers in Placed start at 1, one more than the store's own numbers.
    return Placed{id + 1, m_png[id], m_pixels[id], count() > before};
}

int ExportPictures::ofBars(const PreparedPage& page, int first, int count)
{
    // Bars keep their edges sharp: 300 dots per inch, snapped to whole pixels, no smoothing.
    constexpr double kDpi = 300;
    QRectF bounds;
    // The picture covers the union of the bar frames; the index is bounded by the page's frame
    // count as well as by `count`.
    for (int i = first; i < first + count && i < page.rects.size(); ++i)
        bounds |= page.rects[i].rect;
    // Page units are points (72 per inch), so a 300-dpi bar picture has about 4.17 pixels per
    // point.
    const double scale = kDpi / 72;
    const QSize size(qMax(1, qCeil(bounds.width() * scale)), qMax(1, qCeil(bounds.height() * scale)));
    // Nothing is drawn for empty bounds or for a picture above 64 × 1024 × 1024 pixels.
    if (bounds.isEmpty() || qint64(size.width()) * size.height() > 64LL * 1024 * 1024)
        return -1;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(qRound(kDpi / 0.0254));
    image.setDotsPerMeterY(qRound(kDpi / 0.0254));
    {
        QPainter painter(&image);
        for (int i = first; i < first + count && i < page.rects.size(); ++i) {
            const QRectF r = page.rects[i].rect.translated(-bounds.topLeft());
            // Each edge is rounded on its own and the right and bottom are pulled in by one
            // because QRect is inclusive. Neighbouring bars therefore meet on one pixel edge
            // without overlap. For a bar at 0 that is 0.5 pt wide: the right edge is 0.5 × 4.17 ≈
            // 2.08, rounded to 2, minus 1 gives 1, so the bar is 2 pixels wide; qMax keeps it at
            // least 1 pixel wide.
            const QRect px(QPoint(qRound(r.left() * scale), qRound(r.top() * scale)),
                           QPoint(qMax(qRound(r.left() * scale), qRound(r.right() * scale) - 1),
                                  qMax(qRound(r.top() * scale), qRound(r.bottom() * scale) - 1)));
            painter.fillRect(px, page.rects[i].fill);
        }
    }
    // The bar picture goes through add() like any other, so identical barcodes share one number.
    return add(image);
}

} // namespace platform::report
