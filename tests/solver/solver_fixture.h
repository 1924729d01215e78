// solver_fixture.h -- shared pieces of the solver tests: contour files in a scratch folder.
#pragma once

#include "solver/flow.h"
#include "solver/lanes.h"
#include "tests/scratch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <string>
#include <vector>

// The widths of the field kernels this processor runs, the plain one first.
inline std::vector<int> lane_widths() {
    std::vector<int> w = {lanes_plain};
#if defined(__x86_64__)
    w.push_back(lanes_sse2);
    if (__builtin_cpu_supports("avx2")) w.push_back(lanes_avx2);
#endif
    return w;
}

// A fresh scratch folder per test and a clean flow_model before and after.
class solver_test : public ::testing::Test {
  protected:
    void SetUp() override {
        flow_reset();
        dir_ = make_scratch_folder("calverin_solver_");
    }
    void TearDown() override {
        flow_reset();
        std::filesystem::remove_all(dir_);
    }

    // Writes text to a file of the scratch folder and returns its path.
    std::string write_file(const std::string &name, const std::string &text) {
        return write_scratch_file(dir_, name, text);
    }

    // A contour file in the form Meschach's own matrix output writes.
    std::string write_contour(const std::string &name, const node_list &nodes) {
        return write_file(name, matrix_text(nodes));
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
