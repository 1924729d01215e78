// window.cpp -- the fixed plot window divided by a device's scale.
// Each quotient is taken in double and rounded to float once.
#include "window.h"

namespace {

constexpr double window_half_width = 150;
constexpr double window_half_height = 90;
constexpr double label_step = 20;

} // namespace

plot_window window_for_scale(float scale) {
    const double s = scale;
    plot_window w;
    w.half_width = window_half_width / s;
    w.half_height = window_half_height / s;
    w.x_from = static_cast<float>(-window_half_width / s);
    w.x_to = static_cast<float>(window_half_width / s);
    w.y_from = static_cast<float>(-window_half_height / s);
    w.y_to = static_cast<float>(window_half_height / s);
    w.label_step = static_cast<float>(label_step / s);
    return w;
}
