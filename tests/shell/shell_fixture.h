// shell_fixture.h -- what the shell's tests share: the QApplication set up as the program's,
// scratch folders, and ways to act inside modal loops (a dialog's, the chooser's, a box's).
#pragma once

#include "shell/win.h"
#include "shell/win_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// The one QApplication of a test program, prepared by win_init as the program's is, on
// Qt's offscreen platform. The tests run under a Brazilian Portuguese locale of their own
// (built beside them, CALVERIN_TEST_LOCALES), so that QApplication sets a decimal comma
// unless win_init puts the full stop back; without it they run in the C locale.
class qt_environment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (QDir(QStringLiteral(CALVERIN_TEST_LOCALES "/pt_BR.UTF-8")).exists()) {
            qputenv("LOCPATH", CALVERIN_TEST_LOCALES);
            qputenv("LC_ALL", "pt_BR.UTF-8");
        }
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        ASSERT_EQ(win_init(), 0);
    }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char name_[16] = "calverin_test";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};
inline ::testing::Environment *const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_environment);

// A scratch folder that is also the current directory while it lives; the directory
// before comes back afterwards.
struct scratch_cwd {
    QTemporaryDir dir;
    QString before = QDir::currentPath();
    scratch_cwd() { QDir::setCurrent(dir.path()); }
    ~scratch_cwd() { QDir::setCurrent(before); }
    std::string path(const char *name) const { return dir.filePath(name).toStdString(); }
};

// Runs step(w); a modal dialog that step did not expect (none awaits it) and that stays
// up for seconds is reported and cancelled, and so is w if step leaves it open, so that
// no test can hang on a window.
inline void run_guarded(QWidget *w, const std::function<void(QWidget *)> &step) {
    QTimer guard;
    auto since = std::make_shared<QElapsedTimer>();
    QObject::connect(&guard, &QTimer::timeout, [w, since] {
        auto *stray = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!stray || stray == w) {
            since->invalidate();
            return;
        }
        if (!since->isValid()) since->start();
        if (since->elapsed() < 3000) return;
        const auto *box = qobject_cast<QMessageBox *>(stray);
        ADD_FAILURE() << "an unexpected window came up: "
                      << (box ? box->text() : stray->windowTitle()).toStdString();
        stray->reject();
    });
    guard.start(100);
    step(w);
    guard.stop();
    if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) d->reject();
}

// Runs step once a visible top-level window that matches (and was not up before) comes,
// from inside whatever loop is running then. If step leaves a dialog open, it is
// cancelled so that no test can hang on it; a window that never comes is a failure.
inline void on_next_window(std::function<bool(QWidget *)> match,
                           std::function<void(QWidget *)> step, int timeout_ms = 10000) {
    QWidgetList before;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) before << w;
    auto *poll = new QTimer(qApp);
    poll->setObjectName(QStringLiteral("window_poll"));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, before, match, step, timeout_ms] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || before.contains(w) || !match(w)) continue;
            poll->stop();
            poll->deleteLater();
            run_guarded(w, step);
            return;
        }
        if (clock->elapsed() > timeout_ms) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "an awaited window never came up";
        }
    });
    poll->start(10);
}

// on_next_window for the next modal window: the chooser, a message box.
inline void on_next_modal(std::function<void(QWidget *)> step) {
    on_next_window([](QWidget *w) { return w == QApplication::activeModalWidget(); },
                   std::move(step));
}

// Ends every wait of on_next_window still pending (a failed test may leave one), so that
// it cannot act on a later test's windows.
inline void cancel_window_waits() {
    for (QTimer *poll : qApp->findChildren<QTimer *>(QStringLiteral("window_poll"))) {
        if (!poll->isActive()) continue;
        ADD_FAILURE() << "an awaited window never came up";
        poll->stop();
        poll->deleteLater();
    }
}

// Runs the dialog of proc through DialogBoxParamA and steps inside its modal loop once
// the window is active; ends it with stray_result if steps leave it running. Returns
// what DialogBoxParamA returned.
constexpr INT_PTR stray_result = 99;
inline HWND current_dialog = nullptr;
inline DLGPROC current_proc = nullptr;

inline BOOL capturing_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) current_dialog = dialog;
    return current_proc(dialog, message, wparam, lparam);
}

inline INT_PTR run_dialog(DLGPROC proc, int template_id, std::function<void(HWND)> steps,
                          LPARAM init = 0) {
    current_proc = proc;
    current_dialog = nullptr;
    QTimer::singleShot(0, [steps] {
        HWND dialog = current_dialog;
        if (!dialog) return;
        EXPECT_TRUE(QTest::qWaitForWindowActive(win_widget(dialog)));
        steps(dialog);
        EndDialog(dialog, stray_result);
    });
    return DialogBoxParamA(GetModuleHandleA(nullptr), template_id, nullptr, capturing_proc, init);
}

// The centre of a widget, in its own coordinates.
inline QPoint centre(QWidget *w) {
    return w->rect().center();
}

// Clicks at the centre of control id as the user would: through the dialog's window, so
// that Qt finds the widget under the pointer (a widget on top would take the click).
inline void click_control(HWND dialog, int id) {
    QWidget *window = win_widget(dialog);
    QWidget *control = win_widget(GetDlgItem(dialog, id));
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      control->mapTo(window, centre(control)));
}

// Presses key (with modifiers) through the window of w: it goes to the focus widget.
inline void press(QWidget *w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(w->window()->windowHandle(), key, modifiers);
}

// Types text (ASCII) through the window of w, into whatever has the focus.
inline void type(QWidget *w, const std::string &text) {
    for (const char ch : text) QTest::keyClick(w->window()->windowHandle(), ch);
}

// In the chooser: pastes text into its name box (select all, Ctrl+V) and presses Enter.
// Pasted, not typed: typing walks the completer through every folder on the way, and
// Qt reads the files it lists there (in /proc, one that blocks).
inline void type_in_chooser(QWidget *chooser, const std::string &text) {
    auto *box = chooser->findChild<QWidget *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    press(chooser, Qt::Key_A, Qt::ControlModifier);
    press(chooser, Qt::Key_V, Qt::ControlModifier);
    press(chooser, Qt::Key_Return);
}
