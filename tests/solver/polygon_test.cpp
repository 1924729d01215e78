// polygon_test.cpp -- the signed area: orientation and size at every scale, far from the
// origin, and the degenerate inputs.
#include "solver/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A square of side `side` with its lower-left corner at (x0, y0), counter-clockwise.
std::vector<double> square(double side, double x0 = 0, double y0 = 0) {
    return {x0, y0, x0 + side, y0, x0 + side, y0 + side, x0, y0 + side};
}

// The same points in the other direction round the polygon.
std::vector<double> reversed(const std::vector<double> &xy) {
    std::vector<double> out;
    for (size_t i = xy.size(); i >= 2; i -= 2) {
        out.push_back(xy[i - 2]);
        out.push_back(xy[i - 1]);
    }
    return out;
}

struct area_case {
    const char *name;
    std::vector<double> xy; // counter-clockwise
    double area;            // expected, to within a relative 1e-12
};

// Sizes from below the smallest double's square root to beyond the largest's, and squares
// far from the origin, where the products of the coordinates lose the area.
TEST(signed_area, orientation_and_size_at_every_scale) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<area_case> cases = {
        {"unit", square(1), 1},
        {"triangle", {0, 0, 4, 0, 0, 3}, 6},
        {"1e150", square(1e150), 1e300},
        {"1e200", square(1e200), HUGE_VAL},
        {"1e-150", square(1e-150), 1e-300},
        {"1e-160", square(1e-160), 1e-320},
        {"1e-200", square(1e-200), tiny},
        {"far from the origin", square(1, 1e9, -1e9), 1},
        {"1e200 far from the origin", square(1e200, 3e203, -3e203), HUGE_VAL},
        {"small and far from the origin", square(0x1p-20, 0x1p20, -0x1p20), 0x1p-40},
    };
    for (const area_case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int direction : {1, -1}) {
            const double got = signed_area(direction > 0 ? c.xy : reversed(c.xy));
            EXPECT_EQ(std::signbit(got), direction < 0) << got;
            if (std::isinf(c.area) || c.area < 1e-300)
                EXPECT_EQ(got, direction * c.area);
            else
                EXPECT_NEAR(got, direction * c.area, 1e-12 * c.area);
        }
    }
}

TEST(signed_area, degenerate_inputs) {
    EXPECT_EQ(signed_area({}), 0.0);
    EXPECT_EQ(signed_area(std::vector<double>{0, 0, 1, 1}), 0.0);
    EXPECT_EQ(signed_area(std::vector<double>{0, 0, 0, 0, 0, 0}), 0.0);
    EXPECT_EQ(signed_area(std::vector<double>{0, 0, 1, 1, 2, 2}), 0.0); // on one line
    EXPECT_TRUE(std::isnan(signed_area(std::vector<double>{0, 0, 1, 0, NAN, 1})));
    EXPECT_TRUE(std::isnan(signed_area(std::vector<double>{0, 0, 1, 0, 1, HUGE_VAL})));
}

} // namespace
