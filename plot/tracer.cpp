// tracer.cpp -- the streamline tracer: float positions, double velocities, one drawn
// segment every draw_interval steps of the whole plot run.
//
// Design note: ending streamlines that never reach the right edge. A streamline ends
// when x is no longer below the right edge; one whose x stops growing would be traced
// for ever. Two tests end such a streamline after a step, and neither can end one that
// would still reach the edge:
//   - Repeated position. The next position depends on nothing but the float position
//     (the flow does not change while tracing), so once a position comes back, bit for
//     bit, the streamline goes round the same cycle for ever, and every position of the
//     cycle has already passed the edge test. Positions are compared with one saved
//     position, saved again after 1, 2, 4, 8 ... steps (Brent's cycle test): a point that
//     stops moving is caught within twice the steps it took to stop, a longer cycle
//     within twice its length past its start, with no memory per step.
//   - Upstream half-plane, for a free stream with fx < 0. Left of every control point by
//     more than R + 1, with R = 2 * sum |Q_j| / (source_divisor * |fx|), every point
//     lies farther than R from each source, so the sources together add less than |fx| / 2
//     to the x velocity: u < fx / 2 < 0, far beyond the rounding of its sum. A step then
//     cannot increase x (a negative increment rounds to a float <= x), the point stays in
//     the half-plane, and x never grows again. This bounds every streamline of a
//     negative Vx: they run left from the seed and stop on entering the half-plane.
// Everything else is traced exactly as stated: k runs over the whole plot run (a 64-bit
// counter, with the same multiples of draw_interval), so an ended streamline only moves
// the drawing rhythm of those after it.
#include "tracer.h"
#include "layer.h"
#include "solver/flow.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

constexpr float window_half_width = 150;
constexpr float window_half_height = 90;
constexpr double seed_spacing = 10.0;
constexpr double step_divisor = 32.0;
constexpr int draw_interval = 128;

std::vector<plot_segment> traced;

double wide(float f) {
    return f;
}

bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The x left of which a point can never move right again, or NaN when there is none
// (free stream not pointing left, or strengths that are not numbers).
double upstream_bound() {
    const double fx = flow_model.free_stream->ve[0];
    if (!(fx < 0)) return NAN;
    const int n = flow_node_count();
    double sum = 0.0, x_min = HUGE_VAL;
    for (int j = 0; j < n; j++) {
        sum += std::fabs(flow_model.source_strengths->ve[j]);
        x_min = std::fmin(x_min, flow_model.control_points->me[j][0]);
    }
    return x_min - 2.0 * sum / (source_divisor * -fx) - 1.0;
}

} // namespace

void trace_segments(float scale, std::vector<plot_segment> &out) {
    out.clear();
    const double s = scale;
    const double right = wide(window_half_width) / s; // loop tests: unrounded quotients
    const double top = wide(window_half_height) / s;
    const float left = static_cast<float>(-wide(window_half_width) / s);
    const double trap = upstream_bound();
    const double *vel = flow_model.field_vel->ve;

    std::int64_t k = 0;
    int streamline = 0;
    float y0 = static_cast<float>(-wide(window_half_height) / s);
    while (wide(y0) < top) {
        float y = y0;
        float x = left;
        float p0x = x, p0y = y;
        float saved_x = x, saved_y = y;
        std::int64_t since_save = 0, save_period = 1;
        while (wide(x) < right) {
            field_velocity(x, y);
            const double vx = vel[0], vy = vel[1];
            if (k % draw_interval == 0) {
                const float p1x = static_cast<float>(wide(x) + vx);
                const float p1y = static_cast<float>(wide(y) + vy);
                out.push_back({streamline, p0x, p0y, p1x, p1y});
                p0x = p1x;
                p0y = p1y;
            }
            k = k + 1;
            x = static_cast<float>(wide(x) + vx / step_divisor);
            y = static_cast<float>(wide(y) + vy / step_divisor);

            if (same_bits(x, saved_x) && same_bits(y, saved_y)) break;
            if (++since_save == save_period) {
                saved_x = x;
                saved_y = y;
                since_save = 0;
                save_period *= 2;
            }
            if (wide(x) < trap) break;
        }
        y0 = static_cast<float>(wide(y0) + seed_spacing);
        streamline++;
    }
}

void trace_streamlines(float scale) {
    trace_segments(scale, traced);
    for (const plot_segment &s : traced) {
        const float x[2] = {s.x0, s.x1};
        const float y[2] = {s.y0, s.y1};
        curve(x, y, 2);
    }
}

void forget_traced_segments() {
    traced.clear();
}

const std::vector<plot_segment> &plot_last_segments() {
    return traced;
}
