// clip_test.cpp -- streamline segments cut at the body: point in body against a plain
// winding number, single segments against small outlines, and the samples' pictures.
#include "plot/clip.h"
#include "plot/tracer.h"
#include "plot_fixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using point_list = std::vector<std::pair<float, float>>;

clip_outline outline_of(const point_list &points) {
    std::vector<float> x, y;
    for (const auto &[px, py] : points) {
        x.push_back(px);
        y.push_back(py);
    }
    return clip_outline_of(x.data(), y.data(), static_cast<int>(x.size()));
}

// The winding number as the sum of the angles the edges subtend at (x, y), in turns.
int winding_by_angles(const clip_outline &o, double x, double y) {
    double sum = 0;
    const size_t n = o.x.size();
    for (size_t i = 0; i < n; i++) {
        const size_t j = (i + 1) % n;
        const double a = std::atan2(o.y[i] - y, o.x[i] - x);
        double d = std::atan2(o.y[j] - y, o.x[j] - x) - a;
        while (d > M_PI) d -= 2 * M_PI;
        while (d < -M_PI) d += 2 * M_PI;
        sum += d;
    }
    return static_cast<int>(std::lround(sum / (2 * M_PI)));
}

// Distance from (x, y) to the nearest edge of o.
double distance_to_outline(const clip_outline &o, double x, double y) {
    double best = std::numeric_limits<double>::infinity();
    const size_t n = o.x.size();
    for (size_t i = 0; i < n; i++) {
        const size_t j = (i + 1) % n;
        const double ex = o.x[j] - o.x[i], ey = o.y[j] - o.y[i];
        const double len2 = ex * ex + ey * ey;
        double t = len2 > 0 ? ((x - o.x[i]) * ex + (y - o.y[i]) * ey) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(x - o.x[i] - t * ex, y - o.y[i] - t * ey));
    }
    return best;
}

// The point at t along s, in double.
std::pair<double, double> point_at(const plot_segment &s, double t) {
    const double x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1;
    return {x0 + t * (x1 - x0), y0 + t * (y1 - y0)};
}

struct winding_case {
    const char *name;
    point_list points;
};

class point_in_body : public ::testing::TestWithParam<winding_case> {};

// Every point of a grid away from the outline: inside exactly where the winding number
// is not zero, whatever the direction of the outline and however often it winds.
TEST_P(point_in_body, matches_the_winding_number) {
    const clip_outline o = outline_of(GetParam().points);
    int inside = 0;
    for (double x = -61.3; x < 61; x += 1.7)
        for (double y = -61.1; y < 61; y += 1.3) {
            if (distance_to_outline(o, x, y) < 1e-6) continue;
            const bool expected = winding_by_angles(o, x, y) != 0;
            EXPECT_EQ(clip_contains(o, x, y), expected) << x << " " << y;
            inside += expected;
        }
    EXPECT_GT(inside, 0);
}

INSTANTIATE_TEST_SUITE_P(
    outlines, point_in_body,
    ::testing::Values(
        winding_case{"clockwise_square", {{-20, -20}, {-20, 20}, {20, 20}, {20, -20}}},
        winding_case{"counter_clockwise_square", {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}},
        winding_case{"concave_c",
                     {{-30, -30},
                      {-30, 30},
                      {30, 30},
                      {30, 10},
                      {-10, 10},
                      {-10, -10},
                      {30, -10},
                      {30, -30}}},
        // A figure of eight: the two loops wind in opposite directions.
        winding_case{"figure_of_eight", {{-40, -20}, {-40, 20}, {40, -20}, {40, 20}}},
        // A pentagram winds twice round its centre.
        winding_case{
            "pentagram",
            {{0, 50}, {29.39f, -40.45f}, {-47.55f, 15.45f}, {47.55f, 15.45f}, {-29.39f, -40.45f}}}),
    [](const auto &param) { return std::string(param.param.name); });

struct segment_case {
    const char *name;
    plot_segment in;
    std::vector<plot_segment> out; // the expected pieces; cut ends within 1e-5
};

// A plate 40 long and 1 thick, clockwise, and a square notch cut into its top.
const point_list plate = {{-20, -0.5f}, {-20, 0.5f}, {-5, 0.5f}, {-5, 0.25f},
                          {5, 0.25f},   {5, 0.5f},   {20, 0.5f}, {20, -0.5f}};

class plate_segments : public ::testing::TestWithParam<segment_case> {};

