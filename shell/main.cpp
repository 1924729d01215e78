// main.cpp -- the program calverin: starts Qt and runs the main dialog until it closes.
// The process's exit status is the dialog's result: 0, or -1 when it cannot be created.
#include "dialog.h"
#include "win.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (win_init() != 0) return -1;
    // The command line is ignored, as the dialog takes no arguments.
    return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
}
