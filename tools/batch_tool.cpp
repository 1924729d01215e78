// batch_tool.cpp -- calverin-batch: one contour, solved and reported or plotted without the dialog.
// Exit status: 0 done, 1 the contour cannot be read or used, 2 bad arguments, 3 the
// picture or a CSV file cannot be made, 4 standard output cannot be written.
#include "calverin_version.h"
#include "plot/cp_plot.h"
#include "plot/outfile.h"
#include "tools/airfoil.h"
#include "plot/plot.h"
#include "plot/screen.h"
#include "plot/tracer.h"
#include "solver/flow.h"
#include "solver/surface.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int exit_ok = 0;
constexpr int exit_contour = 1;
constexpr int exit_usage = 2;
constexpr int exit_plot = 3;
constexpr int exit_stdout = 4;

const char usage_text[] =
    "uso: calverin-batch CONTORNO.mt [--vx V] [--strengths] [--velocity X,Y]...\n"
    "                    [--device ps|pdf|screen|png|svg [--output ARQUIVO]\n"
    "                    [--segments ARQUIVO|-]] [--surface [ARQUIVO|-]]\n"
    "                    [--cp ps|pdf|png|svg [--output ARQUIVO]]\n"
    "\n"
    "Carrega um contorno (matriz de duas colunas no formato de texto do Meschach,\n"
    "nós em sentido horário) e resolve o escoamento potencial em torno dele.\n"
    "\n"
    "  --vx V          componente x da velocidade ao longe (padrão 1.0; Vy = 0)\n"
    "  --strengths     imprime a intensidade de cada fonte, uma por linha\n"
    "  --velocity X,Y  imprime a velocidade \"u v\" no ponto (X, Y); pode repetir\n"
    "  --device D      desenha o corpo e as linhas de corrente: ps (dislin.psc), pdf\n"
    "                  (dislin.pdf), png (dislin.png, o desenho da tela), svg\n"
    "                  (dislin.svg, a página PostScript) ou screen (a janela; espera\n"
    "                  o botão direito do mouse); imprime o nome do arquivo gravado\n"
    "  --output ARQ    grava o desenho (de --device ou de --cp) em ARQ em vez de\n"
    "                  dislin.* no diretório atual; um arquivo que existe só é\n"
    "                  substituído pelo desenho completo\n"
    "  --segments ARQ  grava cada segmento desenhado em ARQ (\"-\": saída padrão) como\n"
    "                  CSV: streamline,x0,y0,x1,y1\n"
    "  --surface [ARQ] grava o escoamento no ponto de controle de cada painel como CSV,\n"
    "                  panel,x,y,nx,ny,length,strength,vt,cp (vt: velocidade ao longo\n"
    "                  do painel; cp = 1 - vt^2), em ARQ dado depois do contorno ou,\n"
    "                  sem ARQ ou com \"-\", na saída padrão; em stderr, a soma das\n"
    "                  intensidades e a maior velocidade normal\n"
    "  --cp D          desenha o Cp ao longo do corpo contra x (Cp negativo para cima;\n"
    "                  superfície superior em linha cheia, inferior tracejada) em ps,\n"
    "                  pdf, png ou svg, com os nomes de arquivo de --device\n"
    "  --help          mostra este texto\n"
    "  --version       mostra a versão\n"
    "  --              fim das opções: o que vem depois é o contorno, mesmo que comece\n"
    "                  com -\n"
    "\n"
    "Sem opções, imprime o número de nós e um resumo do contorno.\n"
    "\n"
    "Código de saída: 0 feito; 1 o contorno não pode ser lido ou usado; 2 argumentos\n"
    "inválidos; 3 o desenho ou o CSV de --surface ou de --segments não pode ser feito\n"
    "ou gravado; 4 a escrita na saída padrão falhou.\n";

struct point {
    double x, y;
};

