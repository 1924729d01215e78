// lu_bench.cpp -- lu_factor (fast) against Meschach's LUfactor (reference) on influence
// matrices of circles, with the plan lu_factor takes and with 1, 2 and all threads, and
// their ratios.
#include "solver/reference_solve.h"
#include "ratio_reporter.h"
#include "solver/flow.h"
#include "solver/lu.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// The influence matrix of a clockwise circle of n nodes, as solve_sources makes it.
mat_ptr circle_matrix(int n) {
    const auto path = std::filesystem::temp_directory_path() / "calverin_lu_bench.mt";
    FILE *f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "Matrix: %d by 2\n", n);
    for (int i = 0; i < n; i++) {
        const double t = -2.0 * M_PI * i / n;
        std::fprintf(f, "row %d: %.17g %.17g\n", i, 25.0 * std::cos(t), 25.0 * std::sin(t));
    }
    std::fclose(f);
    if (load_contour(path.c_str()) != flow_ok) std::abort();
    std::filesystem::remove(path);
    mat_ptr a(m_get(n, n));
    reference_influence(a.get());
    flow_reset();
    return a;
}

// threads: -1 for Meschach's LUfactor, 0 for lu_factor's own plan, else lu_factor_with
// that many threads and the widest kernel.
void bm_factor(benchmark::State &state, int n, int threads) {
    const mat_ptr a = circle_matrix(n);
    const mat_ptr lu(m_get(n, n));
    const perm_ptr pivot(px_get(static_cast<unsigned>(n)));
    lu_plan plan = lu_plan_for(n, n);
    if (threads > 0) plan.threads = threads;
    for (auto _ : state) {
        m_copy(a.get(), lu.get());
        if (threads < 0)
            LUfactor(lu.get(), pivot.get());
        else
            lu_factor_with(lu.get(), pivot.get(), plan);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threads < 0 ? 1 : plan.threads;
}

} // namespace

int main(int argc, char **argv) {
    const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int n : {100, 300, 1000}) {
        const std::string head = "factor/n=" + std::to_string(n);
        benchmark::RegisterBenchmark((head + "/reference").c_str(), bm_factor, n, -1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((head + "/fast").c_str(), bm_factor, n, 0)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (int t : {1, 2, all})
            benchmark::RegisterBenchmark((head + "/fast,threads=" + std::to_string(t)).c_str(),
                                         bm_factor, n, t)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ratio_reporter reporter("LUfactor", "lu_factor");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
