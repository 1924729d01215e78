// manual_test.cpp -- the manual pages against the programs: the options each lists and the
// version each prints.
#include "calverin_version.h"
#include "../tools/run_tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string read_text(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A roff "\-" read as the "-" it prints.
std::string plain_dashes(const std::string &text) {
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// The long options (--name) that appear in text, and "--" standing alone (the end of the
// options), which a page can leave out as easily as any other.
std::set<std::string> long_options(std::string text) {
    text = plain_dashes(text);
    std::set<std::string> found;
    const std::regex option(R"(--(?:[a-z][a-z-]*|(?=\s|$)))");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        found.insert(it->str());
    return found;
}

// The short options (-o) that appear in text: a dash after a blank, a comma or a
// bracket, one letter, and no letter, digit or dash after it.
std::set<std::string> short_options(std::string text) {
    text = plain_dashes(text);
    std::set<std::string> found;
    const std::regex option(R"((?:^|[\s,(\[])(-[A-Za-z])(?![A-Za-z0-9-]))");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        found.insert((*it)[1].str());
    return found;
}

// The options section of a manual page's source: from ".SH OPÇÕES" to the next ".SH".
std::string options_section(const std::string &page) {
    const std::string head = ".SH OPÇÕES\n";
    const size_t start = page.find(head);
    if (start == std::string::npos) return {};
    const size_t end = page.find("\n.SH ", start + head.size());
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string page_path(const std::string &name) {
    return std::string(CALVERIN_SOURCE_DIR) + "/man/" + name;
}

std::string join(const std::set<std::string> &names) {
    std::string out;
    for (const std::string &n : names) out += n + " ";
    return out;
}

struct program_case {
    const char *name;    // the test's name
    const char *program; // path of the built program
    const char *page;    // its manual page under man/
};

void PrintTo(const program_case &c, std::ostream *os) {
    *os << c.program;
}

class options_agree : public testing::TestWithParam<program_case> {};

// An option added to the tool's table, hence to --help, and not to the manual page, or
// the other way round, fails: long names and short ones alike.
TEST_P(options_agree, help_and_manual_page_list_the_same_options) {
    const program_case &c = GetParam();
    const tool_result help = run_tool(c.program, {"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::string section = options_section(read_text(page_path(c.page)));
    const std::set<std::string> in_help = long_options(help.out);
    const std::set<std::string> in_page = long_options(section);
    ASSERT_FALSE(in_page.empty()) << c.page << " has no options section";
    EXPECT_EQ(in_help, in_page) << "--help: " << join(in_help) << "\n"
                                << c.page << ": " << join(in_page);
    const std::set<std::string> short_help = short_options(help.out);
    const std::set<std::string> short_page = short_options(section);
    EXPECT_FALSE(short_help.empty());
    EXPECT_EQ(short_help, short_page) << "--help: " << join(short_help) << "\n"
                                      << c.page << ": " << join(short_page);
}

INSTANTIATE_TEST_SUITE_P(
    tools, options_agree,
    testing::Values(program_case{"batch", CALVERIN_BATCH, "calverin-batch.1"},
                    program_case{"contour", CALVERIN_CONTOUR, "calverin-contour.1"},
                    program_case{"dialog", CALVERIN_DIALOG, "calverin.1"}),
    [](const testing::TestParamInfo<program_case> &p) { return std::string(p.param.name); });

// Runs a program with no display named in its environment.
tool_result run_without_display(const std::string &program, const std::string &arg) {
    return run_tool(
        "env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", program, arg});
}

// Every option the dialog's page lists must end without a window, which without a display
// means status 0 where the dialog itself would give 255; "--" only ends the options.
TEST(manual, dialog_page_lists_only_options_that_need_no_window) {
    const std::set<std::string> in_page =
        long_options(options_section(read_text(page_path("calverin.1"))));
    ASSERT_FALSE(in_page.empty());
    for (const std::string &option : in_page) {
        if (option == "--") continue;
        const tool_result r = run_without_display(CALVERIN_DIALOG, option);
        EXPECT_EQ(r.status, 0) << option << ": " << r.err;
    }
}

TEST(manual, every_program_prints_the_version_of_the_build) {
    const struct {
        const char *program;
        const char *name;
    } cases[] = {{CALVERIN_DIALOG, "calverin"},
                 {CALVERIN_BATCH, "calverin-batch"},
                 {CALVERIN_CONTOUR, "calverin-contour"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const tool_result r = run_without_display(c.program, "--version");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(c.name) + " " + calverin_version + "\n");
        EXPECT_EQ(r.err, "");
    }
}

// The contour files that calverin-mt(5) shows load as they stand, clockwise.
TEST(manual, format_page_examples_are_contours_that_load) {
    const std::string page = read_text(page_path("calverin-mt.5"));
    int examples = 0;
    for (size_t at = page.find("\n.nf\n"); at != std::string::npos;
         at = page.find("\n.nf\n", at + 1)) {
        const size_t end = page.find("\n.fi\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string text;
        std::istringstream block(page.substr(at + 5, end - at - 4));
        for (std::string line; std::getline(block, line);)
            if (line.rfind(".", 0) != 0) text += plain_dashes(line) + "\n";
        if (text.find("Matrix:") == std::string::npos) continue;
        examples++;
        const auto path = std::filesystem::temp_directory_path() /
                          ("calverin_manual_" + std::to_string(::getpid()) + ".mt");
        std::ofstream(path) << text;
        const tool_result r = run_tool(CALVERIN_BATCH, {path.string()});
        std::filesystem::remove(path);
        EXPECT_EQ(r.status, 0) << text << r.err;
        EXPECT_NE(r.out.find("sentido horário"), std::string::npos) << text << r.out;
    }
    EXPECT_EQ(examples, 2);
}

} // namespace
