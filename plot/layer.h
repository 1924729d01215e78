// layer.h -- the plotting layer: device, page, axis system, texts and lines of one plot run.
// Every operation records into a display list; disfin hands the list to the device.
//
// Design note. A plot run goes through three levels: closed (before disini and after
// disfin), open (after disini: page settings) and axes (after graf: plane coordinates).
// An operation called at a level where it has no meaning does nothing. Nothing is drawn
// while the run is open: disfin draws the finished list through PLplot (a file device)
// or shows it in a window (the screen), so that every device draws the same list and the
// window can repaint from it. The list stays readable until the next disini.
#pragma once

#include <string>
#include <vector>

// Page size of DIN A4 landscape, in page units of 0.1 mm.
constexpr int page_width = 2970;
constexpr int page_height = 2100;

// A polyline. Page units run from the page's upper-left corner with y growing downwards;
// plane units are those of the axis system, and such lines are cut at the axis system.
struct display_line {
    bool plane = false;  // coordinates in plane units rather than page units
    bool closed = false; // the last point is joined to the first
    std::vector<double> x, y;
};

// A text, its reference point in page units. justify places the reference point at the
// text's left end (0), centre (0.5) or right end (1), halfway up the text.
struct display_text {
    double x = 0, y = 0;
    double height = 0;  // page units
    double angle = 0;   // degrees, counter-clockwise
    double justify = 0; // 0 left, 0.5 centre, 1 right
    std::string text;   // UTF-8
};

// The axis system as graf set it up.
struct display_axes {
    int x = 0, y = 0; // lower-left corner, page units
    int length_x = 0, length_y = 0;
    float x_from = 0, x_to = 0; // plane window along x
    float y_from = 0, y_to = 0; // and along y
};

struct display_list {
    std::string device;    // metafl's keyword
    std::string font;      // font family of every text, empty for the default
    bool has_axes = false; // graf has run
    display_axes axes;
    std::vector<display_line> lines;
    std::vector<display_text> texts;
};

// page_of_plane: the page position of plane point (x, y) in the axis system of d.
void page_of_plane(const display_list &d, double x, double y, double &page_x, double &page_y);

// The operations, in the order a plot run calls them. Their text arguments are
// zero-terminated, UTF-8 or else ISO 8859-1; axis selections are strings of the letters
// x and y.

// metafl: selects the device: "cons" (screen window), "post" (PostScript), "pdf",
// "png" (a raster image of the screen picture) or "svg". Before disini.
void metafl(const char *keyword);
// setfil: writes the file to path instead of a versioned name in the current directory.
// Before disini; a run forgets it at disfin.
void setfil(const char *path);
// setpag: the page format; "da4l" (DIN A4 landscape) is the one page there is.
void setpag(const char *format);
// disini: starts a plot run with the default axis, text and pen settings. A file device
// creates its output file now, exclusively. Returns plot_ok, or plot_err_output,
// plot_err_versions, plot_err_display or plot_err_device with layer_error() set; the
// run is then not open.
int disini();
// pagera: a line frame along the border of the page.
void pagera();
// hwfont: every text in the device's own font (Times New Roman on the screen, Times
// elsewhere).
void hwfont();
// axspos / axslen: lower-left corner and lengths of the axis system, in page units.
void axspos(int x, int y);
void axslen(int length_x, int length_y);
// name: the title of the given axes.
void name(const char *text, const char *axes);
// labdig: decimals of the labels of the given axes; -1 for whole numbers without a
// point, each rounded half away from zero. The default is 1.
void labdig(int digits, const char *axes);
// ticks: ticks between neighbouring labels (the label step divided into that many
// parts) on the given axes.
void ticks(int count, const char *axes);
// titlin: line `line` (1 to 4) of the title block.
void titlin(const char *text, int line);
// graf: draws the axis system (frame, ticks, labels, axis titles) for the window
// x_from..x_to, y_from..y_to with labels from x_first (y_first) every x_step (y_step),
// and from then on maps plane coordinates onto it.
void graf(float x_from, float x_to, float x_first, float x_step, float y_from, float y_to,
          float y_first, float y_step);
// title: draws the title block centred above the axis system.
void title();
// rlarea: the closed outline through n plane points.
void rlarea(const float *x, const float *y, int n);
// curve: the polyline through n plane points.
void curve(const float *x, const float *y, int n);
// disfin: ends the run. A file device draws the list and writes the file; the screen
// shows it in a window and returns when the window has been dismissed (right mouse
// button released in it, or closed). Returns plot_ok or a plot_err_* code with
// layer_error() set (a file that failed is removed).
int disfin();

// The display list of the current or last run.
const display_list &layer_display();
// The message of the last failing disini or disfin, one line in Portuguese.
const std::string &layer_error();
// The file the last run wrote, empty for the screen.
const std::string &layer_output();
