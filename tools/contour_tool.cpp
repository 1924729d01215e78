// contour_tool.cpp -- calverin-contour: contour files from NACA digits, airfoil files, ellipses.
// Exit status 0 written, 1 no usable contour or a failed write (nothing written), 2 usage.
#include "airfoil.h"
#include "calverin_version.h"
#include "outline.h"
#include "plot/outfile.h"
#include "plot/plot.h"
#include "solver/flow.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int exit_ok = 0;
constexpr int exit_input = 1;
constexpr int exit_usage = 2;

constexpr int naca_default_nodes = 80;
constexpr int ellipse_default_nodes = 48;
constexpr int naca_min_nodes = 4;
constexpr int ellipse_min_nodes = 3;

const char program[] = "calverin-contour";

const char usage_text[] =
    "uso: calverin-contour naca DDDD [--nodes N] [--chord C] [--output ARQUIVO]\n"
    "     calverin-contour import PERFIL.dat [--chord C] [--output ARQUIVO]\n"
    "     calverin-contour ellipse A B [--nodes N] [--output ARQUIVO]\n"
    "     calverin-contour circle R [--nodes N] [--output ARQUIVO]\n"
    "\n"
    "Escreve um contorno para o calverin: uma matriz de duas colunas (x, y) no formato\n"
    "de texto do Meschach, nós em sentido horário, sem repetir o primeiro nó no fim,\n"
    "centrado na origem, que é o centro da janela do gráfico (x de -150 a 150, y de -90\n"
    "a 90).\n"
    "\n"
    "  naca DDDD       perfil NACA de 4 dígitos (simétrico ou arqueado), com os nós em\n"
    "                  espaçamento cosseno ao longo da corda e bordo de fuga fechado\n"
    "  import ARQ.dat  coordenadas de um perfil nos formatos Selig ou Lednicer do banco\n"
    "                  de perfis da UIUC, reconhecidos pelo próprio arquivo; aceita\n"
    "                  comentários (#), linhas em branco e os dois sentidos\n"
    "  ellipse A B     elipse de semieixos A (em x) e B (em y)\n"
    "  circle R        círculo de raio R\n"
    "\n"
    "  --nodes N       número de nós: par, de 4 a 1000, padrão 80 (naca);\n"
    "                  de 3 a 1000, padrão 48 (ellipse, circle)\n"
    "  --chord C       corda em unidades do plano, padrão 100 (naca, import); num\n"
    "                  arquivo importado, a extensão dos pontos em x passa a medir C\n"
    "  --output ARQ    grava o contorno em ARQ em vez de na saída padrão; um arquivo\n"
    "                  que existe só é substituído pelo contorno completo\n"
    "  --help          mostra este texto\n"
    "  --version       mostra a versão\n"
    "  --              fim das opções: o que vem depois são operandos, mesmo que\n"
    "                  comecem com -\n"
    "\n"
    "Código de saída: 0 feito; 1 a entrada não dá um contorno utilizável (a mensagem\n"
    "diz o arquivo e a linha) ou a gravação falhou; 2 argumentos inválidos. Em caso de\n"
    "erro nada é gravado.\n";

struct contour_options {
    std::string command;               // naca, import, ellipse or circle
    std::vector<std::string> operands; // what follows the command, options aside
    const char *nodes_text = nullptr;
    const char *chord_text = nullptr;
    const char *output = nullptr;
    int nodes = 0;
    double chord = 100.0;
};

// status, unless standard output has failed: then exit_input, with a message.
int stdout_status(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "%s: a escrita na saída padrão falhou: %s\n", program,
                 std::strerror(errno));
    return exit_input;
}

int usage_error(const std::string &what) {
    std::fprintf(stderr, "%s: %s\n", program, what.c_str());
    std::fprintf(stderr, "Tente '%s --help'.\n", program);
    return exit_usage;
}

// A whole argument as a finite double greater than zero, or false.
bool parse_positive(const char *text, double &out) {
    char *end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && errno != ERANGE && std::isfinite(out) && out > 0.0;
}

