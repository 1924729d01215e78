// render.h -- drawing a display list through PLplot's cairo devices.
// The only part of the project that sees PLplot.
#pragma once

#include "layer.h"

#include <string>
#include <vector>

// render_available: plot_ok when PLplot offers the device named plplot_device (such as
// "pscairo"), else plot_err_device with error set. PLplot asks on standard input for a
// device it cannot find, so every device is looked up here before it is used.
int render_available(const char *plplot_device, std::string &error);

// render_file: draws d on a landscape page of width x height device units (points for
// PostScript, PDF and SVG, pixels for PNG) through plplot_device and returns the file's
// bytes in bytes. The page is scaled to fit with one scale on both axes. Returns plot_ok
// or plot_err_device with error set.
int render_file(const display_list &d, const char *plplot_device, int width, int height,
                std::string &bytes, std::string &error);

// render_image: draws d into rgba, an image of width x height pixels, 4 bytes each (red,
// green, blue, alpha), rows from the top, through memcairo. Returns plot_ok or
// plot_err_device with error set.
int render_image(const display_list &d, int width, int height, std::vector<unsigned char> &rgba,
                 std::string &error);
