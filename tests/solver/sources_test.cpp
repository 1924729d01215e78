// sources_test.cpp -- the free stream and the source strengths.
#include "solver_fixture.h"

#include <cfloat>
#include <cmath>

namespace {

// The square of side 2 about the origin, nodes (-1, -1), (-1, 1), (1, 1), (1, -1).
const node_list square2 = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};

// Fixture around the one global flow_model: load puts a contour in, set_free_stream then solves
// for it, and strengths reads the result. The order matters, since without a contour
// set_free_stream answers flow_err_unsolved.
class sources : public solver_test {
  protected:
    // A failed ASSERT in a helper returns from the helper alone: the test is marked as failed, but
    // its body goes on after load.
    void load(const node_list &nodes) {
        ASSERT_EQ(load_contour(write_contour("c.mt", nodes).c_str()), flow_ok)
            << flow_fault_text(flow_last_fault());
    }
    // Returns a copy, so that one result can be compared with that of a later solve. The pointer
    // is not tested for null, so a solve must have succeeded before the call.
    std::vector<double> strengths() const {
        const VEC *q = flow_model.source_strengths.get();
        return std::vector<double>(q->ve, q->ve + q->dim);
    }
};

// Every equation of the system, evaluated in long double from the layout: the normal
// velocity at each midpoint, which the strengths must cancel.
long double worst_normal_velocity() {
    const int n = flow_node_count();
    long double worst = 0;
    for (int i = 0; i < n; i++) {
        const Real *ci = flow_model.control_points->me[i];
        const Real *ni = flow_model.normals->me[i];
        // Starts with the free stream's part along the normal; the loop adds what each panel's
        // source sends across it.
        long double sum = (long double)flow_model.free_stream->ve[0] * ni[0] +
                          (long double)flow_model.free_stream->ve[1] * ni[1];
        for (int j = 0; j < n; j++) {
            const long double q = flow_model.source_strengths->ve[j];
            // The panel's own midpoint is at distance zero, where the point source formula would
            // be 0 / 0. The panel acts as a sheet there, with q / (2 length) across it.
            if (j == i) {
                sum += q / (2.0L * flow_model.panel_lengths->ve[i]);
                continue;
            }
            const long double dx = (long double)ci[0] - flow_model.control_points->me[j][0];
            const long double dy = (long double)ci[1] - flow_model.control_points->me[j][1];
            // A point source at midpoint j: strength times (d . n) / |d|^2, over the same rounded
            // two pi that the square's expected strengths use.
            sum += q * (dx * ni[0] + dy * ni[1]) / (dx * dx + dy * dy) / 6.28318530718L;
        }
        worst = std::fmax(worst, std::fabs(sum));
    }
    return worst;
}

TEST_F(sources, square_strengths_use_the_rounded_two_pi) {
    load(square2);
    // All diagonal entries are 1 / (2 * 2) and all others 0.5 / 6.28318530718; by symmetry
    // the system reduces to one equation per pair of opposite panels.
    const double q = 1.0 / (0.25 - 0.5 / 6.28318530718);
    ASSERT_EQ(set_free_stream(1.0, 0.0), flow_ok);
    const std::vector<double> along_x = strengths();
    // Panel 0 has its midpoint at (-1, 0) and normal (-1, 0). The stream gives -1, its own source
    // q / 4, and the opposite source -q at distance 2 gives -0.5 q / 6.28318530718. The sum is
    // zero for q = 1 / (0.25 - 0.0795775) = 5.8677688.
    EXPECT_NEAR(along_x[0], q, 1e-13 * q);
    EXPECT_NEAR(along_x[0], 5.8677688, 1e-7);
    EXPECT_NEAR(along_x[1], 0.0, 1e-13);
    EXPECT_NEAR(along_x[2], -q, 1e-13 * q);
    EXPECT_NEAR(along_x[3], 0.0, 1e-13);

    ASSERT_EQ(set_free_stream(0.0, 1.0), flow_ok);
    const std::vector<double> along_y = strengths();
    EXPECT_NEAR(along_y[0], 0.0, 1e-13);
    // The top panel's normal (0, 1) points with this stream, so its strength is the negative one;
    // the bottom panel takes +q.
    EXPECT_NEAR(along_y[1], -q, 1e-13 * q);
    EXPECT_NEAR(along_y[2], 0.0, 1e-13);
    EXPECT_NEAR(along_y[3], q, 1e-13 * q);
}

