// outfile_test.cpp -- output files: the version rule, exclusive publication, the kinds of
// file an output name may lead to, failed, abandoned and killed runs.
#include "plot/outfile.h"
#include "plot_fixture.h"

#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

class outfile : public plot_test_base {
  protected:
    void touch(const std::string &name, const std::string &text = "") {
        std::ofstream(name, std::ios::binary) << text;
    }
    // The names in the scratch folder.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto &e : std::filesystem::directory_iterator(dir_))
            found.insert(e.path().filename().string());
        return found;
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
    ASSERT_EQ(output_commit(out, "second", error), plot_ok) << error;
    EXPECT_EQ(out.path, "dislin_1.psc");
    EXPECT_EQ(read_file("dislin.psc"), "first");
    EXPECT_EQ(read_file("dislin_1.psc"), "second");
    EXPECT_EQ(read_file("dislin_2.psc"), "third");

    output_file next;
    ASSERT_EQ(output_create_versioned("dislin", "psc", next, error), plot_ok);
    ASSERT_EQ(output_commit(next, "fourth", error), plot_ok) << error;
    EXPECT_EQ(next.path, "dislin_3.psc");
    EXPECT_EQ(names(), (std::set<std::string>{"dislin.psc", "dislin_1.psc", "dislin_2.psc",
                                              "dislin_3.psc"}));
}

// The version is the first free one when the file is complete: a name taken meanwhile,
// by another run or by hand, is left alone, and so is every other name while open
// files are drawn.
TEST_F(outfile, version_taken_meanwhile_goes_to_the_next) {
    std::string error;
    output_file a, b;
    ASSERT_EQ(output_create_versioned("dislin", "pdf", a, error), plot_ok) << error;
    ASSERT_EQ(output_create_versioned("dislin", "pdf", b, error), plot_ok) << error;
    EXPECT_TRUE(names().empty());
    touch("dislin.pdf", "by hand");
    ASSERT_EQ(output_commit(b, "b", error), plot_ok) << error;
    ASSERT_EQ(output_commit(a, "a", error), plot_ok) << error;
    EXPECT_EQ(b.path, "dislin_1.pdf");
    EXPECT_EQ(a.path, "dislin_2.pdf");
    EXPECT_EQ(read_file("dislin.pdf"), "by hand");
    EXPECT_EQ(read_file("dislin_1.pdf"), "b");
    EXPECT_EQ(read_file("dislin_2.pdf"), "a");
    EXPECT_EQ(names().size(), 3u);

    // Every version taken by the time the file is complete.
    output_file late;
    ASSERT_EQ(output_create_versioned("dislin", "svg", late, error), plot_ok) << error;
    for (int v = 0; v <= max_file_version; v++) touch(version_name("dislin", "svg", v));
    EXPECT_EQ(output_commit(late, "late", error), plot_err_versions);
    EXPECT_NE(error.find("9999"), std::string::npos) << error;
    EXPECT_EQ(read_file("dislin.svg"), "");
    EXPECT_EQ(names().size(), 3u + max_file_version + 1);
}

