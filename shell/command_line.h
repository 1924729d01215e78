// command_line.h -- the command line of the program calverin: its options, read from one
// table that also makes the --help text, and the one contour file it may start with.
#pragma once

#include <string>

// What a command line asks for.
constexpr int command_dialog = 0;  // run the dialog, with the file when one is named
constexpr int command_help = 1;    // print command_usage() and end
constexpr int command_version = 2; // print the version and end
constexpr int command_bad = -1;    // a usage error, said in error

struct command_request {
    int action = command_dialog;
    char *file = nullptr; // the contour to start with, as given: an element of argv
    std::string error;    // for command_bad: what is wrong, one sentence without the name
};

// parse_command_line: reads argv[1] to argv[argc - 1] as the GNU tools do: first the
// options wherever they stand (up to a "--", which ends them), each long one also by an
// unambiguous abbreviation (--vers) and short ones also grouped (-hV); then the operands.
// The first of --help and --version asks for itself, whatever follows; an option that
// is none of the table's, a long option given a value (--help=x), a second file, an
// empty name and "-" (the dialog reads no standard input) are usage errors, the first
// one met said. Qt's own options (-platform, -display, ...) are not among them. Changes
// nothing; argv must outlive the result.
command_request parse_command_line(int argc, char **argv);

// command_usage: the text of --help, in Portuguese or the user's language (made once, at the
// first call: after i18n_init), ending with a newline.
const std::string &command_usage();