bool parse_int(const char *text, int &out) {
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// Fills opt from argv. Returns -1 to go on, else the exit status to end with.
int parse_args(int argc, char **argv, contour_options &opt) {
    bool options_end = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            if (opt.command.empty())
                opt.command = arg;
            else
                opt.operands.push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_end = true;
            continue;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(usage_text, stdout);
            return stdout_status(exit_ok);
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s %s\n", program, calverin_version);
            return stdout_status(exit_ok);
        }
        const char **slot = std::strcmp(arg, "--nodes") == 0    ? &opt.nodes_text
                            : std::strcmp(arg, "--chord") == 0  ? &opt.chord_text
                            : std::strcmp(arg, "--output") == 0 ? &opt.output
                                                                : nullptr;
        if (!slot) return usage_error(std::string("opção desconhecida: ") + arg);
        if (i + 1 >= argc || (slot == &opt.output && !*argv[i + 1]))
            return usage_error(std::string(arg) + " precisa de um valor");
        *slot = argv[++i];
    }
    if (opt.command.empty()) return usage_error("falta o comando: naca, import, ellipse ou circle");

    // The operands each command takes, as the usage line names them.
    struct command_form {
        const char *name, *operands;
        size_t count;
    };
    static const command_form forms[] = {{"naca", "DDDD", 1},
                                         {"import", "ARQUIVO.dat", 1},
                                         {"ellipse", "A B", 2},
                                         {"circle", "R", 1}};
    const command_form *form = nullptr;
    for (const command_form &f : forms)
        if (opt.command == f.name) form = &f;
    if (!form) return usage_error("comando desconhecido: " + opt.command);
    if (opt.operands.size() != form->count)
        return usage_error(
            opt.command + " pede " + form->operands +
            (opt.operands.size() > form->count ? "; sobra: " + opt.operands.back() : ""));

    const bool generated_size = opt.command == "ellipse" || opt.command == "circle";
    if (opt.chord_text) {
        if (generated_size)
            return usage_error("--chord não vale para " + opt.command +
                               ": os semieixos já estão em unidades do plano");
        if (!parse_positive(opt.chord_text, opt.chord))
            return usage_error(std::string("--chord: corda inválida (um número maior que 0): ") +
                               opt.chord_text);
    }
    if (opt.command == "import") {
        if (opt.nodes_text)
            return usage_error("--nodes não vale para import: o contorno usa os pontos do arquivo");
        // Under another name or through a link it is the same file too: the contour would
        // replace the coordinates it was made from.
        if (opt.output && output_same_file(opt.output, opt.operands[0].c_str()))
            return usage_error(std::string("--output: ") + opt.output +
                               " é o próprio arquivo de coordenadas importado");
        return -1;
    }
    const int min = generated_size ? ellipse_min_nodes : naca_min_nodes;
    opt.nodes = generated_size ? ellipse_default_nodes : naca_default_nodes;
    if (opt.nodes_text &&
        (!parse_int(opt.nodes_text, opt.nodes) || opt.nodes < min ||
         opt.nodes > max_contour_nodes || (!generated_size && opt.nodes % 2 != 0)))
        return usage_error(std::string("--nodes: ") + opt.nodes_text + ": " +
                           (generated_size ? "de 3 a 1000 nós"
                                           : "um número par de 4 a 1000 (metade em cada face)"));
    return -1;
}

// Writes text to --output, whole or not at all (an earlier file of that name stays as
// it was), or to standard output.
int write_output(const contour_options &opt, const std::string &text) {
    if (!opt.output) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return stdout_status(exit_ok);
    }
    output_file out;
    std::string error;
    if (output_create_named(opt.output, out, error) != plot_ok ||
        output_commit(out, text, error) != plot_ok) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return exit_input;
    }
    return exit_ok;
}

// "where: message" for a fault of a file (with its line) or of a generated section.
int report(const std::string &where, const outline_fault &fault) {
    std::string place = where;
    if (fault.line > 0) place += ":" + std::to_string(fault.line);
    std::fprintf(stderr, "%s: %s: %s\n", program, place.c_str(), fault.message.c_str());
    return exit_input;
}

std::string placement_note(double chord, size_t nodes) {
    char text[160];
    std::snprintf(text, sizeof text, "corda %g, %zu nós, sentido horário, centrado na origem",
                  chord, nodes);
    return text;
}

