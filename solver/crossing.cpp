// crossing.cpp -- the exact search for two edges of a closed polygon that meet.
// Design note. Every decision rests on comparisons of coordinates and on the sign of
// orient(a, b, c) = (b - a) x (c - a). The sign is first taken from the plain double
// formula with Shewchuk's error bound; where the bound cannot vouch for it (a result
// near zero, an overflow, an underflow) it is computed exactly, as the sum of the six
// products of coordinates that make up the determinant, in a fixed-point integer wide
// enough for every product of two doubles.
#include "crossing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

struct point {
    double x, y;
};

// A fixed-point integer of limbs * 64 bits, bit 0 worth 2^-lowest_bit: wide enough for
// the product of any two finite doubles (2^-2252 to 2^2048) and for sums of a few.
class wide_sum {
  public:
    static constexpr int limbs = 72;
    static constexpr int lowest_bit = 2304;

    // Adds the magnitude m * 2^e (m below 2^106).
    void add(unsigned __int128 m, int e) {
        const int at = e + lowest_bit;
        int limb = at / 64;
        const int shift = at % 64;
        const auto lo = static_cast<uint64_t>(m);
        const auto hi = static_cast<uint64_t>(m >> 64);
        uint64_t parts[3];
        parts[0] = lo << shift;
        parts[1] = shift ? (hi << shift) | (lo >> (64 - shift)) : hi;
        parts[2] = shift ? hi >> (64 - shift) : 0;
        unsigned __int128 carry = 0;
        for (int k = 0; limb < limbs && (k < 3 || carry != 0); k++, limb++) {
            const unsigned __int128 s =
                static_cast<unsigned __int128>(v_[limb]) + (k < 3 ? parts[k] : 0) + carry;
            v_[limb] = static_cast<uint64_t>(s);
            carry = s >> 64;
        }
    }

    // -1, 0 or 1 as this is below, equal to or above other.
    int compare(const wide_sum &other) const {
        for (int k = limbs - 1; k >= 0; k--)
            if (v_[k] != other.v_[k]) return v_[k] < other.v_[k] ? -1 : 1;
        return 0;
    }

  private:
    uint64_t v_[limbs] = {};
};

// A finite double's magnitude as m * 2^e with m an integer below 2^53.
void split(double d, uint64_t &m, int &e) {
    int exp = 0;
    const double f = std::frexp(std::fabs(d), &exp);
    m = static_cast<uint64_t>(std::ldexp(f, 53));
    e = exp - 53;
}

// The sign of sum over terms of sign * u * v, computed exactly.
struct product_term {
    int sign;
    double u, v;
};

int exact_sign(const product_term (&terms)[6]) {
    wide_sum positive, negative;
    for (const product_term &t : terms) {
        if (t.u == 0.0 || t.v == 0.0) continue;
        uint64_t mu = 0, mv = 0;
        int eu = 0, ev = 0;
        split(t.u, mu, eu);
        split(t.v, mv, ev);
        const bool plus = (t.sign > 0) == ((t.u < 0) == (t.v < 0));
        (plus ? positive : negative).add(static_cast<unsigned __int128>(mu) * mv, eu + ev);
    }
    return positive.compare(negative);
}

// The sign of (b - a) x (c - a): 1 when a, b, c turn counter-clockwise, -1 clockwise,
// 0 when they lie on one line.
int orient(point a, point b, point c) {
    const double left = (a.x - c.x) * (b.y - c.y);
    const double right = (a.y - c.y) * (b.x - c.x);
    const double det = left - right;
    const double sum = std::fabs(left) + std::fabs(right);
    // Shewchuk's bound for the plain formula, widened by what underflow can lose.
    constexpr double eps = DBL_EPSILON / 2;
    const double bound = (3.0 + 16.0 * eps) * eps * sum + 8 * DBL_TRUE_MIN;
    if (std::isfinite(sum) && std::fabs(det) > bound) return det > 0 ? 1 : -1;
    const product_term terms[6] = {{1, a.x, b.y},  {-1, a.x, c.y}, {1, b.x, c.y},
                                   {-1, b.x, a.y}, {1, c.x, a.y},  {-1, c.x, b.y}};
    return exact_sign(terms);
}

// The coordinates are finite, so std::min and std::max, which the compiler keeps inline
// (fmin and fmax are library calls), give every comparison below the same answer; -0 and
// +0, the only values they may pick differently, compare as equal.

// r within the box that p and q span.
bool in_box(point p, point q, point r) {
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
}

// Segments pq and rs, whose boxes meet, have a point in common.
bool segments_meet(point p, point q, point r, point s) {
    const int d1 = orient(r, s, p), d2 = orient(r, s, q);
    const int d3 = orient(p, q, r), d4 = orient(p, q, s);
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    return (d1 == 0 && in_box(r, s, p)) || (d2 == 0 && in_box(r, s, q)) ||
           (d3 == 0 && in_box(p, q, r)) || (d4 == 0 && in_box(p, q, s));
}

// Edges ab and bc, which share b, have more than b in common: they lie on one line and
// one folds back over the other.
bool neighbours_overlap(point a, point b, point c) {
    return orient(a, b, c) == 0 && (in_box(a, b, c) || in_box(b, c, a));
}

} // namespace

bool find_crossing(const MAT *nodes, edge_pair &out) {
    const int n = static_cast<int>(nodes->m);
    auto node = [nodes, n](int i) {
        const Real *row = nodes->me[i % n];
        return point{row[0], row[1]};
    };
    for (int i = 0; i < n; i++) {
        const point a = node(i), b = node(i + 1);
        const double x_min = std::min(a.x, b.x), x_max = std::max(a.x, b.x);
        const double y_min = std::min(a.y, b.y), y_max = std::max(a.y, b.y);
        point r = b;
        for (int j = i + 1; j < n; j++) {
            const point s = node(j + 1);
            bool meet = false;
            if (j == i + 1)
                meet = neighbours_overlap(a, r, s);
            else if (i == 0 && j == n - 1)
                meet = neighbours_overlap(r, a, b);
            else if (!(x_max < std::min(r.x, s.x) || std::max(r.x, s.x) < x_min ||
                       y_max < std::min(r.y, s.y) || std::max(r.y, s.y) < y_min))
                meet = segments_meet(a, b, r, s); // the boxes meet: decide exactly
            r = s;
            if (meet) {
                out = {i, j};
                return true;
            }
        }
    }
    return false;
}
