// crossing.h -- whether a closed polygon meets itself, decided exactly.
// Used to warn about a contour whose outline crosses itself; internal to the solver.
#pragma once

#include "mesch.h"

// Two edges of a polygon, by the index of the node each starts at; first < second.
struct edge_pair {
    int first = 0;
    int second = 0;
};

// find_crossing: looks for two edges of the closed polygon `nodes` (n x 2: x, y; edge i
// runs from node i to node i + 1, edge n - 1 back to node 0) that have a point in common
// besides the node two neighbouring edges share: edges that cross, touch, or overlap
// along a line. Takes n >= 3 finite nodes, no two consecutive ones equal. Returns true
// and sets out to the first such pair in the order (first, second), or returns false
// and leaves out alone. The answer is exact for any finite coordinates: no rounding,
// overflow or underflow can change it. Time O(n^2); changes nothing else.
bool find_crossing(const MAT *nodes, edge_pair &out);
