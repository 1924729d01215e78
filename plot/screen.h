// screen.h -- the plot window: a display list shown on the screen until dismissed.
#pragma once

#include "device.h"
#include "display.h"

#include <QRect>

#include <string>

// screen_named: true when the environment names a display for Qt: DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM set and not empty. Without one Qt ends the process
// with an abort when a QApplication is made, so a front end asks this first.
bool screen_named();

// screen_check: plot_ok when a plot window can be shown (a QApplication exists and has a
// screen), else plot_err_display with error set.
int screen_check(std::string &error);

// screen_fit: the client area of the largest window with the page's proportions whose
// frame (the client area plus the margins left, top, right and bottom, in pixels) fits in
// available, the whole frame centred on it. Never smaller than one pixel each way.
QRect screen_fit(const QRect &available, int left, int top, int right, int bottom);

// screen_show: shows d in the window screen_fit gives for the primary screen's available
// area (the desktop less its panels) and the window's frame, captioned "DISLIN 1 / Click
// MB2 to continue ...", and returns once the right mouse button has been released in it,
// Escape has been pressed in it or it has been closed; runs a nested event loop
// meanwhile. The window repaints from d through the driver of window device dev; d must
// live until the call returns. Returns plot_ok, or plot_err_display (error set) when no
// window can be shown.
int screen_show(const display_list &d, const device_record &dev, std::string &error);
