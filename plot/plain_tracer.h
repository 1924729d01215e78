// plain_tracer.h -- the streamline tracer in its plainest form, one streamline after
// another and one field_velocity call per step: the definition that the fast tracer
// (tracer.h) reproduces bit for bit. The sameness tests and the benchmarks use it; the
// program does not.
#pragma once

#include "segment.h"
#include "window.h"

#include <vector>

// The constants of the definition, shared by both tracers (plain_tracer.cpp says what
// each one does).
constexpr double trace_seed_spacing = 10.0;
constexpr double trace_step_divisor = 32.0;
constexpr int trace_draw_interval = 128;

// tracer_upstream_bound: for a free stream pointing left, the x left of which a point can
// never move right again; NaN when there is none. Requires a solve.
double tracer_upstream_bound();

// plain_trace_segments: leaves in out (emptied first) the segments of every streamline
// of window, in drawing order, ending a streamline at the right edge or at one of the two
// bounds (plain_tracer.cpp). Requires a solve and field_vel.
void plain_trace_segments(const plot_window &window, std::vector<plot_segment> &out);
