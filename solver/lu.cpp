// lu.cpp -- the blocked LU factorisation, its kernels and its plan.
// Built for plain x86-64; the AVX2 kernel is compiled for that target alone (never FMA)
// and used only where the processor reports it.
#include "lu.h"
#include "pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The trailing update of one tile: c[r][col + q] -= a[t][r] * b[t][q] for t = 0 .. kk - 1 in
// that order, every product rounded before its subtraction. a is a packed sliver of mr rows,
// b one of nr columns; c holds mr row pointers.
using micro_fn = void (*)(int kk, const double *a, const double *b, double *const *c, int col);

// dst[j] -= l * src[j] for j < len, each product rounded before its subtraction.
using row_fn = void (*)(double *dst, const double *src, double l, int len);

// out[i] = |col[i]| / scale[i] where LUfactor considers the row (|scale[i]| >= tiny *
// |col[i]|, which leaves out infinities and NaN with tiny = 0), else -1, for i < len.
using ratio_fn = void (*)(const double *col, const double *scale, double *out, int len);

// x[i] = x[i] / d for i < len.
using divide_fn = void (*)(double *x, double d, int len);

struct kernel_def {
    int mr, nr;
    micro_fn micro;
    row_fn row;
    ratio_fn ratios;
    divide_fn divide;
};

const double tiny = 10.0 / HUGE_VAL; // LUfactor's threshold; 0 with IEEE infinity

void ratios_plain(const double *col, const double *scale, double *out, int len) {
    for (int i = 0; i < len; i++)
        out[i] =
            std::fabs(scale[i]) >= tiny * std::fabs(col[i]) ? std::fabs(col[i]) / scale[i] : -1.0;
}

void divide_plain(double *x, double d, int len) {
    for (int i = 0; i < len; i++) x[i] = x[i] / d;
}

void row_plain(double *dst, const double *src, double l, int len) {
    for (int j = 0; j < len; j++) dst[j] = dst[j] - l * src[j];
}

constexpr int plain_mr = 4, plain_nr = 4;

void micro_plain(int kk, const double *a, const double *b, double *const *c, int col) {
    double acc[plain_mr][plain_nr];
    for (int r = 0; r < plain_mr; r++)
        for (int q = 0; q < plain_nr; q++) acc[r][q] = c[r][col + q];
    for (int t = 0; t < kk; t++, a += plain_mr, b += plain_nr)
        for (int r = 0; r < plain_mr; r++)
            for (int q = 0; q < plain_nr; q++) acc[r][q] = acc[r][q] - a[r] * b[q];
    for (int r = 0; r < plain_mr; r++)
        for (int q = 0; q < plain_nr; q++) c[r][col + q] = acc[r][q];
}

#if defined(__x86_64__)

constexpr int avx2_mr = 6, avx2_nr = 8;

