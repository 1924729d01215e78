// outfile_batch_test.cpp -- calverin-batch's output files as a user meets them: on folders
// whose filesystem refuses calls (refuse_calls preloaded) and through descriptors by name.
#include "tests/scratch.h"
#include "tests/tools/run_tool.h"

#include <set>
#include <sys/wait.h>

namespace {

std::string sample(const std::string &name) {
    return std::string(CALVERIN_SOURCE_DIR) + "/samples/" + name;
}

class batch_outfile : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = make_scratch_folder("calverin_outfile_batch_"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The words of a command that runs calverin-batch with the calls of refusals refused
    // (the sanitizer's runtime first in LD_PRELOAD in that build).
    static std::vector<std::string> refusing(const std::string &refusals) {
        return {"env", "LD_PRELOAD=" CALVERIN_REFUSE_PRELOAD, "CALVERIN_REFUSE=" + refusals,
                CALVERIN_BATCH};
    }

    // Runs calverin-batch with args in the scratch folder, the calls of refusals refused.
    tool_result batch(const std::string &refusals, const std::vector<std::string> &args) {
        std::vector<std::string> words = refusing(refusals);
        words.insert(words.end(), args.begin(), args.end());
        const std::string program = words.front();
        words.erase(words.begin());
        return run_tool(program, words, dir_);
    }

    // Runs a shell command line in the scratch folder. Returns its exit status, -1 for a
    // signal.
    int shell(const std::string &line) {
        const int raw = std::system(("cd " + shell_quote(dir_.string()) + " && " + line).c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto &e : std::filesystem::directory_iterator(dir_))
            found.insert(e.path().filename().string());
        return found;
    }

    std::string text_of(const std::string &name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path dir_;
};

// On a folder that refuses the calls NFS, CIFS or vfat refuse: pictures under their versions,
// one after the other, and an existing --output replaced. The preload is seen to act: a run
// killed at its first link publishes nothing.
TEST_F(batch_outfile, pictures_where_the_filesystem_refuses_calls) {
    for (const char *refusals :
         {"nfs", "cifs", "vfat", "tmpfile-old,noreplace-nosys,link,mode-nosys,owner"}) {
        SCOPED_TRACE(refusals);
        for (const std::string &name : names()) std::filesystem::remove(dir_ / name);
        for (const char *expected : {"dislin.pdf", "dislin_1.pdf"}) {
            const tool_result r = batch(refusals, {sample("circle.mt"), "--device", "pdf"});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, std::string(expected) + "\n");
            EXPECT_EQ(text_of(expected).rfind("%PDF-", 0), 0u);
        }
        write_scratch_file(dir_, "out.pdf", "earlier");
        const tool_result r =
            batch(refusals, {sample("circle.mt"), "--device", "pdf", "--output", "out.pdf"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(text_of("out.pdf").rfind("%PDF-", 0), 0u);
        EXPECT_EQ(names(), (std::set<std::string>{"dislin.pdf", "dislin_1.pdf", "out.pdf"}));
    }

    for (const std::string &name : names()) std::filesystem::remove(dir_ / name);
    const tool_result killed = batch("kill-link", {sample("circle.mt"), "--device", "pdf"});
    EXPECT_NE(killed.status, 0);
    EXPECT_TRUE(names().empty());
}

// Twelve runs at once on a folder that refuses what vfat refuses: twelve versions.
TEST_F(batch_outfile, twelve_runs_at_once_where_vfat_calls_are_refused) {
    std::string words;
    for (const std::string &w : refusing("vfat")) words += shell_quote(w) + " ";
    words += shell_quote(sample("circle.mt")) + " --device pdf";
    ASSERT_EQ(shell("for i in 1 2 3 4 5 6 7 8 9 10 11 12; do " + words +
                    " > out_$i.txt 2> err_$i.txt & done; wait"),
              0);
    std::set<std::string> written, expected;
    for (int i = 1; i <= 12; i++) {
        const std::string out = text_of("out_" + std::to_string(i) + ".txt");
        EXPECT_EQ(out.back(), '\n') << out << text_of("err_" + std::to_string(i) + ".txt");
        written.insert(out.substr(0, out.size() - 1));
    }
    expected = {"dislin.pdf",   "dislin_1.pdf", "dislin_2.pdf", "dislin_3.pdf",
                "dislin_4.pdf", "dislin_5.pdf", "dislin_6.pdf", "dislin_7.pdf",
                "dislin_8.pdf", "dislin_9.pdf", "disli_10.pdf", "disli_11.pdf"};
    EXPECT_EQ(written, expected);
    for (const std::string &name : expected) EXPECT_EQ(text_of(name).rfind("%PDF-", 0), 0u) << name;
}

// An output named by a descriptor goes into that descriptor, after what a file opened for
// append holds: the file is neither emptied nor replaced. Standard output then holds that
// output alone: the run prints no file names beside it.
TEST_F(batch_outfile, descriptor_names_write_where_the_shell_redirected) {
    const std::string batch_tool = shell_quote(CALVERIN_BATCH);
    const std::string contour = shell_quote(sample("naca0012.mt"));
    const struct {
        const char *options;  // after the contour
        const char *redirect; // of the run
        const char *starts;   // what log holds after "keep\n": what the run printed first
        const char *then;     // what log holds after the output
    } cases[] = {
        {"--device ps --output /dev/stdout", ">> log", "%!PS-Adobe", "%%EOF\n"},
        {"--device ps --output /dev/stderr", "2>> log >/dev/null", "%!PS-Adobe", "%%EOF\n"},
        {"--device ps --output /dev/fd/3", "3>> log >/dev/null", "%!PS-Adobe", "%%EOF\n"},
        {"--device ps --output /proc/self/fd/3", "3>> log >/dev/null", "%!PS-Adobe", "%%EOF\n"},
        {"--device ps --output p.ps --segments /dev/stdout", ">> log",
         "streamline,x0,y0,x1,y1\n", "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + c.redirect);
        ASSERT_EQ(shell("echo keep > log && " + batch_tool + " " + contour + " " + c.options + " " +
                        c.redirect),
                  0);
        const std::string log = text_of("log");
        const std::string start = std::string("keep\n") + c.starts;
        EXPECT_EQ(log.substr(0, start.size()), start);
        ASSERT_GE(log.size(), std::string(c.then).size());
        EXPECT_EQ(log.substr(log.size() - std::string(c.then).size()), c.then);
    }
    // A redirection that empties the file: the output starts it.
    ASSERT_EQ(shell("echo keep > log && " + batch_tool + " " + contour +
                    " --device ps --output /dev/stdout > log"),
              0);
    EXPECT_EQ(text_of("log").rfind("%!PS-Adobe", 0), 0u);
}

} // namespace
