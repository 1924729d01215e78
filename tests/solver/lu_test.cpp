// lu_test.cpp -- lu_factor against Meschach's own LUfactor, bit for bit.
// Every matrix of the table is factorised by both, with every kernel the processor runs,
// on 1, 2 and all threads and with panels that do not divide the matrix.
#include "solver/guard.h"
#include "solver/lu.h"
#include "solver/reference_solve.h"
#include "solver_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using filler = std::function<void(MAT *)>;

// Uniform in (-1, 1): the largest scaled candidate is seldom on the diagonal, so nearly
// every step interchanges rows.
void random_fill(MAT *a, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (unsigned i = 0; i < a->m; i++)
        for (unsigned j = 0; j < a->n; j++) a->me[i][j] = u(gen);
}

struct matrix_case {
    std::string name;
    int m, n;
    filler fill;
};

std::vector<matrix_case> matrix_cases() {
    std::vector<matrix_case> cases;
    const auto contour = [](const char *shape, int n) {
        return [shape, n](MAT *a) {
            node_list nodes;
            for (int i = 0; i < n; i++) {
                const double t = -2.0 * M_PI * i / n;
                if (std::string(shape) == "circle")
                    nodes.emplace_back(25.0 * std::cos(t), 25.0 * std::sin(t));
                else if (std::string(shape) == "ellipse")
                    nodes.emplace_back(50.0 * std::cos(t), 2.0 * std::sin(t));
                else { // a NACA 0012 section, thickness from the four-digit formula
                    const double x = 0.5 * (1.0 + std::cos(t));
                    const double h = 0.6 * (0.2969 * std::sqrt(x) - 0.1260 * x - 0.3516 * x * x +
                                            0.2843 * x * x * x - 0.1015 * x * x * x * x);
                    nodes.emplace_back(100.0 * x, 100.0 * (std::sin(t) < 0 ? h : -h) + 1e-9 * i);
                }
            }
            const auto path = std::filesystem::temp_directory_path() /
                              ("calverin_lu_" + std::to_string(getpid()) + "_" +
                               std::string(shape) + std::to_string(n) + ".mt");
            {
                std::FILE *f = std::fopen(path.c_str(), "w");
                std::fprintf(f, "Matrix: %d by 2\n", n);
                for (size_t i = 0; i < nodes.size(); i++)
                    std::fprintf(f, "row %zu: %.17g %.17g\n", i, nodes[i].first, nodes[i].second);
                std::fclose(f);
            }
            ASSERT_EQ(load_contour(path.c_str()), flow_ok) << flow_fault_text(flow_last_fault());
            std::filesystem::remove(path);
            reference_influence(a);
            flow_reset();
        };
    };
    for (int n : {3, 31, 33, 999, 1000})
        cases.push_back({"circle_" + std::to_string(n), n, n, contour("circle", n)});
    for (int n : {33, 1000})
        cases.push_back({"ellipse_" + std::to_string(n), n, n, contour("ellipse", n)});
    for (int n : {31, 999})
        cases.push_back({"naca0012_" + std::to_string(n), n, n, contour("naca", n)});
    for (int n : {1, 2, 3, 31, 33, 999, 1000})
        cases.push_back({"random_" + std::to_string(n), n, n,
                         [n](MAT *a) { random_fill(a, static_cast<unsigned>(n)); }});
    // Rows from 1e-8 to 1e8: the scale, not the size of the candidate, chooses the pivot.
    for (int n : {33, 1000})
        cases.push_back({"rows_by_powers_of_ten_" + std::to_string(n), n, n, [](MAT *a) {
                             random_fill(a, 7);
                             for (unsigned i = 0; i < a->m; i++)
                                 for (unsigned j = 0; j < a->n; j++)
                                     a->me[i][j] *= std::pow(10.0, static_cast<int>(i % 17) - 8);
                         }});
    // Small integers: many candidates with equal ratios, of which the first must win.
    for (int n : {31, 200})
        cases.push_back({"ties_" + std::to_string(n), n, n, [](MAT *a) {
                             std::mt19937 gen(3);
                             for (unsigned i = 0; i < a->m; i++)
                                 for (unsigned j = 0; j < a->n; j++)
                                     a->me[i][j] = static_cast<double>(gen() % 3) - 1.0;
                         }});
    cases.push_back({"zero_column_33", 33, 33, [](MAT *a) {
                         random_fill(a, 11);
                         for (unsigned i = 0; i < a->m; i++) a->me[i][5] = 0.0;
                     }});
    cases.push_back({"zero_row_33", 33, 33, [](MAT *a) {
                         random_fill(a, 12);
                         for (unsigned j = 0; j < a->n; j++) a->me[20][j] = 0.0;
                     }});
    // Rank 9 of 70: after the ninth step every candidate is zero or rounding noise.
    cases.push_back({"rank_deficient_70", 70, 70, [](MAT *a) {
                         MAT *f = m_get(70, 9), *g = m_get(9, 70);
                         random_fill(f, 13);
                         random_fill(g, 14);
                         m_mlt(f, g, a);
                         M_FREE(f);
                         M_FREE(g);
                     }});
    // Columns 0 and 1 equal, and a copy of a row: exact zeros appear in later columns.
    cases.push_back({"repeated_rows_and_columns_40", 40, 40, [](MAT *a) {
                         random_fill(a, 15);
                         for (unsigned i = 0; i < a->m; i++) a->me[i][1] = a->me[i][0];
                         for (unsigned j = 0; j < a->n; j++) a->me[30][j] = a->me[2][j];
                     }});
    for (int n : {1, 3, 70}) cases.push_back({"all_zero_" + std::to_string(n), n, n, [](MAT *) {}});
    cases.push_back({"wide_20x45", 20, 45, [](MAT *a) { random_fill(a, 16); }});
    cases.push_back({"tall_45x20", 45, 20, [](MAT *a) { random_fill(a, 17); }});
    return cases;
}

