// crossing_test.cpp -- the exact search for edges of a closed polygon that meet, against a
// brute-force form in integers, on polygons scaled to the ends of the double range.
#include "solver/crossing.h"
#include "solver_fixture.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

struct ipoint {
    int64_t x, y;
};

int64_t iorient(ipoint a, ipoint b, ipoint c) {
    const int64_t d = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return (d > 0) - (d < 0);
}

bool ibox(ipoint p, ipoint q, ipoint r) {
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
}

// Whether segments pq and rs share a point, by the textbook case analysis; for two
// edges that share node q == r, whether they share more than it.
bool imeet(ipoint p, ipoint q, ipoint r, ipoint s, bool neighbours) {
    if (neighbours) return iorient(p, q, s) == 0 && (ibox(p, q, s) || ibox(q, s, p));
    const int64_t d1 = iorient(r, s, p), d2 = iorient(r, s, q);
    const int64_t d3 = iorient(p, q, r), d4 = iorient(p, q, s);
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    return (d1 == 0 && ibox(r, s, p)) || (d2 == 0 && ibox(r, s, q)) || (d3 == 0 && ibox(p, q, r)) ||
           (d4 == 0 && ibox(p, q, s));
}

// Every pair of edges in order; the first that meets, or {-1, -1}.
std::pair<int, int> brute_force(const std::vector<ipoint> &v) {
    const int n = static_cast<int>(v.size());
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
            if (j == i + 1) {
                if (imeet(v[i], v[j], v[j], v[(j + 1) % n], true)) return {i, j};
            } else if (i == 0 && j == n - 1) {
                if (imeet(v[j], v[0], v[0], v[1], true)) return {i, j};
            } else if (imeet(v[i], v[i + 1], v[j], v[(j + 1) % n], false)) {
                return {i, j};
            }
        }
    return {-1, -1};
}

// The polygon as doubles: each coordinate times 2^scale, plus shift.
mat_ptr as_nodes(const std::vector<ipoint> &v, int scale, double shift = 0.0) {
    mat_ptr m(m_get(static_cast<int>(v.size()), 2));
    for (size_t i = 0; i < v.size(); i++) {
        m->me[i][0] = std::ldexp(static_cast<double>(v[i].x), scale) + shift;
        m->me[i][1] = std::ldexp(static_cast<double>(v[i].y), scale) + shift;
    }
    return m;
}

std::pair<int, int> search(const mat_ptr &m) {
    edge_pair e;
    if (!find_crossing(m.get(), e)) return {-1, -1};
    return {e.first, e.second};
}

// Random polygons on a small grid, where crossings, touches and collinear overlaps are
// common: the same answer as the brute force, on the grid as it is, shifted where the
// plain formula cancels, and scaled by powers of two to where the products overflow or
// underflow (the answer of an exact test does not change under such a scaling).
TEST(crossing, matches_the_brute_force_on_every_scale) {
    std::mt19937 random(9);
    std::uniform_int_distribution<int> coordinate(-6, 6), size(3, 11);
    const struct {
        int scale;
        double shift;
    } forms[] = {{0, 0.0},     {0, 1e15},   {1017, 0.0}, {-1074, 0.0},
                 {-1030, 0.0}, {-600, 0.0}, {500, 0.0}};
    int crossing = 0, simple = 0;
    for (int trial = 0; trial < 4000; trial++) {
        std::vector<ipoint> v(static_cast<size_t>(size(random)));
        for (ipoint &p : v) p = {coordinate(random), coordinate(random)};
        bool repeated = false;
        for (size_t i = 0; i < v.size(); i++) {
            const ipoint &a = v[i], &b = v[(i + 1) % v.size()];
            repeated = repeated || (a.x == b.x && a.y == b.y);
        }
        if (repeated) continue;
        const std::pair<int, int> expected = brute_force(v);
        (expected.first < 0 ? simple : crossing)++;
        for (const auto &f : forms) {
            SCOPED_TRACE(::testing::Message()
                         << "trial " << trial << ", scale " << f.scale << ", shift " << f.shift);
            ASSERT_EQ(search(as_nodes(v, f.scale, f.shift)), expected);
        }
    }
    EXPECT_GT(simple, 100);
    EXPECT_GT(crossing, 100);
}

