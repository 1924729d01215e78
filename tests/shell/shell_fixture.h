// shell_fixture.h -- what the shell's tests share: the QApplication set up as the program's,
// scratch folders, and ways to act inside modal loops (a dialog's, the chooser's, a box's).
#pragma once

#include "shell/win.h"
#include "shell/win_qt.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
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

// Runs step once the next modal window (other than the one active now) is up, from
// inside that window's own loop. If step leaves the window open, it is cancelled so
// that no test can hang on it; a window that never comes is a failure.
inline void on_next_modal(std::function<void(QWidget *)> step, int timeout_ms = 10000) {
    QWidget *before = QApplication::activeModalWidget();
    auto *poll = new QTimer(qApp);
    poll->setObjectName(QStringLiteral("modal_poll"));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, before, step, timeout_ms] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != before && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            step(modal);
            if (auto *d = qobject_cast<QDialog *>(modal); d && d->isVisible()) d->reject();
        } else if (clock->elapsed() > timeout_ms) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no modal window came up";
        }
    });
    poll->start(10);
}

// Ends every wait of on_next_modal still pending (a failed test may leave one), so that
// it cannot act on a later test's windows.
inline void cancel_modal_waits() {
    for (QTimer *poll : qApp->findChildren<QTimer *>(QStringLiteral("modal_poll"))) {
        if (!poll->isActive()) continue;
        ADD_FAILURE() << "an awaited modal window never came up";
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
