// render.h -- drawing a display list through PLplot's cairo devices.
// The only part of the project that sees PLplot.
#pragma once

#include "device.h"
#include "display.h"

#include <string>
#include <vector>

// render_available: plot_ok when PLplot offers the driver (a device's driver), else
// plot_err_device with error set. PLplot asks on standard input for a driver it cannot
// find, so every driver is looked up here before it is used.
int render_available(const char *driver, std::string &error);

// render_prepare: makes ready what drawing through driver needs, for a run to call before
// it makes its output (render.cpp's design note): loads PLplot's module of the driver and
// keeps it loaded, starts fontconfig and lists its fonts, starts a thread, and takes the
// drawing's room in the address space until render_file or render_image starts. What
// cannot be had is then reported here instead of ending the process later inside those
// libraries. Returns plot_ok; plot_err_device with error set when PLplot lacks the
// driver, its module cannot be loaded, fontconfig cannot start or finds no font;
// plot_err_memory when no thread can start, or memory or address space runs short.
int render_prepare(const char *driver, std::string &error);

// render_file: draws d on the landscape page of file device dev (its width x height in
// device units) through its driver and returns the file's bytes in bytes. The page is
// scaled to fit with one scale on both axes. Returns plot_ok or plot_err_device with
// error set.
int render_file(const display_list &d, const device_record &dev, std::string &bytes,
                std::string &error);

// render_image: draws d into rgba, an image of width x height pixels, 4 bytes each (red,
// green, blue, alpha), rows from the top, through the driver of window device dev.
// Returns plot_ok or plot_err_device with error set.
int render_image(const display_list &d, const device_record &dev, int width, int height,
                 std::vector<unsigned char> &rgba, std::string &error);