// Outlines drawn on purpose: their first meeting edges.
TEST(crossing, named_outlines) {
    const struct {
        const char *name;
        std::vector<ipoint> nodes;
        std::pair<int, int> expected;
    } cases[] = {
        {"square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {-1, -1}},
        {"figure_eight", {{0, 0}, {2, 2}, {2, 0}, {0, 1}}, {0, 2}},
        {"star_in_one_stroke", {{0, 10}, {6, -8}, {-9, 3}, {9, 3}, {-6, -8}}, {0, 2}},
        {"node_on_another_edge", {{0, 0}, {0, 4}, {4, 4}, {2, 0}, {0, 2}, {-2, 0}}, {0, 3}},
        {"fold_back_on_the_next_edge", {{0, 0}, {4, 0}, {2, 0}, {2, 3}}, {0, 1}},
        {"fold_back_over_node_zero", {{0, 0}, {-1, 0}, {-1, 2}, {-3, 0}}, {0, 3}},
        {"flat_triangle", {{0, 0}, {1, 0}, {3, 0}}, {0, 2}},
        {"node_visited_twice", {{0, 0}, {1, 2}, {2, 0}, {0, 0}, {-1, -2}, {-2, 0}}, {0, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(brute_force(c.nodes), c.expected);
        EXPECT_EQ(search(as_nodes(c.nodes, 0)), c.expected);
    }
}

// Coordinates at the ends of the range, where the plain determinant overflows to
// infinity or not a number, or underflows to zero.
TEST(crossing, extreme_coordinates) {
    const double big = DBL_MAX, tiny = DBL_TRUE_MIN;
    const struct {
        const char *name;
        std::vector<std::pair<double, double>> nodes;
        bool crosses;
    } cases[] = {
        {"huge_square", {{-big, -big}, {-big, big}, {big, big}, {big, -big}}, false},
        {"huge_figure_eight", {{-big, -big}, {big, big}, {big, -big}, {-big, big / 2}}, true},
        {"subnormal_square", {{0, 0}, {0, tiny}, {tiny, tiny}, {tiny, 0}}, false},
        {"subnormal_figure_eight", {{0, 0}, {2 * tiny, 2 * tiny}, {2 * tiny, 0}, {0, tiny}}, true},
        {"thin_wedge_that_does_not_cross", {{0, 0}, {1e300, 1}, {1e300, 2}, {1, 1e-300}}, false},
        {"nearly_collinear_far_away",
         {{1e308, 1e308}, {-1e308, -1e308}, {1e308, 1e308 - 1e292}},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mat_ptr m(m_get(static_cast<int>(c.nodes.size()), 2));
        for (size_t i = 0; i < c.nodes.size(); i++) {
            m->me[i][0] = c.nodes[i].first;
            m->me[i][1] = c.nodes[i].second;
        }
        edge_pair e;
        EXPECT_EQ(find_crossing(m.get(), e), c.crosses);
    }
}

// A sum of products whose carry runs past the three limbs of the product that causes it.
// a = (A, 0), b = (beta, B), c = (A / 2, B / 2), s = (A, B): c lies left of the line ab by
// beta * B / 2 (the plain formula gives 0) and s right of it, so edges a-b and c-s cross.
// The exact orientation of a, b, c adds A * B and then beta * B / 2 on its positive side;
// the mantissas of A and B multiply to a number whose low 64 bits are all ones, in the
// lowest limb A * B fills, and beta puts the top part of beta * B / 2 into that same limb.
TEST(crossing, carry_that_runs_past_the_product) {
    const uint64_t ma = 0x1317567d5e8a37, mb = 0x1b316f6aeeb479;
    ASSERT_EQ(static_cast<uint64_t>(static_cast<unsigned __int128>(ma) * mb), ~uint64_t{0});
    const double A = std::ldexp(static_cast<double>(ma), -32);
    const double B = std::ldexp(static_cast<double>(mb), -32);
    const double beta = 0x1p-67;
    mat_ptr m(m_get(4, 2));
    const double nodes[4][2] = {{A, 0}, {beta, B}, {A / 2, B / 2}, {A, B}};
    for (int i = 0; i < 4; i++) {
        m->me[i][0] = nodes[i][0];
        m->me[i][1] = nodes[i][1];
    }
    edge_pair e;
    ASSERT_TRUE(find_crossing(m.get(), e));
    EXPECT_EQ(e.first, 0);
    EXPECT_EQ(e.second, 2);
}

} // namespace