struct batch_options {
    const char *contour = nullptr;
    double vx = 1.0;
    bool strengths = false;
    std::vector<point> probes;
    int device = -1; // none: no picture
    const char *output = nullptr;
    const char *segments = nullptr;
    const char *surface = nullptr; // "-": standard output
    int cp_device = -1;            // none: no Cp picture
};

// A whole argument as a finite double, or false.
bool parse_number(const char *text, double &out) {
    char *end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && errno != ERANGE && std::isfinite(out);
}

bool parse_point(const char *text, point &out) {
    const char *comma = std::strchr(text, ',');
    if (!comma) return false;
    const std::string x(text, comma);
    return parse_number(x.c_str(), out.x) && parse_number(comma + 1, out.y);
}

// status, unless standard output has failed: then exit_stdout, with a message. Flushes
// it, so that what was printed is known to be written before the run goes on.
int stdout_status(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "calverin-batch: a escrita na saída padrão falhou: %s\n",
                 std::strerror(errno));
    return exit_stdout;
}

int usage_error(const std::string &what) {
    std::fprintf(stderr, "calverin-batch: %s\n", what.c_str());
    std::fprintf(stderr, "Tente 'calverin-batch --help'.\n");
    return exit_usage;
}

// Fills opt from argv. Returns -1 to go on, else the exit status to end with.
int parse_args(int argc, char **argv, batch_options &opt) {
    bool options_end = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            if (opt.contour) return usage_error(std::string("mais de um contorno: ") + arg);
            opt.contour = arg;
        } else if (std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(usage_text, stdout);
            return stdout_status(exit_ok);
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("calverin-batch %s\n", calverin_version);
            return stdout_status(exit_ok);
        } else if (std::strcmp(arg, "--vx") == 0) {
            const char *v = value(arg);
            if (!v) return usage_error("--vx precisa de um valor");
            if (!parse_number(v, opt.vx))
                return usage_error(std::string("--vx: número inválido: ") + v);
            if (opt.vx == 0.0)
                return usage_error(std::string("--vx: ") + v +
                                   ": a velocidade ao longe não tem direção");
        } else if (std::strcmp(arg, "--strengths") == 0) {
            opt.strengths = true;
        } else if (std::strcmp(arg, "--velocity") == 0) {
            const char *v = value(arg);
            point p{};
            if (!v) return usage_error("--velocity precisa de X,Y");
            if (!parse_point(v, p))
                return usage_error(std::string("--velocity: ponto inválido: ") + v);
            opt.probes.push_back(p);
        } else if (std::strcmp(arg, "--device") == 0) {
            const char *v = value(arg);
            if (!v) return usage_error("--device precisa de ps, pdf, screen, png ou svg");
            const device_record *device = device_named(v);
            opt.device = device ? device->code : -1;
            if (opt.device < 0)
                return usage_error(std::string("--device: dispositivo desconhecido: ") + v);
        } else if (std::strcmp(arg, "--output") == 0) {
            if (!(opt.output = value(arg)) || !*opt.output)
                return usage_error("--output precisa de um arquivo");
        } else if (std::strcmp(arg, "--segments") == 0) {
            if (!(opt.segments = value(arg)) || !*opt.segments)
                return usage_error("--segments precisa de um arquivo ou -");
        } else if (std::strcmp(arg, "--surface") == 0) {
            // Its file only after the contour, so that a contour is never taken for it.
            const bool file = i + 1 < argc && opt.contour &&
                              (argv[i + 1][0] != '-' || std::strcmp(argv[i + 1], "-") == 0);
            opt.surface = file ? argv[++i] : "-";
        } else if (std::strcmp(arg, "--cp") == 0) {
            const char *v = value(arg);
            if (!v) return usage_error("--cp precisa de ps, pdf, png ou svg");
            // The Cp picture goes to a file only.
            const device_record *device = device_named(v);
            opt.cp_device = device && !device->window ? device->code : -1;
            if (opt.cp_device < 0)
                return usage_error(std::string("--cp: dispositivo desconhecido: ") + v +
                                   " (ps, pdf, png ou svg)");
        } else {
            return usage_error(std::string("opção desconhecida: ") + arg);
        }
    }
    if (!opt.contour) return usage_error("falta o arquivo de contorno");
    if (opt.device < 0 && opt.cp_device < 0 && opt.output)
        return usage_error("--output precisa de --device ou --cp");
    if (opt.device < 0 && opt.segments) return usage_error("--segments precisa de --device");
    if (opt.device >= 0 && opt.cp_device >= 0 && opt.output)
        return usage_error("--output vale para um só desenho: --device ou --cp");
    if (opt.surface && opt.segments && std::strcmp(opt.surface, "-") == 0 &&
        std::strcmp(opt.segments, "-") == 0)
        return usage_error("--surface e --segments não podem ir ambos para a saída padrão");
    if (opt.device == device_screen && opt.output)
        return usage_error("--output não vale para --device screen");
    // The same file under another name or through a link counts too.
    const std::pair<const char *, const char *> outputs[] = {
        {"--output", opt.output}, {"--segments", opt.segments}, {"--surface", opt.surface}};
    for (const auto &[option, out] : outputs)
        if (out && std::strcmp(out, "-") != 0 && output_same_file(out, opt.contour))
            return usage_error(std::string(option) + ": " + out +
                               " é o próprio arquivo de contorno");
    return -1;
}