// Twelve accumulators of four doubles: six rows by eight columns.
__attribute__((target("avx2"))) void micro_avx2(int kk, const double *a, const double *b,
                                                double *const *c, int col) {
    __m256d c0l = _mm256_loadu_pd(c[0] + col), c0h = _mm256_loadu_pd(c[0] + col + 4);
    __m256d c1l = _mm256_loadu_pd(c[1] + col), c1h = _mm256_loadu_pd(c[1] + col + 4);
    __m256d c2l = _mm256_loadu_pd(c[2] + col), c2h = _mm256_loadu_pd(c[2] + col + 4);
    __m256d c3l = _mm256_loadu_pd(c[3] + col), c3h = _mm256_loadu_pd(c[3] + col + 4);
    __m256d c4l = _mm256_loadu_pd(c[4] + col), c4h = _mm256_loadu_pd(c[4] + col + 4);
    __m256d c5l = _mm256_loadu_pd(c[5] + col), c5h = _mm256_loadu_pd(c[5] + col + 4);
    for (int t = 0; t < kk; t++, a += avx2_mr, b += avx2_nr) {
        const __m256d bl = _mm256_loadu_pd(b), bh = _mm256_loadu_pd(b + 4);
        __m256d x = _mm256_broadcast_sd(a);
        c0l = _mm256_sub_pd(c0l, _mm256_mul_pd(x, bl));
        c0h = _mm256_sub_pd(c0h, _mm256_mul_pd(x, bh));
        x = _mm256_broadcast_sd(a + 1);
        c1l = _mm256_sub_pd(c1l, _mm256_mul_pd(x, bl));
        c1h = _mm256_sub_pd(c1h, _mm256_mul_pd(x, bh));
        x = _mm256_broadcast_sd(a + 2);
        c2l = _mm256_sub_pd(c2l, _mm256_mul_pd(x, bl));
        c2h = _mm256_sub_pd(c2h, _mm256_mul_pd(x, bh));
        x = _mm256_broadcast_sd(a + 3);
        c3l = _mm256_sub_pd(c3l, _mm256_mul_pd(x, bl));
        c3h = _mm256_sub_pd(c3h, _mm256_mul_pd(x, bh));
        x = _mm256_broadcast_sd(a + 4);
        c4l = _mm256_sub_pd(c4l, _mm256_mul_pd(x, bl));
        c4h = _mm256_sub_pd(c4h, _mm256_mul_pd(x, bh));
        x = _mm256_broadcast_sd(a + 5);
        c5l = _mm256_sub_pd(c5l, _mm256_mul_pd(x, bl));
        c5h = _mm256_sub_pd(c5h, _mm256_mul_pd(x, bh));
    }
    _mm256_storeu_pd(c[0] + col, c0l), _mm256_storeu_pd(c[0] + col + 4, c0h);
    _mm256_storeu_pd(c[1] + col, c1l), _mm256_storeu_pd(c[1] + col + 4, c1h);
    _mm256_storeu_pd(c[2] + col, c2l), _mm256_storeu_pd(c[2] + col + 4, c2h);
    _mm256_storeu_pd(c[3] + col, c3l), _mm256_storeu_pd(c[3] + col + 4, c3h);
    _mm256_storeu_pd(c[4] + col, c4l), _mm256_storeu_pd(c[4] + col + 4, c4h);
    _mm256_storeu_pd(c[5] + col, c5l), _mm256_storeu_pd(c[5] + col + 4, c5h);
}

__attribute__((target("avx2"))) void row_avx2(double *dst, const double *src, double l, int len) {
    const __m256d x = _mm256_set1_pd(l);
    int j = 0;
    for (; j + 8 <= len; j += 8) {
        const __m256d d0 = _mm256_loadu_pd(dst + j), d1 = _mm256_loadu_pd(dst + j + 4);
        const __m256d s0 = _mm256_loadu_pd(src + j), s1 = _mm256_loadu_pd(src + j + 4);
        _mm256_storeu_pd(dst + j, _mm256_sub_pd(d0, _mm256_mul_pd(x, s0)));
        _mm256_storeu_pd(dst + j + 4, _mm256_sub_pd(d1, _mm256_mul_pd(x, s1)));
    }
    if (j + 4 <= len) {
        const __m256d d0 = _mm256_loadu_pd(dst + j), s0 = _mm256_loadu_pd(src + j);
        _mm256_storeu_pd(dst + j, _mm256_sub_pd(d0, _mm256_mul_pd(x, s0)));
        j += 4;
    }
    for (; j < len; j++) dst[j] = dst[j] - l * src[j];
}

__attribute__((target("avx2"))) void ratios_avx2(const double *col, const double *scale,
                                                 double *out, int len) {
    const __m256d sign = _mm256_set1_pd(-0.0), t = _mm256_set1_pd(tiny);
    const __m256d none = _mm256_set1_pd(-1.0);
    int i = 0;
    for (; i + 4 <= len; i += 4) {
        const __m256d c = _mm256_andnot_pd(sign, _mm256_loadu_pd(col + i));
        const __m256d sc = _mm256_loadu_pd(scale + i);
        const __m256d ok =
            _mm256_cmp_pd(_mm256_andnot_pd(sign, sc), _mm256_mul_pd(t, c), _CMP_GE_OQ);
        _mm256_storeu_pd(out + i, _mm256_blendv_pd(none, _mm256_div_pd(c, sc), ok));
    }
    ratios_plain(col + i, scale + i, out + i, len - i);
}