TEST_P(plate_segments, pieces) {
    const segment_case &c = GetParam();
    std::vector<plot_segment> out = {{-1, 0, 0, 0, 0}}; // appended to, not emptied
    clip_segments(outline_of(plate), {c.in}, out);
    ASSERT_EQ(out.size(), c.out.size() + 1);
    for (size_t i = 0; i < c.out.size(); i++) {
        const plot_segment &got = out[i + 1], &want = c.out[i];
        EXPECT_EQ(got.streamline, want.streamline);
        EXPECT_NEAR(got.x0, want.x0, 1e-5) << i;
        EXPECT_NEAR(got.y0, want.y0, 1e-5) << i;
        EXPECT_NEAR(got.x1, want.x1, 1e-5) << i;
        EXPECT_NEAR(got.y1, want.y1, 1e-5) << i;
    }
    // Whole segments come out bit for bit, and so do the segment's own ends.
    if (c.out.size() == 1 && c.out[0].x0 == c.in.x0 && c.out[0].x1 == c.in.x1) {
        EXPECT_TRUE(same_segment(out[1], c.in));
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, plate_segments,
    ::testing::Values(
        segment_case{"across_in_one_segment",
                     {3, -10, -2, -9, 2},
                     {{3, -10, -2, -9.625f, -0.5f}, {3, -9.375f, 0.5f, -9, 2}}},
        segment_case{"far_away", {1, -60, 30, -50, 31}, {{1, -60, 30, -50, 31}}},
        segment_case{"in_the_box_outside", {1, -2, 0.45f, 2, 0.4f}, {{1, -2, 0.45f, 2, 0.4f}}},
        segment_case{"wholly_inside", {2, -15, 0, 15, 0.1f}, {}},
        segment_case{"into_the_plate", {2, -30, 0, -10, 0}, {{2, -30, 0, -20, 0}}},
        segment_case{"out_of_the_plate", {2, 10, 0, 30, 0}, {{2, 20, 0, 30, 0}}},
        segment_case{"through_the_plate_lengthwise",
                     {4, -25, 0, 25, 0},
                     {{4, -25, 0, -20, 0}, {4, 20, 0, 25, 0}}},
        segment_case{"along_the_notch_dips_in", {5, -10, 0.4f, 10, 0.4f}, {{5, -5, 0.4f, 5, 0.4f}}},
        segment_case{"starting_on_the_outline", {6, -20, 0, -30, 0}, {{6, -20, 0, -30, 0}}},
        segment_case{"ending_on_the_outline", {6, 0, 3, 0, 0.25f}, {{6, 0, 3, 0, 0.25f}}},
        segment_case{"touching_a_corner", {7, -21, -0.5f, -19, 1.5f}, {{7, -21, -0.5f, -19, 1.5f}}},
        segment_case{"through_a_corner_inwards",
                     {7, -22, 2.5f, -18, -1.5f},
                     {{7, -22, 2.5f, -20, 0.5f}, {7, -19, -0.5f, -18, -1.5f}}}),
    [](const auto &param) { return std::string(param.param.name); });

// Points level with nodes that the outline passes straight through: a C open to the left
// whose back has a node at y = 0 on each of its sides. The points at y = 0 in its mouth are
// outside, those in its back inside, whichever way round the outline runs.
TEST(clip, points_level_with_nodes_the_outline_passes_through) {
    point_list c = {{-30, 30},  {30, 30},  {30, 0}, {30, -30}, {-30, -30},
                    {-30, -10}, {10, -10}, {10, 0}, {10, 10},  {-30, 10}};
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "counter-clockwise" : "clockwise");
        if (reversed) std::reverse(c.begin(), c.end());
        const clip_outline o = outline_of(c);
        for (const double x : {-20.0, 0.0, 5.0}) {
            EXPECT_EQ(winding_by_angles(o, x, 0), 0) << x;
            EXPECT_FALSE(clip_contains(o, x, 0)) << x;
        }
        for (const double x : {15.0, 20.0, 25.0}) {
            EXPECT_NE(winding_by_angles(o, x, 0), 0) << x;
            EXPECT_TRUE(clip_contains(o, x, 0)) << x;
        }
    }
}

// A NaN end compares unequal to itself: check that one apart.
TEST(clip, not_a_number_passes_unchanged) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<plot_segment> out;
    clip_segments(outline_of(plate), {{8, -30, 0, nan, nan}}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].x0, -30.0f);
    EXPECT_TRUE(std::isnan(out[0].x1) && std::isnan(out[0].y1));
}

