// lanes.cpp -- vector kernels of the velocity field, chosen at run time.
// Built for plain x86-64 (SSE2); the AVX2 kernel is compiled for that target alone and
// used only where the processor reports it, so the program still runs everywhere.
#include "lanes.h"
#include "flow.h"
#include "source_kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

int load_source_table(source_table &table) {
    if (!flow_solved()) return flow_err_unsolved;
    const int n = flow_node_count();
    table.cx.resize(static_cast<size_t>(n));
    table.cy.resize(static_cast<size_t>(n));
    table.q.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; j++) {
        table.cx[static_cast<size_t>(j)] = flow_model.control_points->me[j][0];
        table.cy[static_cast<size_t>(j)] = flow_model.control_points->me[j][1];
        table.q[static_cast<size_t>(j)] = flow_model.source_strengths->ve[j];
    }
    table.fx = flow_model.free_stream->ve[0];
    table.fy = flow_model.free_stream->ve[1];
    table.n = n;
    return flow_ok;
}

namespace {

// The scalar form, one point after another: field_velocity's loop over flat arrays.
void kernel_plain(const source_table &t, int count, const double *x, const double *y, double *u,
                  double *v) {
    for (int i = 0; i < count; i++) {
        double su = t.fx, sv = t.fy;
        for (int j = 0; j < t.n; j++) {
            const auto k = static_cast<size_t>(j);
            source_add(t.q[k], x[i] - t.cx[k], y[i] - t.cy[k], su, sv);
        }
        u[i] = su;
        v[i] = sv;
    }
}

#if defined(__x86_64__)

// Lanes not asked for hold copies of lane 0, so they divide nothing by zero that the
// real lanes do not.
void spread(int count, int width, const double *in, double *out) {
    for (int i = 0; i < width; i++) out[i] = in[i < count ? i : 0];
}

void kernel_sse2(const source_table &t, int count, const double *x, const double *y, double *u,
                 double *v) {
    for (int base = 0; base < count; base += lanes_sse2) {
        const int here = count - base < lanes_sse2 ? count - base : lanes_sse2;
        alignas(16) double bx[lanes_sse2], by[lanes_sse2], bu[lanes_sse2], bv[lanes_sse2];
        spread(here, lanes_sse2, x + base, bx);
        spread(here, lanes_sse2, y + base, by);
        const __m128d px = _mm_load_pd(bx), py = _mm_load_pd(by);
        const __m128d div = _mm_set1_pd(source_divisor);
        __m128d su = _mm_set1_pd(t.fx), sv = _mm_set1_pd(t.fy);
        const double *cx = t.cx.data(), *cy = t.cy.data(), *q = t.q.data();
        for (int j = 0; j < t.n; j++) {
            const __m128d dx = _mm_sub_pd(px, _mm_set1_pd(cx[j]));
            const __m128d dy = _mm_sub_pd(py, _mm_set1_pd(cy[j]));
            const __m128d r2 = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
            const __m128d k = _mm_div_pd(_mm_div_pd(_mm_set1_pd(q[j]), r2), div);
            su = _mm_add_pd(su, _mm_mul_pd(dx, k));
            sv = _mm_add_pd(sv, _mm_mul_pd(dy, k));
        }
        _mm_store_pd(bu, su);
        _mm_store_pd(bv, sv);
        for (int i = 0; i < here; i++) {
            u[base + i] = bu[i];
            v[base + i] = bv[i];
        }
    }
}

// Lane i of `sum` plus the four terms of `t`, one after another in source order.
__attribute__((target("avx2"))) inline __m128d add_in_order(__m128d sum, __m256d t) {
    const __m128d lo = _mm256_castpd256_pd128(t), hi = _mm256_extractf128_pd(t, 1);
    sum = _mm_add_sd(sum, lo);
    sum = _mm_add_sd(sum, _mm_unpackhi_pd(lo, lo));
    sum = _mm_add_sd(sum, hi);
    return _mm_add_sd(sum, _mm_unpackhi_pd(hi, hi));
}

// Vectors across sources, for one or two points: the terms of four sources come from one
// vector, and are then added to the point's sum one by one in source order. Where a
// thread has few streamlines this is faster than lanes across points, whose cost is the
// same for one point as for four.
template <int points>
__attribute__((target("avx2"))) void kernel_avx2_sources(const source_table &t, const double *x,
                                                         const double *y, double *u, double *v) {
    const __m256d div = _mm256_set1_pd(source_divisor);
    __m256d px[points], py[points];
    __m128d su[points], sv[points];
    for (int i = 0; i < points; i++) {
        px[i] = _mm256_set1_pd(x[i]);
        py[i] = _mm256_set1_pd(y[i]);
        su[i] = _mm_set_sd(t.fx);
        sv[i] = _mm_set_sd(t.fy);
    }
    const double *cx = t.cx.data(), *cy = t.cy.data(), *q = t.q.data();
    int j = 0;
    for (; j + 4 <= t.n; j += 4) {
        const __m256d sx = _mm256_loadu_pd(cx + j), sy = _mm256_loadu_pd(cy + j);
        const __m256d sq = _mm256_loadu_pd(q + j);
        for (int i = 0; i < points; i++) {
            const __m256d dx = _mm256_sub_pd(px[i], sx);
            const __m256d dy = _mm256_sub_pd(py[i], sy);
            const __m256d r2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
            const __m256d k = _mm256_div_pd(_mm256_div_pd(sq, r2), div);
            su[i] = add_in_order(su[i], _mm256_mul_pd(dx, k));
            sv[i] = add_in_order(sv[i], _mm256_mul_pd(dy, k));
        }
    }
    for (int i = 0; i < points; i++) {
        double ru = _mm_cvtsd_f64(su[i]), rv = _mm_cvtsd_f64(sv[i]);
        for (int r = j; r < t.n; r++) { // the last n mod 4 sources
            source_add(q[r], x[i] - cx[r], y[i] - cy[r], ru, rv);
        }
        u[i] = ru;
        v[i] = rv;
    }
}

// Vectors across points: lane i follows point i through every source.
__attribute__((target("avx2"))) void kernel_avx2(const source_table &t, int count, const double *x,
                                                 const double *y, double *u, double *v) {
    if (count == 1) return kernel_avx2_sources<1>(t, x, y, u, v);
    if (count == 2) return kernel_avx2_sources<2>(t, x, y, u, v);
    alignas(32) double bx[lanes_avx2], by[lanes_avx2], bu[lanes_avx2], bv[lanes_avx2];
    spread(count, lanes_avx2, x, bx);
    spread(count, lanes_avx2, y, by);
    const __m256d px = _mm256_load_pd(bx), py = _mm256_load_pd(by);
    const __m256d div = _mm256_set1_pd(source_divisor);
    __m256d su = _mm256_set1_pd(t.fx), sv = _mm256_set1_pd(t.fy);
    const double *cx = t.cx.data(), *cy = t.cy.data(), *q = t.q.data();
    for (int j = 0; j < t.n; j++) {
        const __m256d dx = _mm256_sub_pd(px, _mm256_broadcast_sd(cx + j));
        const __m256d dy = _mm256_sub_pd(py, _mm256_broadcast_sd(cy + j));
        const __m256d r2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        const __m256d k = _mm256_div_pd(_mm256_div_pd(_mm256_broadcast_sd(q + j), r2), div);
        su = _mm256_add_pd(su, _mm256_mul_pd(dx, k));
        sv = _mm256_add_pd(sv, _mm256_mul_pd(dy, k));
    }
    _mm256_store_pd(bu, su);
    _mm256_store_pd(bv, sv);
    for (int i = 0; i < count; i++) {
        u[i] = bu[i];
        v[i] = bv[i];
    }
}

#endif

} // namespace

int field_lane_width() {
#if defined(__x86_64__)
    static const int width = __builtin_cpu_supports("avx2") ? lanes_avx2 : lanes_sse2;
    return width;
#else
    return lanes_plain;
#endif
}

void field_velocity_lanes(const source_table &table, int width, int count, const double *x,
                          const double *y, double *u, double *v) {
#if defined(__x86_64__)
    if (width == lanes_avx2) return kernel_avx2(table, count, x, y, u, v);
    if (width == lanes_sse2) return kernel_sse2(table, count, x, y, u, v);
#else
    (void)width;
#endif
    kernel_plain(table, count, x, y, u, v);
}
