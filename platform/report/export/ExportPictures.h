#pragma once
#include "platform/report/PagePainter.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/export/ReportExportSupport.h"

#include <QByteArray>
#include <QHash>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVector>

namespace platform::report {

// The pictures an export writes: the report's images and the pictures of its charts and
// gradients, as PNG. Each distinct picture is made and kept once however often it is drawn
// (a gradient repeated on every page is drawn once); numbers start at 0 in the order met.
class ExportPictures {
public:
    explicit ExportPictures(const PreparedReport& report, double dpi = 150);

    // The picture of an item of the page that is drawn as one (images, charts, gradients);
    // -1 for other items and for an image that is missing or empty.
    int of(const PreparedPage& page, const PaintedItem& item);
    int ofImage(const ImageItem& item);
    int ofChart(const ChartItem& chart);
    int ofGradient(const GradientItem& gradient);

    // An item's picture as the document formats place it: its number from 1, its bytes and
    // pixels, and whether this call made it (the file must then hold it). Empty bytes: nothing.
    struct Placed {
        int id = 0;
        QByteArray png;
        QSize pixels;
        bool added = false;
    };
    // With `bars` > 0: that many frames from the item on, a barcode's bars, as one picture of
    // their bounds.
    Placed place(const PreparedPage& page, const PaintedItem& item, int bars = 0);

    int count() const { return int(m_png.size()); }
    const QByteArray& png(int id) const { return m_png[id]; }
    QSize pixels(int id) const { return m_pixels[id]; }
    // Resolution the PNG states (pixels per inch, horizontal and vertical; 96 when it states none).
    QPointF dpi(int id) const { return m_dpi[id]; }
    // "imgN.png", N from 1.
    static QString fileName(int id);
    const PreparedReport& report() const { return m_report; }

private:
    int add(const QImage& image);
    int ofBars(const PreparedPage& page, int first, int count);

    const PreparedReport& m_report;
    double m_pictureDpi;
    QVector<int> m_imageIds; // per image of the report; -2 not met yet
    QHash<QString, int> m_gradientIds;
    QHash<QByteArray, int> m_byBytes;
    QVector<QByteArray> m_png;
    QVector<QSize> m_pixels;
    QVector<QPointF> m_dpi;
};

// The rectangle of an item drawn as a picture (an image, chart or gradient).
QRectF pictureRect(const PreparedPage& page, const PaintedItem& item);

// Whether a (non-empty) text or rich text of the page has its centre inside the rectangle.
bool textOn(const PreparedPage& page, const QRectF& rect);

// The pictures of page `p` of a spreadsheet's grid, in paint order: each item drawn as a
// picture with its picture in `store`, its rectangle on the page and the cell of its top-left
// corner. Without `gradientsUnderTexts`, gradients with texts on them are left out (a picture
// lies over the cells; those cells show the gradient as their background instead).
struct GridPicture {
    PaintedItem item;
    int id = -1;
    QRectF rect;
    GridAnchor at;
};
QVector<GridPicture> gridPictures(const TextGrid& grid, int p, ExportPictures& store, bool gradientsUnderTexts);

} // namespace platform::report
