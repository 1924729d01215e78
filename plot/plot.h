// plot.h -- the picture of one plot run: page, axis system, title, body and streamlines.
#pragma once

#include <string>
#include <vector>

// Output devices. The first three are the dialog's choices.
constexpr int device_screen = 0;     // a window on the screen
constexpr int device_postscript = 1; // dislin.psc in the current directory
constexpr int device_pdf = 2;        // dislin.pdf in the current directory
// Two more for the batch tool.
constexpr int device_png = 3; // dislin.png: the screen's picture as a raster image
constexpr int device_svg = 4; // dislin.svg: the PostScript page as SVG

// Status codes of a plot run.
constexpr int plot_ok = 0;
constexpr int plot_err_unsolved = -20; // no solve for the loaded contour: nothing drawn
constexpr int plot_err_output = -21;   // the output file cannot be created or written
constexpr int plot_err_versions = -22; // every version of the output file name is taken
constexpr int plot_err_display = -23;  // no screen to open the plot window on
constexpr int plot_err_device = -24;   // no such device, or PLplot lacks its driver

// plot_flow: one plot run on output_device with path as the title. Requires a loaded
// contour and a solve for it (set_free_stream). Returns plot_ok once the picture is
// complete (for the screen, once the user has dismissed the window; for a file, once
// it is written and closed), or one of the codes above with plot_last_error() telling
// what went wrong; the process never ends here.
int plot_flow(int output_device, const char *path);

// plot_flow_to: plot_flow writing the file to output_path instead of a versioned name in
// the current directory, as output_create_named does: a file there is replaced only by
// the complete picture. output_path nullptr is plot_flow. Ignored for the screen.
int plot_flow_to(int output_device, const char *path, const char *output_path);

// plot_flow_traced: plot_flow_to with `trace` drawing the streamlines in place of the
// tracer's own trace_streamlines, so that two tracers can be timed in whole plot runs.
using streamline_tracer = void (*)(float scale);
int plot_flow_traced(int output_device, const char *path, const char *output_path,
                     streamline_tracer trace);

// plot_window_of: the plot window of output_device in plane units, x from -half_width
// to half_width and y from -half_height to half_height, as the picture's axis system
// spans it. Returns plot_ok, or plot_err_device (both left alone) for no such device.
int plot_window_of(int output_device, float &half_width, float &half_height);

// One drawn segment of a streamline, in plane units: from (x0, y0) to (x1, y1).
// streamline counts the seeds from the bottom one, 0.
struct plot_segment {
    int streamline;
    float x0, y0, x1, y1;
};

// The segments the last plot run drew, in drawing order: the streamlines' segments cut
// at the body's outline, only what lies outside it; empty when the run stopped before
// tracing.
const std::vector<plot_segment> &plot_last_segments();

// The message of the last failed plot run, one line in Portuguese.
const std::string &plot_last_error();

// The file the last successful plot run wrote, empty for the screen.
const std::string &plot_last_output();
