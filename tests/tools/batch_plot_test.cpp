// batch_plot_test.cpp -- calverin-batch --device: files and their names, the segments as
// CSV, and the failures of a plot run.
#include "run_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The program under test and the sample folder come from macros set by the build, so the tests do
// not depend on the directory they are started from.
const std::string batch = CALVERIN_BATCH;
const std::string samples = std::string(CALVERIN_SOURCE_DIR) + "/samples/";

// Runs the real program in a directory of its own, named after the test. The default picture names
// depend on what the directory already holds, so tests sharing one would change each other's
// results.
class batch_plot : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("calverin_batch_plot_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left; an old dislin.pdf would make the first
        // picture dislin_1.pdf.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    tool_result run(const std::vector<std::string> &args) { return run_tool(batch, args, dir_); }
    std::filesystem::path dir_;
};

// Standard output of a shell command. Errors and the exit status are dropped, so a missing program
// gives an empty string and the caller's search in it fails. The caller must quote its arguments.
std::string command_output(const std::string &command) {
    std::string out;
    FILE *p = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
    ::pclose(p);
    return out;
}

// A final newline adds no empty line: "a\nb\n" gives two entries, which the line counts below rely
// on.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(batch_plot, pdf_then_its_next_version) {
    const tool_result first = run({samples + "circle.mt", "--device", "pdf"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "dislin.pdf\n");
    const tool_result second = run({samples + "circle.mt", "--device", "pdf"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "dislin_1.pdf\n");
    const std::string info =
        command_output("pdfinfo " + shell_quote((dir_ / "dislin.pdf").string()));
    EXPECT_NE(info.find("842 x 595 pts (A4)"), std::string::npos) << info;
}

// Each device's default name, or the name given.
TEST_F(batch_plot, devices_and_output_names) {
    const std::pair<const char *, const char *> defaults[] = {
        {"ps", "dislin.psc"}, {"png", "dislin.png"}, {"svg", "dislin.svg"}};
    for (const auto &[device, file] : defaults) {
        const tool_result r = run({samples + "naca0012.mt", "--device", device});
        ASSERT_EQ(r.status, 0) << device << ": " << r.err;
        EXPECT_EQ(r.out, std::string(file) + "\n");
        EXPECT_GT(std::filesystem::file_size(dir_ / file), 1000u) << file;
    }
    const std::string out = (dir_ / "sub" / "naca.png").string();
    std::filesystem::create_directory(dir_ / "sub");
    const tool_result named = run({samples + "naca0012.mt", "--device", "png", "--output", out});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, out + "\n");
    // A PNG's header holds its width and height, big-endian, from byte 16.
    std::ifstream png(out, std::ios::binary);
    // Starts as zeros, so a missing or short file fails the checks below. The bytes are unsigned
    // because 1485 is 5 * 256 + 205, and 205 in a signed char would be negative.
    unsigned char head[24] = {};
    png.read(reinterpret_cast<char *>(head), sizeof head);
    auto be32 = [&](int at) {
        return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
    };
    EXPECT_EQ(std::string(reinterpret_cast<char *>(head) + 1, 3), "PNG");
    EXPECT_EQ(be32(16), 1485);
    EXPECT_EQ(be32(20), 1050);
}

// The CSV on standard output holds the segments alone, each streamline a chain from its
// seed on the left edge; written to a file it is the same.
TEST_F(batch_plot, segments_as_csv) {
    const tool_result r = run({samples + "circle.mt", "--device", "ps", "--segments", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines_of(r.out);
    ASSERT_GT(rows.size(), 1000u);
    EXPECT_EQ(rows[0], "streamline,x0,y0,x1,y1");
    // With -1 as the previous number, the first row counts as a new streamline and must be number
    // 0.
    int last_line = -1;
    std::string last_end;
    for (size_t i = 1; i < rows.size(); i++) {
        int line = 0;
        // The coordinates stay text, so that the end of one segment and the start of the next are
        // compared as printed, without rounding. Each width of 31 leaves room for the terminating
        // null.
        char x0[32], y0[32], x1[32], y1[32];
        ASSERT_EQ(
            std::sscanf(rows[i].c_str(), "%d,%31[^,],%31[^,],%31[^,],%31s", &line, x0, y0, x1, y1),
            5)
            << rows[i];
        const std::string start = std::string(x0) + "," + y0;
        if (line != last_line) {
            // A new number must follow the last one directly; a gap or a return to an earlier
            // streamline fails here.
            EXPECT_EQ(line, last_line + 1);
            EXPECT_EQ(std::string(x0), "-150") << rows[i];
        } else {
            EXPECT_EQ(start, last_end) << rows[i];
        }
        last_line = line;
        last_end = std::string(x1) + "," + y1;
    }
    // Numbered from 0, so there are 18 streamlines.
    EXPECT_EQ(last_line, 17);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "dislin.psc"));

    const std::string csv = (dir_ / "seg.csv").string();
    const tool_result to_file = run({samples + "circle.mt", "--device", "ps", "--segments", csv});
    ASSERT_EQ(to_file.status, 0) << to_file.err;
    // The first run left dislin.psc in the directory, hence the next version. With the segments in
    // a file, the picture's name is back on standard output.
    EXPECT_EQ(to_file.out, "dislin_1.psc\n");
    std::ifstream in(csv);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), r.out);
}

// Streamlines that never reach the right edge end: a negative Vx and the stagnation
// streamline of the square.
TEST_F(batch_plot, bounded_streamlines_finish) {
    // The exit status is the whole check: a streamline that was followed for ever would keep the
    // program from returning.
    const tool_result left = run({samples + "circle.mt", "--vx", "-1", "--device", "pdf"});
    EXPECT_EQ(left.status, 0) << left.err;
    const tool_result square = run({samples + "square.mt", "--device", "ps", "--segments", "-"});
    EXPECT_EQ(square.status, 0) << square.err;
}

TEST_F(batch_plot, bad_arguments_and_failed_pictures) {
    // Status 2 is for arguments that do not fit: an unknown device, a device without its value, an
    // output or segments without a device, and an output file for the screen.
    const std::vector<std::vector<std::string>> usage = {
        {samples + "circle.mt", "--device", "xwin"},
        {samples + "circle.mt", "--device"},
        {samples + "circle.mt", "--output", "a.pdf"},
        {samples + "circle.mt", "--segments", "-"},
        {samples + "circle.mt", "--device", "screen", "--output", "a.png"},
    };
    for (const auto &args : usage) EXPECT_EQ(run(args).status, 2) << args.back();

    // The arguments are valid here but the folder does not exist, so the picture itself fails:
    // status 3, with the path in the message.
    const std::string nowhere = (dir_ / "no" / "such" / "x.pdf").string();
    const tool_result r = run({samples + "circle.mt", "--device", "pdf", "--output", nowhere});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find(nowhere), std::string::npos) << r.err;

    // Started through env with the display variables removed, so that the screen cannot be opened
    // even when the tests run on a desktop.
    const tool_result no_screen =
        run_tool("env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", batch,
                         samples + "circle.mt", "--device", "screen"});
    EXPECT_EQ(no_screen.status, 3);
    EXPECT_NE(no_screen.err.find("tela"), std::string::npos) << no_screen.err;

    // The options of before still work alongside.
    const tool_result both = run({samples + "square.mt", "--velocity", "0,100", "--device", "svg"});
    ASSERT_EQ(both.status, 0) << both.err;
    // One line for the velocity asked for and one for the picture's name.
    EXPECT_EQ(lines_of(both.out).size(), 2u);
}

} // namespace
