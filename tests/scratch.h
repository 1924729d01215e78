// scratch.h -- what the tests of every folder share: a fresh scratch folder per test and
// the files written into it, contour files among them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using node_list = std::vector<std::pair<double, double>>;

// make_scratch_folder: a fresh, empty folder for the running test under the temporary
// directory, named prefix, the test suite's and the test's names and the process id.
inline std::filesystem::path make_scratch_folder(const std::string &prefix) {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        prefix + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(::getpid());
    for (char &c : name)
        if (c == '/') c = '_';
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// write_scratch_file: writes text to dir / name as it stands and returns the path.
inline std::string write_scratch_file(const std::filesystem::path &dir, const std::string &name,
                                      const std::string &text) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// matrix_text: nodes as a contour file, in the form of Meschach's own matrix output, with
// every value to 17 digits so that it reads back as the same double.
inline std::string matrix_text(const node_list &nodes) {
    std::string text = "Matrix: " + std::to_string(nodes.size()) + " by 2\n";
    char row[128];
    for (size_t i = 0; i < nodes.size(); i++) {
        std::snprintf(row, sizeof row, "row %zu: %.17g %.17g \n", i, nodes[i].first,
                      nodes[i].second);
        text += row;
    }
    return text;
}

// The nodes of a regular polygon of n nodes and radius r about (cx, cy), clockwise.
inline node_list polygon_nodes(int n, double r, double cx = 0.0, double cy = 0.0) {
    node_list nodes;
    for (int i = 0; i < n; i++) {
        const double a = -2.0 * 3.14159265358979323846 * i / n;
        nodes.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return nodes;
}

// The nodes of an ellipse of n nodes about the origin, semi-axes a along x and b along y,
// clockwise from (a, 0).
inline node_list ellipse_nodes(int n, double a, double b) {
    node_list nodes;
    for (int i = 0; i < n; i++) {
        const double e = -2.0 * 3.14159265358979323846 * i / n;
        nodes.emplace_back(a * std::cos(e), b * std::sin(e));
    }
    return nodes;
}
