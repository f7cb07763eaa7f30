#pragma once
#include <QPointF>
#include <QPolygonF>

namespace platform::cube {

// Whether a point lies inside a polygon (its outline counts as inside); even-odd rule.
bool pointInPolygon(const QPointF& point, const QPolygonF& polygon);

} // namespace platform::cube
