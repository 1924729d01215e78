// tracer.h -- the streamlines of the solved flow: explicit Euler steps from a column of
// seeds on the left edge of the plot window to its right edge.
#pragma once

#include "plot.h"

#include <cstdint>
#include <vector>

// trace_segments: traces every streamline for device scale `scale` (0.8 screen, 1.0
// PostScript, 1.2807 PDF) and leaves in out (emptied first) the segments the picture
// draws, in drawing order. Requires a solve (set_free_stream); leaves out empty without
// one. Traces the streamlines side by side on as many threads as help (never more than
// the processors this process may use) with the widest vector kernel the processor has;
// the segments are bit for bit those of tracing one streamline after another. A
// streamline that provably never reaches the right edge is ended where that becomes
// certain (see tracer.cpp); every other one is traced to the edge. Besides out, uses at
// most 256 KB for each streamline and 64 bytes for each drawn segment, whatever the number
// of steps. Reports its progress to the function set_trace_progress gave, from the
// calling thread. Throws std::bad_alloc when memory runs out.
void trace_segments(float scale, std::vector<plot_segment> &out);

// How trace_segments traces: the vector kernel of solver/lanes.h (lanes_plain,
// lanes_sse2, or lanes_avx2 where the processor has it), the streamlines one thread
// follows at a time (1 to max_lanes), the number of threads, and the steps whose points a
// streamline keeps (a longer one keeps a point every 32 steps and traces its drawn steps
// again from those).
constexpr std::int64_t tracer_kept_steps = 32768; // 256 KB of points
struct tracer_plan {
    int kernel;
    int lanes;
    int threads;
    std::int64_t kept_steps = tracer_kept_steps;
};

// plan_tracing: the plan for `streamlines` seeds on this machine: never more threads
// than the processors this process may use, nor more than find a seed.
tracer_plan plan_tracing(int streamlines);

// trace_segments_with: trace_segments with the plan given; the segments are the same
// for every plan.
void trace_segments_with(float scale, const tracer_plan &plan, std::vector<plot_segment> &out);

// The progress of a trace: `done` of its `all` streamlines have all their drawn segments.
using trace_progress = void (*)(int done, int all);

// set_trace_progress: every trace from now on calls progress (nullptr: none) from the
// thread that traces, never from another: first with done 0, then whenever done grows
// and at least every tenth of a second, last with done == all (on success). progress may
// process the events of a window, but must not start another trace nor change the
// solve; it must not throw.
void set_trace_progress(trace_progress progress);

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
