// win_qt.h -- the Qt side of the window layer: the widget behind a window handle.
// For code that works with Qt itself (the tests drive the dialog through real input).
#pragma once

#include "win.h"

class QWidget;

// win_widget: the widget of window (a dialog's window or a control), null for null.
QWidget *win_widget(HWND window);