// Twelve files published at once from threads: twelve names, each its own bytes.
TEST_F(outfile, versions_published_at_once_never_share_a_name) {
    constexpr int runs = 12;
    std::vector<std::string> paths(runs);
    std::vector<std::thread> threads;
    for (int i = 0; i < runs; i++)
        threads.emplace_back([&paths, i] {
            output_file out;
            std::string error;
            if (output_create_versioned("dislin", "psc", out, error) == plot_ok &&
                output_commit(out, "run " + std::to_string(i), error) == plot_ok)
                paths[i] = out.path;
        });
    for (std::thread &t : threads) t.join();
    std::set<std::string> expected;
    for (int v = 0; v < runs; v++) expected.insert(version_name("dislin", "psc", v));
    EXPECT_EQ(names(), expected);
    for (int i = 0; i < runs; i++) EXPECT_EQ(read_file(paths[i]), "run " + std::to_string(i));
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

// What an output name leads to decides how it is written: a regular file (also through
// symbolic links, which stay) is replaced by a rename once the bytes are complete and
// keeps its permissions; a FIFO is written in place; a folder is refused. Until the
// commit, every file keeps its earlier bytes.
TEST_F(outfile, each_kind_of_name_is_written_as_a_shell_would) {
    struct kind_case {
        const char *what;
        void (*make)();      // builds the name out.pdf in the current folder
        const char *written; // the file that receives the bytes
        bool is_link;        // out.pdf stays a symbolic link
    };
    const kind_case cases[] = {
        {"regular file", [] { std::ofstream("out.pdf") << "earlier"; }, "out.pdf", false},
        {"link to a file",
         [] {
             std::filesystem::create_directory("sub");
             std::ofstream("sub/real.pdf") << "earlier";
             std::filesystem::create_symlink("sub/real.pdf", "out.pdf");
         },
         "sub/real.pdf", true},
        {"link to a link",
         [] {
             std::ofstream("real.pdf") << "earlier";
             std::filesystem::create_symlink("real.pdf", "mid.pdf");
             std::filesystem::create_symlink(std::filesystem::absolute("mid.pdf"), "out.pdf");
         },
         "real.pdf", true},
        {"dangling link", [] { std::filesystem::create_symlink("new.pdf", "out.pdf"); }, "new.pdf",
         true},
        {"nothing", [] {}, "out.pdf", false},
    };
    for (const kind_case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        c.make();
        const bool existed = std::filesystem::exists(c.written);
        if (existed) ::chmod(c.written, 0640);
        const std::set<std::string> before = names();
        output_file out;
        std::string error;
        ASSERT_EQ(output_create_named("out.pdf", out, error), plot_ok) << error;
        EXPECT_EQ(names(), before);
        if (existed) {
            EXPECT_EQ(read_file(c.written), "earlier");
        }
        ASSERT_EQ(output_commit(out, "picture", error), plot_ok) << error;
        EXPECT_EQ(out.path, "out.pdf");
        EXPECT_EQ(read_file(c.written), "picture");
        EXPECT_EQ(std::filesystem::is_symlink("out.pdf"), c.is_link);
        struct stat st {};
        ASSERT_EQ(::stat(c.written, &st), 0);
        if (existed) {
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
        std::set<std::string> after = before;
        after.insert(std::filesystem::path(c.written).begin()->string());
        after.insert("out.pdf");
        EXPECT_EQ(names(), after); // no scratch file left
    }

    // A FIFO is opened in place: the bytes go to its reader.
    ASSERT_EQ(::mkfifo("pipe.pdf", 0644), 0);
    const int reader = ::open("pipe.pdf", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        output_file out;
        std::string error;
        ASSERT_EQ(output_create_named("pipe.pdf", out, error), plot_ok) << error;
        ASSERT_EQ(output_commit(out, "through the pipe", error), plot_ok) << error;
    }
    char got[64] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 16);
    EXPECT_EQ(std::string(got), "through the pipe");
    ::close(reader);
    struct stat st {};
    ASSERT_EQ(::lstat("pipe.pdf", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A pipe through the magic link of its descriptor, as /dev/stdout leads to one, and a
    // regular file that the link names as deleted: written in place.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::unlink("gone.txt");
    const int gone = ::open("gone.txt", O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(gone, 0);
    ASSERT_EQ(::unlink("gone.txt"), 0);
    for (const int fd : {ends[1], gone}) {
        const std::string name = "/proc/self/fd/" + std::to_string(fd);
        output_file out;
        std::string error;
        ASSERT_EQ(output_create_named(name, out, error), plot_ok) << name << ": " << error;
        ASSERT_EQ(output_commit(out, "in place", error), plot_ok) << error;
    }
    std::string piped(16, '\0');
    EXPECT_EQ(::read(ends[0], piped.data(), piped.size()), 8);
    EXPECT_EQ(piped.c_str(), std::string("in place"));
    std::string kept(16, '\0');
    EXPECT_EQ(::pread(gone, kept.data(), kept.size(), 0), 8);
    EXPECT_EQ(kept.c_str(), std::string("in place"));
    for (const int fd : {ends[0], ends[1], gone}) ::close(fd);
    EXPECT_FALSE(std::filesystem::exists("gone.txt (deleted)"));

    // A folder, also through a link, and an empty name are refused.
    std::filesystem::create_directory("folder.pdf");
    std::filesystem::create_symlink("folder.pdf", "to_folder.pdf");
    for (const char *name : {"folder.pdf", "to_folder.pdf", ""}) {
        output_file out;
        std::string error;
        EXPECT_EQ(output_create_named(name, out, error), plot_err_output) << name;
        EXPECT_NE(error.find(std::string("arquivo ") + name + ":"), std::string::npos) << error;
    }
    EXPECT_TRUE(std::filesystem::is_directory("folder.pdf"));
    EXPECT_TRUE(std::filesystem::is_empty("folder.pdf"));
}

// A run that does not finish its file leaves no file of its own and every earlier file
// as it was, whether it gives up, fails to write or is killed.
TEST_F(outfile, unfinished_runs_leave_earlier_files_as_they_were) {
    std::string error;
    touch("keep.pdf", "earlier");
    {
        output_file versioned, named;
        ASSERT_EQ(output_create_versioned("dislin", "png", versioned, error), plot_ok);
        ASSERT_EQ(output_create_named("keep.pdf", named, error), plot_ok);
        EXPECT_EQ(::write(named.fd, "part", 4), 4);
    }
    EXPECT_EQ(names(), std::set<std::string>{"keep.pdf"});
    EXPECT_EQ(read_file("keep.pdf"), "earlier");

    // A file larger than the process may write: the write fails part way.
    {
        struct rlimit old_limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_limit;
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        for (int versioned = 0; versioned < 2; versioned++) {
            output_file out;
            ASSERT_EQ(versioned ? output_create_versioned("dislin", "pdf", out, error)
                                : output_create_named("keep.pdf", out, error),
                      plot_ok);
            EXPECT_EQ(output_commit(out, std::string(1 << 16, 'x'), error), plot_err_output);
            EXPECT_NE(error.find(versioned ? "dislin.pdf" : "keep.pdf"), std::string::npos)
                << error;
        }
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
    }
    EXPECT_EQ(names(), std::set<std::string>{"keep.pdf"});
    EXPECT_EQ(read_file("keep.pdf"), "earlier");

    // Killed with both files open and partly written.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        output_file versioned, named;
        std::string message;
        if (output_create_versioned("dislin", "psc", versioned, message) == plot_ok &&
            output_create_named("keep.pdf", named, message) == plot_ok &&
            ::write(versioned.fd, "part", 4) == 4 && ::write(named.fd, "part", 4) == 4)
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(names(), std::set<std::string>{"keep.pdf"});
    EXPECT_EQ(read_file("keep.pdf"), "earlier");

    output_file full;
    ASSERT_EQ(output_create_named("/dev/full", full, error), plot_ok) << error;
    EXPECT_EQ(output_commit(full, std::string(1 << 16, 'x'), error), plot_err_output);
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    struct stat st {};
    EXPECT_EQ(::stat("/dev/full", &st), 0);
}

// Names of one file: itself, another path to it, a hard link, a symbolic link.
TEST_F(outfile, same_file_under_every_name) {
    touch("contour.mt", "x");
    touch("other.mt", "x");
    std::filesystem::create_directory("sub");
    std::filesystem::create_hard_link("contour.mt", "sub/hard.mt");
    std::filesystem::create_symlink("../contour.mt", "sub/soft.mt");
    const std::pair<const char *, bool> cases[] = {
        {"contour.mt", true},  {"./sub/../contour.mt", true}, {"sub/hard.mt", true},
        {"sub/soft.mt", true}, {"other.mt", false},           {"missing.mt", false},
    };
    for (const auto &[name, same] : cases)
        EXPECT_EQ(output_same_file(name, "contour.mt"), same) << name;
    EXPECT_FALSE(output_same_file("missing.mt", "missing.mt"));
}

} // namespace
