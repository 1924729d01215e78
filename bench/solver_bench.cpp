// solver_bench.cpp -- the cost of the load and its warnings, the solve, one velocity and
// the surface flow.
#include "solver/flow.h"
#include "solver/lanes.h"
#include "solver/surface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Writes a clockwise circle of n nodes, radius 40, to a scratch file; returns its path.
std::string write_circle(int n) {
    const auto path =
        std::filesystem::temp_directory_path() / ("calverin_bench_" + std::to_string(n) + ".mt");
    FILE *f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "Matrix: %d by 2\n", n);
    for (int i = 0; i < n; i++) {
        const double a = -2.0 * M_PI * i / n;
        std::fprintf(f, "row %d: %.17g %.17g\n", i, 40.0 * std::cos(a), 40.0 * std::sin(a));
    }
    std::fclose(f);
    return path.string();
}

void load_circle(int n) {
    const std::string path = write_circle(n);
    if (load_contour(path.c_str()) != flow_ok) std::abort();
    std::filesystem::remove(path);
}

void bm_set_free_stream(benchmark::State &state) {
    load_circle(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(set_free_stream(1.0, 0.0));
    flow_reset();
}
BENCHMARK(bm_set_free_stream)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void bm_load_contour(benchmark::State &state) {
    const std::string path = write_circle(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(load_contour(path.c_str()));
    std::filesystem::remove(path);
    flow_reset();
}
BENCHMARK(bm_load_contour)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The warnings after a load, the exact search for crossing edges the most of them, on
// outlines that do not cross (every pair of edges is looked at): the circle, whose edges'
// boxes seldom overlap, and a star of 500 spikes, whose long edges' boxes mostly do.
void bm_contour_warnings(benchmark::State &state) {
    const int n = 1000;
    const bool star = state.range(0) != 0;
    const auto path = std::filesystem::temp_directory_path() / "calverin_bench_warnings.mt";
    FILE *f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "Matrix: %d by 2\n", n);
    for (int i = 0; i < n; i++) {
        const double a = -2.0 * M_PI * i / n, r = star && i % 2 ? 2.0 : 40.0;
        std::fprintf(f, "row %d: %.17g %.17g\n", i, r * std::cos(a), r * std::sin(a));
    }
    std::fclose(f);
    if (load_contour(path.c_str()) != flow_ok) std::abort();
    std::filesystem::remove(path);
    for (auto _ : state) benchmark::DoNotOptimize(flow_contour_warnings());
    flow_reset();
}
BENCHMARK(bm_contour_warnings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void bm_field_velocity(benchmark::State &state) {
    load_circle(static_cast<int>(state.range(0)));
    set_free_stream(1.0, 0.0);
    create_field_vel();
    double x = -150.0;
    for (auto _ : state) {
        field_velocity(x, 12.5);
        benchmark::DoNotOptimize(flow_model.field_vel->ve[0]);
        x = x < 150.0 ? x + 0.03125 : -150.0;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    flow_reset();
}
BENCHMARK(bm_field_velocity)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The flow along the whole body: n - 1 source terms at each of the n control points.
void bm_surface_flow(benchmark::State &state) {
    load_circle(static_cast<int>(state.range(0)));
    set_free_stream(1.0, 0.0);
    surface_values s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(surface_flow(s));
        benchmark::DoNotOptimize(s.cp.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0)); // control points
    flow_reset();
}
BENCHMARK(bm_surface_flow)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One call of a vector kernel of `width` lanes for `count` points, n = 1000.
void bm_field_lanes(benchmark::State &state) {
    const int width = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
#if defined(__x86_64__)
    if (width == lanes_avx2 && !__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
#endif
    load_circle(1000);
    set_free_stream(1.0, 0.0);
    source_table table;
    load_source_table(table);
    double x[max_lanes] = {-150, -140, -130, -120}, y[max_lanes] = {1, 2, 3, 4};
    double u[max_lanes], v[max_lanes];
    for (auto _ : state) {
        field_velocity_lanes(table, width, count, x, y, u, v);
        benchmark::DoNotOptimize(u);
        for (double &xi : x) xi = xi < 150.0 ? xi + 0.03125 : -150.0;
    }
    state.SetItemsProcessed(state.iterations() * count); // points evaluated
    flow_reset();
}
BENCHMARK(bm_field_lanes)
    ->Args({lanes_plain, 1})
    ->Args({lanes_sse2, 2})
    ->Args({lanes_avx2, 1})
    ->Args({lanes_avx2, 2})
    ->Args({lanes_avx2, 4})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
