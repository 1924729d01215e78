// lanes.h -- the velocity field at several points at once, bit for bit as field_velocity.
// For tracers that follow several streamlines side by side, one point per vector lane.
//
// Design note. Every lane performs exactly the operations of field_velocity, in the same
// order and with the same IEEE double rounding (no FMA, no reassociation): lane i of a
// call gives the bits that field_velocity(x[i], y[i]) leaves in field_vel.
#pragma once

#include <vector>

// The most points one call takes.
constexpr int max_lanes = 4;

// A snapshot of the solve in flat arrays, so the inner loop streams through memory.
struct source_table {
    std::vector<double> cx, cy, q; // control point and strength of each source
    double fx = 0.0, fy = 0.0;     // the free stream
    int n = 0;                     // number of sources
};

// load_source_table: fills table from flow_model. Returns flow_ok, or flow_err_unsolved
// (table untouched) when there is no solve for the loaded contour.
int load_source_table(source_table &table);

// Vector widths of the kernels: 4 doubles (AVX2), 2 (SSE2), 1 (plain).
constexpr int lanes_plain = 1;
constexpr int lanes_sse2 = 2;
constexpr int lanes_avx2 = 4;

// field_lane_width: the widest kernel this processor runs (lanes_avx2 where it has AVX2).
int field_lane_width();

// field_velocity_lanes: the velocity at the points (x[i], y[i]), i < count, into u[i],
// v[i], with the kernel of the given width (lanes_avx2 only where the processor has
// AVX2). count is at most max_lanes; unused lanes are not read or written.
void field_velocity_lanes(const source_table &table, int width, int count, const double *x,
                          const double *y, double *u, double *v);