TEST_F(sources, free_stream_keeps_only_the_direction) {
    load(polygon_nodes(12, 10.0, 3.0, -1.0));
    ASSERT_EQ(set_free_stream(3.0, 4.0), flow_ok);
    // 9 + 16 = 25 has an exact root, so 3 / 5 and 4 / 5 are the doubles nearest 0.6 and 0.8 and
    // can be compared exactly. The scaled pairs below get a tolerance because 0.3 and 0.4 are
    // already rounded.
    EXPECT_EQ(flow_model.free_stream->ve[0], 0.6);
    EXPECT_EQ(flow_model.free_stream->ve[1], 0.8);
    const std::vector<double> q = strengths();
    for (const auto &[vx, vy] : node_list{{300, 400}, {0.3, 0.4}}) {
        ASSERT_EQ(set_free_stream(vx, vy), flow_ok);
        EXPECT_NEAR(flow_model.free_stream->ve[0], 0.6, 1e-15);
        EXPECT_NEAR(flow_model.free_stream->ve[1], 0.8, 1e-15);
        const std::vector<double> scaled = strengths();
        for (size_t i = 0; i < q.size(); i++) EXPECT_NEAR(scaled[i], q[i], 1e-12);
    }
    ASSERT_EQ(set_free_stream(-2.0, 0.0), flow_ok);
    EXPECT_EQ(flow_model.free_stream->ve[0], -1.0);
    EXPECT_EQ(flow_model.free_stream->ve[1], 0.0);
}

// Where the squares neither underflow nor overflow, the direction is the plain
// (vx, vy) / sqrt(vx^2 + vy^2) to the bit; elsewhere it is still the unit vector.
TEST_F(sources, free_stream_of_any_finite_size_has_its_direction) {
    load(square2);
    for (const auto &[vx, vy] : node_list{{1, 0},
                                          {3, 4},
                                          {0.1, 0.7},
                                          {-2.5, 1e-3},
                                          {1e150, -1e150},
                                          {1e-150, 3e-150},
                                          {-7, 0}}) {
        SCOPED_TRACE(::testing::PrintToString(std::pair{vx, vy}));
        ASSERT_EQ(set_free_stream(vx, vy), flow_ok);
        // The largest case squares to 1e300 and the smallest to 1e-300, both still normal doubles,
        // so this plain formula is a valid reference to the last bit.
        const double s = std::sqrt(vx * vx + vy * vy);
        EXPECT_EQ(flow_model.free_stream->ve[0], vx / s);
        EXPECT_EQ(flow_model.free_stream->ve[1], vy / s);
    }
    const double h = std::sqrt(0.5);
    // Here the plain formula breaks down: 1e300 squared overflows to infinity, 1e-300 squared
    // becomes 0, and 1e-160 squared is subnormal with few digits left. The last two rows mix
    // sizes, and the small component must not disturb the large one.
    const struct {
        double vx, vy, ux, uy;
    } extreme[] = {
        {1e-300, 0, 1, 0},        {1e300, 0, 1, 0},           {0, -1e300, 0, -1},
        {-1e300, 1e300, -h, h},   {3e-300, 4e-300, 0.6, 0.8}, {1e-160, 1e-160, h, h},
        {DBL_MAX, DBL_MAX, h, h}, {4.9e-324, 0, 1, 0},        {1e300, 1e-300, 1, 0},
        {1, 1e-200, 1, 1e-200},
    };
    for (const auto &c : extreme) {
        SCOPED_TRACE(::testing::PrintToString(std::pair{c.vx, c.vy}));
        ASSERT_EQ(set_free_stream(c.vx, c.vy), flow_ok);
        EXPECT_NEAR(flow_model.free_stream->ve[0], c.ux, 2e-16);
        EXPECT_NEAR(flow_model.free_stream->ve[1], c.uy, 2e-16);
        EXPECT_TRUE(flow_solved());
    }
}

