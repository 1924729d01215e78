// plot_fixture.h -- shared pieces of the picture tests: a scratch folder as the current
// directory, solved contours, and the uniform field.
#pragma once

#include "plot/plot.h"
#include "solver/flow.h"
#include "tests/scratch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Whether two segments are the same, bit for bit.
inline bool same_segment(const plot_segment &a, const plot_segment &b) {
    return a.streamline == b.streamline && a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 &&
           a.y1 == b.y1;
}

// Whether two segment lists are the same, bit for bit.
inline bool same_segments(const std::vector<plot_segment> &a, const std::vector<plot_segment> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_segment);
}

// Two display lists drawn alike: every line's points and every text, bit for bit.
inline bool same_display(const display_list &a, const display_list &b) {
    if (a.lines.size() != b.lines.size() || a.texts.size() != b.texts.size()) return false;
    for (size_t i = 0; i < a.lines.size(); i++)
        if (a.lines[i].plane != b.lines[i].plane || a.lines[i].closed != b.lines[i].closed ||
            a.lines[i].x != b.lines[i].x || a.lines[i].y != b.lines[i].y)
            return false;
    for (size_t i = 0; i < a.texts.size(); i++)
        if (a.texts[i].text != b.texts[i].text || a.texts[i].x != b.texts[i].x ||
            a.texts[i].y != b.texts[i].y)
            return false;
    return true;
}

// A fresh scratch folder per test, made the current directory; a clean flow_model.
class plot_test_base : public ::testing::Test {
  protected:
    void SetUp() override {
        flow_reset();
        home_ = std::filesystem::current_path();
        dir_ = make_scratch_folder("calverin_plot_");
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        flow_reset();
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
    }

    // A contour file in Meschach's matrix text form, in the scratch folder.
    std::string write_contour(const std::string &name, const node_list &nodes) {
        return write_scratch_file(dir_, name, matrix_text(nodes));
    }

    // Loads and solves a contour for free stream (vx, 0); fails the test otherwise.
    void solve(const std::string &path, double vx = 1.0) {
        ASSERT_EQ(load_contour(path.c_str()), flow_ok) << flow_fault_text(flow_last_fault());
        ASSERT_EQ(set_free_stream(vx, 0.0), flow_ok) << flow_fault_text(flow_last_fault());
    }
    void solve_sample(const std::string &name, double vx = 1.0) {
        solve(std::string(CALVERIN_SOURCE_DIR) + "/samples/" + name, vx);
    }

    // The velocity (1, 0) everywhere: a solved square with every strength zero, far off
    // every streamline (at a control point a zero strength still gives 0/0).
    void uniform_field() {
        solve(write_contour("square.mt", {{499, 499}, {499, 501}, {501, 501}, {501, 499}}));
        v_zero(flow_model.source_strengths.get());
    }

    static std::string read_file(const std::filesystem::path &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path home_, dir_;
};
