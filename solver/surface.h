// surface.h -- the flow along the body: tangential velocity and pressure coefficient per panel.
// Read from a solve in flow_model; nothing is kept between calls.
//
// Design note. At control point i the velocity is the free stream plus the point source of
// every other panel j, summed in panel order as field_velocity sums it; the panel's own
// source is left out of that sum, for a flat source sheet sends no flow along itself at its
// midpoint, and its normal velocity there is the 1 / (2 length) of the solve's diagonal.
// The component along the panel is vt, the one along its normal vn: vn is zero where the
// solve is exact, so its largest magnitude measures the solve. Velocities are in units of
// the free-stream speed, hence the pressure coefficient 1 - vt^2.
#pragma once

#include <vector>

// The flow at the control points of the loaded contour, one entry per panel, in panel order.
struct surface_values {
    std::vector<double> tx, ty;  // unit tangent of panel i, from node i towards node i+1
    std::vector<double> vt;      // velocity along the tangent at control point i
    std::vector<double> vn;      // velocity along the normal at control point i
    std::vector<double> cp;      // pressure coefficient 1 - vt^2
    double residual = 0;         // the largest |vn|
    double strength_sum = 0;     // sum of the source strengths, in panel order
    double strength_abs_sum = 0; // sum of their magnitudes
};

// surface_flow: fills out with the flow at every control point of the solve in flow_model
// (set_free_stream). Reads flow_model and changes nothing there; every vector of out is
// resized to the panel count. Returns flow_ok, or flow_err_unsolved, with out untouched and
// the fault recorded, when there is no solve for the loaded contour.
int surface_flow(surface_values &out);
