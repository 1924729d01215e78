// lift_kernel.h -- one panel of the lifting model: the stream function and the velocity that
// a vortex sheet of linear strength along a straight panel induces at a point, in closed form.
//
// Design note. The panel runs from A to B, of length L and unit tangent t; its sheet has the
// strength g(s) = ga (1 - s / L) + gb s / L at the distance s from A, positive clockwise, so
// that g is the jump of the tangential velocity from the right side of the panel to its left
// side (the flow just left of a sheet with still fluid on its right runs along t at the speed
// g). With w = (P - A) conj(t) = x + i y the point in the panel's own frame (x along t, y along
// the left normal i t), the sheet's complex potential is
//     F(w) = (i / 2 pi) Int_0^L g(s) ln(w - s) ds,
// hence the stream function psi = Im F = (1 / 2 pi) Int g(s) ln|w - s| ds and the conjugate
// velocity u - i v = dF/dw = (i / 2 pi) Int g(s) / (w - s) ds (in the panel's frame). With
// r1 = |P - A|, r2 = |P - B| and the angle d = arg(w) - arg(w - L) under which the point sees
// the panel (in (-pi, pi], of the sign of -y), the integrals are
//     Int_0^L ln|w - s| ds   = x ln r1 - (x - L) ln r2 - y d - L
//     Int_0^L s ln|w - s| ds = (x^2 - y^2) ln r1 / 2 + (L^2 - x^2 + y^2) ln r2 / 2
//                              - x y d - L^2 / 4 - x L / 2
//     K0 = Int_0^L ds / (w - s)   = ln(r1 / r2) + i d
//     K1 = Int_0^L s ds / (w - s) = w K0 - L.
// At an end of the panel (r = 0) every ln r stands in a product that tends to zero (u ln u ->
// 0), so ln 0 is taken as 0 there: the stream function of a node on its own panels is finite.
// The velocity is singular only at the ends and on the sheet itself.
//
// Every other form of the model's influence (the system's fill, the velocity field, its
// multipole far field) is derived from these functions and tested against them; they are
// templates so that the tests can evaluate them in extended precision.
#pragma once

#include <cmath>

// 2 pi to full precision.
constexpr double lift_two_pi = 6.283185307179586476925286766559;

// The induced flow of one panel at one point, per unit strength at either end.
template <class T> struct lift_panel_terms {
    T psi_a, psi_b; // stream function for ga = 1, gb = 0 and for ga = 0, gb = 1
    T ua, va;       // velocity (global frame) for ga = 1, gb = 0
    T ub, vb;       // velocity (global frame) for ga = 0, gb = 1
};

// lift_log_radius: ln r from r^2, and 0 for r = 0 (the limit of every product it stands in).
template <class T> T lift_log_radius(T r2) {
    return r2 > 0 ? T(0.5) * std::log(r2) : T(0);
}

// lift_seen_angle: the angle d = arg(P - A) - arg(P - B) under which P sees the panel A B,
// in (-pi, pi], from ra = P - A and rb = P - B: negative when P lies left of the panel
// (towards its left normal). 0 at either end (atan2(0, 0)), where it is multiplied by zero.
template <class T> T lift_seen_angle(T rax, T ray, T rbx, T rby) {
    return std::atan2(rbx * ray - rby * rax, rax * rbx + ray * rby);
}

// lift_panel_psi: the stream function per unit end strength at the point (x, y) of the
// panel's frame (x from A along the panel, y along its left normal), of a panel of length
// len, given lr1 = ln r1 and lr2 = ln r2 (lift_log_radius) and the seen angle d. Fills psi_a
// and psi_b; nothing else.
template <class T>
void lift_panel_psi(T x, T y, T len, T lr1, T lr2, T d, T &psi_a, T &psi_b) {
    const T i0 = x * lr1 - (x - len) * lr2 - y * d - len;
    const T i1 = T(0.5) * ((x - y) * (x + y)) * lr1 +
                 T(0.5) * ((len - x) * (len + x) + y * y) * lr2 - x * y * d -
                 T(0.25) * len * len - T(0.5) * x * len;
    psi_b = i1 / (T(lift_two_pi) * len);
    psi_a = i0 / T(lift_two_pi) - psi_b;
}

// lift_panel_velocity: the velocity per unit end strength at the point (x, y) of the panel's
// frame, in that frame (u along the panel, v along its left normal); arguments as for
// lift_panel_psi. Fills ua, va, ub, vb.
template <class T>
void lift_panel_velocity(T x, T y, T len, T lr1, T lr2, T d, T &ua, T &va, T &ub, T &vb) {
    const T kr = lr1 - lr2, ki = d;                  // K0
    const T qr = (x * kr - y * ki - len) / len;      // K1 / L
    const T qi = (x * ki + y * kr) / len;
    // u - i v = (i / 2 pi) K, so u = -Im K / 2 pi and v = -Re K / 2 pi.
    ua = -(ki - qi) / T(lift_two_pi);
    va = -(kr - qr) / T(lift_two_pi);
    ub = -qi / T(lift_two_pi);
    vb = -qr / T(lift_two_pi);
}

// lift_panel_at: the whole influence of the panel A B at the point P, in the global frame:
// the plain form every fast one is held to. The panel must have a length.
template <class T> lift_panel_terms<T> lift_panel_at(T ax, T ay, T bx, T by, T px, T py) {
    const T dx = bx - ax, dy = by - ay;
    const T len = std::sqrt(dx * dx + dy * dy);
    const T tx = dx / len, ty = dy / len;
    const T rax = px - ax, ray = py - ay, rbx = px - bx, rby = py - by;
    const T x = rax * tx + ray * ty, y = ray * tx - rax * ty;
    const T lr1 = lift_log_radius(rax * rax + ray * ray);
    const T lr2 = lift_log_radius(rbx * rbx + rby * rby);
    const T d = lift_seen_angle(rax, ray, rbx, rby);
    lift_panel_terms<T> t;
    lift_panel_psi(x, y, len, lr1, lr2, d, t.psi_a, t.psi_b);
    T ua, va, ub, vb;
    lift_panel_velocity(x, y, len, lr1, lr2, d, ua, va, ub, vb);
    t.ua = ua * tx - va * ty;
    t.va = ua * ty + va * tx;
    t.ub = ub * tx - vb * ty;
    t.vb = ub * ty + vb * tx;
    return t;
}
