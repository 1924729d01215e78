// source_kernel_test.cpp -- the source model's kernel: a point source's flow, and every form of
// the field (field_velocity, surface_flow, the vector lanes, the system's rows) held to it.
#include "solver/lanes.h"
#include "solver/source_kernel.h"
#include "solver/surface.h"
#include "solver_fixture.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

constexpr double pi = 3.14159265358979323846;

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A source's flow runs straight out of it at q / (source_divisor r): the flux through any
// circle round it is 2 pi q / source_divisor, and none through a circle beside it.
TEST(source_kernel, a_point_source_flows_out_radially) {
    const struct {
        double q, r, cx, cy; // strength, circle radius and centre (the source at the origin)
    } cases[] = {{1.0, 1.0, 0, 0}, {-3.5, 0.01, 0, 0}, {2.0, 250.0, 0, 0}, {1.0, 1.0, 3.0, -1.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.r);
        const int m = 4096;
        double flux = 0;
        for (int k = 0; k < m; k++) {
            const double a = 2 * pi * (k + 0.5) / m;
            const double nx = std::cos(a), ny = std::sin(a);
            double u = 0, v = 0;
            source_add(c.q, c.cx + c.r * nx, c.cy + c.r * ny, u, v);
            flux += (u * nx + v * ny) * c.r * 2 * pi / m;
            if (c.cx == 0) { // radial, and the normal form gives the same component
                EXPECT_NEAR(u * ny - v * nx, 0.0, 1e-15 * std::fabs(c.q) / c.r);
                EXPECT_NEAR(c.q * source_normal(c.r * nx, c.r * ny, nx, ny), u * nx + v * ny,
                            1e-15 * std::fabs(c.q) / c.r);
            }
        }
        EXPECT_NEAR(flux, c.cx == 0 ? 2 * pi * c.q / source_divisor : 0.0, 1e-12 * std::fabs(c.q));
    }
    // A panel's own source, a sheet: half its density leaves through each side.
    EXPECT_EQ(source_self_normal(3.0, 1.5), 1.0);
}

class source_forms : public solver_test {
  protected:
    void solve(int n) {
        ASSERT_EQ(load_contour(write_contour("c.mt", polygon_nodes(n, 35.0, 4.0, -2.0)).c_str()),
                  flow_ok);
        ASSERT_EQ(set_free_stream(1.0, 0.125), flow_ok);
    }
    // The free stream and every source through the kernel, in panel order, leaving out one
    // panel (or none, -1).
    static void kernel_sum(double x, double y, int skip, double &u, double &v) {
        u = flow_model.free_stream->ve[0];
        v = flow_model.free_stream->ve[1];
        for (int j = 0; j < flow_node_count(); j++)
            if (j != skip)
                source_add(flow_model.source_strengths->ve[j],
                           x - flow_model.control_points->me[j][0],
                           y - flow_model.control_points->me[j][1], u, v);
    }
};

// field_velocity and every lane kernel at every count give the kernel's sum, bit for bit.
TEST_F(source_forms, field_and_lanes_are_the_kernel_sum) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> coord(-190.0, 190.0);
    for (int n : {3, 13, 400}) {
        SCOPED_TRACE(n);
        solve(n);
        ASSERT_EQ(create_field_vel(), flow_ok);
        source_table table;
        ASSERT_EQ(load_source_table(table), flow_ok);
        for (int trial = 0; trial < 40; trial++) {
            double x[max_lanes], y[max_lanes], eu[max_lanes], ev[max_lanes];
            for (int i = 0; i < max_lanes; i++) {
                x[i] = static_cast<float>(coord(rng));
                y[i] = static_cast<float>(coord(rng));
                kernel_sum(x[i], y[i], -1, eu[i], ev[i]);
                ASSERT_EQ(field_velocity(x[i], y[i]), flow_ok);
                ASSERT_TRUE(same_bits(flow_model.field_vel->ve[0], eu[i]));
                ASSERT_TRUE(same_bits(flow_model.field_vel->ve[1], ev[i]));
            }
            for (int width : lane_widths())
                for (int count = 1; count <= max_lanes; count++) {
                    double u[max_lanes] = {}, v[max_lanes] = {};
                    field_velocity_lanes(table, width, count, x, y, u, v);
                    for (int i = 0; i < count; i++) {
                        ASSERT_TRUE(same_bits(u[i], eu[i])) << width << " " << count << " " << i;
                        ASSERT_TRUE(same_bits(v[i], ev[i])) << width << " " << count << " " << i;
                    }
                }
        }
        release_field_vel();
    }
}

// The surface flow is the kernel's sum without the panel's own source, whose sheet adds only
// its source_self_normal across the panel.
TEST_F(source_forms, surface_is_the_kernel_sum_without_its_own_source) {
    solve(48);
    surface_values s;
    ASSERT_EQ(surface_flow(s), flow_ok);
    for (int i = 0; i < 48; i++) {
        const auto k = static_cast<size_t>(i);
        double u, v;
        kernel_sum(flow_model.control_points->me[i][0], flow_model.control_points->me[i][1], i, u,
                   v);
        const double nx = flow_model.normals->me[i][0], ny = flow_model.normals->me[i][1];
        EXPECT_TRUE(same_bits(s.vt[k], u * ny + v * -nx)) << i;
        EXPECT_TRUE(same_bits(s.vn[k], (u * nx + v * ny) +
                                           source_self_normal(flow_model.source_strengths->ve[i],
                                                              flow_model.panel_lengths->ve[i])))
            << i;
    }
}

// The strengths solve the rows the kernel's normal form makes: the system was filled with it.
TEST_F(source_forms, strengths_solve_the_kernels_rows) {
    for (int n : {5, 80}) {
        SCOPED_TRACE(n);
        solve(n);
        Real **cp = flow_model.control_points->me, **nrm = flow_model.normals->me;
        for (int i = 0; i < n; i++) {
            double row = flow_model.free_stream->ve[0] * nrm[i][0] +
                         flow_model.free_stream->ve[1] * nrm[i][1];
            double scale = std::fabs(row);
            for (int j = 0; j < n; j++) {
                const double q = flow_model.source_strengths->ve[j];
                const double a = j == i ? source_self_normal(1, flow_model.panel_lengths->ve[i])
                                        : source_normal(cp[i][0] - cp[j][0], cp[i][1] - cp[j][1],
                                                        nrm[i][0], nrm[i][1]);
                row += a * q;
                scale += std::fabs(a * q);
            }
            EXPECT_LT(std::fabs(row), 1e-13 * scale) << i;
        }
    }
}

} // namespace
