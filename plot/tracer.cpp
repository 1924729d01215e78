// tracer.cpp -- the streamline tracer: float positions, double velocities, one drawn
// segment every draw_interval steps of the whole plot run.
//
// Design note: tracing side by side. A streamline's points depend on nothing but its
// seed, so the streamlines are traced at the same time: threads take seeds from a shared
// counter, and each thread follows up to four streamlines in the lanes of one vector
// kernel (solver/lanes.h), whose every lane rounds exactly as field_velocity does. Each
// streamline keeps the P1 of every one of its steps. Only then are the steps numbered
// over the whole run, streamline after streamline in seed order, and a segment is drawn
// at every step whose number is a multiple of draw_interval: the segments, and their
// order, are those of tracing one streamline after another.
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
#include "clip.h"
#include "layer.h"
#include "solver/flow.h"
#include "solver/lanes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <sched.h>
#include <thread>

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

// What every streamline of one run shares.
struct trace_frame {
    double right; // the loop test: x below 150 / S, the unrounded quotient
    double trap;  // the upstream bound, NaN when there is none
    float left;   // x of every seed
};

// One streamline being followed in a lane.
struct lane_state {
    float x, y;
    float saved_x, saved_y; // Brent's saved position
    std::int64_t since_save, save_period;
    std::vector<float> *p1; // x, y of the P1 of every step so far
};

// One step of a lane with the velocity (vx, vy) at its point: keeps the step's P1 and
// moves the point. Returns true when the streamline ends after this step.
bool advance(lane_state &l, double vx, double vy, const trace_frame &f) {
    l.p1->push_back(static_cast<float>(wide(l.x) + vx));
    l.p1->push_back(static_cast<float>(wide(l.y) + vy));
    l.x = static_cast<float>(wide(l.x) + vx / step_divisor);
    l.y = static_cast<float>(wide(l.y) + vy / step_divisor);
    if (same_bits(l.x, l.saved_x) && same_bits(l.y, l.saved_y)) return true;
    if (++l.since_save == l.save_period) {
        l.saved_x = l.x;
        l.saved_y = l.y;
        l.since_save = 0;
        l.save_period *= 2;
    }
    if (wide(l.x) < f.trap) return true;
    return !(wide(l.x) < f.right);
}

// The work of one run, shared by its threads.
struct trace_job {
    const source_table *table;
    int kernel; // the vector kernel: lanes_plain, lanes_sse2 or lanes_avx2
    int lanes;  // streamlines one thread follows at a time
    trace_frame frame;
    std::vector<float> seeds;              // y0 of every streamline, bottom to top
    std::vector<std::vector<float>> steps; // the P1s of each streamline's steps
    std::atomic<size_t> next{0};           // the next seed nobody has taken
};

// Follows streamlines in up to job.lanes lanes until no seed is left.
void trace_worker(trace_job &job) {
    lane_state lanes[max_lanes];
    int active = 0;
    const trace_frame &f = job.frame;
    for (;;) {
        while (active < job.lanes) {
            const size_t s = job.next.fetch_add(1);
            if (s >= job.seeds.size()) break;
            if (!(wide(f.left) < f.right)) continue; // no step at all
            const float y0 = job.seeds[s];
            lanes[active++] = {f.left, y0, f.left, y0, 0, 1, &job.steps[s]};
        }
        if (active == 0) return;
        double x[max_lanes], y[max_lanes], u[max_lanes], v[max_lanes];
        for (int i = 0; i < active; i++) {
            x[i] = lanes[i].x;
            y[i] = lanes[i].y;
        }
        field_velocity_lanes(*job.table, job.kernel, active, x, y, u, v);
        int kept = 0;
        for (int i = 0; i < active; i++)
            if (!advance(lanes[i], u[i], v[i], f)) lanes[kept++] = lanes[i];
        active = kept;
    }
}