__attribute__((target("avx2"))) void divide_avx2(double *x, double d, int len) {
    const __m256d v = _mm256_set1_pd(d);
    int i = 0;
    for (; i + 4 <= len; i += 4) _mm256_storeu_pd(x + i, _mm256_div_pd(_mm256_loadu_pd(x + i), v));
    for (; i < len; i++) x[i] = x[i] / d;
}

#endif

kernel_def kernel_of(int kernel) {
#if defined(__x86_64__)
    if (kernel == lu_kernel_avx2)
        return {avx2_mr, avx2_nr, micro_avx2, row_avx2, ratios_avx2, divide_avx2};
#endif
    (void)kernel;
    return {plain_mr, plain_nr, micro_plain, row_plain, ratios_plain, divide_plain};
}

constexpr int max_mr = 6, max_nr = 8;

// Tiles of the trailing update: rows and columns per task (multiples of every mr and nr).
constexpr int tile_rows = 96, tile_cols = 64;

// Rows of U per group in a column task; no inner panel has more, so only the outer panels
// need their L packed for the kernel.
constexpr int u_group = 24;

// Columns per inner panel: a panel is factorised in narrower panels whose trailing update,
// restricted to the panel, uses the kernels too.
constexpr int inner_block = 16;

// One panel's steps and what its trailing update needs.
struct panel_work {
    std::vector<int> steps;       // the panel's steps that had a pivot, in order
    std::vector<int> swaps;       // pairs (k, i) of its interchanges, in order
    std::vector<double> a_pack;   // L of those steps below the panel, slivers of mr rows
    std::vector<double> b_pack;   // U of those steps right of the panel, slivers of nr columns
    std::vector<double> top_pack; // L of those steps in the panel's rows, slivers of mr rows
};

// The scratch of one factorisation, allocated before anything is changed.
struct lu_scratch {
    std::vector<double> scale; // LUfactor's scale of each row position
    std::vector<double> col;   // the current column of the panel, row by row
    std::vector<double> ratio; // the candidates' ratios for the pivot
    panel_work outer[2];       // the panel being finished and the next one, made meanwhile
    panel_work inner;
};

// One panel's trailing work, shared by the tasks that do it.
struct trailing_job {
    MAT *a;
    panel_work *p;
    kernel_def kd;
    int k0, end; // the panel's steps and rows: k0 .. end - 1
    int cend;    // columns end .. cend - 1 of rows end .. m - 1 are updated
    int row_tiles, col_tiles;
    int lead_tasks;                        // the first tile tasks, the next panel's columns
    mutable std::atomic<int> lead_done{0}; // how many of them have ended
};

// What a whole factorisation shares.
struct factor_run {
    MAT *a;
    PERM *pivot;
    lu_scratch *s;
    kernel_def kd;
    int block, k_max, threads;
};

// The next panel, factorised by the calling thread while the workers update the rest.
struct next_panel {
    const factor_run *f;
    panel_work *p;
    int k0;
    const trailing_job *job;
};

// Rows per task of the scales.
constexpr int scale_rows = 64;

struct scale_job {
    const MAT *a;
    double *scale;
};

// LUfactor's scale of rows [64 t, 64 t + 64): max(max1, |a|) as its own macro writes it, in
// column order, so NaN falls out alike.
void scale_task(void *ctx, int t) {
    const auto &job = *static_cast<const scale_job *>(ctx);
    const unsigned end = std::min(job.a->m, static_cast<unsigned>((t + 1) * scale_rows));
    for (unsigned i = static_cast<unsigned>(t * scale_rows); i < end; i++) {
        double max1 = 0.0;
        for (unsigned j = 0; j < job.a->n; j++) {
            const double temp = std::fabs(job.a->me[i][j]);
            max1 = max1 > temp ? max1 : temp;
        }
        job.scale[i] = max1;
    }
}