// The last fault on stderr; faults of the solve carry no file, so name the contour.
int report_fault(const char *contour) {
    const flow_fault &f = flow_last_fault();
    if (f.path.empty())
        std::fprintf(stderr, "calverin-batch: %s: %s\n", contour, f.message.c_str());
    else
        std::fprintf(stderr, "calverin-batch: %s\n", flow_fault_text(f).c_str());
    return exit_contour;
}

// The box of the loaded contour's nodes.
struct extent {
    double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
};

extent body_extent() {
    extent e;
    for (int i = 0; i < flow_node_count(); i++) {
        const Real *p = flow_model.nodes->me[i];
        e.xmin = std::fmin(e.xmin, p[0]);
        e.xmax = std::fmax(e.xmax, p[0]);
        e.ymin = std::fmin(e.ymin, p[1]);
        e.ymax = std::fmax(e.ymax, p[1]);
    }
    return e;
}

void print_summary(const char *path) {
    const int n = flow_node_count();
    const extent e = body_extent();
    const double area = flow_signed_area();
    char area_text[64] = "área incalculável, sentido desconhecido";
    if (std::isfinite(area))
        std::snprintf(area_text, sizeof area_text, "área %g, sentido %s", std::fabs(area),
                      area > 0 ? "anti-horário" : "horário");
    std::printf("%d\n", n);
    std::printf("%s: %d nós, x de %g a %g, y de %g a %g, %s\n", path, n, e.xmin, e.xmax, e.ymin,
                e.ymax, area_text);
}

// Warns on stderr, one line each, where the picture will not show what the user may
// expect; it is drawn all the same.
void warn_picture(const batch_options &opt) {
    if (opt.vx < 0)
        std::fprintf(stderr,
                     "calverin-batch: %s: aviso: Vx < 0: o escoamento corre para a esquerda e "
                     "as linhas de corrente partem da borda esquerda; nenhuma atravessa o "
                     "desenho\n",
                     opt.contour);
    const device_record *device = device_of(opt.device);
    if (!device) return;
    const plot_window window = window_for_scale(device->scale);
    const double w = window.x_to, h = window.y_to;
    const extent e = body_extent();
    if (e.xmin >= -w && e.xmax <= w && e.ymin >= -h && e.ymax <= h) return;
    std::fprintf(stderr,
                 "calverin-batch: %s: aviso: o corpo (x de %g a %g, y de %g a %g) não cabe "
                 "inteiro na janela do gráfico de --device %s (x de %g a %g, y de %g a %g)\n",
                 opt.contour, e.xmin, e.xmax, e.ymin, e.ymax, device->name, -w, w, -h, h);
}

