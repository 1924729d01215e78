// lanes_test.cpp -- the vector kernels against field_velocity, bit for bit.
#include "solver/lanes.h"
#include "solver_fixture.h"

#include <bit>
#include <cstdint>
#include <random>

namespace {

// Holds field_velocity_lanes to the scalar field_velocity for the widths lane_widths() lists. The
// kernels read a source_table and the scalar code reads flow_model, so the table is loaded after
// the solve and both describe the same solution. Two smaller tests cover the refusal to fill a
// table before a solve and the choice of width.
class lanes : public solver_test {};

TEST_F(lanes, every_width_gives_the_bits_of_field_velocity) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-190.0, 190.0);
    for (int n : {3, 17, 1000}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(load_contour(write_contour("c.mt", polygon_nodes(n, 35.0, 4.0, -2.0)).c_str()),
                  flow_ok);
        ASSERT_EQ(set_free_stream(1.0, 0.125), flow_ok);
        ASSERT_EQ(create_field_vel(), flow_ok);
        source_table table;
        ASSERT_EQ(load_source_table(table), flow_ok);
        for (int trial = 0; trial < 60; trial++) {
            double x[max_lanes], y[max_lanes];
            for (int i = 0; i < max_lanes; i++) {
                // Points widened from floats, as a tracer passes them; now and then one
                // exactly on a control point, where the result is not a number.
                x[i] = static_cast<float>(coord(rng));
                y[i] = static_cast<float>(coord(rng));
                // Trials 3, 10, 17 and so on put lane 1 on a control point. The remainder keeps
                // the index in range: 5 % 3 is node 2, while 17 and 1000 nodes use node 5.
                if (trial % 7 == 3 && i == 1) {
                    x[i] = table.cx[5 % n];
                    y[i] = table.cy[5 % n];
                }
            }
            for (int width : lane_widths()) {
                // Running through the counts covers partly filled vectors as well as full ones;
                // lanes from count upwards are not compared.
                for (int count = 1; count <= max_lanes; count++) {
                    double u[max_lanes] = {}, v[max_lanes] = {};
                    field_velocity_lanes(table, width, count, x, y, u, v);
                    for (int i = 0; i < count; i++) {
                        field_velocity(x[i], y[i]);
                        const double eu = flow_model.field_vel->ve[0];
                        const double ev = flow_model.field_vel->ve[1];
                        // Comparing bits lets two results that are not numbers match, which ==
                        // would never do, and tells 0.0 from -0.0.
                        ASSERT_EQ(std::bit_cast<std::uint64_t>(u[i]),
                                  std::bit_cast<std::uint64_t>(eu))
                            << "width " << width << " count " << count << " lane " << i;
                        ASSERT_EQ(std::bit_cast<std::uint64_t>(v[i]),
                                  std::bit_cast<std::uint64_t>(ev))
                            << "width " << width << " count " << count << " lane " << i;
                    }
                }
            }
        }
        release_field_vel();
    }
}

TEST_F(lanes, table_needs_a_solve) {
    source_table table;
    EXPECT_EQ(load_source_table(table), flow_err_unsolved);
    ASSERT_EQ(load_contour(write_contour("c.mt", polygon_nodes(5, 1.0)).c_str()), flow_ok);
    // A loaded contour is not enough: without set_free_stream there are no strengths to copy, and
    // n stays 0.
    EXPECT_EQ(load_source_table(table), flow_err_unsolved);
    EXPECT_EQ(table.n, 0);
}

TEST_F(lanes, widest_kernel_follows_the_processor) {
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 baseline, so it needs no check of its own.
    EXPECT_EQ(field_lane_width(), __builtin_cpu_supports("avx2") ? lanes_avx2 : lanes_sse2);
#else
    EXPECT_EQ(field_lane_width(), lanes_plain);
#endif
}

} // namespace
