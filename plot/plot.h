// plot.h -- the picture of one plot run: page, axis system, title, body and streamlines.
#pragma once

#include <string>

// Output devices. The first three are the dialog's choices.
constexpr int device_screen = 0;     // a window on the screen
constexpr int device_postscript = 1; // dislin.psc in the current directory
constexpr int device_pdf = 2;        // dislin.pdf in the current directory

// Status codes of a plot run.
constexpr int plot_ok = 0;
constexpr int plot_err_unsolved = -20; // no solve for the loaded contour: nothing drawn
constexpr int plot_err_output = -21;   // the output file cannot be created or written
constexpr int plot_err_versions = -22; // every version of the output file name is taken
constexpr int plot_err_display = -23;  // no screen to open the plot window on

// plot_flow: one plot run on output_device with path as the title. Requires a loaded
// contour and a solve for it (set_free_stream). Returns plot_ok once the picture is
// complete (for the screen, once the user has dismissed the window; for a file, once
// it is written and closed), or one of the codes above with plot_last_error() telling
// what went wrong; the process never ends here.
int plot_flow(int output_device, const char *path);

// The message of the last failed plot run, one line in Portuguese.
const std::string &plot_last_error();

// The file the last successful plot run wrote, empty for the screen.
const std::string &plot_last_output();
