// plot.cpp -- one plot run: device, page, axis system, title, body outline, streamlines.
// The window is fixed in plane units and divided by the device's scale.
#include "plot.h"
#include "layer.h"
#include "tracer.h"
#include "solver/flow.h"

#include <vector>

namespace {

struct device_choice {
    int code;
    const char *keyword;
    float scale; // device_scale: the divisor of the fixed plot window
};

constexpr device_choice device_table[] = {
    {device_screen, "cons", 0.8f}, {device_postscript, "post", 1.0f}, {device_pdf, "pdf", 1.2807f},
    {device_png, "png", 0.8f},     {device_svg, "svg", 1.0f},
};

constexpr float window_half_width = 150;
constexpr float window_half_height = 90;
constexpr float label_step = 20;

std::string last_error;
std::string last_output;

// field_vel lives for one plot run, whatever way the run ends.
struct field_vel_scope {
    ~field_vel_scope() { release_field_vel(); }
};

int fail(int status, std::string message) {
    last_error = std::move(message);
    return status;
}

float over(float value, float scale) {
    return static_cast<float>(static_cast<double>(value) / static_cast<double>(scale));
}

} // namespace

int plot_flow(int output_device, const char *path) {
    return plot_flow_to(output_device, path, nullptr);
}

int plot_flow_to(int output_device, const char *path, const char *output_path) {
    return plot_flow_traced(output_device, path, output_path, trace_streamlines);
}

int plot_flow_traced(int output_device, const char *path, const char *output_path,
                     streamline_tracer trace) {
    last_error.clear();
    last_output.clear();
    forget_traced_segments();
    const device_choice *device = nullptr;
    for (const device_choice &d : device_table)
        if (d.code == output_device) device = &d;
    if (!device)
        return fail(plot_err_device,
                    "dispositivo de saída desconhecido: " + std::to_string(output_device));
    if (!flow_solved())
        return fail(plot_err_unsolved, "não há escoamento resolvido para o contorno carregado");

    if (create_field_vel() != flow_ok)
        return fail(plot_err_unsolved, flow_fault_text(flow_last_fault()));
    field_vel_scope field_vel;

    const int n = flow_node_count();
    std::vector<float> body_x(static_cast<size_t>(n)), body_y(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        body_x[static_cast<size_t>(i)] = static_cast<float>(flow_model.nodes->me[i][0]);
        body_y[static_cast<size_t>(i)] = static_cast<float>(flow_model.nodes->me[i][1]);
    }
    const float s = device->scale;

    metafl(device->keyword);
    if (output_path) setfil(output_path);
    setpag("da4l");
    if (int status = disini(); status != plot_ok) return fail(status, layer_error());
    pagera();
    hwfont();
    axspos(320, 1800);
    axslen(2500, 1500);
    name("Eixo X", "x");
    name("Eixo Y", "y");
    labdig(-1, "x");
    ticks(10, "xy");
    titlin(path ? path : "", 3);
    graf(over(-window_half_width, s), over(window_half_width, s), over(-window_half_width, s),
         over(label_step, s), over(-window_half_height, s), over(window_half_height, s),
         over(-window_half_height, s), over(label_step, s));
    title();
    rlarea(body_x.data(), body_y.data(), n);
    trace(s);
    if (int status = disfin(); status != plot_ok) return fail(status, layer_error());
    last_output = layer_output();
    return plot_ok;
}

int plot_window_of(int output_device, float &half_width, float &half_height) {
    for (const device_choice &d : device_table)
        if (d.code == output_device) {
            half_width = over(window_half_width, d.scale);
            half_height = over(window_half_height, d.scale);
            return plot_ok;
        }
    return plot_err_device;
}

const std::string &plot_last_error() {
    return last_error;
}

const std::string &plot_last_output() {
    return last_output;
}
