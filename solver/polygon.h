// polygon.h -- the signed area of a closed polygon: the loader's orientation warning and
// the contour tool's orientation both ask it.
#pragma once

#include <span>

// signed_area: the area enclosed by the closed polygon through the points (xy[2i],
// xy[2i+1]), the last joined to the first; positive when they run counter-clockwise, 0
// for fewer than 3 points, NaN when a coordinate is not finite. The sign is right for any
// finite coordinates, however large or small: an area beyond the largest double is
// infinite and one below the smallest is the smallest double, each with its sign.
double signed_area(std::span<const double> xy);