TEST_F(sources, reversing_the_free_stream_negates_every_strength) {
    load(polygon_nodes(37, 20.0, -5.0, 2.0));
    ASSERT_EQ(set_free_stream(1.0, 0.25), flow_ok);
    const std::vector<double> forward = strengths();
    ASSERT_EQ(set_free_stream(-1.0, -0.25), flow_ok);
    const std::vector<double> backward = strengths();
    // Compared exactly: the matrix is the same and the right side only changes sign, and rounding
    // to nearest is symmetric about zero, so each step of the solution is negated without a new
    // error.
    for (size_t i = 0; i < forward.size(); i++) EXPECT_EQ(backward[i], -forward[i]) << i;
}

TEST_F(sources, strengths_cancel_the_normal_velocity_at_every_midpoint) {
    for (int n : {3, 50, 1000}) {
        SCOPED_TRACE(n);
        load(polygon_nodes(n, 25.0, 1.5, -0.5));
        ASSERT_EQ(set_free_stream(1.0, 0.0), flow_ok);
        EXPECT_LT(worst_normal_velocity(), 1e-11L);
    }
}

TEST_F(sources, direction_free_streams_are_refused_and_change_nothing) {
    load(square2);
    ASSERT_EQ(set_free_stream(1.0, 0.0), flow_ok);
    // The addresses are kept as well as the values: a refused call must leave the same vectors in
    // place, not equal new ones.
    const VEC *fs = flow_model.free_stream.get();
    const VEC *q = flow_model.source_strengths.get();
    for (const auto &[vx, vy] : node_list{{0.0, 0.0}, {-0.0, 0.0}, {HUGE_VAL, 0.0}, {NAN, 0.0}}) {
        EXPECT_EQ(set_free_stream(vx, vy), flow_err_free_stream);
        EXPECT_EQ(flow_last_fault().status, flow_err_free_stream);
        EXPECT_EQ(flow_model.free_stream.get(), fs);
        EXPECT_EQ(flow_model.source_strengths.get(), q);
        EXPECT_EQ(fs->ve[0], 1.0);
        EXPECT_TRUE(flow_solved());
    }
}

TEST_F(sources, no_contour_means_no_solve) {
    EXPECT_EQ(set_free_stream(1.0, 0.0), flow_err_unsolved);
    EXPECT_FALSE(flow_solved());
}

// A system that is singular: the loader refuses every contour that would give one, so
// the layout is made so here (see make_system_singular).
TEST_F(sources, singular_system_is_reported_and_changes_nothing) {
    load(square2);
    // Solved along y first, so that ve[1] still being 1 at the end shows that none of the refused
    // x streams was stored.
    ASSERT_EQ(set_free_stream(0.0, 1.0), flow_ok);
    const VEC *fs = flow_model.free_stream.get();
    const VEC *q = flow_model.source_strengths.get();
    make_system_singular();
    for (int i = 0; i < 120; i++) { // Meschach would exit at its hundredth counted error
        ASSERT_EQ(set_free_stream(1.0, 0.0), flow_err_solve);
    }
    const flow_fault &f = flow_last_fault();
    EXPECT_EQ(f.mes_code, E_SING);
    EXPECT_NE(f.message.find("singular matrix"), std::string::npos) << f.message;
    EXPECT_EQ(flow_model.free_stream.get(), fs);
    EXPECT_EQ(fs->ve[1], 1.0);
    EXPECT_EQ(flow_model.source_strengths.get(), q);
}

} // namespace
