// status.h -- the status codes of plot/: plot_ok, or a named negative code per failure.
// Every file of the folder returns these; the one-line message travels beside the code.
#pragma once

constexpr int plot_ok = 0;
constexpr int plot_err_unsolved = -20; // no solve for the loaded contour: nothing drawn
constexpr int plot_err_output = -21;   // the output file cannot be created or written
constexpr int plot_err_versions = -22; // every version of the output file name is taken
constexpr int plot_err_display = -23;  // no screen to open the plot window on
constexpr int plot_err_device = -24;   // no such device, or PLplot lacks its driver
constexpr int plot_err_memory = -25;   // memory ran out while the picture was made
