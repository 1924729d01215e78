// field_test.cpp -- the velocity field against its direct sum.
#include "solver_fixture.h"

#include <cmath>
#include <random>

namespace {

// Checks the velocity that field_velocity leaves in the global flow_model.field_vel against
// tabulated values, a long double sum and the limits far away and on a control point. The tests
// share flow_model: solve fills it, field_velocity is called at a point, and u() and v() read the
// result before the next call overwrites it. The refusal test skips solve and takes the steps one
// by one.
class field : public solver_test {
  protected:
    // The order matters: a contour must be loaded before set_free_stream can solve for its
    // strengths, and field_velocity refuses until both that solve and field_vel exist.
    void solve(const node_list &nodes, double vx, double vy) {
        ASSERT_EQ(load_contour(write_contour("c.mt", nodes).c_str()), flow_ok);
        ASSERT_EQ(set_free_stream(vx, vy), flow_ok);
        ASSERT_EQ(create_field_vel(), flow_ok);
    }
    // This also runs after tests that have already released field_vel themselves, so a second
    // release in a row has to be harmless.
    void TearDown() override {
        release_field_vel();
        solver_test::TearDown();
    }
    static double u() { return flow_model.field_vel->ve[0]; }
    static double v() { return flow_model.field_vel->ve[1]; }
};

TEST_F(field, square_of_side_two) {
    solve({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, 1.0, 0.0);
    // The probes lie on the x axis or the y axis of a square symmetric about both, with the stream
    // along x, so v must vanish.
    const struct {
        double x, y, u;
    } probes[] = {{0, 2, 1.3735538},  {0, -2, 1.3735538}, {3, 0, 0.7665289},
                  {-2, 0, 0.3774104}, {2, 0, 0.3774104},  {100, 0, 0.9998132}};
    for (const auto &p : probes) {
        SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
        ASSERT_EQ(field_velocity(p.x, p.y), flow_ok);
        EXPECT_NEAR(u(), p.u, 1e-7);
        EXPECT_NEAR(v(), 0.0, 1e-12);
    }
}

TEST_F(field, zero_strengths_leave_the_free_stream) {
    solve(polygon_nodes(9, 4.0), 3.0, 4.0);
    for (unsigned j = 0; j < flow_model.source_strengths->dim; j++)
        flow_model.source_strengths->ve[j] = 0.0;
    for (const auto &[x, y] : node_list{{0, 0}, {17, -3}, {-1e4, 2e5}}) {
        ASSERT_EQ(field_velocity(x, y), flow_ok);
        // The stream (3, 4) has length 5 and is used as the unit vector (0.6, 0.8); zero strengths
        // add nothing, so the comparison needs no tolerance.
        EXPECT_EQ(u(), 0.6);
        EXPECT_EQ(v(), 0.8);
    }
}

// The plain sum in long double, from the model's own arrays.
void direct_sum(double x, double y, long double &su, long double &sv) {
    su = flow_model.free_stream->ve[0];
    sv = flow_model.free_stream->ve[1];
    for (int j = 0; j < flow_node_count(); j++) {
        // Widening x before the subtraction keeps the difference in long double.
        const long double dx = (long double)x - flow_model.control_points->me[j][0];
        const long double dy = (long double)y - flow_model.control_points->me[j][1];
        const long double k =
            flow_model.source_strengths->ve[j] / (dx * dx + dy * dy) / 6.28318530718L;
        su += dx * k;
        sv += dy * k;
    }
}

TEST_F(field, matches_the_direct_sum_at_every_size) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-150.0, 150.0);
    for (int n : {3, 10, 100, 1000}) {
        SCOPED_TRACE(n);
        solve(polygon_nodes(n, 30.0, 10.0, -5.0), 1.0, 0.3);
        for (int k = 0; k < 200; k++) {
            const double x = coord(rng), y = coord(rng);
            long double su, sv;
            direct_sum(x, y, su, sv);
            ASSERT_EQ(field_velocity(x, y), flow_ok);
            EXPECT_NEAR(u(), (double)su, 1e-11) << x << " " << y;
            EXPECT_NEAR(v(), (double)sv, 1e-11) << x << " " << y;
        }
        // Each size creates its own field_vel, so this one goes first.
        release_field_vel();
    }
}

TEST_F(field, far_away_it_tends_to_the_free_stream) {
    solve(polygon_nodes(40, 10.0), 1.0, 0.0);
    // Starting at infinity lets the first radius pass; after that each deviation must be strictly
    // below the one before.
    double last = HUGE_VAL;
    for (double r : {50.0, 500.0, 5000.0, 50000.0}) {
        ASSERT_EQ(field_velocity(r, 0.3 * r), flow_ok);
        const double dev = std::hypot(u() - 1.0, v());
        EXPECT_LT(dev, last) << r;
        last = dev;
    }
    EXPECT_LT(last, 1e-6);
}

TEST_F(field, is_not_a_number_on_a_control_point) {
    solve(polygon_nodes(8, 5.0), 1.0, 0.0);
    const Real *c = flow_model.control_points->me[3];
    // The coordinates come straight from the array, so the distance is exactly zero. The call
    // still returns flow_ok, and only the value shows it.
    ASSERT_EQ(field_velocity(c[0], c[1]), flow_ok);
    EXPECT_TRUE(std::isnan(u()));
}

TEST_F(field, refuses_without_a_solve_or_field_vel) {
    ASSERT_EQ(load_contour(write_contour("c.mt", polygon_nodes(5, 1.0)).c_str()), flow_ok);
    ASSERT_EQ(create_field_vel(), flow_ok);
    // A marker value: finding 42 afterwards shows that the refused call wrote nothing there.
    flow_model.field_vel->ve[0] = 42.0;
    EXPECT_EQ(field_velocity(0.0, 0.0), flow_err_unsolved);
    EXPECT_EQ(flow_model.field_vel->ve[0], 42.0);
    ASSERT_EQ(set_free_stream(1.0, 0.0), flow_ok);
    release_field_vel();
    EXPECT_EQ(field_velocity(0.0, 0.0), flow_err_unsolved);
}

} // namespace
