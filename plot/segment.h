// segment.h -- one drawn piece of a streamline, as the tracers make it and the picture
// draws it.
#pragma once

// From (x0, y0) to (x1, y1), in plane units. streamline counts the seeds from the bottom
// one, 0.
struct plot_segment {
    int streamline;
    float x0, y0, x1, y1;
};
