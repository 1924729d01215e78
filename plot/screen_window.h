// screen_window.h -- the plot window over Qt 6 widgets, as the module calverin-screen.so
// offers it to the plot library: its table of entry points and the window's size.
//
// Design note. Only what shows the window may load Qt, so the window lives apart from
// the plot library: in the module, which the loader (screen.h) opens the first time a
// screen device is used, or linked into a program that has Qt loaded anyway (the dialog).
// Either way the plot library reaches it only through calverin_screen_entries, and the
// window reaches the picture only through the paint function it is handed: the window
// knows nothing of display lists or PLplot, and the module links Qt alone. Every type
// that crosses between the two is a plain C one, so the module and the plot library share
// no C++ object and no allocator.
#pragma once

#include "display.h"

#include <algorithm>

// The layout of screen_entries; a module whose table has another is not used.
constexpr int screen_interface = 1;

// What the window's entry points return.
constexpr int screen_window_ok = 0;
constexpr int screen_window_no_application = -1; // no QApplication in the process
constexpr int screen_window_no_screen = -2;      // a QApplication without a screen

// screen_paint: the picture in width x height pixels of 4 bytes each (red, green, blue,
// alpha), rows from the top, drawn for context; the pixels stay the caller's and valid
// until the next call for the same context. nullptr when it cannot be drawn.
using screen_paint = const unsigned char *(*)(void *context, int width, int height);

struct screen_entries {
    int interface; // screen_interface
    // application_open: makes a QApplication from argc and argv, which must live until
    // application_close, when the process has none; needs a display named (screen_named).
    // Returns 1 when it made one, 0 when one was there.
    int (*application_open)(int *argc, char **argv);
    // application_close: ends the QApplication that application_open made, if any.
    void (*application_close)();
    // check: screen_window_ok when the window can be shown, else the reason's code.
    int (*check)();
    // show: shows the window painted by paint(context, ...), placed by screen_fit on the
    // primary screen, and returns once it is dismissed (the right button released in it,
    // Escape, closed), running a nested event loop meanwhile; or returns check's code
    // without showing anything.
    int (*show)(screen_paint paint, void *context);
};

// The window's one exported symbol, defined by screen_window.cpp.
extern "C" const screen_entries calverin_screen_entries;

// A rectangle of pixels on the screen.
struct screen_rect {
    int x, y, width, height;
    bool operator==(const screen_rect &) const = default;
};

// screen_fit: the client area of the largest window with the page's proportions whose
// frame (the client area plus the margins left, top, right and bottom, in pixels) fits in
// available, the whole frame centred on it. Never smaller than one pixel each way.
inline screen_rect screen_fit(const screen_rect &available, int left, int top, int right,
                              int bottom) {
    const int room_width = std::max(available.width - left - right, 1);
    const int room_height = std::max(available.height - top - bottom, 1);
    const int width = std::max(std::min(room_width, room_height * page_width / page_height), 1);
    const int height = std::max(width * page_height / page_width, 1);
    const int x = available.x + (available.width - (width + left + right)) / 2 + left;
    const int y = available.y + (available.height - (height + top + bottom)) / 2 + top;
    return {x, y, width, height};
}
