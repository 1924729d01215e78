// main.cpp -- the program calverin: reads its command line, starts Qt and runs the main
// dialog until it closes, with the contour file named on the command line loaded.
// --help and --version, and a command line that is refused, need no display.
#include "calverin_version.h"
#include "command_line.h"
#include "dialog.h"
#include "win.h"
#include "plot/screen.h"
#include "solver/i18n.h"
#include "solver/syserr.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>

namespace {

// Exit statuses besides the dialog's own (0, or -1 when it cannot be created).
constexpr int exit_ok = 0;
constexpr int exit_usage = 2;
constexpr int exit_stdout = 4;

// Ends a run that printed to standard output: exit_ok once the text is known to be
// written, exit_stdout with a message when it is not (a full disk, a closed pipe).
int stdout_status() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exit_ok;
    const int err = errno;
    std::fprintf(
        stderr, "calverin: %s\n",
        text_format(_("a escrita na saída padrão falhou: %s"), system_reason(err).c_str()).c_str());
    return exit_stdout;
}

} // namespace

int main(int argc, char **argv) {
    i18n_init();
    const command_request request = parse_command_line(argc, argv);
    switch (request.action) {
    case command_bad:
        std::fprintf(stderr, "calverin: %s\n%s\n", request.error.c_str(),
                     text_format(_("Tente '%s --help'."), "calverin").c_str());
        return exit_usage;
    case command_help:
        std::fputs(command_usage().c_str(), stdout);
        return stdout_status();
    case command_version:
        std::printf("calverin %s\n", calverin_version);
        return stdout_status();
    default:
        break;
    }
    // Without a display named the dialog cannot be created: said here, not by Qt's abort.
    if (!screen_named()) {
        std::fprintf(stderr, "calverin: %s\n", _("não há tela para o diálogo (DISPLAY vazio)"));
        return -1;
    }
    // Qt is given the program's name alone: the command line is the program's, so Qt's own
    // options (-platform, -display, ...) are not read from it; Qt's environment variables
    // (QT_QPA_PLATFORM, DISPLAY, ...) are, as by any Qt program. Both live as long as app.
    int qt_argc = 1;
    char *qt_argv[] = {argv[0], nullptr};
    QApplication app(qt_argc, qt_argv);
    if (win_init() != 0) return -1;
    return WinMain(GetModuleHandleA(nullptr), nullptr, request.file, SW_SHOWNORMAL);
}
