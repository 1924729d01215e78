// tracer.h -- the streamlines of the solved flow: explicit Euler steps from a column of
// seeds on the left edge of the plot window to its right edge.
#pragma once

#include "plot.h"

#include <vector>

// trace_segments: traces every streamline for device scale `scale` (0.8 screen, 1.0
// PostScript, 1.2807 PDF) and leaves in out (emptied first) the segments the picture
// draws, in drawing order. Requires a solve (set_free_stream) and field_vel. Changes
// field_vel; allocates nothing per step. A streamline that provably never reaches the
// right edge is ended where that becomes certain (see tracer.cpp); every other one is
// traced to the edge.
void trace_segments(float scale, std::vector<plot_segment> &out);

// trace_streamlines: traces as trace_segments does and draws each segment with curve,
// into the axis system that plot_flow has set up; keeps the segments for
// plot_last_segments().
void trace_streamlines(float scale);

// forget_traced_segments: empties what plot_last_segments() returns.
void forget_traced_segments();
