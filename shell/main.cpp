// main.cpp -- the program calverin: starts Qt and runs the main dialog until it closes.
// The process's exit status is the dialog's result: 0, or -1 when it cannot be created.
// "calverin --version" prints the version and ends with 0 before Qt starts.
#include "calverin_version.h"
#include "dialog.h"
#include "win.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Qt ends the process with an abort when it finds no display to connect to; without
// anything that names one the dialog cannot be created, which is said here instead.
bool names_a_display() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    // The one argument the program reads: it needs no display, so it comes first.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("calverin %s\n", calverin_version);
        return 0;
    }
    if (!names_a_display()) {
        std::fputs("calverin: não há tela para o diálogo (DISPLAY vazio)\n", stderr);
        return -1;
    }
    QApplication app(argc, argv);
    if (win_init() != 0) return -1;
    // Any other command line is ignored, as the dialog takes no arguments.
    return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
}