void exchange_rows(MAT *a, int i, int k, int from, int to) {
    Real *ri = a->me[i], *rk = a->me[k];
    for (int j = from; j < to; j++) std::swap(ri[j], rk[j]);
}

// Steps k0 .. end - 1 exactly as LUfactor takes them, on the panel's columns alone (and
// the interchanges on every column left of it); adds the steps and interchanges to p.
// The column of the step is kept in s.col, so the divisions of the pivot search and of
// the multipliers run in vectors.
void factor_panel(MAT *a, PERM *pivot, lu_scratch &s, panel_work &p, const kernel_def &kd, int k0,
                  int end) {
    const int m = static_cast<int>(a->m);
    Real **v = a->me;
    double *col = s.col.data(), *ratio = s.ratio.data();
    for (int i = k0; i < m; i++) col[i] = v[i][k0];
    for (int k = k0; k < end; k++) {
        kd.ratios(col + k, s.scale.data() + k, ratio + k, m - k);
        double max1 = 0.0;
        int i_max = -1;
        for (int i = k; i < m; i++)
            if (ratio[i] > max1) {
                max1 = ratio[i];
                i_max = i;
            }
        const bool next = k + 1 < end;
        if (i_max == -1) {
            v[k][k] = 0.0;
            if (next)
                for (int i = k + 1; i < m; i++) col[i] = v[i][k + 1];
            continue;
        }
        if (i_max != k) {
            std::swap(pivot->pe[i_max], pivot->pe[k]);
            exchange_rows(a, i_max, k, 0, end);
            std::swap(col[i_max], col[k]);
            p.swaps.push_back(k);
            p.swaps.push_back(i_max);
        }
        p.steps.push_back(k);
        const Real *pk = v[k];
        kd.divide(col + k + 1, pk[k], m - k - 1);
        for (int i = k + 1; i < m; i++) {
            Real *pi = v[i];
            pi[k] = col[i];
            kd.row(pi + k + 1, pk + k + 1, col[i], end - k - 1);
            if (next) col[i] = pi[k + 1];
        }
    }
}

// Packs L of the panel's steps for rows [r_lo, r_hi) below it, mr rows per sliver, padded
// with 0; r_lo - end is a multiple of mr.
void pack_l(const trailing_job &job, int r_lo, int r_hi) {
    const int m = r_hi;
    const int kk = static_cast<int>(job.p->steps.size());
    double *out =
        job.p->a_pack.data() + static_cast<size_t>(r_lo - job.end) * static_cast<size_t>(kk);
    for (int r0 = r_lo; r0 < m; r0 += job.kd.mr)
        for (int t = 0; t < kk; t++) {
            const int k = job.p->steps[static_cast<size_t>(t)];
            for (int r = 0; r < job.kd.mr; r++) *out++ = r0 + r < m ? job.a->me[r0 + r][k] : 0.0;
        }
}

// c[r][q] -= l[t][r] * b[t][q] for t < kk in that order, for rows [r0, r1) and columns
// [c0, c1) of the matrix rows v: l holds packed slivers of mr rows from row l_row0, b of nr
// columns from column b_col0, each sliver `stride` steps long.
void multiply_subtract(const kernel_def &kd, Real **v, const double *l_base, int l_row0,
                       const double *b_base, int b_col0, int stride, int kk, int r0, int r1, int c0,
                       int c1) {
    double edge[max_mr][max_nr];
    double *rows[max_mr];
    const auto at = [stride](const double *base, int offset) {
        return base + static_cast<size_t>(offset) * static_cast<size_t>(stride);
    };
    for (int p0 = r0; p0 < r1; p0 += kd.mr) {
        const double *l = at(l_base, p0 - l_row0);
        const int h = std::min(kd.mr, r1 - p0);
        for (int q0 = c0; q0 < c1; q0 += kd.nr) {
            const double *b = at(b_base, q0 - b_col0);
            const int w = std::min(kd.nr, c1 - q0);
            if (h == kd.mr && w == kd.nr) {
                for (int r = 0; r < kd.mr; r++) rows[r] = v[p0 + r];
                kd.micro(kk, l, b, rows, q0);
                continue;
            }
            for (int r = 0; r < kd.mr; r++) {
                rows[r] = edge[r];
                for (int q = 0; q < kd.nr; q++)
                    edge[r][q] = r < h && q < w ? v[p0 + r][q0 + q] : 0.0;
            }
            kd.micro(kk, l, b, rows, 0);
            for (int r = 0; r < h; r++)
                for (int q = 0; q < w; q++) v[p0 + r][q0 + q] = edge[r][q];
        }
    }
}

