// batch.cpp -- calverin-batch: one contour, solved and reported without the dialog.
// Exit status: 0 done, 1 the contour cannot be read or used, 2 bad arguments.
#include "solver/flow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int exit_ok = 0;
constexpr int exit_contour = 1;
constexpr int exit_usage = 2;

const char usage_text[] =
    "uso: calverin-batch CONTORNO.mt [--vx V] [--strengths] [--velocity X,Y]...\n"
    "\n"
    "Carrega um contorno (matriz de duas colunas no formato de texto do Meschach,\n"
    "nós em sentido horário) e resolve o escoamento potencial em torno dele.\n"
    "\n"
    "  --vx V          componente x da velocidade ao longe (padrão 1.0; Vy = 0)\n"
    "  --strengths     imprime a intensidade de cada fonte, uma por linha\n"
    "  --velocity X,Y  imprime a velocidade \"u v\" no ponto (X, Y); pode repetir\n"
    "  --help          mostra este texto\n"
    "\n"
    "Sem opções, imprime o número de nós e um resumo do contorno.\n";

struct point {
    double x, y;
};

// The contour pointer is borrowed from argv, not copied, and stays null until an operand is found.
// An empty probes list with strengths false means that only the summary is asked for.
struct batch_options {
    const char *contour = nullptr;
    double vx = 1.0;
    bool strengths = false;
    std::vector<point> probes;
};

// A whole argument as a finite double, or false.
bool parse_number(const char *text, double &out) {
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // otherwise reject a good number.
    errno = 0;
    out = std::strtod(text, &end);
    // Four tests: something was read (an empty text fails), nothing is left over ("1.5x" stops at
    // the x), the value was in range, and it is neither "inf" nor "nan", which strtod accepts. On
    // failure out may already have been overwritten.
    return end != text && *end == '\0' && errno != ERANGE && std::isfinite(out);
}

bool parse_point(const char *text, point &out) {
    const char *comma = std::strchr(text, ',');
    if (!comma) return false;
    // The part before the comma is copied so that it ends in a null byte, as parse_number demands.
    // Splitting at the first comma makes "1,2,3" fail: the second number would be "2,3".
    const std::string x(text, comma);
    return parse_number(x.c_str(), out.x) && parse_number(comma + 1, out.y);
}

int usage_error(const std::string &what) {
    std::fprintf(stderr, "calverin-batch: %s\n", what.c_str());
    std::fprintf(stderr, "Tente 'calverin-batch --help'.\n");
    return exit_usage;
}

// Fills opt from argv. Returns -1 to go on, else the exit status to end with.
int parse_args(int argc, char **argv, batch_options &opt) {
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again. Its first character is not checked, which lets "--vx -2" give -2. Null
        // when the option is the last argument.
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(usage_text, stdout);
            // Arguments are handled in order, so a bad one before --help still ends with
            // exit_usage.
            return exit_ok;
        } else if (std::strcmp(arg, "--vx") == 0) {
            const char *v = value(arg);
            if (!v) return usage_error("--vx precisa de um valor");
            if (!parse_number(v, opt.vx))
                return usage_error(std::string("--vx: número inválido: ") + v);
        } else if (std::strcmp(arg, "--strengths") == 0) {
            opt.strengths = true;
        } else if (std::strcmp(arg, "--velocity") == 0) {
            const char *v = value(arg);
            point p{};
            if (!v) return usage_error("--velocity precisa de X,Y");
            if (!parse_point(v, p))
                return usage_error(std::string("--velocity: ponto inválido: ") + v);
            opt.probes.push_back(p);
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return usage_error(std::string("opção desconhecida: ") + arg);
        } else if (opt.contour) {
            return usage_error(std::string("mais de um contorno: ") + arg);
        } else {
            // A lone "-" also lands here, since the option test above wants a second character.
            opt.contour = arg;
        }
    }
    if (!opt.contour) return usage_error("falta o arquivo de contorno");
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

void print_summary(const char *path) {
    const int n = flow_node_count();
    // The limits start inverted, so the first node replaces all four.
    double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
    for (int i = 0; i < n; i++) {
        const Real *p = flow_model.nodes->me[i];
        xmin = std::fmin(xmin, p[0]);
        xmax = std::fmax(xmax, p[0]);
        ymin = std::fmin(ymin, p[1]);
        ymax = std::fmax(ymax, p[1]);
    }
    const double area = flow_signed_area();
    std::printf("%d\n", n);
    // A positive signed area means counterclockwise nodes; the area is printed without its sign
    // and the direction in words, so -12.5 reads as 12.5, "horário".
    std::printf("%s: %d nós, x de %g a %g, y de %g a %g, área %g, sentido %s\n", path, n, xmin,
                xmax, ymin, ymax, std::fabs(area), area > 0 ? "anti-horário" : "horário");
}

} // namespace

int main(int argc, char **argv) {
    batch_options opt;
    // exit_ok is 0 and also ends the run, after --help; only the negative result goes on.
    if (int status = parse_args(argc, argv, opt); status >= 0) return status;

    if (load_contour(opt.contour) != flow_ok) return report_fault(opt.contour);
    // Only a warning: the run continues with the nodes in the order given.
    if (flow_signed_area() > 0)
        std::fprintf(stderr,
                     "calverin-batch: %s: aviso: os nós correm no sentido anti-horário; o "
                     "escoamento será resolvido dentro do corpo\n",
                     opt.contour);

    const bool solve = opt.strengths || !opt.probes.empty();
    if (!solve) {
        print_summary(opt.contour);
        return exit_ok;
    }
    if (set_free_stream(opt.vx, 0.0) != flow_ok) return report_fault(opt.contour);
    if (opt.strengths) {
        const VEC *q = flow_model.source_strengths.get();
        // 17 significant digits are enough to read back the same double.
        for (unsigned i = 0; i < q->dim; i++) std::printf("%.17g\n", q->ve[i]);
    }
    if (!opt.probes.empty()) {
        if (create_field_vel() != flow_ok) return report_fault(opt.contour);
        // Each call leaves its result in the shared flow_model.field_vel, so it must be printed
        // before the next probe. The vector exists only between create_field_vel and
        // release_field_vel. Probes come out in command line order, after any strengths.
        for (const point &p : opt.probes) {
            field_velocity(p.x, p.y);
            std::printf("%.17g %.17g\n", flow_model.field_vel->ve[0], flow_model.field_vel->ve[1]);
        }
        release_field_vel();
    }
    return exit_ok;
}
