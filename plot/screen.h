// screen.h -- the screen device: a display list shown in the plot window until dismissed,
// through the window module (screen_window.h), loaded the first time it is needed.
#pragma once

#include "device.h"
#include "display.h"

#include <string>

// screen_named: true when the environment names a display for Qt: DISPLAY,
// WAYLAND_DISPLAY or QT_QPA_PLATFORM set and not empty. Without one Qt ends the process
// with an abort when a QApplication is made, so a front end asks this first. Loads nothing.
bool screen_named();

// screen_module_file: the window module the first screen call loads, calverin-screen.so:
// the file set by screen_use_module, else the one in the module folder beside the
// program (bin/../<libdir>/calverin, which holds for the build tree and any install
// prefix), else the one in the folder the build was configured to install it to. A
// program linked with the window itself (the dialog) loads none, whatever this says.
std::string screen_module_file();

// screen_use_module: makes path the module's file for the rest of the run, for a program
// that does not lie beside it (a test). Before the first call that loads the module;
// changes nothing once it has been loaded, or has failed to load.
void screen_use_module(const char *path);

// screen_application: while it lives, a QApplication for the plot window in a program that
// has none (calverin-batch): open makes it through the module, the destructor ends it.
struct screen_application {
    screen_application() = default;
    screen_application(const screen_application &) = delete;
    screen_application &operator=(const screen_application &) = delete;
    ~screen_application();

    // open: loads the window module and, unless the process has a QApplication, makes one
    // from argc and argv (argv must outlive the object); a display must be named
    // (screen_named) first. Returns plot_ok, or plot_err_display with error set when the
    // module cannot be loaded. QApplication sets every category of the locale from the
    // environment: LC_NUMERIC is the caller's to set back.
    int open(int argc, char **argv, std::string &error);

  private:
    int argc_ = 0; // the QApplication keeps a reference to its argc
    bool made_ = false;
};

// screen_check: plot_ok when a plot window can be shown (the window module loads, a
// QApplication exists and has a screen), else plot_err_display with error set.
int screen_check(std::string &error);

// screen_show: shows d in the window screen_fit (screen_window.h) gives for the primary
// screen's available area (the desktop less its panels) and the window's frame, captioned
// "DISLIN 1 / Click MB2 to continue ...", and returns once the right mouse button has
// been released in it, Escape has been pressed in it or it has been closed; runs a nested
// event loop meanwhile. The window repaints from d through the driver of window device
// dev; d must live until the call returns. Returns plot_ok, or plot_err_display (error
// set) when no window can be shown.
int screen_show(const display_list &d, const device_record &dev, std::string &error);
