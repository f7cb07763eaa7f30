/*
 * Decides whether a point lies in a polygon by casting a ray toward +x and flipping a flag at each
 * edge it crosses. It returns true early for a point on any edge, including the closing edge from
 * the last vertex back to the first. A single vertex counts only if it equals the point.
 */
#include "platform/cube/Geometry.h"

#include <cmath>

namespace platform::cube {

namespace {
bool onSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const double cross = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
    const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
    // The collinearity tolerance grows with edge length, because the cross product scales with it.
    if (std::abs(cross) > 1e-9 * std::max(1.0, len))
        return false;
    return p.x() >= std::min(a.x(), b.x()) - 1e-9 && p.x() <= std::max(a.x(), b.x()) + 1e-9 &&
           p.y() >= std::min(a.y(), b.y()) - 1e-9 && p.y() <= std::max(a.y(), b.y()) + 1e-9;
}
} // namespace

bool pointInPolygon(const QPointF& point, const QPolygonF& polygon)
{
    const int n = polygon.size();
    if (n == 0)
        return false;
    if (n == 1)
        return polygon[0] == point;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[j];
        if (onSegment(point, a, b))
            return true;
        // Only edges that straddle the point's y are counted. The strict > makes a vertex shared
        // by two edges count once, and it keeps horizontal edges out of the division below.
        if ((a.y() > point.y()) != (b.y() > point.y())) {
            const double x = a.x() + (point.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            if (point.x() < x)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace platform::cube
