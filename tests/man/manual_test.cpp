// manual_test.cpp -- the manual pages against the programs: the options each lists and the
// version each prints, in Portuguese (man/) and in English (man/en/, against the programs
// under an English locale), and the two languages' pages in step.
#include "calverin_version.h"
#include "../tools/run_tool.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <locale.h>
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

// The languages of the pages: the folder under man/, the heading of the options section
// and the environment the programs run under for that language.
struct page_language {
    const char *folder;  // "" for the Portuguese pages, the defaults
    const char *options; // the heading of the options section
    std::vector<std::string> environment;
};
const page_language portuguese{"", "OPÇÕES", {"LC_ALL=C.UTF-8"}};
const page_language english{"en/", "OPTIONS", {"LC_ALL=en_US.UTF-8"}};

// Whether the machine has the locale a language's programs run under.
bool have_locale(const page_language &lang) {
    const std::string name = lang.environment[0].substr(lang.environment[0].find('=') + 1);
    locale_t l = newlocale(LC_ALL_MASK, name.c_str(), nullptr);
    if (!l) return false;
    freelocale(l);
    return true;
}

// Runs program with args under the language's environment (LANGUAGE emptied).
tool_result run_in(const page_language &lang, const std::string &program,
                   const std::vector<std::string> &args) {
    std::vector<std::string> words = {"-u", "LANGUAGE"};
    words.insert(words.end(), lang.environment.begin(), lang.environment.end());
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    return run_tool("env", words);
}

// The options section of a manual page's source: from ".SH OPÇÕES" (".SH OPTIONS") to
// the next ".SH".
std::string options_section(const std::string &page, const page_language &lang = portuguese) {
    const std::string head = std::string(".SH ") + lang.options + "\n";
    const size_t start = page.find(head);
    if (start == std::string::npos) return {};
    const size_t end = page.find("\n.SH ", start + head.size());
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string page_path(const std::string &name, const page_language &lang = portuguese) {
    return std::string(CALVERIN_SOURCE_DIR) + "/man/" + lang.folder + name;
}

std::string join(const std::set<std::string> &names) {
    std::string out;
    for (const std::string &n : names) out += n + " ";
    return out;
}

struct program_case {
    const char *name;    // the test's name
    const char *program; // path of the built program
    const char *page;    // its manual page under man/ (and man/en/)
    const page_language *lang;
};

void PrintTo(const program_case &c, std::ostream *os) {
    *os << c.program << " " << c.lang->folder << c.page;
}

class options_agree : public testing::TestWithParam<program_case> {};

// An option added to the tool's table, hence to --help, and not to the manual page, or
// the other way round, fails: long names and short ones alike, the English page against
// the English --help.
TEST_P(options_agree, help_and_manual_page_list_the_same_options) {
    const program_case &c = GetParam();
    if (!have_locale(*c.lang))
        GTEST_SKIP() << "no " << c.lang->environment[0]
                     << " locale (scripts/install-deps makes it)";
    const tool_result help = run_in(*c.lang, c.program, {"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::string section = options_section(read_text(page_path(c.page, *c.lang)), *c.lang);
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
    testing::Values(program_case{"batch", CALVERIN_BATCH, "calverin-batch.1", &portuguese},
                    program_case{"contour", CALVERIN_CONTOUR, "calverin-contour.1", &portuguese},
                    program_case{"dialog", CALVERIN_DIALOG, "calverin.1", &portuguese},
                    program_case{"batch_en", CALVERIN_BATCH, "calverin-batch.1", &english},
                    program_case{"contour_en", CALVERIN_CONTOUR, "calverin-contour.1", &english},
                    program_case{"dialog_en", CALVERIN_DIALOG, "calverin.1", &english}),
    [](const testing::TestParamInfo<program_case> &p) { return std::string(p.param.name); });

// Runs a program with no display named in its environment.
tool_result run_without_display(const std::string &program, const std::string &arg) {
    return run_tool(
        "env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", program, arg});
}

// Every option the dialog's page lists must end without a window, which without a display
// means status 0 where the dialog itself would give 255; "--" only ends the options.
TEST(manual, dialog_page_lists_only_options_that_need_no_window) {
    for (const page_language *lang : {&portuguese, &english}) {
        SCOPED_TRACE(lang->options);
        const std::set<std::string> in_page =
            long_options(options_section(read_text(page_path("calverin.1", *lang)), *lang));
        ASSERT_FALSE(in_page.empty());
        for (const std::string &option : in_page) {
            if (option == "--") continue;
            const tool_result r = run_without_display(CALVERIN_DIALOG, option);
            EXPECT_EQ(r.status, 0) << option << ": " << r.err;
        }
    }
}

// The English pages are kept in step with the Portuguese ones: the same sections, the
// same options named anywhere in the page, the same examples of contour files.
TEST(manual, english_pages_follow_the_portuguese_ones) {
    auto count = [](const std::string &text, const std::string &what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    };
    for (const char *page :
         {"calverin.1", "calverin-batch.1", "calverin-contour.1", "calverin-mt.5"}) {
        SCOPED_TRACE(page);
        const std::string pt = read_text(page_path(page, portuguese));
        const std::string en = read_text(page_path(page, english));
        ASSERT_FALSE(en.empty()) << "no English page";
        EXPECT_EQ(count(en, "\n.SH "), count(pt, "\n.SH "));
        EXPECT_EQ(count(en, "\n.SS "), count(pt, "\n.SS "));
        EXPECT_EQ(long_options(en), long_options(pt))
            << "en: " << join(long_options(en)) << "\npt: " << join(long_options(pt));
        EXPECT_EQ(short_options(en), short_options(pt))
            << "en: " << join(short_options(en)) << "\npt: " << join(short_options(pt));
        EXPECT_EQ(count(en, "Matrix:"), count(pt, "Matrix:"));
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

// The contour files that calverin-mt(5) shows load as they stand, clockwise: the
// Portuguese page's with the texts as written, the English page's under English.
struct format_case {
    const page_language *lang;
    const char *clockwise; // how the summary says it
};

class format_page : public testing::TestWithParam<format_case> {};

TEST_P(format_page, examples_are_contours_that_load) {
    const format_case &c = GetParam();
    if (!have_locale(*c.lang))
        GTEST_SKIP() << "no " << c.lang->environment[0]
                     << " locale (scripts/install-deps makes it)";
    const std::string page = read_text(page_path("calverin-mt.5", *c.lang));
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
        const tool_result r = run_in(*c.lang, CALVERIN_BATCH, {path.string()});
        std::filesystem::remove(path);
        EXPECT_EQ(r.status, 0) << text << r.err;
        EXPECT_NE(r.out.find(c.clockwise), std::string::npos) << text << r.out;
    }
    EXPECT_EQ(examples, 2);
}

INSTANTIATE_TEST_SUITE_P(manual, format_page,
                         testing::Values(format_case{&portuguese, ", sentido horário\n"},
                                         format_case{&english, ", clockwise\n"}),
                         [](const testing::TestParamInfo<format_case> &p) {
                             return std::string(p.param.lang == &english ? "en" : "pt");
                         });

} // namespace
