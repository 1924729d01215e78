// tracer.h -- the streamlines of the solved flow, traced fast: explicit Euler steps from
// a column of seeds on the left edge of the plot window to its right edge.
#pragma once

#include "segment.h"
#include "trace_field.h"
#include "window.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// trace_segments: traces every streamline of window and leaves in out (emptied first) the
// segments the picture draws, in drawing order: bit for bit those of plain_trace_segments
// (plain_tracer.h), which defines them. Requires a solve (set_free_stream); leaves out
// empty without one. Traces the streamlines side by side on as many threads as help
// (never more than the processors this process may use) with the widest vector kernel
// the processor has; when threads cannot be started (no address space or tasks left),
// on those that did, down to the calling thread alone. Besides out, uses at most 256 KB
// for each streamline and 64 bytes for each drawn segment, whatever the number of steps,
// and 1 MB of address space for each thread's stack.
// Reports its progress to the function set_trace_progress gave, from the calling thread.
// Throws std::bad_alloc when memory runs out.
void trace_segments(const plot_window &window, std::vector<plot_segment> &out);

// How trace_segments traces: the vector kernel of solver/lanes.h (lanes_plain,
// lanes_sse2, or lanes_avx2 where the processor has it), the streamlines one thread
// follows at a time (1 to max_lanes), the number of threads, the steps whose points a
// streamline keeps (a longer one keeps a point every 32 steps and traces its drawn steps
// again from those), and the stack of each thread.
constexpr std::int64_t tracer_kept_steps = 32768;          // 256 KB of points
constexpr std::size_t tracer_stack = std::size_t{1} << 20; // a few KB are used
struct tracer_plan {
    int kernel;
    int lanes;
    int threads;
    std::int64_t kept_steps = tracer_kept_steps;
    std::size_t stack = tracer_stack;
};

// plan_tracing: the plan for `streamlines` seeds on this machine: never more threads
// than the processors this process may use, nor more than find a seed.
tracer_plan plan_tracing(int streamlines);

// trace_segments_with: trace_segments with the plan given (plan.threads at most, fewer
// when they cannot be started); the segments are the same for every plan.
void trace_segments_with(const plot_window &window, const tracer_plan &plan,
                         std::vector<plot_segment> &out);

// trace_field_segments: trace_segments for any field (trace_field.h), such as the lifting
// model's: bit for bit the segments of plain_trace_field (plain_tracer.h) for that field,
// with the field's bounds. The field's velocity is called from the tracer's threads, each
// call with as many points as the plan's lanes at most. Otherwise as trace_segments: memory,
// threads, progress, exceptions.
void trace_field_segments(const plot_window &window, const trace_field &field,
                          std::vector<plot_segment> &out);

// plan_field_tracing: the plan of trace_field_segments for `streamlines` seeds: one
// streamline per thread (a field of its own has no vector lanes), as many threads as there
// are processors this process may use and seeds.
tracer_plan plan_field_tracing(int streamlines);

// trace_field_segments_with: trace_field_segments with the plan given (its kernel unused).
void trace_field_segments_with(const plot_window &window, const trace_field &field,
                               const tracer_plan &plan, std::vector<plot_segment> &out);

// The progress of a trace: `done` of its `all` streamlines have all their drawn segments.
using trace_progress = void (*)(int done, int all);

// set_trace_progress: every trace from now on calls progress (nullptr: none) from the
// thread that traces, never from another: first with done 0, then whenever done grows
// and at least every tenth of a second, last with done == all (on success). progress may
// process the events of a window, but must not start another trace nor change the
// solve; it must not throw.
void set_trace_progress(trace_progress progress);