// Column task: the panel's interchanges, then its rows of U, on columns [c0, c1), packed
// for the trailing update as they are made. The rows go in groups: a group first takes the
// steps before it from the packed rows above it through the kernel, then its own steps row
// by row; every element still takes its steps in increasing order.
void u_columns(const trailing_job &job, int c0, int c1) {
    MAT *a = job.a;
    Real **v = a->me;
    const panel_work &p = *job.p;
    for (size_t i = 0; i < p.swaps.size(); i += 2)
        exchange_rows(a, p.swaps[i + 1], p.swaps[i], c0, c1);
    const int kk = static_cast<int>(p.steps.size());
    const int nr = job.kd.nr;
    double *b_base = job.p->b_pack.data();
    int t = 0; // steps before the current group, packed
    for (int g0 = job.k0; g0 < job.end; g0 += u_group) {
        const int g1 = std::min(job.end, g0 + u_group);
        if (t > 0)
            multiply_subtract(job.kd, v, p.top_pack.data(), job.k0, b_base, job.end, kk, t, g0, g1,
                              c0, c1);
        for (int r = g0 + 1; r < g1; r++) {
            Real *pr = v[r];
            for (int i = t; i < kk && p.steps[static_cast<size_t>(i)] < r; i++) {
                const int k = p.steps[static_cast<size_t>(i)];
                job.kd.row(pr + c0, v[k] + c0, pr[k], c1 - c0);
            }
        }
        for (; t < kk && p.steps[static_cast<size_t>(t)] < g1; t++) {
            const Real *pk = v[p.steps[static_cast<size_t>(t)]];
            for (int q0 = c0; q0 < c1; q0 += nr) {
                double *out = b_base + static_cast<size_t>(q0 - job.end) * static_cast<size_t>(kk) +
                              static_cast<size_t>(t) * static_cast<size_t>(nr);
                for (int q = 0; q < nr; q++) out[q] = q0 + q < c1 ? pk[q0 + q] : 0.0;
            }
        }
    }
}

// Tile task: the trailing update of rows [r0, r1) and columns [c0, c1).
void update_tile(const trailing_job &job, int r0, int r1, int c0, int c1) {
    const panel_work &p = *job.p;
    const int kk = static_cast<int>(p.steps.size());
    multiply_subtract(job.kd, job.a->me, p.a_pack.data(), job.end, p.b_pack.data(), job.end, kk, kk,
                      r0, r1, c0, c1);
}

int task_count(int length, int per) {
    return (length + per - 1) / per;
}

// The first tasks of a trailing update: its columns of U, then its rows of L packed.
void column_task(void *ctx, int t) {
    const auto &job = *static_cast<const trailing_job *>(ctx);
    if (t < job.col_tiles) {
        const int c0 = job.end + t * tile_cols;
        u_columns(job, c0, std::min(job.cend, c0 + tile_cols));
        return;
    }
    const int r0 = job.end + (t - job.col_tiles) * tile_rows;
    pack_l(job, r0, std::min(static_cast<int>(job.a->m), r0 + tile_rows));
}

void tile_task(void *ctx, int t) {
    const auto &job = *static_cast<const trailing_job *>(ctx);
    const int r0 = job.end + (t % job.row_tiles) * tile_rows;
    const int c0 = job.end + (t / job.row_tiles) * tile_cols;
    update_tile(job, r0, std::min(static_cast<int>(job.a->m), r0 + tile_rows), c0,
                std::min(job.cend, c0 + tile_cols));
    if (t < job.lead_tasks) job.lead_done.fetch_add(1, std::memory_order_release);
}

