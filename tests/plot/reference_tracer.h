// reference_tracer.h -- the streamline tracer in its plainest form: one streamline after
// another, one field_velocity call per step. The tests and benchmarks hold the fast
// tracer to it bit for bit.
#pragma once

#include "plot/plot.h"
#include "plot/tracer.h"
#include "solver/flow.h"

#include <bit>
#include <cstdint>
#include <vector>

// reference_trace_segments: the segments of every streamline for device scale `scale`,
// in drawing order, with the same two bounds as the tracer (a repeated position, found
// by Brent's test, and the upstream half-plane). Requires a solve and field_vel.
inline void reference_trace_segments(float scale, std::vector<plot_segment> &out) {
    constexpr float window_half_width = 150;
    constexpr float window_half_height = 90;
    constexpr double seed_spacing = 10.0;
    constexpr double step_divisor = 32.0;
    constexpr int draw_interval = 128;
    auto wide = [](float f) { return static_cast<double>(f); };
    auto same_bits = [](float a, float b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    };

    out.clear();
    const double s = scale;
    const double right = wide(window_half_width) / s;
    const double top = wide(window_half_height) / s;
    const float left = static_cast<float>(-wide(window_half_width) / s);
    const double trap = tracer_upstream_bound();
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
