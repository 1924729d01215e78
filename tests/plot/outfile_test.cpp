// outfile_test.cpp -- output files: the version rule, exclusive creation, write failures.
#include "plot/outfile.h"
#include "plot_fixture.h"

#include <sys/stat.h>

namespace {

class outfile : public plot_test_base {
  protected:
    void touch(const std::string &name, const std::string &text = "") {
        std::ofstream(name, std::ios::binary) << text;
    }
};

TEST(version_name, keeps_base_and_version_to_eight_characters) {
    const std::pair<int, const char *> cases[] = {
        {0, "dislin.psc"},     {1, "dislin_1.psc"},    {9, "dislin_9.psc"},
        {10, "disli_10.psc"},  {99, "disli_99.psc"},   {100, "disl_100.psc"},
        {999, "disl_999.psc"}, {1000, "dis_1000.psc"}, {9999, "dis_9999.psc"},
    };
    for (const auto &[version, expected] : cases)
        EXPECT_EQ(version_name("dislin", "psc", version), expected) << version;
    EXPECT_EQ(version_name("dislin", "pdf", 10), "disli_10.pdf");
}

// The first free name is taken; files that exist are neither opened nor changed.
TEST_F(outfile, first_free_version_and_existing_files_untouched) {
    touch("dislin.psc", "first");
    touch("dislin_2.psc", "third");
    output_file out;
    std::string error;
    ASSERT_EQ(output_create_versioned("dislin", "psc", out, error), plot_ok) << error;
    EXPECT_EQ(out.path, "dislin_1.psc");
    ASSERT_EQ(output_commit(out, "second", error), plot_ok) << error;
    EXPECT_EQ(read_file("dislin.psc"), "first");
    EXPECT_EQ(read_file("dislin_1.psc"), "second");
    EXPECT_EQ(read_file("dislin_2.psc"), "third");

    output_file next;
    ASSERT_EQ(output_create_versioned("dislin", "psc", next, error), plot_ok);
    EXPECT_EQ(next.path, "dislin_3.psc");
}

TEST_F(outfile, ten_thousandth_version_is_an_error) {
    for (int v = 0; v <= max_file_version; v++) touch(version_name("dislin", "pdf", v));
    output_file out;
    std::string error;
    EXPECT_EQ(output_create_versioned("dislin", "pdf", out, error), plot_err_versions);
    EXPECT_NE(error.find("9999"), std::string::npos) << error;
    EXPECT_EQ(out.fd, -1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              max_file_version + 1);
}

// A current directory that no longer exists: no file can be created there.
TEST_F(outfile, uncreatable_file_is_an_error) {
    std::filesystem::create_directory(dir_ / "gone");
    std::filesystem::current_path(dir_ / "gone");
    std::filesystem::remove(dir_ / "gone");
    output_file out;
    std::string error;
    EXPECT_EQ(output_create_versioned("dislin", "psc", out, error), plot_err_output);
    EXPECT_NE(error.find("dislin.psc"), std::string::npos) << error;
    EXPECT_EQ(output_create_named((dir_ / "no" / "x.pdf").string(), out, error), plot_err_output);
    EXPECT_NE(error.find("x.pdf"), std::string::npos) << error;
}

TEST_F(outfile, named_file_is_created_or_replaced) {
    touch("old.svg", "a much longer old content");
    output_file out;
    std::string error;
    ASSERT_EQ(output_create_named("old.svg", out, error), plot_ok);
    ASSERT_EQ(output_commit(out, "new", error), plot_ok);
    EXPECT_EQ(read_file("old.svg"), "new");
    ASSERT_EQ(output_create_named("fresh.svg", out, error), plot_ok);
    ASSERT_EQ(output_commit(out, "x", error), plot_ok);
    EXPECT_EQ(read_file("fresh.svg"), "x");
}

// A file the run created goes away when the run does not finish it; one that existed
// before stays, whatever happened to the write.
TEST_F(outfile, failed_run_removes_only_its_own_file) {
    std::string error;
    {
        output_file out;
        ASSERT_EQ(output_create_versioned("dislin", "png", out, error), plot_ok);
        EXPECT_TRUE(std::filesystem::exists("dislin.png"));
    }
    EXPECT_FALSE(std::filesystem::exists("dislin.png"));

    output_file full;
    ASSERT_EQ(output_create_named("/dev/full", full, error), plot_ok) << error;
    EXPECT_EQ(output_commit(full, std::string(1 << 16, 'x'), error), plot_err_output);
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    struct stat st {};
    EXPECT_EQ(::stat("/dev/full", &st), 0);
}

} // namespace
