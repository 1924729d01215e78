// guard_test.cpp -- Meschach errors caught, and the library's own handling restored.
#include "solver/flow.h"
#include "solver/guard.h"
#include "solver_fixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

void raise_format(void *) {
    ev_err(const_cast<char *>(__FILE__), E_FORMAT, __LINE__, const_cast<char *>("t"), 0);
}

void nested(void *arg) {
    *static_cast<int *>(arg) = mes_guard(raise_format, nullptr);
    ev_err(const_cast<char *>(__FILE__), E_SING, __LINE__, const_cast<char *>("t"), 0);
}

void run_cleanly(void *arg) {
    *static_cast<int *>(arg) = 1;
}

TEST(guard, returns_the_error_number_and_nests) {
    int inner = 0;
    EXPECT_EQ(mes_guard(nested, &inner), E_SING);
    EXPECT_EQ(inner, E_FORMAT);
    int ran = 0;
    EXPECT_EQ(mes_guard(run_cleanly, &ran), 0);
    EXPECT_EQ(ran, 1);
    EXPECT_STREQ(mes_words(E_SING), "singular matrix");
    EXPECT_STREQ(mes_words(E_EOF), "unexpected end-of-file");
}

// Meschach ends the process at its hundredth counted error unless the guard keeps the
// count off; more than a hundred guarded errors of both kinds, bad loads and singular
// solves, leave this process running its assertions.
TEST_F(solver_test, more_than_a_hundred_guarded_errors_in_one_process) {
    const std::string bad = write_file("bad.mt", "Matrix: 3 by 2\nrow 0: 1 x\n");
    ASSERT_EQ(load_contour(write_contour("square.mt", polygon_nodes(4, 1.0)).c_str()), flow_ok);
    ASSERT_EQ(set_free_stream(1.0, 0.0), flow_ok);
    make_system_singular();
    for (int i = 0; i < 75; i++) {
        ASSERT_EQ(load_contour(bad.c_str()), flow_err_format);
        ASSERT_EQ(flow_last_fault().mes_code, E_FORMAT);
        ASSERT_EQ(set_free_stream(0.0, 1.0), flow_err_solve);
        ASSERT_EQ(flow_last_fault().mes_code, E_SING);
    }
    EXPECT_EQ(flow_node_count(), 4);
}

// Outside a guard the library's default handling is back: report and exit status 0.
TEST(guard_death, leaves_meschach_default_handling_in_place) {
    EXPECT_EXIT(
        {
            int ran = 0;
            mes_guard(run_cleanly, &ran);
            mes_guard(raise_format, nullptr);
            raise_format(nullptr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "incorrect format input");
}

#if !defined(__SANITIZE_ADDRESS__)
void allocate_a_lot(void *arg) {
    static_cast<vec_ptr *>(arg)->reset(v_get(200'000'000));
}

// In a child process: 7 when a 1.6 GB vector under a 512 MB address-space limit gives
// Meschach's memory error through the guard, 8 otherwise.
[[noreturn]] void run_out_of_memory() {
    const rlim_t limit = rlim_t{512} << 20;
    const rlimit lim{limit, limit};
    setrlimit(RLIMIT_AS, &lim);
    vec_ptr v;
    std::exit(mes_guard(allocate_a_lot, &v) == E_MEM && !v ? 7 : 8);
}
#endif

// Memory running out is a Meschach error like any other. The address-space limit that
// makes it happen cannot be combined with AddressSanitizer's shadow memory.
TEST(guard_death, memory_running_out_is_caught) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot run under AddressSanitizer";
#else
    EXPECT_EXIT(run_out_of_memory(), ::testing::ExitedWithCode(7), "");
#endif
}

} // namespace
