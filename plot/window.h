// window.h -- the picture's window in plane units, made once per run from the device's
// scale and handed to the axis system and to the tracers.
//
// Design note. The window is fixed at x from -150 to 150 and y from -90 to 90, divided by
// the device's scale. The axis system takes the quotients rounded to float; the tracers
// test x and the seeds' y against the unrounded quotients and start from the rounded
// ones, so both forms are kept.
#pragma once

struct plot_window {
    double half_width;  // 150 / scale: a streamline ends once x is no longer below it
    double half_height; // 90 / scale: the seeds stay below it
    float x_from, x_to; // -150 / scale and 150 / scale as floats; x_from is every seed's x
    float y_from, y_to; // -90 / scale and 90 / scale as floats; y_from is the lowest seed
    float label_step;   // 20 / scale as a float: the distance between two labels
};

// window_for_scale: the window of a device of the given scale (greater than 0).
plot_window window_for_scale(float scale);
