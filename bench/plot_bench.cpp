// plot_bench.cpp -- the cost of a whole plot run on each device at n = 1000, of the tracer
// alone, and of the image the screen window paints.
#include "plot/layer.h"
#include "plot/plot.h"
#include "plot/render.h"
#include "plot/tracer.h"
#include "solver/flow.h"
#include "solver/lanes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int nodes = 1000;

// Loads and solves a clockwise circle of n nodes, radius 25, for free stream (vx, 0).
void solve_circle(int n, double vx) {
    const auto path = std::filesystem::temp_directory_path() / "calverin_plot_bench.mt";
    FILE *f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "Matrix: %d by 2\n", n);
    for (int i = 0; i < n; i++) {
        const double a = -2.0 * M_PI * i / n;
        std::fprintf(f, "row %d: %.17g %.17g\n", i, 25.0 * std::cos(a), 25.0 * std::sin(a));
    }
    std::fclose(f);
    if (load_contour(path.c_str()) != flow_ok || set_free_stream(vx, 0.0) != flow_ok) std::abort();
    std::filesystem::remove(path);
}

// One plot run into a scratch file (replaced each time), as calverin-batch makes it.
void bm_plot_run(benchmark::State &state, int device, double vx) {
    solve_circle(nodes, vx);
    const auto out = std::filesystem::temp_directory_path() / "calverin_plot_bench.out";
    for (auto _ : state)
        if (plot_flow_to(device, "circle.mt", out.c_str()) != plot_ok) {
            state.SkipWithError(plot_last_error().c_str());
            break;
        }
    state.counters["segments"] = static_cast<double>(plot_last_segments().size());
    std::filesystem::remove(out);
    flow_reset();
}
BENCHMARK_CAPTURE(bm_plot_run, postscript, device_postscript, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_plot_run, pdf, device_pdf, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_plot_run, png_screen_picture, device_png, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_plot_run, svg, device_svg, 1.0)->Unit(benchmark::kMillisecond);
// Every streamline of a negative Vx is bounded.
BENCHMARK_CAPTURE(bm_plot_run, postscript_negative_vx, device_postscript, -1.0)
    ->Unit(benchmark::kMillisecond);

// The tracer alone at each device scale: nearly all of a plot run.
void bm_trace(benchmark::State &state, float scale) {
    solve_circle(nodes, 1.0);
    if (create_field_vel() != flow_ok) std::abort();
    std::vector<plot_segment> segments;
    for (auto _ : state) {
        trace_segments(scale, segments);
        benchmark::DoNotOptimize(segments.data());
    }
    state.counters["segments"] = static_cast<double>(segments.size());
    flow_reset();
}
BENCHMARK_CAPTURE(bm_trace, screen, 0.8f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_trace, postscript, 1.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_trace, pdf, 1.2807f)->Unit(benchmark::kMillisecond);

// The tracer at PostScript scale with the processor's kernel, a given number of lanes per
// thread and of threads.
void bm_trace_with(benchmark::State &state) {
    solve_circle(nodes, 1.0);
    std::vector<plot_segment> segments;
    const tracer_plan plan{field_lane_width(), static_cast<int>(state.range(0)),
                           static_cast<int>(state.range(1))};
    for (auto _ : state) {
        trace_segments_with(1.0f, plan, segments);
        benchmark::DoNotOptimize(segments.data());
    }
    flow_reset();
}
BENCHMARK(bm_trace_with)
    ->ArgsProduct({{1, 2, 4}, {1, 2, 5, 9, 15}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The screen's picture drawn into an image 1920 pixels wide, as the window paints it.
void bm_screen_image(benchmark::State &state) {
    solve_circle(nodes, 1.0);
    if (plot_flow_to(device_png, "circle.mt", "/dev/null") != plot_ok) std::abort();
    std::vector<unsigned char> rgba;
    std::string error;
    for (auto _ : state)
        if (render_image(layer_display(), 1920, 1920 * page_height / page_width, rgba, error) !=
            plot_ok)
            std::abort();
    flow_reset();
}
BENCHMARK(bm_screen_image)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
