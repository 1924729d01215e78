// lift_field.cpp -- the velocity of a lifting solution anywhere in the plane: the closed form
// of lift_kernel.h near a panel, the series about the panel's midpoint far from it.
#include "lift.h"
#include "fault.h"
#include "lift_kernel.h"

#include <cstddef>

namespace {

// The velocity at (x, y) of the contour's axes, into u and v.
void body_velocity(const lift_state &s, double x, double y, double &u, double &v) {
    const double px = (x - s.origin_x) * s.scale, py = (y - s.origin_y) * s.scale;
    constexpr auto terms = static_cast<size_t>(lift_far_terms);
    double su = 0.0, sv = 0.0;
    const auto un = static_cast<size_t>(s.n);
    for (size_t k = 0; k < un; k++) {
        const double dx = px - s.mx[k], dy = py - s.my[k];
        const double reach = lift_far_reach * s.len[k];
        if (dx * dx + dy * dy > reach * reach) {
            lift_pole_velocity(&s.pole_re[k * terms], &s.pole_im[k * terms], s.len[k], dx, dy, su,
                               sv);
        } else {
            const double rax = px - s.sx[k], ray = py - s.sy[k];
            const double rbx = px - s.sx[k + 1], rby = py - s.sy[k + 1];
            const double tx = s.tx[k], ty = s.ty[k];
            double ua, va, ub, vb;
            lift_panel_velocity(rax * tx + ray * ty, ray * tx - rax * ty, s.len[k],
                                lift_log_radius(rax * rax + ray * ray),
                                lift_log_radius(rbx * rbx + rby * rby),
                                lift_seen_angle(rax, ray, rbx, rby), ua, va, ub, vb);
            const double ul = s.g[k] * ua + s.g[k + 1] * ub;
            const double vl = s.g[k] * va + s.g[k + 1] * vb;
            su += ul * tx - vl * ty;
            sv += ul * ty + vl * tx;
        }
    }
    u = s.stream_x + su;
    v = s.stream_y + sv;
}

} // namespace

void lift_field(const lift_state &s, int frame, int count, const double *x, const double *y,
                double *u, double *v) {
    for (int i = 0; i < count; i++) {
        double px = x[i], py = y[i];
        if (frame == lift_frame_wind) lift_to_body(s.alpha, px, py);
        double pu, pv;
        body_velocity(s, px, py, pu, pv);
        if (frame == lift_frame_wind) lift_to_wind(s.alpha, pu, pv);
        u[i] = pu;
        v[i] = pv;
    }
}

int lift_velocity(double x, double y, double &u, double &v) {
    if (lift_model.n == 0)
        return set_fault(flow_err_unsolved, 0, nullptr, 0,
                         "o campo de velocidade foi pedido antes da solução com sustentação");
    lift_field(lift_model, lift_frame_body, 1, &x, &y, &u, &v);
    return flow_ok;
}
