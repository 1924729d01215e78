// screen.h -- the plot window: a display list shown on the screen until dismissed.
#pragma once

#include "layer.h"

#include <string>

// screen_check: plot_ok when a plot window can be shown (a QApplication exists and has a
// screen), else plot_err_display with error set.
int screen_check(std::string &error);

// screen_show: shows d in a window as wide as the screen with the page's proportions,
// captioned "DISLIN 1 / Click MB2 to continue ...", and returns once the right mouse
// button has been released in it or it has been closed; runs a nested event loop
// meanwhile. The window repaints from d, which must live until the call returns.
// Returns plot_ok, or plot_err_display (error set) when no window can be shown.
int screen_show(const display_list &d, std::string &error);
