// batch_tool_surface_test.cpp -- calverin-batch --surface and --cp: the CSV, its summary, its
// failures, and the Cp picture's files.
#include "run_tool.h"
#include "tests/scratch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const std::string batch = CALVERIN_BATCH;
const std::string samples = std::string(CALVERIN_SOURCE_DIR) + "/samples/";

class batch_surface : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = make_scratch_folder("calverin_batch_surface_"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    tool_result run(const std::vector<std::string> &args) { return run_tool(batch, args, dir_); }
    std::filesystem::path dir_;
};

struct csv_row {
    int panel;
    double x, y, nx, ny, length, strength, vt, cp;
};

// The rows of the CSV after its header; fails the test on a row that does not read.
std::vector<csv_row> rows_of(const std::string &text) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "panel,x,y,nx,ny,length,strength,vt,cp");
    std::vector<csv_row> rows;
    while (std::getline(in, line)) {
        csv_row r{};
        EXPECT_EQ(std::sscanf(line.c_str(), "%d,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &r.panel, &r.x,
                              &r.y, &r.nx, &r.ny, &r.length, &r.strength, &r.vt, &r.cp),
                  9)
            << line;
        rows.push_back(r);
    }
    return rows;
}

std::string file_text(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The sample circle (radius 25, 48 nodes): Cp follows 1 - 4 sin^2(theta) within the
// method's error, about 4 / n; the strengths are those of --strengths, digit for digit.
TEST_F(batch_surface, circle_follows_the_exact_cp) {
    const tool_result r = run({samples + "circle.mt", "--surface", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<csv_row> rows = rows_of(r.out);
    ASSERT_EQ(rows.size(), 48u);
    double worst = 0;
    for (size_t i = 0; i < rows.size(); i++) {
        const csv_row &c = rows[i];
        EXPECT_EQ(c.panel, static_cast<int>(i));
        const double s = std::sin(std::atan2(c.y, c.x));
        worst = std::fmax(worst, std::fabs(c.cp - (1 - 4 * s * s)));
        EXPECT_NEAR(c.vt, 2 * s, 0.1); // clockwise: along the flow on top
        EXPECT_NEAR(std::hypot(c.x, c.y), 25.0, 0.2);
        EXPECT_NEAR(std::hypot(c.nx, c.ny), 1.0, 1e-12);
        EXPECT_NEAR(c.nx * c.x + c.ny * c.y, 25.0, 0.2); // the normal points out
        EXPECT_NEAR(c.length, 2 * 25.0 * std::sin(3.14159265358979 / 48), 1e-6);
    }
    EXPECT_LT(worst, 4.0 / 48);
    EXPECT_GT(worst, 0.5 / 48); // a first-order method, not an exact one

    const tool_result q = run({samples + "circle.mt", "--strengths"});
    std::istringstream in(q.out);
    for (const csv_row &c : rows) {
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(c.strength, std::strtod(line.c_str(), nullptr));
    }
    // The summary on stderr: the panels, the strengths' sum (zero on a circle), the residual.
    EXPECT_NE(r.err.find("circle.mt: 48 painéis, soma das intensidades "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("maior velocidade normal"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// A reversed stream reverses vt and leaves Cp; the file holds what standard output does;
// without a file, or with the contour after it, the CSV goes to standard output.
TEST_F(batch_surface, vx_files_and_standard_output) {
    const std::string contour = samples + "naca2412.mt";
    const tool_result fwd = run({contour, "--surface", "-"});
    const tool_result back = run({contour, "--vx", "-2", "--surface"});
    ASSERT_EQ(fwd.status, 0) << fwd.err;
    ASSERT_EQ(back.status, 0) << back.err;
    const std::vector<csv_row> a = rows_of(fwd.out), b = rows_of(back.out);
    ASSERT_EQ(a.size(), 80u);
    ASSERT_EQ(b.size(), 80u);
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(b[i].vt, -a[i].vt);
        EXPECT_EQ(b[i].cp, a[i].cp);
        EXPECT_EQ(b[i].strength, -a[i].strength);
    }
    // Not zero on a cambered section: reported, never assumed.
    EXPECT_NE(fwd.err.find("% da soma dos |Q|"), std::string::npos) << fwd.err;

    std::ofstream(dir_ / "old.csv") << "an older file, longer than nothing";
    const tool_result named = run({contour, "--surface", "old.csv"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(file_text(dir_ / "old.csv"), fwd.out);

    const tool_result first = run({"--surface", contour});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, fwd.out);
}

// The file of --surface comes after "=", or as the next word when that is not an option
// and the contour is another word, wherever the contour stands; else the CSV goes to
// standard output.
TEST_F(batch_surface, surface_file_wherever_the_contour_stands) {
    const std::string c = samples + "circle.mt";
    const tool_result reference = run({c, "--surface"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::vector<std::vector<std::string>> to_file = {
        {"--surface", "s.csv", c},
        {"--surface=s.csv", c},
        {c, "--surface", "s.csv"},
        {c, "--surface=s.csv"},
        {"--vx", "1", "--surface", "s.csv", c},
    };
    for (const auto &args : to_file) {
        SCOPED_TRACE(::testing::PrintToString(args));
        std::filesystem::remove(dir_ / "s.csv");
        const tool_result r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(file_text(dir_ / "s.csv"), reference.out);
    }
    std::filesystem::remove(dir_ / "s.csv");
    const std::vector<std::vector<std::string>> to_stdout = {
        {"--surface", c},           {c, "--surface", "-"},         {"--surface", "-", c},
        {"--surface", "--vx", "1", c}, {"--surface", "--", c},     {"--surface=-", c},
    };
    for (const auto &args : to_stdout) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const tool_result r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, reference.out);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
    const tool_result empty = run({c, "--surface="});
    EXPECT_EQ(empty.status, 2);
    EXPECT_NE(empty.err.find("--surface precisa de um arquivo ou -"), std::string::npos)
        << empty.err;
    const tool_result two = run({"--surface", "a.csv", c, "b.mt"});
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.err.find("mais de um contorno"), std::string::npos) << two.err;
}

// Every write is checked: a full standard output is status 4, a file that cannot be
// written status 3, each with a message and without the summary of a CSV not written.
TEST_F(batch_surface, failed_writes_are_reported) {
    const tool_result full_out =
        run_tool("sh", {"-c", shell_quote(batch) + " " + shell_quote(samples + "circle.mt") +
                                  " --surface - > /dev/full"});
    EXPECT_EQ(full_out.status, 4);
    EXPECT_NE(full_out.err.find("saída padrão"), std::string::npos) << full_out.err;
    EXPECT_EQ(full_out.err.find("painéis"), std::string::npos) << full_out.err;

    const tool_result full_file = run({samples + "circle.mt", "--surface", "/dev/full"});
    EXPECT_EQ(full_file.status, 3);
    EXPECT_NE(full_file.err.find("/dev/full"), std::string::npos) << full_file.err;

    const std::string nowhere = (dir_ / "no" / "such.csv").string();
    const tool_result missing = run({samples + "circle.mt", "--surface", nowhere});
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.err.find(nowhere), std::string::npos) << missing.err;
    EXPECT_EQ(missing.err.find("painéis"), std::string::npos) << missing.err;
}

// The flow picture's names: dislin.pdf, then its versions, or --output; both pictures at
// once take two names.
TEST_F(batch_surface, cp_picture_files) {
    const tool_result pdf = run({samples + "naca0012.mt", "--cp", "pdf"});
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    EXPECT_EQ(pdf.out, "dislin.pdf\n");
    FILE *p =
        ::popen(("pdftotext -raw " + shell_quote((dir_ / "dislin.pdf").string()) + " - 2>/dev/null")
                    .c_str(),
                "r");
    ASSERT_TRUE(p);
    std::string text;
    char buf[4096];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, got);
    ::pclose(p);
    for (const char *word : {"Cp", "Eixo X", "naca0012.mt", "-0.4", "0.8", "-50", "50"})
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;

    const tool_result both = run({samples + "naca0012.mt", "--device", "pdf", "--cp", "pdf"});
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out, "dislin_1.pdf\ndislin_2.pdf\n");

    const tool_result named = run({samples + "circle.mt", "--cp", "svg", "--output", "cp.svg"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "cp.svg\n");
    EXPECT_NE(file_text(dir_ / "cp.svg").find("<svg"), std::string::npos);

    // Beside a CSV on standard output the name is not printed.
    const tool_result quiet = run({samples + "circle.mt", "--surface", "-", "--cp", "png"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out.find("dislin"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "dislin.png"));

    const std::string nowhere = (dir_ / "no" / "cp.pdf").string();
    const tool_result failed = run({samples + "circle.mt", "--cp", "pdf", "--output", nowhere});
    EXPECT_EQ(failed.status, 3);
    EXPECT_NE(failed.err.find(nowhere), std::string::npos) << failed.err;
}

TEST_F(batch_surface, bad_arguments_exit_with_two) {
    const std::string c = samples + "circle.mt";
    const std::vector<std::vector<std::string>> cases = {
        {c, "--cp"},
        {c, "--cp", "screen"},
        {c, "--cp", "xwin"},
        {c, "--device", "pdf", "--cp", "pdf", "--output", "a.pdf"},
        {c, "--device", "ps", "--segments", "-", "--surface", "-"},
        {c, "--cp", "pdf", "--segments", "-"},
        {c, "--surface", c}, // the contour itself
    };
    for (const auto &args : cases) {
        const tool_result r = run(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.err.find("calverin-batch:"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
    const tool_result help = run({"--help"});
    EXPECT_NE(help.out.find("--surface"), std::string::npos);
    EXPECT_NE(help.out.find("--cp"), std::string::npos);
}

} // namespace
