// batch_tool_test.cpp -- calverin-batch: summary, strengths, velocities, errors and exit codes.
#include "run_tool.h"
#include "tests/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace {

const std::string batch = CALVERIN_BATCH;

class batch_tool : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = make_scratch_folder("calverin_batch_"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string &name, const std::string &text) {
        return write_scratch_file(dir_, name, text);
    }
    std::filesystem::path dir_;
};

const char square2[] = "Matrix: 4 by 2\nrow 0: -1 -1\nrow 1: -1 1\nrow 2: 1 1\nrow 3: 1 -1\n";

std::vector<double> numbers(const std::string &text) {
    std::vector<double> v;
    std::istringstream in(text);
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

TEST_F(batch_tool, summary_without_options) {
    const tool_result r = run_tool(batch, {write("sq.mt", square2)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "4");
    EXPECT_NE(r.out.find("4 nós"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("horário"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(batch_tool, strengths_and_velocities_of_the_square) {
    const tool_result r = run_tool(
        batch, {write("sq.mt", square2), "--strengths", "--velocity", "0,2", "--velocity", "3,0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<double> v = numbers(r.out);
    ASSERT_EQ(v.size(), 8u) << r.out;
    EXPECT_NEAR(v[0], 5.8677688, 1e-7);
    EXPECT_NEAR(v[2], -5.8677688, 1e-7);
    EXPECT_NEAR(v[4], 1.3735538, 1e-7);
    EXPECT_NEAR(v[6], 0.7665289, 1e-7);
    // Seventeen significant digits: the printed value reads back as the same double.
    EXPECT_NE(r.out.find("5.8677688276968594"), std::string::npos) << r.out;
}

TEST_F(batch_tool, vx_reverses_the_strengths) {
    const std::string path = write("sq.mt", square2);
    const std::vector<double> fwd = numbers(run_tool(batch, {path, "--strengths"}).out);
    const std::vector<double> back =
        numbers(run_tool(batch, {path, "--strengths", "--vx", "-3"}).out);
    ASSERT_EQ(fwd.size(), 4u);
    ASSERT_EQ(back.size(), 4u);
    for (size_t i = 0; i < 4; i++) EXPECT_EQ(back[i], -fwd[i]);
}

TEST_F(batch_tool, counter_clockwise_contour_gets_a_warning) {
    const tool_result r =
        run_tool(batch, {write("ccw.mt", "Matrix: 3 by 2\nrow 0: 0 0\nrow 1: 1 0\nrow 2: 0 1\n")});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("anti-horário"), std::string::npos) << r.err;
}

// Every file that cannot be read or used: status 1 within a second, one line on stderr
// that names the file (and the line, where there is one).
TEST_F(batch_tool, unusable_contours_exit_with_one) {
    const struct {
        const char *name, *text, *where;
    } cases[] = {
        {"comma.mt", "Matrix: 3 by 2\nrow 0: 1,0\n", ":2: "},
        {"hang1.mt", "# no line end", ":1: "},
        {"hang2.mt", "Matrix: 3 by 2\nrow 0: 1 0\n# no line end", ":3: "},
        {"cols.mt", "Matrix: 3 by 3\n", ":1: "},
        {"two.mt", "Matrix: 2 by 2\nrow 0: 0 0\nrow 1: 1 1\n", ": "},
        {"sing.mt", "Matrix: 4 by 2\nrow 0: 1e300 0\nrow 1: 0 0\nrow 2: 0 1\nrow 3: 1 1\n", ": "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.text);
        const auto start = std::chrono::steady_clock::now();
        const tool_result r = run_tool(batch, {path, "--strengths"}, {}, 10);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(path + c.where), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    const tool_result missing = run_tool(batch, {(dir_ / "none.mt").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "calverin-batch: " + (dir_ / "none.mt").string() +
                  ": não foi possível abrir o arquivo: arquivo ou pasta inexistente\n");
}

// An airfoil coordinate file given in place of a contour: the fault, then a pointer to
// the converter, and still exit status 1. Files that only resemble one get no pointer.
TEST_F(batch_tool, airfoil_file_points_to_the_converter) {
    const char selig[] = "NACA 0012\n1.0 0.0\n0.5 0.06\n0.0 0.0\n0.5 -0.06\n1.0 0.0\n";
    const char lednicer[] = "NACA 0012\n\n3. 3.\n\n0.0 0.0\n0.5 0.06\n1.0 0.0\n\n"
                            "0.0 0.0\n0.5 -0.06\n1.0 0.0\n";
    const std::string hint = "parece um arquivo de coordenadas de perfil, não um contorno: "
                             "converta-o com \"calverin-contour import ";
    const struct {
        const char *name, *text;
        bool pointed;
    } cases[] = {
        {"n0012.dat", selig, true},
        {"lednicer.dat", lednicer, true},
        {"pairs.dat", "1.0 0.0\n0.5 0.06\n0.0 0.0\n0.5 -0.06\n", true},
        {"commented.dat", "# perfil\n1.0 0.0\n0.5 0.06\n0.0 0.0\n", false},
        {"torto.mt", "Matrix: 3 by 2\nrow 0: 1 2\nrow 1: x y\n", false},
        {"text.txt", "nada aqui\nnem aqui\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.text);
        const tool_result r = run_tool(batch, {path, "--device", "ps"}, dir_);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        const size_t at = r.err.find(hint);
        EXPECT_EQ(at != std::string::npos, c.pointed) << r.err;
        if (c.pointed) {
            EXPECT_EQ(r.err.substr(at + hint.size()), path + "\"\n");
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        }
    }
}

TEST_F(batch_tool, bad_arguments_exit_with_two) {
    const std::string path = write("sq.mt", square2);
    const std::vector<std::vector<std::string>> cases = {
        {},
        {path, "--vx"},
        {path, "--vx", "abc"},
        {path, "--velocity", "1;2"},
        {path, "--velocity", "1,"},
        {path, "--bogus"},
        {path, path},
        {"--", path, path},
        {path, "--", "--strengths"},
    };
    for (const auto &args : cases) {
        const tool_result r = run_tool(batch, args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args.back());
        EXPECT_NE(r.err.find("calverin-batch:"), std::string::npos);
    }
    const tool_result help = run_tool(batch, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--strengths"), std::string::npos);
}

// Every result printed to a standard output that fails, full or closed: status 4 and
// one line on stderr, the picture of a plot run kept.
TEST_F(batch_tool, failed_standard_output_exits_with_four) {
    const std::string square = write("sq.mt", square2);
    const std::string circle = std::string(CALVERIN_SOURCE_DIR) + "/samples/circle.mt";
    const std::vector<std::vector<std::string>> cases = {
        {square},
        {square, "--strengths"},
        {square, "--velocity", "0,2"},
        {circle, "--device", "ps"},
        {circle, "--device", "ps", "--segments", "-"},
        {"--help"},
    };
    for (const char *redirect : {">/dev/full", ">&-"}) {
        for (const auto &args : cases) {
            SCOPED_TRACE(std::string(redirect) + " " + args.back());
            std::vector<std::string> words = {"-c", std::string("exec \"$0\" \"$@\" ") + redirect,
                                              batch};
            words.insert(words.end(), args.begin(), args.end());
            const tool_result r = run_tool("sh", words, dir_);
            EXPECT_EQ(r.status, 4);
            EXPECT_NE(r.err.find("calverin-batch: a escrita na saída padrão falhou"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(dir_ / "dislin.psc"));
}

// A free stream of zero has no direction: a bad argument, found before the contour is
// read. Any other finite one has, however small or large.
TEST_F(batch_tool, zero_free_stream_is_a_bad_argument) {
    const std::string path = write("sq.mt", square2);
    for (const char *zero : {"0", "-0", "0e5"}) {
        const tool_result r = run_tool(batch, {path, "--strengths", "--vx", zero});
        EXPECT_EQ(r.status, 2) << zero;
        EXPECT_NE(r.err.find("não tem direção"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const tool_result unread = run_tool(batch, {(dir_ / "none.mt").string(), "--vx", "0"});
    EXPECT_EQ(unread.status, 2) << unread.err;
    const tool_result unit = run_tool(batch, {path, "--strengths"});
    ASSERT_EQ(unit.status, 0) << unit.err;
    for (const char *vx : {"1e-300", "1e300"}) {
        const tool_result r = run_tool(batch, {path, "--strengths", "--vx", vx});
        EXPECT_EQ(r.status, 0) << vx << ": " << r.err;
        EXPECT_EQ(r.out, unit.out) << vx;
    }
}

// Warnings on stderr about a contour that still loads: its sense, an outline that
// crosses itself; a contour far from the origin whose area floating point still computes.
TEST_F(batch_tool, odd_contours_load_with_a_warning) {
    const struct {
        const char *name, *text, *warning, *summary;
    } cases[] = {
        {"eight.mt", "Matrix: 4 by 2\nrow 0: 0 0\nrow 1: 2 2\nrow 2: 2 0\nrow 3: 0 1\n",
         "aviso: o contorno cruza a si mesmo: os painéis de \"row 0\" a \"row 1\" e de \"row 2\" "
         "a \"row 3\" se encontram\n",
         "área 1, sentido horário"},
        {"star.mt",
         "Matrix: 5 by 2\nrow 0: 0 10\nrow 1: 6 -8\nrow 2: -9 3\nrow 3: 9 3\nrow 4: -6 -8\n",
         "aviso: o contorno cruza a si mesmo: os painéis de \"row 0\" a \"row 1\" e de \"row 2\" "
         "a \"row 3\" se encontram\n",
         "sentido horário"},
        {"ccw.mt", "Matrix: 4 by 2\nrow 0: 0 0\nrow 1: 1 0\nrow 2: 1 1\nrow 3: 0 1\n",
         "aviso: os nós correm no sentido anti-horário; o escoamento será resolvido dentro do "
         "corpo\n",
         "área 1, sentido anti-horário"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.text);
        const tool_result r = run_tool(batch, {path});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("calverin-batch: " + path + ": " + c.warning), std::string::npos)
            << r.err;
        EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
    }
    // A small square far from the origin: its area is computed about its first node, so
    // it has both a size and a sense, and no warning.
    const tool_result far =
        run_tool(batch, {write("far.mt",
                               "Matrix: 4 by 2\nrow 0: 1e160 1e160\nrow 1: 1e160 1.0000000001e160\n"
                               "row 2: 1.0000000001e160 1.0000000001e160\n"
                               "row 3: 1.0000000001e160 1e160\n")});
    EXPECT_EQ(far.status, 0) << far.err;
    EXPECT_EQ(far.err, "");
    EXPECT_NE(far.out.find("área 1e+300, sentido horário"), std::string::npos) << far.out;
}

} // namespace
