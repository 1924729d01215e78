// solver_fixture.h -- shared pieces of the solver tests: contour files in a scratch folder.
#pragma once

#include "solver/flow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using node_list = std::vector<std::pair<double, double>>;

// A fresh scratch folder per test and a clean flow_model before and after.
class solver_test : public ::testing::Test {
  protected:
    void SetUp() override {
        flow_reset();
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char &c : name)
            if (c == '/') c = '_';
        // The process number too: other checkouts on the machine run the same tests.
        dir_ = std::filesystem::temp_directory_path() /
               ("calverin_" + name + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        flow_reset();
        std::filesystem::remove_all(dir_);
    }

    // Writes text to a file of the scratch folder and returns its path.
    std::string write_file(const std::string &name, const std::string &text) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // A contour file in the form Meschach's own matrix output writes.
    std::string write_contour(const std::string &name, const node_list &nodes) {
        std::string text = "Matrix: " + std::to_string(nodes.size()) + " by 2\n";
        char row[128];
        for (size_t i = 0; i < nodes.size(); i++) {
            std::snprintf(row, sizeof row, "row %zu: %.17g %.17g \n", i, nodes[i].first,
                          nodes[i].second);
            text += row;
        }
        return write_file(name, text);
    }

    std::filesystem::path dir_;
};

// Makes the loaded layout one whose system is singular, as a contour with a panel from
// (1e300, 0) to the origin would give (the loader refuses such a contour): panel 0 of
// infinite length with its midpoint so far away that every squared distance to it
// overflows, so that row and column 0 of the system are zero.
inline void make_system_singular() {
    flow_model.panel_lengths->ve[0] = HUGE_VAL;
    flow_model.control_points->me[0][0] = 5e299;
    flow_model.control_points->me[0][1] = 0.0;
}

// Meschach ends the process with exit(0) at its hundredth counted error, which a test
// runner takes for success. An exit while a test runs in this process fails instead.
inline const pid_t exit_trap_pid = getpid();
inline void fail_exit_inside_a_test() {
    if (getpid() == exit_trap_pid &&
        ::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
        std::fputs("the process ended inside a test\n", stderr);
        std::_Exit(EXIT_FAILURE);
    }
}
// The test runner is made first, so that it is still there when the trap runs.
inline const int exit_trap =
    (::testing::UnitTest::GetInstance(), std::atexit(fail_exit_inside_a_test));

// The nodes of a regular polygon of n nodes and radius r about (cx, cy), clockwise.
inline node_list polygon_nodes(int n, double r, double cx = 0.0, double cy = 0.0) {
    node_list nodes;
    for (int i = 0; i < n; i++) {
        const double a = -2.0 * 3.14159265358979323846 * i / n;
        nodes.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return nodes;
}
