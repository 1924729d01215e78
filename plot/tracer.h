// tracer.h -- the streamlines of the solved flow: explicit Euler steps from a column of
// seeds on the left edge of the plot window to its right edge.
#pragma once

#include "plot.h"

#include <vector>

// trace_segments: traces every streamline for device scale `scale` (0.8 screen, 1.0
// PostScript, 1.2807 PDF) and leaves in out (emptied first) the segments the picture
// draws, in drawing order. Requires a solve (set_free_stream); leaves out empty without
// one. Traces the streamlines side by side on as many threads as help (never more than
// the processors this process may use) with the widest vector kernel the processor has;
// the segments are bit for bit those of tracing one streamline after another. A
// streamline that provably never reaches the right edge is ended where that becomes
// certain (see tracer.cpp); every other one is traced to the edge. Throws std::bad_alloc
// when memory runs out.
void trace_segments(float scale, std::vector<plot_segment> &out);

// How trace_segments traces: the vector kernel of solver/lanes.h (lanes_plain,
// lanes_sse2, or lanes_avx2 where the processor has it), the streamlines one thread
// follows at a time (1 to max_lanes) and the number of threads.
struct tracer_plan {
    int kernel;
    int lanes;
    int threads;
};

// plan_tracing: the plan for `streamlines` seeds on this machine: never more threads
// than the processors this process may use, nor more than find a seed.
tracer_plan plan_tracing(int streamlines);

// trace_segments_with: trace_segments with the plan given; the segments are the same
// for every plan.
void trace_segments_with(float scale, const tracer_plan &plan, std::vector<plot_segment> &out);

// tracer_upstream_bound: for a free stream pointing left, the x left of which a point can
// never move right again; NaN when there is none. Requires a solve.
double tracer_upstream_bound();

// trace_streamlines: traces as trace_segments does, cuts the segments at the loaded
// contour's outline (clip_segments) and draws what lies outside with curve, into the
// axis system that plot_flow has set up; keeps the drawn segments for
// plot_last_segments().
void trace_streamlines(float scale);

// forget_traced_segments: empties what plot_last_segments() returns.
void forget_traced_segments();