// Matrices with infinities and NaN, in the same table form.
std::vector<matrix_case> non_finite_cases() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto with = [](unsigned seed, std::vector<std::tuple<int, int, double>> put) {
        return [seed, put](MAT *a) {
            random_fill(a, seed);
            for (const auto &[i, j, x] : put) a->me[i][j] = x;
        };
    };
    return {{"nan_on_the_diagonal_40", 40, 40, with(21, {{3, 3, nan}})},
            {"nan_below_70", 70, 70, with(22, {{50, 10, nan}})},
            {"infinity_in_a_pivot_column_40", 40, 40, with(23, {{7, 2, inf}})},
            {"minus_infinity_late_70", 70, 70, with(24, {{60, 65, -inf}})},
            {"infinity_and_nan_70", 70, 70, with(25, {{0, 0, inf}, {1, 69, nan}, {69, 1, -inf}})}};
}

struct plan_case {
    int kernel, threads, block;
};

std::string plan_name(const plan_case &p) {
    return std::string(p.kernel == lu_kernel_avx2 ? "avx2" : "plain") + "_threads" +
           (p.threads == 0 ? std::string("all") : std::to_string(p.threads)) + "_block" +
           std::to_string(p.block);
}

const plan_case plans[] = {{lu_kernel_plain, 1, 64}, {lu_kernel_plain, 2, 64},
                           {lu_kernel_plain, 0, 64}, {lu_kernel_plain, 0, 5},
                           {lu_kernel_plain, 2, 40}, {lu_kernel_avx2, 0, 40},
                           {lu_kernel_avx2, 1, 64},  {lu_kernel_avx2, 2, 64},
                           {lu_kernel_avx2, 0, 64},  {lu_kernel_avx2, 0, 5}};

struct factors {
    mat_ptr a;
    perm_ptr pivot;
};

// LUfactor's factors and ours of the same matrix.
std::pair<factors, factors> factorise_both(const matrix_case &mc, const plan_case &pc) {
    factors ref{mat_ptr(m_get(mc.m, mc.n)), perm_ptr(px_get(static_cast<unsigned>(mc.m)))};
    mc.fill(ref.a.get());
    factors ours{mat_ptr(m_copy(ref.a.get(), nullptr)),
                 perm_ptr(px_get(static_cast<unsigned>(mc.m)))};
    LUfactor(ref.a.get(), ref.pivot.get());
    lu_plan plan{pc.kernel,
                 pc.threads == 0 ? static_cast<int>(std::thread::hardware_concurrency())
                                 : pc.threads,
                 pc.block};
    EXPECT_EQ(lu_factor_with(ours.a.get(), ours.pivot.get(), plan), ours.a.get());
    return {std::move(ref), std::move(ours)};
}

