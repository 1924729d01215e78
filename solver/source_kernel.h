// source_kernel.h -- one point source of the source model: the velocity it induces at a point,
// and the normal velocity per unit strength that fills the system of the strengths.
//
// Design note. A source of strength q at c induces (dx k, dy k) at c + (dx, dy), with
// k = (q / (dx^2 + dy^2)) / source_divisor: divided in that order, and added to a running sum
// as u + dx k, v + dy k, with no fused multiply-add. Every form of the field (field_velocity,
// surface_flow, the plain lane kernel, and through them the tracers) sums the free stream and
// then the sources in panel order through source_add, so all of them give the same bits; the
// vector lanes of lanes.cpp perform the same operations in the same order and are held to
// source_add bit for bit by a test. The system's entry for source j at control point i is the
// normal component of the velocity per unit strength, ((dx nx + dy ny) / r^2) / source_divisor,
// and 1 / (sheet_factor length) for a panel's own source (source_self_normal of q = 1).
#pragma once

#include "flow.h"

// source_factor: k = (q / (dx^2 + dy^2)) / source_divisor of a source of strength q seen at the
// offset (dx, dy) from it; at the source itself 0 / 0 or q / 0.
inline double source_factor(double q, double dx, double dy) {
    return (q / (dx * dx + dy * dy)) / source_divisor;
}

// source_add: adds to (u, v) the velocity of a source of strength q at the offset (dx, dy).
inline void source_add(double q, double dx, double dy, double &u, double &v) {
    const double k = source_factor(q, dx, dy);
    u = u + dx * k;
    v = v + dy * k;
}

// source_normal: the velocity along the unit normal (nx, ny) of a unit source at the offset
// (dx, dy) from it: the system's entry of another panel's source.
inline double source_normal(double dx, double dy, double nx, double ny) {
    return ((dx * nx + dy * ny) / (dx * dx + dy * dy)) / source_divisor;
}

// source_self_normal: the normal velocity that a panel's own source of strength q induces at
// its midpoint, a sheet along a panel of length len: the system's diagonal for q = 1.
inline double source_self_normal(double q, double len) {
    return q / (sheet_factor * len);
}