// The y0 of every seed on the left edge, bottom to top: from -90 / S in steps of
// seed_spacing while below 90 / S (the unrounded quotient), each sum rounded to a float.
std::vector<float> seed_column(float scale) {
    const double s = scale;
    const double top = wide(window_half_height) / s;
    std::vector<float> seeds;
    for (float y0 = static_cast<float>(-wide(window_half_height) / s); wide(y0) < top;
         y0 = static_cast<float>(wide(y0) + seed_spacing))
        seeds.push_back(y0);
    return seeds;
}

// The processors this process may run on.
int usable_cpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

double tracer_upstream_bound() {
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

tracer_plan plan_tracing(int streamlines) {
    const int cpus = usable_cpus();
    tracer_plan plan{field_lane_width(), field_lane_width(), 1};
    // With AVX2 one point costs less than half of four (its kernel vectorises over the
    // sources), so one streamline per thread wins while there are at most two rounds of
    // them; beyond that four lanes per thread do more work per call.
    if (plan.kernel == lanes_avx2 && streamlines <= 2 * cpus) plan.lanes = 1;
    const int wanted = (streamlines + plan.lanes - 1) / plan.lanes; // more would find no seed
    plan.threads = std::max(1, std::min(cpus, wanted));
    return plan;
}

void trace_segments(float scale, std::vector<plot_segment> &out) {
    const auto streamlines = static_cast<int>(seed_column(scale).size());
    trace_segments_with(scale, plan_tracing(streamlines), out);
}

void trace_segments_with(float scale, const tracer_plan &plan, std::vector<plot_segment> &out) {
    out.clear();
    source_table table;
    if (load_source_table(table) != flow_ok) return;
    const double s = scale;

    trace_job job;
    job.table = &table;
    job.kernel = plan.kernel;
    job.lanes = std::clamp(plan.lanes, 1, max_lanes);
    job.frame = {wide(window_half_width) / s, tracer_upstream_bound(),
                 static_cast<float>(-wide(window_half_width) / s)};
    job.seeds = seed_column(scale);
    job.steps.resize(job.seeds.size());

    // The calling thread is one of the workers; an exception in any of them (memory
    // running out) reaches the caller once all have stopped.
    std::vector<std::exception_ptr> failures(static_cast<size_t>(std::max(plan.threads, 1)));
    auto run = [&job, &failures](size_t w) {
        try {
            trace_worker(job);
        } catch (...) {
            failures[w] = std::current_exception();
            job.next = job.seeds.size(); // the others stop at their next refill
        }
    };
    std::vector<std::thread> pool;
    for (size_t w = 1; w < failures.size(); w++) pool.emplace_back(run, w);
    run(0);
    for (std::thread &t : pool) t.join();
    for (const std::exception_ptr &e : failures)
        if (e) std::rethrow_exception(e);

    // Number the steps over the whole run and draw at every multiple of draw_interval.
    std::int64_t k = 0;
    for (size_t line = 0; line < job.seeds.size(); line++) {
        const std::vector<float> &p1 = job.steps[line];
        const auto count = static_cast<std::int64_t>(p1.size() / 2);
        float p0x = job.frame.left, p0y = job.seeds[line];
        for (std::int64_t j = (draw_interval - k % draw_interval) % draw_interval; j < count;
             j += draw_interval) {
            const float p1x = p1[static_cast<size_t>(2 * j)];
            const float p1y = p1[static_cast<size_t>(2 * j + 1)];
            out.push_back({static_cast<int>(line), p0x, p0y, p1x, p1y});
            p0x = p1x;
            p0y = p1y;
        }
        k += count;
    }
}

void trace_streamlines(float scale) {
    // Only what lies outside the body is drawn, and kept as the drawn segments.
    std::vector<plot_segment> all;
    trace_segments(scale, all);
    traced.clear();
    clip_segments(clip_drawn_body(), all, traced);
    for (const plot_segment &seg : traced) {
        const float x[2] = {seg.x0, seg.x1};
        const float y[2] = {seg.y0, seg.y1};
        curve(x, y, 2);
    }
}

void forget_traced_segments() {
    traced.clear();
}

const std::vector<plot_segment> &plot_last_segments() {
    return traced;
}