// Writes text to path ("-": standard output), a file only once whole (an earlier file of
// that name stays as it was should the write fail). Returns exit_ok, exit_plot or
// exit_stdout, with a message on stderr.
int write_csv(const char *path, const std::string &text) {
    if (std::strcmp(path, "-") == 0) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return stdout_status(exit_ok);
    }
    output_file out;
    std::string error;
    if (output_create_named(path, out, error) != plot_ok ||
        output_commit(out, text, error) != plot_ok) {
        std::fprintf(stderr, "calverin-batch: %s\n", error.c_str());
        return exit_plot;
    }
    return exit_ok;
}

// Writes the drawn segments as CSV to path ("-": standard output), a file only once
// whole. Returns exit_ok, exit_plot or exit_stdout, with a message on stderr.
int write_segments(const char *path, const std::vector<plot_segment> &segments) {
    std::string csv = "streamline,x0,y0,x1,y1\n";
    char row[128];
    for (const plot_segment &s : segments) {
        std::snprintf(row, sizeof row, "%d,%.9g,%.9g,%.9g,%.9g\n", s.streamline,
                      static_cast<double>(s.x0), static_cast<double>(s.y0),
                      static_cast<double>(s.x1), static_cast<double>(s.y1));
        csv += row;
    }
    return write_csv(path, csv);
}

// The surface flow as CSV to path ("-": standard output), in panel order, a file only once
// whole, then its summary on stderr. Returns exit_ok, exit_plot or exit_stdout, with a
// message on stderr.
int write_surface(const char *contour, const char *path) {
    surface_values s;
    if (surface_flow(s) != flow_ok) {
        report_fault(contour);
        return exit_plot;
    }
    std::string text = "panel,x,y,nx,ny,length,strength,vt,cp\n";
    char row[512];
    for (int i = 0; i < flow_node_count(); i++) {
        const auto k = static_cast<size_t>(i);
        const Real *c = flow_model.control_points->me[i], *nrm = flow_model.normals->me[i];
        std::snprintf(row, sizeof row, "%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", i,
                      c[0], c[1], nrm[0], nrm[1], flow_model.panel_lengths->ve[i],
                      flow_model.source_strengths->ve[i], s.vt[k], s.cp[k]);
        text += row;
    }
    if (const int status = write_csv(path, text); status != exit_ok) return status;
    const double share = s.strength_abs_sum > 0 ? 100 * s.strength_sum / s.strength_abs_sum : 0;
    std::fprintf(stderr,
                 "calverin-batch: %s: %d painéis, soma das intensidades %.3g (%.3g %% da soma "
                 "dos |Q|), maior velocidade normal %.3g\n",
                 contour, flow_node_count(), s.strength_sum, share, s.residual);
    return exit_ok;
}

// The progress of the trace on a terminal: one line on stderr, rewritten in place as the
// streamlines are done and erased once all are (or the plot run ends).
int progress_width = 0; // the characters of the line on the terminal, 0 for none

void erase_progress() {
    if (progress_width > 0) std::fprintf(stderr, "\r%*s\r", progress_width, "");
    progress_width = 0;
}

void show_progress(int done, int all) {
    progress_width = std::fprintf(stderr, "\rlinhas de corrente: %d de %d", done, all) - 1;
    if (done == all) erase_progress();
}

// A CSV on standard output stands there alone, without the names of the files written.
bool csv_to_stdout(const batch_options &opt) {
    return (opt.segments && std::strcmp(opt.segments, "-") == 0) ||
           (opt.surface && std::strcmp(opt.surface, "-") == 0);
}

