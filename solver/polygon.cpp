// polygon.cpp -- the signed area as a fan of triangles from the first point.
//
// Design note. Twice the area is the sum over the fan of (a - o) x (b - o), o the first
// point: differences stay small where the polygon is small, however far it lies from the
// origin. The coordinates are first scaled by one power of two that brings the largest to
// [1, 2), which is exact, so that no difference or product can overflow or underflow
// whatever their size; the sum is scaled back at the end. Where nothing overflows or
// underflows unscaled, the result is bit for bit the unscaled fan's.
#include "polygon.h"

#include <cmath>
#include <limits>

double signed_area(std::span<const double> xy) {
    const size_t n = xy.size() / 2;
    if (n < 3) return 0.0;
    double largest = 0.0;
    for (double v : xy) {
        if (!std::isfinite(v)) return NAN;
        largest = std::fmax(largest, std::fabs(v));
    }
    if (largest == 0.0) return 0.0;
    const int e = std::ilogb(largest);
    auto x = [&](size_t i) { return std::ldexp(xy[2 * i], -e); };
    auto y = [&](size_t i) { return std::ldexp(xy[2 * i + 1], -e); };

    const double ox = x(0), oy = y(0);
    double twice = 0.0;
    for (size_t i = 1; i + 1 < n; i++)
        twice += (x(i) - ox) * (y(i + 1) - oy) - (x(i + 1) - ox) * (y(i) - oy);
    const double area = std::ldexp(twice / 2.0, 2 * e);
    if (area == 0.0 && twice != 0.0)
        return std::copysign(std::numeric_limits<double>::denorm_min(), twice);
    return area;
}