void factor_outer_panel(const factor_run &f, panel_work &p, int k0);

inline void pause() {
#if defined(__x86_64__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Once the tiles of the next panel's columns have ended (taking them meanwhile), factorises
// that panel: it reads and swaps only columns left of its end, which no later tile touches,
// and the tiles read this panel's L from its packed copy.
void factor_next(void *ctx) {
    const auto &next = *static_cast<const next_panel *>(ctx);
    while (next.job->lead_done.load(std::memory_order_acquire) < next.job->lead_tasks)
        if (!pool_help()) pause();
    factor_outer_panel(*next.f, *next.p, next.k0);
}

// The trailing work of the panel k0 .. end - 1 on columns end .. cend - 1; then, or
// meanwhile, the next panel when `ahead` names it.
void update_trailing(const factor_run &f, panel_work &p, int k0, int end, int cend, int threads,
                     next_panel *ahead) {
    if (p.steps.empty() || end >= cend) { // no interchange, no U, no update
        if (ahead) factor_outer_panel(*ahead->f, *ahead->p, ahead->k0);
        return;
    }
    const int m = static_cast<int>(f.a->m);
    trailing_job job;
    job.a = f.a;
    job.p = &p;
    job.kd = f.kd;
    job.k0 = k0;
    job.end = end;
    job.cend = cend;
    job.row_tiles = task_count(m - end, tile_rows);
    job.col_tiles = task_count(cend - end, tile_cols);
    job.lead_tasks = 0;
    if (ahead) {
        const int next_end = std::min(f.k_max, end + f.block);
        job.lead_tasks = job.row_tiles * task_count(next_end - end, tile_cols);
        ahead->job = &job;
    }
    pool_run(threads, job.col_tiles + job.row_tiles, column_task, &job);
    pool_run_aside(threads, job.row_tiles * job.col_tiles, tile_task, &job,
                   ahead ? factor_next : nullptr, ahead);
}

// The panel of steps k0 .. k0 + block - 1 into p, in inner panels.
void factor_outer_panel(const factor_run &f, panel_work &p, int k0) {
    const int end = std::min(f.k_max, k0 + f.block);
    p.steps.clear();
    p.swaps.clear();
    if (f.block <= inner_block) return factor_panel(f.a, f.pivot, *f.s, p, f.kd, k0, end);
    panel_work &in = f.s->inner;
    for (int i0 = k0; i0 < end; i0 += inner_block) {
        const int i1 = std::min(end, i0 + inner_block);
        in.steps.clear();
        in.swaps.clear();
        factor_panel(f.a, f.pivot, *f.s, in, f.kd, i0, i1);
        // Too small to share out: workers would cost more than they bring.
        update_trailing(f, in, i0, i1, end, 1, nullptr);
        p.steps.insert(p.steps.end(), in.steps.begin(), in.steps.end());
        p.swaps.insert(p.swaps.end(), in.swaps.begin(), in.swaps.end());
    }
    if (end - k0 <= u_group) return;
    const int kk = static_cast<int>(p.steps.size());
    double *out = p.top_pack.data();
    for (int r0 = k0; r0 < end; r0 += f.kd.mr)
        for (int t = 0; t < kk; t++) {
            const int k = p.steps[static_cast<size_t>(t)];
            for (int r = 0; r < f.kd.mr; r++) *out++ = r0 + r < end ? f.a->me[r0 + r][k] : 0.0;
        }
}

void factor_blocked(MAT *a, PERM *pivot, lu_scratch &s, const lu_plan &plan) {
    const int m = static_cast<int>(a->m), n = static_cast<int>(a->n);
    for (int i = 0; i < m; i++) pivot->pe[i] = static_cast<unsigned>(i);
    scale_job scales{a, s.scale.data()};
    pool_run(plan.threads, task_count(m, scale_rows), scale_task, &scales);
    const factor_run f{
        a, pivot, &s, kernel_of(plan.kernel), plan.block, std::min(m, n) - 1, plan.threads};
    if (f.k_max <= 0) return;
    factor_outer_panel(f, s.outer[0], 0);
    for (int k0 = 0, cur = 0; k0 < f.k_max; k0 += f.block, cur ^= 1) {
        const int end = std::min(f.k_max, k0 + f.block);
        next_panel ahead{&f, &s.outer[cur ^ 1], end, nullptr};
        update_trailing(f, s.outer[cur], k0, end, n, f.threads, end < f.k_max ? &ahead : nullptr);
    }
}

template <class T> void grow(std::vector<T> &v, size_t size) {
    if (v.size() < size) v.resize(size);
}

// Makes the scratch large enough for an m x n matrix; false when memory runs out.
bool make_scratch(lu_scratch &s, const kernel_def &kd, int m, int n, int block) {
    const auto rows = static_cast<size_t>(task_count(m, kd.mr) * kd.mr);
    const auto cols = static_cast<size_t>(task_count(n, tile_cols) * tile_cols);
    const auto b = static_cast<size_t>(block);
    const auto top = static_cast<size_t>(task_count(block, kd.mr) * kd.mr);
    const auto in_cols = static_cast<size_t>(task_count(block, tile_cols) * tile_cols);
    const auto in_b = static_cast<size_t>(inner_block);
    try {
        grow(s.scale, static_cast<size_t>(m));
        grow(s.col, static_cast<size_t>(m));
        grow(s.ratio, static_cast<size_t>(m));
        for (panel_work &p : s.outer) {
            p.steps.reserve(b);
            p.swaps.reserve(2 * b);
            grow(p.a_pack, rows * b);
            grow(p.b_pack, cols * b);
            grow(p.top_pack, top * b);
        }
        if (block > inner_block) {
            s.inner.steps.reserve(in_b);
            s.inner.swaps.reserve(2 * in_b);
            grow(s.inner.a_pack, rows * in_b);
            grow(s.inner.b_pack, in_cols * in_b);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

char name[] = "lu_factor";
char file[] = __FILE__;

} // namespace

bool lu_kernel_runs(int kernel) {
    if (kernel == lu_kernel_plain) return true;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return kernel == lu_kernel_avx2 && avx2;
#else
    return false;
#endif
}

lu_plan lu_plan_for(int m, int n) {
    const int kernel = lu_kernel_runs(lu_kernel_avx2) ? lu_kernel_avx2 : lu_kernel_plain;
    // Below some 500 rows a panel's trailing update is too short for the threads to gain
    // back the waits for one another.
    const int size = std::min(m, n);
    const int threads = size < 500 ? 1 : pool_idle();
    return {kernel, threads, 64};
}

MAT *lu_factor_with(MAT *a, PERM *pivot, const lu_plan &plan) {
    if (!a || !pivot) ev_err(file, E_NULL, __LINE__, name, 0);
    if (pivot->size != a->m) ev_err(file, E_SIZES, __LINE__, name, 0);
    lu_plan p = plan;
    p.block = std::max(1, p.block);
    p.threads = std::max(1, p.threads);
    if (!lu_kernel_runs(p.kernel)) p.kernel = lu_kernel_plain;
    // Kept from one call to the next, as LUfactor keeps its scale vector: a fresh scratch
    // costs a solve of 100 unknowns more than the factorisation itself, in page faults.
    thread_local lu_scratch s;
    if (!make_scratch(s, kernel_of(p.kernel), static_cast<int>(a->m), static_cast<int>(a->n),
                      p.block))
        ev_err(file, E_MEM, __LINE__, name, 0);
    factor_blocked(a, pivot, s, p);
    return a;
}

MAT *lu_factor(MAT *a, PERM *pivot) {
    if (!a) ev_err(file, E_NULL, __LINE__, name, 0);
    return lu_factor_with(a, pivot, lu_plan_for(static_cast<int>(a->m), static_cast<int>(a->n)));
}
