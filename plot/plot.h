// plot.h -- one plot run: page, axis system, title, body and streamlines on one device.
// The top of plot/: it uses the tracer and the layer, which use the devices.
#pragma once

#include "device.h"
#include "display.h"
#include "segment.h"
#include "status.h"
#include "tracer.h"
#include "window.h"

#include <exception>
#include <string>
#include <vector>

// What a plot run made: its status (plot_ok or a plot_err_* code of status.h) with the
// message when it failed (one line in Portuguese), the file written (empty for the
// screen), the display list as drawn and the streamlines' segments in drawing order,
// cut at the body's outline: only what lies outside it. A failed run holds nothing but
// its status and message.
struct plot_result {
    int status = plot_ok;
    std::string error;
    std::string output;
    display_list display;
    std::vector<plot_segment> segments;
};

// The tracer a run traces the streamlines with, before they are cut at the body:
// trace_segments, or another one that makes the same segments (plain_trace_segments) so
// that two can be timed in whole runs.
using streamline_tracer = void (*)(const plot_window &window, std::vector<plot_segment> &out);

// plot_run: one plot run on output_device (device.h) with path as the title. Requires a
// loaded contour and a solve for it (set_free_stream). Writes the file to output_path
// instead of a versioned name in the current directory unless output_path is nullptr,
// as output_create_named does: a file there is replaced only by the complete picture;
// ignored for the screen. Returns its result with status plot_ok once the picture is
// complete (for the screen, once the user has dismissed the window; for a file, once it
// is written and given its name). Never throws: memory or another resource of the
// process running out is plot_err_memory; a failed run leaves no file of its own
// behind, and the process never ends here.
plot_result plot_run(int output_device, const char *path, const char *output_path = nullptr,
                     streamline_tracer trace = trace_segments);

// The flow models a picture shows.
constexpr int plot_model_sources = 0; // the source model of flow_model (set_free_stream)
constexpr int plot_model_lift = 1;    // the lifting model of lift_model (lift_solve), at its
                                      // angle of attack

// What a plot run draws, and where.
struct plot_request {
    int device = -1;                   // the output device (device.h)
    const char *path = nullptr;        // the title: the contour's name
    const char *output_path = nullptr; // the file, as plot_run's output_path; nullptr for a
                                       // versioned name in the current directory
    int model = plot_model_sources;    // plot_model_sources or plot_model_lift
};

// plot_run: the plot run of request. For the source model as plot_run above with
// trace_segments. For the lifting model (which requires lift_model to hold a solution of the
// loaded contour, lift_current) the picture of the wind frame: the body turned nose up by the
// angle of attack (lift_to_wind), so that the free stream runs along x and the window fills
// as at zero incidence, its streamlines traced through lift_trace_field (trace_field.h) by
// trace_field_segments and cut at the turned body; the title's second line names the model,
// the angle, Cl and Cm. Fails as plot_run does, and with plot_err_unsolved for a model that
// is not solved for the loaded contour or is unknown.
plot_result plot_run(const plot_request &request);

// plot_model_line: the title's line that names the model of a plot run: for the lifting
// model its angle of attack, Cl and Cm from lift_model; empty for the source model.
std::string plot_model_line(int model);

// plot_failure_of: the result of a plot run (plot_run, plot_cp) that threw e, the one rule
// of both: status plot_err_memory with "memória insuficiente para o desenho" for
// std::bad_alloc, else "recursos insuficientes para o desenho: " and the reason: the C
// library's words (c_library_reason) for a std::system_error of an errno value, e.what()
// for any other exception.
plot_result plot_failure_of(const std::exception &e);

// plot_flow: plot_run into a versioned file name (or on the screen), keeping the result
// for plot_last_run(). Returns its status. The first form draws the source model; the second
// the request's model, to the request's file.
int plot_flow(int output_device, const char *path);
int plot_flow(const plot_request &request);

// The result of the last plot_flow: the message a front end shows when it failed.
const plot_result &plot_last_run();
