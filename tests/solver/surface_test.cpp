// surface_test.cpp -- the flow along the body against the exact potential flows.
#include "solver/surface.h"
#include "solver_fixture.h"

#include <cfenv>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// The exact tangential velocity on the ellipse x = a cos e, y = b sin e in a unit stream
// at angle alpha, clockwise. The ellipse is the image of the circle |w| = (a + b) / 2
// under z = w + c^2 / w, c^2 = (a^2 - b^2) / 4, and the stream at infinity is the same in
// both planes. On the circle the flow W = w e^(-i alpha) + r^2 e^(i alpha) / w has the
// speed |1 - e^(2i(alpha - e))| = 2 |sin(e - alpha)|; the map stretches lengths by
// |dz/de| / r = sqrt(a^2 sin^2 e + b^2 cos^2 e) / r. The clockwise tangent runs with
// -dz/de = (a sin e, -b cos e), so that vt has the sign of sin(e - alpha). For a = b it
// is the circle's 2 sin(theta - alpha), Cp = 1 - 4 sin^2(theta - alpha).
double exact_vt(double a, double b, double alpha, double x, double y) {
    const double e = std::atan2(y / b, x / a);
    const double se = std::sin(e), ce = std::cos(e);
    return (a + b) * std::sin(e - alpha) / std::sqrt(a * a * se * se + b * b * ce * ce);
}

struct flow_error {
    double cp = 0, vt = 0; // largest |Cp - exact|, |vt - exact|
};

class surface : public solver_test {
  protected:
    void solve(const node_list &nodes, double vx, double vy) {
        ASSERT_EQ(load_contour(write_contour("c.mt", nodes).c_str()), flow_ok);
        ASSERT_EQ(set_free_stream(vx, vy), flow_ok);
        ASSERT_EQ(surface_flow(s_), flow_ok);
        ASSERT_EQ(s_.cp.size(), nodes.size());
    }
    // The error of s_ against the ellipse (a, b) in the stream at angle alpha.
    flow_error error(double a, double b, double alpha) const {
        flow_error e;
        for (int i = 0; i < flow_node_count(); i++) {
            const auto k = static_cast<size_t>(i);
            const double vt = exact_vt(a, b, alpha, flow_model.control_points->me[i][0],
                                       flow_model.control_points->me[i][1]);
            e.cp = std::fmax(e.cp, std::fabs(s_.cp[k] - (1 - vt * vt)));
            e.vt = std::fmax(e.vt, std::fabs(s_.vt[k] - vt));
        }
        return e;
    }
    surface_values s_;
};

// A panel's source sits at its midpoint, so the error is of the first order: halved at
// every doubling of the nodes, and below c / n everywhere.
TEST_F(surface, error_falls_as_one_over_the_node_count) {
    const struct {
        const char *name;
        double a, b, alpha, c;
    } bodies[] = {
        {"circle", 25, 25, 0, 4.0},
        {"ellipse along its major axis", 40, 20, 0, 1.2},
        {"ellipse along its minor axis", 40, 20, pi / 2, 18.0},
        {"ellipse at half a radian", 40, 20, 0.5, 5.5},
    };
    for (const auto &body : bodies) {
        SCOPED_TRACE(body.name);
        flow_error last;
        for (int n : {50, 100, 200, 400}) {
            SCOPED_TRACE(n);
            solve(ellipse_nodes(n, body.a, body.b), std::cos(body.alpha), std::sin(body.alpha));
            const flow_error e = error(body.a, body.b, body.alpha);
            EXPECT_LT(e.cp, body.c / n);
            EXPECT_LT(e.vt, body.c / n);
            if (last.cp > 0) {
                EXPECT_GT(last.cp / e.cp, 1.8);
                EXPECT_LT(last.cp / e.cp, 2.2);
            }
            last = e;
            EXPECT_LT(s_.residual, 1e-13);
        }
    }
}

// The figures quoted for the method: about 0.039 at 100 nodes and 0.004 at 1000.
TEST_F(surface, circle_error_at_100_and_1000_nodes) {
    for (const auto &[n, low, high] : {std::tuple{100, 0.0385, 0.0395}, {1000, 0.0039, 0.0041}}) {
        SCOPED_TRACE(n);
        solve(ellipse_nodes(n, 25, 25), 1, 0);
        EXPECT_GT(error(25, 25, 0).cp, low);
        EXPECT_LT(error(25, 25, 0).cp, high);
    }
}

