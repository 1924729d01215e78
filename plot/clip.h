// clip.h -- streamline segments cut at the body's outline, so that only what lies outside
// the body is drawn.
#pragma once

#include "segment.h"

#include <vector>

// The outline as it is drawn: the nodes rounded to float, held in double, with their box.
struct clip_outline {
    std::vector<double> x, y;
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

// clip_outline_of: the outline through the n points (x, y), closed from the last point
// back to the first; any direction and any crossings. n 0 gives an empty outline, which
// contains nothing.
clip_outline clip_outline_of(const float *x, const float *y, int n);

// clip_drawn_body: the outline of the loaded contour as the picture draws it (each node
// rounded to float); empty when no contour is loaded.
clip_outline clip_drawn_body();

// clip_contains: whether (x, y) lies inside the outline by the non-zero winding rule (a
// point that the outline winds round, in either direction, any number of times). For a
// point on the outline itself either answer may come.
bool clip_contains(const clip_outline &outline, double x, double y);

// clip_segments: appends to out (not emptied) the parts of the segments in `in` that lie
// outside the outline, in order. A segment that the outline neither crosses nor contains
// is appended unchanged; one wholly inside is left out; one that crosses the outline
// gives its outside pieces, each cut where the segment meets an edge (found in double,
// rounded to float), with the segment's own ends kept where they lie outside. Points
// closer than a billionth of the segment's length along it count as one, so that a
// segment through a node or ending on the outline is not split there.
void clip_segments(const clip_outline &outline, const std::vector<plot_segment> &in,
                   std::vector<plot_segment> &out);
