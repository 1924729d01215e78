// main.cpp -- the program calverin: starts Qt and runs the main dialog until it closes.
// The process's exit status is the dialog's result: 0, or -1 when it cannot be created.
// "calverin --version" prints the version and ends with 0 before Qt starts.
#include "calverin_version.h"
#include "dialog.h"
#include "win.h"
#include "plot/screen.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    // The one argument the program reads: it needs no display, so it comes first.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("calverin %s\n", calverin_version);
        return 0;
    }
    // Without a display named the dialog cannot be created: said here, not by Qt's abort.
    if (!screen_named()) {
        std::fputs("calverin: não há tela para o diálogo (DISPLAY vazio)\n", stderr);
        return -1;
    }
    QApplication app(argc, argv);
    if (win_init() != 0) return -1;
    // Any other command line is ignored, as the dialog takes no arguments.
    return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
}
