// contour_test.cpp -- reading contour files and laying out their panels.
#include "solver_fixture.h"

#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The clockwise square (0, 0), (0, 1), (1, 1), (1, 0) in Meschach's own output form.
const char square_text[] = "Matrix: 4 by 2\n"
                           "row 0:              0              0 \n"
                           "row 1:              0              1 \n"
                           "row 2:              1              1 \n"
                           "row 3:              1              0 \n";

// Reads the library's global model directly, so a contour must be loaded and i must lie in 0 to
// flow_node_count() - 1. Column 0 of nodes holds x and column 1 holds y.
double node_x(int i) {
    return flow_model.nodes->me[i][0];
}
double node_y(int i) {
    return flow_model.nodes->me[i][1];
}

// Panel i runs from node i to the next node, and its normal is (-dy, dx) / length. Panel 0 goes
// from (0, 0) to (0, 1), so dx = 0 and dy = 1 give (-1, 0), which points left and out of the
// square. The lengths, normals and midpoints come out as 0, 0.5 or 1 in size, which doubles hold
// exactly, so EXPECT_EQ needs no tolerance; a -0.0 from a zero difference still equals 0.
TEST_F(solver_test, clockwise_square_has_outward_normals) {
    ASSERT_EQ(load_contour(write_file("sq.mt", square_text).c_str()), flow_ok);
    ASSERT_EQ(flow_node_count(), 4);
    const double normals[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    const double midpoints[4][2] = {{0, 0.5}, {0.5, 1}, {1, 0.5}, {0.5, 0}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(flow_model.panel_lengths->ve[i], 1.0);
        EXPECT_EQ(flow_model.normals->me[i][0], normals[i][0]);
        EXPECT_EQ(flow_model.normals->me[i][1], normals[i][1]);
        EXPECT_EQ(flow_model.control_points->me[i][0], midpoints[i][0]);
        EXPECT_EQ(flow_model.control_points->me[i][1], midpoints[i][1]);
    }
    // The area carries the direction of travel: negative for clockwise, positive for
    // counter-clockwise, as the next test shows.
    EXPECT_LT(flow_signed_area(), 0.0);
}

// Direction is not a reason for refusal: the load succeeds with the normals turned inward, and the
// sign of flow_signed_area() is what tells a caller about it.
TEST_F(solver_test, counter_clockwise_square_loads_with_inward_normals) {
    const node_list ccw = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ASSERT_EQ(load_contour(write_contour("ccw.mt", ccw).c_str()), flow_ok);
    // Panel 0 runs along the bottom to the right; its normal points up, into the square.
    EXPECT_EQ(flow_model.normals->me[0][0], 0.0);
    EXPECT_EQ(flow_model.normals->me[0][1], 1.0);
    EXPECT_GT(flow_signed_area(), 0.0);
}

// The layout against its definition, computed independently, on an irregular contour
// whose last panel closes back to node 0.
TEST_F(solver_test, layout_matches_its_definition_bit_for_bit) {
    // Values such as 0.1, 2.7 and -1/3 have no exact binary form, so a different order of
    // operations in the layout could show in the last bit. It also makes the test depend on
    // write_contour writing enough digits for each double to read back unchanged, which the node
    // comparisons below confirm.
    const node_list nodes = {{-3.25, 0.1}, {-1.0 / 3.0, 2.7}, {4.125, 1e-3}, {0.7, -2.2}};
    ASSERT_EQ(load_contour(write_contour("irr.mt", nodes).c_str()), flow_ok);
    const int n = 4;
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(i);
        // The last panel wraps: for i = 3, j is 0.
        const int j = (i + 1) % n;
        const double dx = nodes[j].first - nodes[i].first;
        const double dy = nodes[j].second - nodes[i].second;
        // The expected length must use the same formula as the layout. std::hypot may round
        // differently in the last bit and would make the exact comparisons fail.
        const double len = std::sqrt(dx * dx + dy * dy);
        EXPECT_EQ(node_x(i), nodes[i].first);
        EXPECT_EQ(node_y(i), nodes[i].second);
        EXPECT_EQ(flow_model.panel_lengths->ve[i], len);
        EXPECT_EQ(flow_model.normals->me[i][0], -dy / len);
        EXPECT_EQ(flow_model.normals->me[i][1], dx / len);
        // Start plus half the difference, which is not always the mean of the two nodes.
        EXPECT_EQ(flow_model.control_points->me[i][0], nodes[i].first + dx / 2.0);
        EXPECT_EQ(flow_model.control_points->me[i][1], nodes[i].second + dy / 2.0);
    }
}

