// command_line_test.cpp -- calverin's command line: what each form asks for, which file it
// names and what it refuses, and the --help text made from the options table.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct line_case {
    std::vector<std::string> args; // after the program's name
    int action;
    int file_index;    // the argument named as the file (0-based), -1 for none
    std::string error; // for command_bad
};

void PrintTo(const line_case &c, std::ostream *os) {
    *os << "calverin";
    for (const std::string &a : c.args) *os << " [" << a << "]";
}

class command_line : public ::testing::TestWithParam<line_case> {};

TEST_P(command_line, asks_for_what_it_says) {
    const line_case &c = GetParam();
    std::vector<std::string> strings = {"calverin"};
    strings.insert(strings.end(), c.args.begin(), c.args.end());
    std::vector<char *> argv;
    for (std::string &s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const command_request r = parse_command_line(static_cast<int>(strings.size()), argv.data());
    EXPECT_EQ(r.action, c.action);
    EXPECT_EQ(r.error, c.error);
    if (c.file_index < 0)
        EXPECT_EQ(r.file, nullptr);
    else
        EXPECT_EQ(r.file, argv[static_cast<size_t>(c.file_index) + 1]); // the argument itself
}

const std::string two_files = "mais de um arquivo de contorno: ";

INSTANTIATE_TEST_SUITE_P(
    forms, command_line,
    ::testing::Values(
        line_case{{}, command_dialog, -1, ""}, line_case{{"a.mt"}, command_dialog, 0, ""},
        line_case{{"/dados/perfil ção.mt"}, command_dialog, 0, ""},
        // --help and --version: long, abbreviated, short, grouped; the first one asks,
        // wherever it stands among the operands, whatever comes after it.
        line_case{{"--help"}, command_help, -1, ""}, line_case{{"--h"}, command_help, -1, ""},
        line_case{{"-h"}, command_help, -1, ""},
        line_case{{"a.mt", "--help"}, command_help, -1, ""},
        line_case{{"a.mt", "b.mt", "-h"}, command_help, -1, ""},
        line_case{{"--help", "--bogus"}, command_help, -1, ""},
        line_case{{"--version"}, command_version, -1, ""},
        line_case{{"--vers"}, command_version, -1, ""}, line_case{{"-V"}, command_version, -1, ""},
        line_case{{"-hV"}, command_help, -1, ""}, line_case{{"-Vh"}, command_version, -1, ""},
        line_case{{"--version", "--help"}, command_version, -1, ""},
        // "--" ends the options: what follows is the file, whatever it looks like.
        line_case{{"--", "-x.mt"}, command_dialog, 1, ""},
        line_case{{"--", "--help"}, command_dialog, 1, ""},
        line_case{{"a.mt", "--"}, command_dialog, 0, ""},
        // Refused: the first fault met, options before operands.
        line_case{{"--bogus", "--help"}, command_bad, -1, "opção desconhecida: --bogus"},
        line_case{{"--helpx"}, command_bad, -1, "opção desconhecida: --helpx"},
        line_case{{"--=x"}, command_bad, -1, "opção desconhecida: --=x"},
        line_case{{"-v"}, command_bad, -1, "opção desconhecida: -v"},
        line_case{{"-xh"}, command_bad, -1, "opção desconhecida: -xh"},
        line_case{
            {"a.mt", "-platform", "offscreen"}, command_bad, -1, "opção desconhecida: -platform"},
        line_case{{"-display", ":1"}, command_bad, -1, "opção desconhecida: -display"},
        line_case{{"--help=1"}, command_bad, -1, "a opção --help não leva valor"},
        line_case{{"--vers=x"}, command_bad, -1, "a opção --version não leva valor"},
        line_case{{"a.mt", "b.mt"}, command_bad, -1, two_files + "b.mt"},
        line_case{{"a.mt", "--", "b.mt"}, command_bad, -1, two_files + "b.mt"},
        line_case{{"--", "a.mt", "--"}, command_bad, -1, two_files + "--"},
        line_case{{"a.mt", "b\n.mt"}, command_bad, -1, two_files + "'b'$'\\n''.mt'"},
        line_case{{""}, command_bad, -1, "o nome do arquivo de contorno está vazio"},
        line_case{{"-"},
                  command_bad,
                  -1,
                  "o diálogo não lê a entrada padrão (-): dê o nome de um arquivo"},
        line_case{{"--", "-"},
                  command_bad,
                  -1,
                  "o diálogo não lê a entrada padrão (-): dê o nome de um arquivo"}));

// The --help text: the usage line first, every option of the table with both its names,
// the end of the options, the exit statuses; no line wider than 80 columns.
TEST(command_usage, names_every_option_and_fits_a_terminal) {
    const std::string &text = command_usage();
    EXPECT_EQ(text.rfind("uso: calverin [ARQUIVO.mt]\n", 0), 0u) << text;
    for (const char *line : {"  -h, --help     mostra este texto e termina\n",
                             "  -V, --version  mostra a versão e termina\n", "\n  --  "})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("Código de saída: 0"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t columns = 0;
        for (const char ch : line) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        EXPECT_LE(columns, 80u) << line;
    }
}

} // namespace
