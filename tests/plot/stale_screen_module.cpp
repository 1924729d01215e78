// stale_screen_module.cpp -- a window module of another interface, as an older install could
// leave one where the programs look: the loader must refuse it without calling into it.
#include "plot/screen_window.h"

extern "C" [[gnu::visibility("default")]] const screen_entries calverin_screen_entries = {
    screen_interface + 1, nullptr, nullptr, nullptr, nullptr};