int make_naca(const contour_options &opt, std::string &text) {
    naca4_section section{};
    std::string message;
    const std::string &digits = opt.operands[0];
    if (parse_naca4(digits.c_str(), section, message) != naca_ok) return usage_error(message);
    std::vector<contour_node> nodes = naca4_outline(section, opt.nodes);
    outline_fault fault;
    if (finish_outline(nodes, {opt.chord, true}, fault) != outline_ok)
        return report("naca " + digits, fault);

    char what[160];
    if (section.camber == 0)
        std::snprintf(what, sizeof what, "NACA %s: perfil simétrico, espessura %d%% da corda",
                      digits.c_str(), section.thickness);
    else
        std::snprintf(what, sizeof what,
                      "NACA %s: curvatura máxima %d%% da corda a %d0%% dela, espessura %d%%",
                      digits.c_str(), section.camber, section.position, section.thickness);
    text = contour_text(nodes,
                        {std::string(what) + "; bordo de fuga fechado",
                         placement_note(opt.chord, nodes.size()) + ", nós em espaçamento cosseno",
                         "feito com: calverin-contour naca " + digits + " --nodes " +
                             std::to_string(opt.nodes) + " --chord " +
                             (opt.chord_text ? opt.chord_text : "100")});
    return exit_ok;
}

int make_import(const contour_options &opt, std::string &text) {
    const std::string &path = opt.operands[0];
    airfoil_file airfoil;
    outline_fault fault;
    if (read_airfoil(path.c_str(), airfoil, fault) != airfoil_ok) return report(path, fault);
    const size_t points = airfoil.points.size();
    std::vector<contour_node> nodes = std::move(airfoil.points);
    if (finish_outline(nodes, {opt.chord / airfoil.chord, true}, fault) != outline_ok)
        return report(path, fault);

    const char *form = airfoil.format == airfoil_format::selig ? "Selig" : "Lednicer";
    const std::string name = airfoil.name.empty() ? "perfil sem nome" : airfoil.name;
    text = contour_text(nodes, {name + ": importado de " + path + " (formato " + form + ", " +
                                    std::to_string(points) + " pontos)",
                                placement_note(opt.chord, nodes.size()),
                                "feito com: calverin-contour import " + path + " --chord " +
                                    (opt.chord_text ? opt.chord_text : "100")});
    return exit_ok;
}

int make_ellipse(const contour_options &opt, std::string &text) {
    double a = 0.0, b = 0.0;
    const bool circle = opt.command == "circle";
    const std::string &a_text = opt.operands[0];
    const std::string &b_text = circle ? opt.operands[0] : opt.operands[1];
    const char *bad = !parse_positive(a_text.c_str(), a)   ? a_text.c_str()
                      : !parse_positive(b_text.c_str(), b) ? b_text.c_str()
                                                           : nullptr;
    if (bad)
        return usage_error(opt.command + ": " + (circle ? "raio" : "semieixo") +
                           " inválido (um número maior que 0): " + bad);
    std::vector<contour_node> nodes = ellipse_outline(a, b, opt.nodes);
    outline_fault fault;
    if (finish_outline(nodes, {1.0, false}, fault) != outline_ok)
        return report(opt.command + " " + a_text + (circle ? "" : " " + b_text), fault);

    char what[200];
    if (circle)
        std::snprintf(what, sizeof what,
                      "círculo de raio %s, %zu nós, sentido horário, centrado na origem",
                      a_text.c_str(), nodes.size());
    else
        std::snprintf(what, sizeof what,
                      "elipse de semieixos %s (x) e %s (y), %zu nós, sentido horário, centrada na "
                      "origem",
                      a_text.c_str(), b_text.c_str(), nodes.size());
    text = contour_text(nodes, {what, "feito com: calverin-contour " + opt.command + " " + a_text +
                                          (circle ? "" : " " + b_text) + " --nodes " +
                                          std::to_string(opt.nodes)});
    return exit_ok;
}

} // namespace

int main(int argc, char **argv) {
    contour_options opt;
    if (int status = parse_args(argc, argv, opt); status >= 0) return status;

    std::string text;
    int status = opt.command == "naca"     ? make_naca(opt, text)
                 : opt.command == "import" ? make_import(opt, text)
                                           : make_ellipse(opt, text);
    if (status != exit_ok) return status;
    return write_output(opt, text);
}