// A body symmetric about both axes is unchanged by a half turn, which reverses the
// stream: the strengths at opposite points are opposite, whatever the stream's angle.
TEST_F(surface, strengths_sum_to_zero_on_a_body_symmetric_about_both_axes) {
    for (const auto &[n, a, b, alpha] :
         {std::tuple{100, 25.0, 25.0, 0.0}, {400, 40.0, 20.0, 0.5}, {1000, 40.0, 20.0, pi / 2}}) {
        SCOPED_TRACE(n);
        solve(ellipse_nodes(n, a, b), std::cos(alpha), std::sin(alpha));
        EXPECT_GT(s_.strength_abs_sum, 1.0);
        EXPECT_LT(std::fabs(s_.strength_sum), 1e-14 * s_.strength_abs_sum);
    }
}

// The square of side two, by hand: strengths (q, 0, -q, 0) with q = 1 / (1/4 - 1/2/d).
// At (0, 1) the sources at (-1, 0) and (1, 0) add q / d along x, so vt = 1 + q / d along
// the top panel's tangent (1, 0); at (-1, 0) the source at (1, 0) adds q / (2 d) along x,
// which the free stream's 1 and the panel's own q / 4 cancel across the normal (-1, 0).
TEST_F(surface, square_of_side_two) {
    solve({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, 1.0, 0.0);
    const double q = 1 / (0.25 - 0.5 / source_divisor);
    const double top = 1 + q / source_divisor;
    const double tx[] = {0, 1, 0, -1}, ty[] = {1, 0, -1, 0}, vt[] = {0, top, 0, -top};
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s_.tx[i], tx[i]);
        EXPECT_EQ(s_.ty[i], ty[i]);
        EXPECT_NEAR(s_.vt[i], vt[i], 1e-12);
        EXPECT_NEAR(s_.cp[i], 1 - vt[i] * vt[i], 1e-12);
        EXPECT_NEAR(s_.vn[i], 0, 1e-12);
    }
}

// A panel's own source is left out of the sum rather than computed as 0 / 0 and dropped.
TEST_F(surface, divides_nothing_by_zero) {
    solve(ellipse_nodes(60, 30, 10), 1, 0.2);
    std::feclearexcept(FE_ALL_EXCEPT);
    ASSERT_EQ(surface_flow(s_), flow_ok);
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID));
    for (double c : s_.cp) EXPECT_TRUE(std::isfinite(c));
}

// vn is the solve's equation itself: a strength moved by d moves the normal velocity at
// its own control point by the sheet's d / (2 length) and elsewhere by the point source.
TEST_F(surface, normal_velocity_shows_a_strength_that_is_off) {
    solve(ellipse_nodes(40, 30, 20), 1, 0);
    const surface_values before = s_;
    const int k = 7;
    const double d = 1e-3;
    flow_model.source_strengths->ve[k] += d;
    ASSERT_EQ(surface_flow(s_), flow_ok);
    const double own = d / (2 * flow_model.panel_lengths->ve[k]);
    EXPECT_NEAR(s_.vn[k] - before.vn[k], own, 1e-12);
    EXPECT_NEAR(s_.residual, own, 1e-12);
    EXPECT_DOUBLE_EQ(s_.vt[k], before.vt[k]); // the own source sends nothing along it
    const Real *ci = flow_model.control_points->me[k + 1], *cj = flow_model.control_points->me[k];
    const Real *ni = flow_model.normals->me[k + 1];
    const double dx = ci[0] - cj[0], dy = ci[1] - cj[1];
    EXPECT_NEAR(s_.vn[k + 1] - before.vn[k + 1],
                d * (dx * ni[0] + dy * ni[1]) / (dx * dx + dy * dy) / source_divisor, 1e-12);
}

TEST_F(surface, refuses_without_a_solve_and_leaves_its_output) {
    surface_values out;
    out.cp = {42.0};
    EXPECT_EQ(surface_flow(out), flow_err_unsolved);
    ASSERT_EQ(load_contour(write_contour("c.mt", polygon_nodes(6, 1.0)).c_str()), flow_ok);
    EXPECT_EQ(surface_flow(out), flow_err_unsolved);
    EXPECT_EQ(flow_last_fault().status, flow_err_unsolved);
    ASSERT_EQ(set_free_stream(1, 0), flow_ok);
    // A new contour drops the strengths of the old one.
    ASSERT_EQ(load_contour(write_contour("d.mt", polygon_nodes(6, 2.0)).c_str()), flow_ok);
    EXPECT_EQ(surface_flow(out), flow_err_unsolved);
    EXPECT_EQ(out.cp, std::vector<double>{42.0});
}

} // namespace