// (matrix, plan) pairs; the plan's kernel is skipped where the processor lacks it.
template <std::vector<matrix_case> (*cases)()>
class lu_table : public ::testing::TestWithParam<std::tuple<int, plan_case>> {
  protected:
    void SetUp() override {
        if (!lu_kernel_runs(std::get<1>(GetParam()).kernel))
            GTEST_SKIP() << "this processor lacks the kernel";
    }
    const matrix_case &matrix() const {
        static const std::vector<matrix_case> all = cases();
        return all[static_cast<size_t>(std::get<0>(GetParam()))];
    }
};

using same_bits = lu_table<matrix_cases>;
using same_nan = lu_table<non_finite_cases>;

TEST_P(same_bits, factors_and_permutation_are_lufactors) {
    const auto [ref, ours] = factorise_both(matrix(), std::get<1>(GetParam()));
    ASSERT_EQ(std::memcmp(ref.pivot->pe, ours.pivot->pe, ref.pivot->size * sizeof(unsigned)), 0);
    for (int i = 0; i < matrix().m; i++)
        ASSERT_EQ(std::memcmp(ref.a->me[i], ours.a->me[i], ref.a->n * sizeof(Real)), 0)
            << "row " << i;
}

// NaN comes out of the same operations in both, but which operand's NaN an operation
// passes on may differ (a - l * u here, (-l) * u + a in LUfactor), so only the sign bit of
// a NaN may differ; every other element is the same to the bit.
TEST_P(same_nan, the_same_elements_are_nan_and_the_rest_is_lufactors) {
    const auto [ref, ours] = factorise_both(matrix(), std::get<1>(GetParam()));
    ASSERT_EQ(std::memcmp(ref.pivot->pe, ours.pivot->pe, ref.pivot->size * sizeof(unsigned)), 0);
    int nans = 0;
    for (int i = 0; i < matrix().m; i++)
        for (int j = 0; j < matrix().n; j++) {
            const double x = ref.a->me[i][j], y = ours.a->me[i][j];
            if (std::isnan(x)) {
                nans++;
                EXPECT_TRUE(std::isnan(y)) << "element " << i << ", " << j << ": " << y;
            } else {
                EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0)
                    << "element " << i << ", " << j << ": " << x << " against " << y;
            }
        }
    EXPECT_GT(nans, 0);
}

template <std::vector<matrix_case> (*cases)()>
std::string case_name(const ::testing::TestParamInfo<std::tuple<int, plan_case>> &info) {
    static const std::vector<matrix_case> all = cases();
    return all[static_cast<size_t>(std::get<0>(info.param))].name + "_" +
           plan_name(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    lu, same_bits,
    ::testing::Combine(::testing::Range(0, static_cast<int>(matrix_cases().size())),
                       ::testing::ValuesIn(plans)),
    case_name<matrix_cases>);
INSTANTIATE_TEST_SUITE_P(
    lu, same_nan,
    ::testing::Combine(::testing::Range(0, static_cast<int>(non_finite_cases().size())),
                       ::testing::ValuesIn(plans)),
    case_name<non_finite_cases>);

// Wrong arguments raise the error LUfactor raises, through Meschach's error handling, and
// leave the matrix as it was.
struct bad_call {
    MAT *a;
    PERM *pivot;
    bool reference; // LUfactor in place of lu_factor
};

void factor_guarded(void *arg) {
    auto *c = static_cast<bad_call *>(arg);
    if (c->reference)
        LUfactor(c->a, c->pivot);
    else
        lu_factor(c->a, c->pivot);
}

TEST(lu_errors, are_lufactors_and_change_nothing) {
    const struct {
        const char *name;
        int pivot_size; // -1: no permutation
    } cases[] = {{"no permutation", -1}, {"permutation too short", 4}, {"too long", 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const mat_ptr a(m_get(5, 5));
        random_fill(a.get(), 5);
        const mat_ptr before(m_copy(a.get(), nullptr));
        const perm_ptr pivot(c.pivot_size < 0 ? nullptr
                                              : px_get(static_cast<unsigned>(c.pivot_size)));
        bad_call ours{a.get(), pivot.get(), false}, ref{a.get(), pivot.get(), true};
        const int code = mes_guard(factor_guarded, &ours);
        EXPECT_NE(code, 0);
        EXPECT_EQ(code, mes_guard(factor_guarded, &ref));
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(std::memcmp(a->me[i], before->me[i], 5 * sizeof(Real)), 0);
    }
}

} // namespace
