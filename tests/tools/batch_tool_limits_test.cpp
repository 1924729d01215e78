// batch_tool_limits_test.cpp -- calverin-batch short of what a drawing needs: an address-space
// limit, no font, a driver module that does not load. Each run ends with its output or with a
// message and a status, never by a signal, and a run that fails leaves no output behind.
#include "tests/scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const std::string batch = CALVERIN_BATCH;

// How one run of the program ended, and what it printed.
struct child_end {
    bool exited = false; // ended by exit (with status), else by signal (or its time ran out)
    int status = -1;
    int signal = 0;
    std::string out, err;
};

std::string read_text(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// run_batch: calverin-batch with args in folder work, standard input from /dev/null, its
// outputs captured in folder capture, under an address-space limit of limit bytes (none for
// 0) and with the variables of env (NAME=value) added to the environment. Killed after two
// minutes.
child_end run_batch(const std::vector<std::string> &args, const std::filesystem::path &work,
                    const std::filesystem::path &capture, rlim_t limit = 0,
                    const std::vector<std::string> &env = {}) {
    std::vector<std::string> words = {batch};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars = env;
    for (char **e = environ; *e; e++) {
        const std::string var = *e;
        bool replaced = false;
        for (const std::string &v : env)
            replaced = replaced || var.compare(0, v.find('=') + 1, v, 0, v.find('=') + 1) == 0;
        if (!replaced) vars.push_back(var);
    }
    std::vector<char *> envp;
    for (std::string &v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string out_path = (capture / "out").string(), err_path = (capture / "err").string();

    const pid_t pid = ::fork();
    if (pid == 0) { // only calls that are safe between fork and exec
        if (limit) {
            const rlimit as{limit, limit};
            if (::setrlimit(RLIMIT_AS, &as) != 0) ::_exit(126);
        }
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::chdir(work.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(batch.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    child_end end;
    if (pid < 0) return end;
    int raw = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (::waitpid(pid, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    end.exited = WIFEXITED(raw);
    end.status = end.exited ? WEXITSTATUS(raw) : -1;
    end.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    end.out = read_text(out_path);
    end.err = read_text(err_path);
    return end;
}

// The files of a folder, by name.
std::vector<std::string> names_in(const std::filesystem::path &dir) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A picture's bytes without the date it was made on (PostScript, PDF).
std::string undated(const std::string &bytes) {
    static const std::regex date("CreationDate[^\n]*");
    return std::regex_replace(bytes, date, "");
}

class batch_limits : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = make_scratch_folder("calverin_batch_limits_");
        std::filesystem::create_directories(dir_ / "capture");
        contour_ = write_scratch_file(dir_, "c1000.mt", matrix_text(polygon_nodes(1000, 40.0)));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A fresh, empty folder to run in.
    std::filesystem::path work_folder(const std::string &name) {
        const auto work = dir_ / name;
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        return work;
    }

    std::filesystem::path dir_;
    std::string contour_;
};

// One mode of the program and where its output goes: a file in the folder it runs in, or
// standard output when file is empty.
struct mode_case {
    const char *name;
    std::vector<std::string> args;
    std::string file;
};

const std::vector<mode_case> &modes() {
    static const std::vector<mode_case> all = {
        {"strengths", {"--strengths"}, ""},
        {"ps", {"--device", "ps", "--output", "out.ps"}, "out.ps"},
        {"pdf", {"--device", "pdf", "--output", "out.pdf"}, "out.pdf"},
        {"png", {"--device", "png", "--output", "out.png"}, "out.png"},
        {"svg", {"--device", "svg", "--output", "out.svg"}, "out.svg"},
        {"surface", {"--surface", "surface.csv"}, "surface.csv"},
        {"cp", {"--cp", "pdf", "--output", "cp.pdf"}, "cp.pdf"},
    };
    return all;
}

// Every mode on a contour of 1000 nodes under address-space limits from about where the
// program can start to where it has room for its threads: each run gives the output of a
// run without a limit, or fails with a message and a status and leaves nothing behind; under
// the largest limit, room for every thread the program starts, each run succeeds. A limit
// under which even the dynamic loader cannot start the program is skipped.
TEST_F(batch_limits, every_mode_ends_with_its_output_or_a_message) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
#endif
    std::vector<std::string> expected;
    for (const mode_case &m : modes()) {
        std::vector<std::string> args = {contour_};
        args.insert(args.end(), m.args.begin(), m.args.end());
        const auto work = work_folder("free");
        const child_end end = run_batch(args, work, dir_ / "capture");
        ASSERT_TRUE(end.exited && end.status == 0) << m.name << ": " << end.err;
        expected.push_back(m.file.empty() ? end.out : undated(read_text(work / m.file)));
    }

    constexpr int ample_megabytes = 4096;
    int skipped = 0, ran = 0;
    for (const int megabytes : {64, 100, 115, 130, 160, 250, 400, ample_megabytes}) {
        const rlim_t limit = static_cast<rlim_t>(megabytes) << 20;
        const child_end start =
            run_batch({"--version"}, work_folder("version"), dir_ / "capture", limit);
        if (start.exited && start.status == 127 &&
            start.err.find("error while loading shared libraries") != std::string::npos) {
            std::printf("%4d MB: the dynamic loader cannot start the program\n", megabytes);
            skipped++;
            continue;
        }
        ASSERT_TRUE(start.exited && start.status == 0) << megabytes << " MB: " << start.err;
        std::string line;
        for (size_t i = 0; i < modes().size(); i++) {
            const mode_case &m = modes()[i];
            SCOPED_TRACE(std::to_string(megabytes) + " MB, " + m.name);
            std::vector<std::string> args = {contour_};
            args.insert(args.end(), m.args.begin(), m.args.end());
            const auto work = work_folder("limited");
            const child_end end = run_batch(args, work, dir_ / "capture", limit);
            ASSERT_TRUE(end.exited) << "signal " << end.signal << ": " << end.err;
            if (end.status == 0) {
                const std::string got =
                    m.file.empty() ? end.out : undated(read_text(work / m.file));
                EXPECT_TRUE(got == expected[i]) << "not the output of a run without a limit";
                line += std::string(" ") + m.name + " ok";
            } else {
                EXPECT_NE(megabytes, ample_megabytes) << end.err;
                EXPECT_NE(end.err.find("calverin-batch"), std::string::npos) << end.err;
                EXPECT_TRUE(names_in(work).empty()) << "a failed run left a file";
                line += std::string(" ") + m.name + " " + std::to_string(end.status);
            }
        }
        std::printf("%4d MB:%s\n", megabytes, line.c_str());
        ran++;
    }
    EXPECT_GE(ran, 4) << skipped << " limits skipped";
}

// A file that is not an output of the run, and what it holds.
constexpr char kept_text[] = "an earlier file\n";

struct missing_case {
    const char *name;
    std::vector<std::string> args; // after the contour
};

void PrintTo(const missing_case &c, std::ostream *os) {
    *os << c.name;
}

class missing_part : public batch_limits, public ::testing::WithParamInterface<missing_case> {
  protected:
    // Runs the case's mode with env, into an existing --output and into a versioned name:
    // each fails with status 3 and a message holding message, before touching either.
    void expect_refused(const std::vector<std::string> &env, const std::string &message) {
        const missing_case &c = GetParam();
        for (const bool named : {true, false}) {
            SCOPED_TRACE(named ? "--output" : "versioned name");
            const auto work = work_folder("work");
            std::ofstream(work / "kept.out") << kept_text;
            std::vector<std::string> args = {contour_};
            args.insert(args.end(), c.args.begin(), c.args.end());
            if (named) args.insert(args.end(), {"--output", "kept.out"});
            const child_end end = run_batch(args, work, dir_ / "capture", 0, env);
            ASSERT_TRUE(end.exited) << "signal " << end.signal << ": " << end.err;
            EXPECT_EQ(end.status, 3) << end.err;
            EXPECT_EQ(end.err.rfind("calverin-batch: " + message, 0), 0u) << end.err;
            EXPECT_EQ(end.out, "");
            EXPECT_TRUE(read_text(work / "kept.out") == kept_text) << "the earlier file changed";
            EXPECT_EQ(names_in(work), std::vector<std::string>{"kept.out"});
        }
    }
};

// Without a single font every text of the picture would be drawn as empty boxes: refused.
TEST_P(missing_part, no_font_at_all) {
    const auto fonts = dir_ / "fonts.conf";
    std::ofstream(fonts) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                         << "<fontconfig><cachedir>" << (dir_ / "fontcache").string()
                         << "</cachedir></fontconfig>\n";
    expect_refused({"FONTCONFIG_FILE=" + fonts.string()},
                   "o fontconfig não encontra nenhuma fonte para os textos do desenho\n");
}

// PLplot's cairo module is listed but is not a shared object: PLplot would end the process
// when it came to load it.
TEST_P(missing_part, driver_module_that_does_not_load) {
    const auto drivers = dir_ / "drivers";
    std::filesystem::create_directories(drivers);
    std::ofstream(drivers / "cairo.driver_info")
        << "pdfcairo:Cairo PDF Driver:0:cairo:101:pdfcairo\n"
        << "pscairo:Cairo PS Driver:0:cairo:102:pscairo\n"
        << "svgcairo:Cairo SVG Driver:0:cairo:104:svgcairo\n"
        << "pngcairo:Cairo PNG Driver:0:cairo:105:pngcairo\n";
    std::ofstream(drivers / "cairo.so") << "not a shared object\n";
    expect_refused({"PLPLOT_DRV_DIR=" + drivers.string()},
                   "o PLplot não conseguiu carregar o módulo do dispositivo ");
}

INSTANTIATE_TEST_SUITE_P(modes, missing_part,
                         ::testing::Values(missing_case{"flow_pdf", {"--device", "pdf"}},
                                           missing_case{"flow_png", {"--device", "png"}},
                                           missing_case{"cp_svg", {"--cp", "svg"}}),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
