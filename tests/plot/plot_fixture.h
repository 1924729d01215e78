// plot_fixture.h -- shared pieces of the picture tests: a scratch folder as the current
// directory, contours, and the uniform field.
#pragma once

#include "plot/plot.h"
#include "solver/flow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using node_list = std::vector<std::pair<double, double>>;

// The nodes of a regular polygon of n nodes and radius r about the origin, clockwise.
inline node_list circle_nodes(int n, double r) {
    node_list nodes;
    for (int i = 0; i < n; i++) {
        const double a = -2.0 * 3.14159265358979323846 * i / n;
        nodes.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return nodes;
}

// Whether two segments are the same, bit for bit.
inline bool same_segment(const plot_segment &a, const plot_segment &b) {
    return a.streamline == b.streamline && a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 &&
           a.y1 == b.y1;
}

// A fresh scratch folder per test, made the current directory; a clean flow_model.
class plot_test_base : public ::testing::Test {
  protected:
    void SetUp() override {
        flow_reset();
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("calverin_plot_") + info->test_suite_name() + "_" +
                           info->name() + "_" + std::to_string(::getpid());
        for (char &c : name)
            if (c == '/') c = '_';
        home_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        flow_reset();
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
    }

    // A contour file in Meschach's matrix text form, in the scratch folder.
    std::string write_contour(const std::string &name, const node_list &nodes) {
        std::string text = "Matrix: " + std::to_string(nodes.size()) + " by 2\n";
        char row[128];
        for (size_t i = 0; i < nodes.size(); i++) {
            std::snprintf(row, sizeof row, "row %zu: %.17g %.17g\n", i, nodes[i].first,
                          nodes[i].second);
            text += row;
        }
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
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