// The largest contour that loads: max_contour_nodes is 1000 here, and the table of refused files
// holds the 1001-row case just beyond it. The midpoint of panel 999 is checked because that panel
// has no following row and must take its end from node 0.
TEST_F(solver_test, thousand_nodes_close_back_to_node_zero) {
    const node_list nodes = polygon_nodes(max_contour_nodes, 50.0);
    ASSERT_EQ(load_contour(write_contour("big.mt", nodes).c_str()), flow_ok);
    ASSERT_EQ(flow_node_count(), 1000);
    const double dx = nodes[0].first - nodes[999].first;
    EXPECT_EQ(flow_model.control_points->me[999][0], nodes[999].first + dx / 2.0);
}

TEST_F(solver_test, meschach_output_form_is_a_valid_contour) {
    MAT *m = m_get(3, 2);
    // Short decimals that are also exact in binary, so printing them through m_foutput and reading
    // them back loses nothing and the comparisons below can be exact.
    const double v[3][2] = {{0.5, -1.25}, {2, 3}, {-4.75, 0.125}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++) m->me[i][j] = v[i][j];
    const std::string path = (dir_ / "out.mt").string();
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    m_foutput(f, m);
    // Closing flushes the buffered text to disk; the loader opens the file by name and would
    // otherwise find it empty or cut short.
    std::fclose(f);
    m_free(m);
    ASSERT_EQ(load_contour(path.c_str()), flow_ok);
    ASSERT_EQ(flow_node_count(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(node_x(i), v[i][0]);
        EXPECT_EQ(node_y(i), v[i][1]);
    }
}

// Files that load: the text and the x of every node expected.
struct good_case {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char *name;
    const char *text;
    // Its size is also the expected node count. The y values are not compared.
    std::vector<double> xs;
};

// Two rules decide where a contour ends. The declared row count is a limit: with "3 by 2", a
// fourth row and garbage after it go unread. Within that count, an x of inf or nan after the first
// row ends the contour early: "huge_val_row_ends_the_contour" declares 5 rows, stops at row 3 and
// keeps 3 nodes, leaving row 4 out. Row labels must be there, but their numbers carry no meaning;
// nodes take the order of the file. Among the number forms, "2.E+0" is 2 and ".3e1" is 3.
const good_case good_cases[] = {
    {"comments_everywhere_allowed",
     "# lead-in comment\n  \t# another\nMatrix: 3 by 2 # after the header\n"
     "# own line\nrow 0: 1 0 # after a row\n\n# between rows\nrow 1: 2 1\nrow 2: 3 0\n",
     {1, 2, 3}},
    {"fewer_rows_declared_than_present",
     "Matrix: 3 by 2\nrow 0: 1 0\nrow 1: 2 1\nrow 2: 3 0\nrow 3: 9 9\ngarbage, not read\n",
     {1, 2, 3}},
    {"row_labels_repeat_and_run_out_of_order",
     "Matrix: 3 by 2\nrow 7: 1 0\nrow 7: 2 1\nrow 0: 3 0\n",
     {1, 2, 3}},
    {"row_label_without_colon", "Matrix: 3 by 2\nrow 0 1 0\nrow 1 2 1\nrow 2 3 0\n", {1, 2, 3}},
    {"numbers_of_a_row_on_separate_lines",
     "Matrix: 3 by 2\nrow 0:\n1\n0\nrow 1: 2\n 1\nrow 2: 3 0\n",
     {1, 2, 3}},
    {"crlf_line_ends", "Matrix: 3 by 2\r\nrow 0: 1 0\r\nrow 1: 2 1\r\nrow 2: 3 0\r\n", {1, 2, 3}},
    {"no_line_end_after_last_number",
     "Matrix: 3 by 2\nrow 0: 1 0\nrow 1: 2 1\nrow 2: 3 0",
     {1, 2, 3}},
    {"comment_at_end_without_line_end",
     "Matrix: 3 by 2\nrow 0: 1 0\nrow 1: 2 1\nrow 2: 3 0 # x",
     {1, 2, 3}},
    {"no_white_space_where_optional", "Matrix:3by2\nrow0:1 0 row1:2 1 row2:3 0", {1, 2, 3}},
    {"signs_and_exponents",
     "Matrix: 3 by 2\nrow 0: +1e0 -0.5\nrow 1: 2.E+0 1\nrow 2: .3e1 0\n",
     {1, 2, 3}},
    {"huge_val_row_ends_the_contour",
     "Matrix: 5 by 2\nrow 0: 1 0\nrow 1: 2 1\nrow 2: 3 0\nrow 3: inf 5\nrow 4: 7 7\n",
     {1, 2, 3}},
    {"nan_x_ends_the_contour",
     "Matrix: 4 by 2\nrow 0: 1 0\nrow 1: 2 1\nrow 2: 3 0\nrow 3: nan 5\n",
     {1, 2, 3}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// good_case. Without it a failure would print the raw bytes of the struct instead of the case
// name.
void PrintTo(const good_case &c, std::ostream *os) {
    *os << c.name;
}

// Takes WithParamInterface rather than TestWithParam because solver_test is already a test class;
// a second Test base would be ambiguous.
class good_file : public solver_test, public ::testing::WithParamInterface<good_case> {};

TEST_P(good_file, loads) {
    const good_case &c = GetParam();
    ASSERT_EQ(load_contour(write_file("c.mt", c.text).c_str()), flow_ok)
        << flow_fault_text(flow_last_fault());
    ASSERT_EQ(flow_node_count(), static_cast<int>(c.xs.size()));
    for (size_t i = 0; i < c.xs.size(); i++) EXPECT_EQ(node_x(static_cast<int>(i)), c.xs[i]);
}

// The lambda replaces the default numeric suffix, giving names such as
// format/good_file.loads/crlf_line_ends that can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(format, good_file, ::testing::ValuesIn(good_cases),
                         [](const auto &p) { return std::string(p.param.name); });

// Files that are refused: the status, Meschach's error (0 for the loader's own checks),
// the line named, and words the message must hold.
struct bad_case {
    const char *name;
    // A std::string, unlike the text of good_case, because some cases are built by rows_text,
    // which must therefore be defined above the table.
    std::string text;
    int status;
    int mes_code;
    int line;
    // A part of the message, not the whole, and matched with case and accents as written.
    const char *words;
};

// Builds a file whose header and body can disagree: declared goes into the header, present is the
// number of rows written. Row i holds i, i + 1 and so on, so rows_text(3, 3, 3) ends with "row 2:
// 2 3 4". With present at 0 only the header is written, enough for a case that fails there.
std::string rows_text(int declared, int present, int columns) {
    std::string text =
        "Matrix: " + std::to_string(declared) + " by " + std::to_string(columns) + "\n";
    for (int i = 0; i < present; i++) {
        text += "row "; // piece by piece: GCC 12 warns of "x" + std::string&& (-Wrestrict)
        text += std::to_string(i);
        text += ':';
        for (int j = 0; j < columns; j++) {
            text += ' ';
            text += std::to_string(i + j);
        }
        text += "\n";
    }
    return text;
}

// The size cases sit on both sides of two limits: 2002 declared rows fail inside Meschach with
// E_FORMAT, while 2001 pass it and meet the loader's own limit of 1000, with code 0. The distance
// cases fail through the squares. Nodes 1e-170 apart in x and y give 1e-340, which rounds to zero
// although the nodes differ; 1e200 squared overflows. In the midpoint cases the panels themselves
// have usable lengths: 1e154 squared is a finite 1e308, but the midpoints of panels 0 and 2 are
// 2e154 apart, and 4e308 is infinite.
const bad_case bad_cases[] = {
    {"empty_file", "", flow_err_format, E_EOF, 1, "unexpected end-of-file"},
    {"only_comments", "# a\n\n# b\n", flow_err_format, E_EOF, 3, "unexpected end-of-file"},
    {"ends_in_comment_before_header", "# no line end", flow_err_format, E_EOF, 1,
     "unexpected end-of-file"},
    {"ends_in_comment_where_row_owed", "Matrix: 3 by 2\nrow 0: 1 0\n# no line end", flow_err_format,
     E_FORMAT, 3, "incorrect format input"},
    {"ends_inside_the_keyword", "M", flow_err_format, E_EOF, 1,
     "termina antes do fim do cabeçalho \"Matrix: linhas by colunas\" (Meschach: unexpected "
     "end-of-file)"},
    {"ends_inside_the_keyword_after_a_comment", "# c\nMatri", flow_err_format, E_EOF, 2,
     "termina antes do fim do cabeçalho \"Matrix: linhas by colunas\" (Meschach: unexpected "
     "end-of-file)"},
    {"ends_after_the_row_count", "Matrix: 4", flow_err_format, E_FORMAT, 1,
     "termina antes do fim do cabeçalho \"Matrix: linhas by colunas\" (Meschach: incorrect "
     "format input)"},
    {"ends_after_the_header", "Matrix: 4 by 2", flow_err_format, E_FORMAT, 1,
     "termina antes de todas as linhas declaradas (Meschach: incorrect format input)"},
    {"lower_case_keyword", "matrix: 3 by 2\n", flow_err_format, E_FORMAT, 1,
     "incorrect format input"},
    {"byte_order_mark", "\xEF\xBB\xBFMatrix: 3 by 2\nrow 0: 1 0\n", flow_err_format, E_FORMAT, 1,
     "incorrect format input"},
    {"missing_column_count", "Matrix: 3 by\nrow 0: 1 0\n", flow_err_format, E_FORMAT, 2,
     "incorrect format input"},
    {"row_count_above_2001", rows_text(2002, 0, 2), flow_err_format, E_FORMAT, 1,
     "incorrect format input"},
    {"column_count_above_2001", "Matrix: 3 by 2002\n", flow_err_format, E_FORMAT, 1,
     "incorrect format input"},
    {"no_row_label", "Matrix: 3 by 2\nrow 0: 1 0\n1 2\n", flow_err_format, E_FORMAT, 3,
     "incorrect format input"},
    {"ends_where_row_owed", "Matrix: 3 by 2\nrow 0: 1 0\nrow 1: 2 1\n", flow_err_format, E_FORMAT,
     3, "incorrect format input"},
    {"ends_where_number_owed", "Matrix: 3 by 2\nrow 0: 1 0\nrow 1: 2", flow_err_format, E_INPUT, 3,
     "bad input file/device"},
    {"decimal_comma", "Matrix: 3 by 2\nrow 0: 1 0\nrow 1: 2,5 1\n", flow_err_format, E_FORMAT, 3,
     "incorrect format input"},
    {"comment_inside_a_row", "Matrix: 3 by 2\nrow 0: 1 # x\n 0\n", flow_err_format, E_FORMAT, 2,
     "incorrect format input"},
    {"letter_where_number_owed", "Matrix: 3 by 2\nrow 0: 1 0\nrow 1: x 1\n", flow_err_format,
     E_FORMAT, 3, "incorrect format input"},
    {"three_columns", rows_text(3, 3, 3), flow_err_contour, 0, 1, "3 colunas"},
    {"one_column", rows_text(3, 3, 1), flow_err_contour, 0, 1, "1 coluna;"},
    {"more_than_1000_rows", rows_text(1001, 1001, 2), flow_err_contour, 0, 1, "1001 linhas"},
    {"2001_rows", rows_text(2001, 2001, 2), flow_err_contour, 0, 1, "2001 linhas"},
    {"no_rows", "Matrix: 0 by 2\n", flow_err_contour, 0, 1, "não tem linhas"},
    {"first_x_infinite", "Matrix: 3 by 2\nrow 0: inf 0\nrow 1: 1 1\nrow 2: 2 0\n", flow_err_contour,
     0, 0, "não tem nós"},
    {"one_node", "Matrix: 1 by 2\nrow 0: 1 2\n", flow_err_contour, 0, 0, "1 nó;"},
    {"two_nodes", "Matrix: 2 by 2\nrow 0: 1 2\nrow 1: 3 4\n", flow_err_contour, 0, 0, "2 nós"},
    {"first_node_repeated_at_end",
     "Matrix: 4 by 2\nrow 0: 0 0\nrow 1: 0 1\nrow 2: 1 1\nrow 3: 0 0\n", flow_err_contour, 0, 0,
     "\"row 3\" e \"row 0\" são iguais"},
    {"equal_consecutive_nodes", "Matrix: 4 by 2\nrow 0: 0 0\nrow 1: 0 1\nrow 2: 0 1\nrow 3: 1 0\n",
     flow_err_contour, 0, 0, "\"row 1\" e \"row 2\" são iguais"},
    {"first_x_not_a_number", "Matrix: 3 by 2\nrow 0: nan 0\nrow 1: 1 1\nrow 2: 2 0\n",
     flow_err_contour, 0, 0, "o x da primeira linha não é um número"},
    {"y_not_a_number", "Matrix: 3 by 2\nrow 0: 1 0\nrow 1: 2 nan\nrow 2: 3 0\n", flow_err_contour,
     0, 0, "o y de \"row 1\" não é um número finito (nan)"},
    {"y_infinite", "Matrix: 3 by 2\nrow 0: 1 0\nrow 1: 2 1\nrow 2: 3 -inf\n", flow_err_contour, 0,
     0, "o y de \"row 2\" não é um número finito (-inf)"},
    {"x_minus_infinity", "Matrix: 3 by 2\nrow 0: 1 0\nrow 1: -inf 1\nrow 2: 3 0\n",
     flow_err_contour, 0, 0, "o x de \"row 1\" não é um número finito (-inf)"},
    {"nodes_whose_distance_underflows",
     "Matrix: 3 by 2\nrow 0: 0 1e-170\nrow 1: 1e-170 0\nrow 2: 1 1\n", flow_err_contour, 0, 0,
     "os nós \"row 0\" e \"row 1\" estão próximos demais: a distância entre eles dá zero"},
    {"nodes_whose_distance_overflows",
     "Matrix: 4 by 2\nrow 0: 0 0\nrow 1: 0 1e200\nrow 2: 1e200 1e200\nrow 3: 1e200 0\n",
     flow_err_contour, 0, 0,
     "os nós \"row 0\" e \"row 1\" estão distantes demais: a distância entre eles dá infinito"},
    {"midpoints_whose_distance_underflows",
     "Matrix: 4 by 2\nrow 0: 0 0\nrow 1: 2e-160 2e-160\nrow 2: 2e-160 0\nrow 3: 2e-170 2e-160\n",
     flow_err_contour, 0, 0,
     "os painéis que começam em \"row 0\" e \"row 2\" têm pontos médios que estão próximos "
     "demais"},
    {"midpoints_whose_distance_overflows",
     "Matrix: 6 by 2\nrow 0: 0 0\nrow 1: 1e154 1\nrow 2: 2e154 1\nrow 3: 3e154 0\n"
     "row 4: 2e154 -1\nrow 5: 1e154 -1\n",
     flow_err_contour, 0, 0,
     "os painéis que começam em \"row 0\" e \"row 2\" têm pontos médios que estão distantes "
     "demais"},
    {"two_panels_with_one_midpoint",
     "Matrix: 4 by 2\nrow 0: 0 0\nrow 1: 2 2\nrow 2: 2 0\nrow 3: 0 2\n", flow_err_contour, 0, 0,
     "\"row 0\" e \"row 2\" têm o mesmo ponto médio"},
};

void PrintTo(const bad_case &c, std::ostream *os) {
    *os << c.name;
}

class bad_file : public solver_test, public ::testing::WithParamInterface<bad_case> {};

// Every refusal leaves the contour loaded before it in place, and never takes long
// (Meschach on its own loops for ever on two of these files).
TEST_P(bad_file, is_refused_with_its_reason_and_keeps_the_earlier_contour) {
    const bad_case &c = GetParam();
    ASSERT_EQ(load_contour(write_file("good.mt", square_text).c_str()), flow_ok);
    // Kept to compare addresses later: a refusal must leave the very same matrix in place, not an
    // equal one rebuilt from the old nodes.
    const MAT *before = flow_model.nodes.get();

    const std::string path = write_file("bad.mt", c.text);
    // A steady clock, so that an adjustment of the system time during the load cannot distort the
    // limit.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(load_contour(path.c_str()), c.status);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    const flow_fault &f = flow_last_fault();
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(f.mes_code, c.mes_code);
    EXPECT_EQ(f.path, path);
    EXPECT_EQ(f.line, c.line);
    EXPECT_NE(f.message.find(c.words), std::string::npos) << f.message;
    EXPECT_EQ(flow_model.nodes.get(), before);
    EXPECT_EQ(flow_node_count(), 4);
}

INSTANTIATE_TEST_SUITE_P(format, bad_file, ::testing::ValuesIn(bad_cases),
                         [](const auto &p) { return std::string(p.param.name); });

// Meschach's own outcome for the file at path, in a child process: its error number (0
// when it read the matrix), or meschach_hangs when it was still reading after a tenth
// of a second of processor time (a read of these few bytes takes microseconds; a hang
// spins for ever).
constexpr int meschach_hangs = -1;

// Runs in a child because Meschach may spin without returning, and because its error flag, jump
// buffer and error count are process-wide; changes made in the child do not reach the loader under
// test. A result of -2 means the experiment itself failed, by fork, by wait or by some other death
// of the child, and says nothing about the file.
int meschach_outcome(const std::string &path) {
    const pid_t child = fork();
    if (child == 0) {
        // The first pair is the repeat interval, zero for a single shot; the second is 100,000
        // microseconds. ITIMER_VIRTUAL counts only user time spent by this process, so a busy
        // machine does not turn a slow read into a hang. It is set after the fork since a child
        // does not inherit timers, and SIGVTALRM ends the process by default.
        const itimerval spin{{0, 0}, {0, 100'000}};
        setitimer(ITIMER_VIRTUAL, &spin, nullptr);
        FILE *f = std::fopen(path.c_str(), "r");
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // which could otherwise print the test output twice.
        if (!f) _exit(255);
        // With this flag Meschach prints nothing and jumps to restart on an error, so setjmp
        // returns 0 on the first pass and the error number after a jump. That number then becomes
        // the exit status.
        set_err_flag(EF_SILENT);
        const int code = setjmp(restart);
        // A null matrix makes m_finput allocate one of the size in the header. It is not freed
        // because the process ends on the next line.
        if (code == 0) m_finput(f, nullptr);
        _exit(code);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -2;
    // Only the timer's signal counts as a hang; a crash by another signal falls through to -2.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGVTALRM) return meschach_hangs;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Every beginning of these files, cut at each byte, gives Meschach's own error, or none
// when Meschach reads the matrix; only where Meschach would read for ever (a file that
// ends inside a comment) does the loader answer on its own, with a format error.
const std::string truncated_files[] = {
    "# c\nMatrix: 3 by 2\nrow 0: 1 0\nrow 1: 2 1\nrow 2: 3 0\n",
    " \t# lead-in\n#\nMatrix:3by2 # after\n# own line\nrow 0:1 0 # x\nrow 1: 2 1 row 2: 3 0",
    "#\r\nMatrix: 3 by 2\r\nrow 0: 1 0\r\nrow 1:\t2 1 # x\r\n\r\n# y\r\nrow 2: 3 0\r\n# end",
};

// For each cut the child gives the expected outcome first, then the loader reads the same file.
// Three results are possible: Meschach hangs and the loader must give a format error; Meschach
// raises an error and the loader must report the same number; or Meschach reads the matrix, and a
// refusal must then come from the loader's check of the contour, with code 0.
TEST_F(solver_test, truncated_files_give_meschach_own_outcome) {
    int hangs = 0, compared = 0;
    for (const std::string &text : truncated_files) {
        // The bound is inclusive, so the cuts run from the empty file to the whole text.
        for (size_t cut = 0; cut <= text.size(); cut++) {
            const std::string part = text.substr(0, cut);
            SCOPED_TRACE(::testing::PrintToString(part));
            const std::string path = write_file("cut.mt", part);
            const int expected = meschach_outcome(path);
            ASSERT_NE(expected, -2);
            const int status = load_contour(path.c_str());
            const flow_fault &f = flow_last_fault();
            if (expected == meschach_hangs) {
                hangs++;
                EXPECT_EQ(status, flow_err_format);
            } else if (expected != 0) {
                compared++;
                EXPECT_EQ(status, flow_err_format);
                EXPECT_EQ(f.mes_code, expected) << f.message;
            } else if (status != flow_ok) {
                EXPECT_EQ(f.status, flow_err_contour); // the loader's own check
                EXPECT_EQ(f.mes_code, 0);
            }
        }
    }
    // The counters keep the test from passing without having tested anything, for instance if the
    // child stopped reporting hangs or errors.
    EXPECT_GT(hangs, 0);
    EXPECT_GT(compared, 100);
}

// The nodes of flow_model, or none.
std::vector<double> loaded_coordinates() {
    // Flat list x0, y0, x1, y1 and so on, which lets two loads be compared with one ==. With no
    // contour loaded the count is 0 and nodes is not touched.
    std::vector<double> xy;
    for (int i = 0; i < flow_node_count(); i++) {
        xy.push_back(flow_model.nodes->me[i][0]);
        xy.push_back(flow_model.nodes->me[i][1]);
    }
    return xy;
}

// The same bytes in memory load as the file holding them: every file of the tables above
// and every beginning of the truncated ones, with the same status, fault and nodes.
TEST_F(solver_test, bytes_in_memory_load_as_the_file_holding_them) {
    std::vector<std::string> texts;
    for (const good_case &c : good_cases) texts.emplace_back(c.text);
    for (const bad_case &c : bad_cases) texts.push_back(c.text);
    for (const std::string &text : truncated_files)
        for (size_t cut = 0; cut <= text.size(); cut++) texts.push_back(text.substr(0, cut));
    static const char with_nul[] = "Matrix: 3 by 2\nrow 0: 1 0\0 junk\nrow 1: 2 1\nrow 2: 3 0\n";
    // The explicit length carries the text past the inner NUL; built from the pointer alone, the
    // string would end at "row 0: 1 0". The 1 taken off is the literal's own terminator.
    texts.emplace_back(with_nul, sizeof with_nul - 1); // a NUL byte is read as the file's
    for (const std::string &text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        const std::string path = write_file("c.mt", text);
        // A refused load keeps the earlier contour, so without a reset before both loads the nodes
        // of a previous text, or those just read from the file, could pass for the result of this
        // one.
        flow_reset();
        const int from_file = load_contour(path.c_str());
        // A copy, since it must outlast the reset and the second load, which may record a fault of
        // its own.
        const flow_fault file_fault = flow_last_fault();
        const std::vector<double> file_nodes = loaded_coordinates();
        flow_reset();
        // The path is passed as the name of the bytes so that the path in both faults can be
        // compared as well.
        EXPECT_EQ(load_contour_text(path.c_str(), text), from_file);
        EXPECT_EQ(loaded_coordinates(), file_nodes);
        // Faults are compared only after a refusal; a successful load gives no fault of its own to
        // look at.
        if (from_file == flow_ok) continue;
        const flow_fault &f = flow_last_fault();
        EXPECT_EQ(f.status, file_fault.status);
        EXPECT_EQ(f.mes_code, file_fault.mes_code);
        EXPECT_EQ(f.path, file_fault.path);
        EXPECT_EQ(f.line, file_fault.line);
        EXPECT_EQ(f.message, file_fault.message);
    }
}

// check_contour_text answers as load_contour_text would and changes nothing, the solve
// included.
TEST_F(solver_test, checking_bytes_leaves_the_loaded_contour) {
    ASSERT_EQ(load_contour_text("quadrado", square_text), flow_ok);
    // Solves for the strengths, so that there is a solution for the checks below to disturb.
    ASSERT_EQ(set_free_stream(1.0, 0.0), flow_ok);
    const MAT *before = flow_model.nodes.get();
    const VEC *strengths = flow_model.source_strengths.get();
    // A valid contour of a different size: even when the answer is flow_ok, the loaded square must
    // stay.
    EXPECT_EQ(check_contour_text("outro", matrix_text(polygon_nodes(7, 3.0))), flow_ok);
    // Reads without error and fails late, when the midpoints of panels 0 and 2 prove to be 2e154
    // apart and the square of that overflows. A refusal at that stage must leave the model alone
    // too.
    const std::string far = "Matrix: 6 by 2\nrow 0: 0 0\nrow 1: 1e154 1\nrow 2: 2e154 1\n"
                            "row 3: 3e154 0\nrow 4: 2e154 -1\nrow 5: 1e154 -1\n";
    EXPECT_EQ(check_contour_text("longe", far), flow_err_contour);
    // The last fault is the one thing a check does update, under the name given to it.
    EXPECT_EQ(flow_last_fault().path, "longe");
    EXPECT_NE(flow_last_fault().message.find("distantes demais"), std::string::npos);
    EXPECT_EQ(flow_model.nodes.get(), before);
    EXPECT_EQ(flow_model.source_strengths.get(), strengths);
    EXPECT_EQ(flow_node_count(), 4);
}

TEST_F(solver_test, fault_text_names_file_and_line) {
    const std::string path = write_file("bad.mt", "Matrix: 3 by 2\nrow 0: 1,0\n");
    ASSERT_EQ(load_contour(path.c_str()), flow_err_format);
    EXPECT_EQ(flow_fault_text(flow_last_fault()),
              path + ":2: formato incorreto (Meschach: incorrect format input)");
}

TEST_F(solver_test, unopenable_files_return_minus_one_and_keep_the_contour) {
    ASSERT_EQ(load_contour(write_file("good.mt", square_text).c_str()), flow_ok);
    EXPECT_EQ(load_contour((dir_ / "missing.mt").string().c_str()), flow_err_open);
    // On Linux a folder can be opened for reading with fopen and fails only when read, so a
    // successful open is not enough to tell it from a file.
    EXPECT_EQ(load_contour(dir_.string().c_str()), flow_err_open); // a folder
    EXPECT_EQ(flow_node_count(), 4);
    EXPECT_EQ(node_y(1), 1.0);
}

TEST_F(solver_test, a_new_contour_drops_strengths_solved_for_the_old_one) {
    ASSERT_EQ(load_contour(write_file("a.mt", square_text).c_str()), flow_ok);
    ASSERT_EQ(set_free_stream(1.0, 0.0), flow_ok);
    ASSERT_TRUE(flow_solved());
    // Again four nodes, so the old strengths would still fit in size; they must be dropped because
    // the geometry changed, not because the count did.
    ASSERT_EQ(load_contour(write_contour("b.mt", polygon_nodes(4, 3.0)).c_str()), flow_ok);
    EXPECT_FALSE(flow_solved());
    EXPECT_EQ(flow_model.source_strengths, nullptr);
    // A file that fails to open changes nothing, the solve included.
    ASSERT_EQ(set_free_stream(1.0, 0.0), flow_ok);
    EXPECT_EQ(load_contour("/nonexistent/x.mt"), flow_err_open);
    EXPECT_TRUE(flow_solved());
}

TEST_F(solver_test, many_faults_in_a_row_do_not_end_the_process) {
    // Meschach counts the errors it raises and exits at the hundredth.
    const std::string path = write_file("bad.mt", "Matrix: 3 by 2\nrow 0: x\n");
    // 150 rounds go well past that hundredth error. If the count were left to grow, the whole test
    // program would exit here instead of failing an assertion. One file serves for all the rounds,
    // since each load raises the error again.
    for (int i = 0; i < 150; i++) ASSERT_EQ(load_contour(path.c_str()), flow_err_format);
}

} // namespace