// The Cp picture; prints the written file's name as plot does.
int plot_cp_picture(const batch_options &opt) {
    const plot_result cp =
        plot_cp(opt.cp_device, opt.contour, opt.device >= 0 ? nullptr : opt.output);
    if (cp.status != plot_ok) {
        std::fprintf(stderr, "calverin-batch: %s\n", cp.error.c_str());
        return exit_plot;
    }
    if (!csv_to_stdout(opt)) std::printf("%s\n", cp.output.c_str());
    return stdout_status(exit_ok);
}

// One plot run as the dialog makes it; prints the written file's name unless the
// segments go to standard output.
int plot(const batch_options &opt, int argc, char **argv) {
    std::unique_ptr<QApplication> app;
    if (opt.device == device_screen && !QApplication::instance()) {
        // The screen device needs a QApplication, which Qt cannot make without a display.
        if (!screen_named()) {
            std::fprintf(stderr, "calverin-batch: não há tela para a janela do gráfico "
                                 "(DISPLAY não definido)\n");
            return exit_plot;
        }
        app = std::make_unique<QApplication>(argc, argv);
    }
    warn_picture(opt);
    if (::isatty(STDERR_FILENO)) set_trace_progress(show_progress);
    const plot_result run = plot_run(opt.device, opt.contour, opt.output);
    set_trace_progress(nullptr);
    erase_progress();
    if (run.status != plot_ok) {
        std::fprintf(stderr, "calverin-batch: %s\n", run.error.c_str());
        return exit_plot;
    }
    if (!run.output.empty() && !csv_to_stdout(opt)) std::printf("%s\n", run.output.c_str());
    if (int status = stdout_status(exit_ok); status != exit_ok) return status;
    return opt.segments ? write_segments(opt.segments, run.segments) : exit_ok;
}

} // namespace

int main(int argc, char **argv) {
    batch_options opt;
    if (int status = parse_args(argc, argv, opt); status >= 0) return status;

    if (load_contour(opt.contour) != flow_ok) {
        const int status = report_fault(opt.contour);
        if (flow_last_fault().status == flow_err_format && looks_like_airfoil_file(opt.contour))
            std::fprintf(stderr,
                         "calverin-batch: %s: parece um arquivo de coordenadas de perfil, não "
                         "um contorno: converta-o com \"calverin-contour import %s\"\n",
                         opt.contour, opt.contour);
        return status;
    }
    for (const std::string &warning : flow_contour_warnings())
        std::fprintf(stderr, "calverin-batch: %s: aviso: %s\n", opt.contour, warning.c_str());

    const bool solve = opt.strengths || !opt.probes.empty() || opt.device >= 0 || opt.surface ||
                       opt.cp_device >= 0;
    if (!solve) {
        print_summary(opt.contour);
        return stdout_status(exit_ok);
    }
    if (set_free_stream(opt.vx, 0.0) != flow_ok) return report_fault(opt.contour);
    if (opt.strengths) {
        const VEC *q = flow_model.source_strengths.get();
        for (unsigned i = 0; i < q->dim; i++) std::printf("%.17g\n", q->ve[i]);
        if (int status = stdout_status(exit_ok); status != exit_ok) return status;
    }
    if (!opt.probes.empty()) {
        if (create_field_vel() != flow_ok) return report_fault(opt.contour);
        for (const point &p : opt.probes) {
            field_velocity(p.x, p.y);
            std::printf("%.17g %.17g\n", flow_model.field_vel->ve[0], flow_model.field_vel->ve[1]);
        }
        release_field_vel();
        if (int status = stdout_status(exit_ok); status != exit_ok) return status;
    }
    if (opt.surface)
        if (int status = write_surface(opt.contour, opt.surface); status != exit_ok) return status;
    if (opt.device >= 0)
        if (int status = plot(opt, argc, argv); status != exit_ok) return status;
    if (opt.cp_device >= 0) return plot_cp_picture(opt);
    return exit_ok;
}
