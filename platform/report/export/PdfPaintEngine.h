#pragma once
#include <QPaintDevice>
#include <QSizeF>

#include <memory>

namespace platform::report {

class PdfWriter;
class PdfPaintEngine;

// A page of a PdfWriter as a paint device: what QPainter draws on it (charts, formatted text,
// gradients) goes into the current page as vector paths, embedded fonts and pictures. One unit
// is one point from the page's top-left corner; fonts are sized at 72 dpi.
class PdfPaintDevice : public QPaintDevice {
public:
    explicit PdfPaintDevice(PdfWriter& writer);
    ~PdfPaintDevice() override;
    void setPageSize(const QSizeF& size) { m_size = size; }
    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSizeF m_size;
    std::unique_ptr<PdfPaintEngine> m_engine;
};

} // namespace platform::report