TEST(clip, empty_outline_keeps_everything) {
    std::vector<plot_segment> out;
    const std::vector<plot_segment> in = {{0, -1, 0, 1, 0}, {1, 2, 2, 3, 3}};
    clip_segments(clip_outline_of(nullptr, nullptr, 0), in, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(same_segment(out[0], in[0]) && same_segment(out[1], in[1]));
}

// Whole plot traces: the drawn segments against the traced ones.
class drawn : public plot_test_base {
  protected:
    // Traces for the window of device and returns the traced segments; then runs a plot
    // on device, whose drawn segments are then drawn_.
    std::vector<plot_segment> trace_and_draw(int device) {
        std::vector<plot_segment> traced;
        trace_segments(window_for_scale(device_of(device)->scale), traced);
        const plot_result run = plot_run(device, "x");
        EXPECT_EQ(run.status, plot_ok) << run.error;
        drawn_ = run.segments;
        return traced;
    }
    std::vector<plot_segment> drawn_;
};

// Whether segment s meets an edge of o or lies inside it, by plain sampling.
bool touches_body(const clip_outline &o, const plot_segment &s) {
    const double margin = 0.05;
    const auto [x0, y0] = point_at(s, 0);
    const auto [x1, y1] = point_at(s, 1);
    if (std::max(x0, x1) < o.x_min - margin || std::min(x0, x1) > o.x_max + margin ||
        std::max(y0, y1) < o.y_min - margin || std::min(y0, y1) > o.y_max + margin)
        return false;
    for (int i = 0; i <= 1000; i++) {
        const auto [x, y] = point_at(s, i / 1000.0);
        if (winding_by_angles(o, x, y) != 0 || distance_to_outline(o, x, y) < margin) return true;
    }
    return false;
}

struct sample_case {
    const char *sample;
    const char *device;
    int code;     // the screen's picture is drawn as a PNG file
    int cut_ends; // ends of drawn pieces that the cut made
};

class symmetric_sample : public drawn, public ::testing::WithParamInterface<sample_case> {};

// Nothing drawn inside the body; every cut end on the outline; every traced segment
// clear of the body drawn bit for bit, in the traced order; the centreline cut in two.
TEST_P(symmetric_sample, drawn_outside_only) {
    const sample_case &c = GetParam();
    solve_sample(c.sample);
    const std::vector<plot_segment> traced = trace_and_draw(c.code);
    const std::vector<plot_segment> &shown = drawn_;
    const clip_outline body = clip_drawn_body();
    ASSERT_FALSE(traced.empty());

    size_t next = 0; // the drawn segment expected to match the next clear one
    int cut_ends = 0;
    for (const plot_segment &t : traced) {
        if (!touches_body(body, t)) {
            // Pieces of segments that touch the body come before it in order.
            while (next < shown.size() && !same_segment(shown[next], t)) next++;
            ASSERT_LT(next, shown.size()) << "clear segment lost: " << t.x0 << " " << t.y0;
            next++;
        }
    }
    for (const plot_segment &s : shown) {
        for (int i = 1; i < 16; i++) {
            const auto [x, y] = point_at(s, i / 16.0);
            ASSERT_EQ(winding_by_angles(body, x, y), 0) << "inside: " << x << " " << y;
        }
        const bool traced_start = std::any_of(
            traced.begin(), traced.end(), [&](auto &t) { return t.x0 == s.x0 && t.y0 == s.y0; });
        const bool traced_end = std::any_of(traced.begin(), traced.end(),
                                            [&](auto &t) { return t.x1 == s.x1 && t.y1 == s.y1; });
        if (!traced_start) {
            const auto [x, y] = point_at(s, 0);
            EXPECT_LT(distance_to_outline(body, x, y), 1e-5);
            cut_ends++;
        }
        if (!traced_end) {
            const auto [x, y] = point_at(s, 1);
            EXPECT_LT(distance_to_outline(body, x, y), 1e-5);
            cut_ends++;
        }
    }
    // A streamline on the centreline meets the front and leaves from the back; on the
    // screen no seed lies on it.
    EXPECT_EQ(cut_ends, c.cut_ends);
}

INSTANTIATE_TEST_SUITE_P(
    samples, symmetric_sample,
    ::testing::Values(sample_case{"circle.mt", "screen", device_png, 0},
                      sample_case{"circle.mt", "postscript", device_postscript, 2},
                      sample_case{"circle.mt", "pdf", device_pdf, 2},
                      sample_case{"naca0012.mt", "screen", device_png, 0},
                      sample_case{"naca0012.mt", "postscript", device_postscript, 2},
                      sample_case{"naca0012.mt", "pdf", device_pdf, 0},
                      sample_case{"ellipse.mt", "screen", device_png, 0},
                      sample_case{"ellipse.mt", "postscript", device_postscript, 2},
                      sample_case{"ellipse.mt", "pdf", device_pdf, 2}),
    [](const auto &param) {
        std::string name = std::string(param.param.sample) + "_" + param.param.device;
        for (char &ch : name)
            if (ch == '.') ch = '_';
        return name;
    });

// A body larger than every window: every streamline runs inside it and nothing is drawn.
TEST_F(drawn, body_larger_than_the_window_draws_nothing) {
    solve(write_contour("big.mt", {{-400, -400}, {-400, 400}, {400, 400}, {400, -400}}));
    for (int device : {device_png, device_postscript, device_pdf}) {
        EXPECT_FALSE(trace_and_draw(device).empty()) << device;
        EXPECT_TRUE(drawn_.empty()) << device;
    }
}

} // namespace
