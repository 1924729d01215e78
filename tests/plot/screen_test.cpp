// screen_test.cpp -- the screen device: the plot window, its caption, size and picture, and
// the ways to dismiss it; run under Qt's offscreen platform.
#include "plot/layer.h"
#include "plot_fixture.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

QWidget *plot_window() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "DISLIN 1 / Click MB2 to continue ...") return w;
    return nullptr;
}

class screen : public plot_test_base {
  protected:
    // Runs plot_flow on the screen while act runs on the shown window, from the nested
    // event loop; act must dismiss the window.
    int plot_with(const std::function<void(QWidget *)> &act) {
        int argc = 1;
        char arg0[] = "screen_test";
        char *argv[] = {arg0, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        bool acted = false;
        QTimer::singleShot(0, [&] {
            QWidget *w = plot_window();
            EXPECT_NE(w, nullptr);
            if (!w) return;
            acted = true;
            act(w);
        });
        const int status = plot_flow(device_screen, "/dados/círculo.mt");
        EXPECT_TRUE(acted);
        return status;
    }
};

// The window is as wide as the screen with the page's proportions and shows the
// picture; a left click leaves it up, releasing the right button ends the run.
TEST_F(screen, window_shows_picture_until_right_button) {
    solve_sample("circle.mt");
    const int status = plot_with([](QWidget *w) {
        const QRect screen_rect = QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(w->width(), screen_rect.width());
        EXPECT_EQ(w->height(), screen_rect.width() * 2100 / 2970);
        const QImage picture = w->grab().toImage();
        int dark = 0;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2) dark += qGray(picture.pixel(x, y)) < 128;
        EXPECT_GT(dark, 500);
        EXPECT_EQ(qGray(picture.pixel(w->width() / 30, w->height() / 30)), 255);

        QTest::mouseClick(w, Qt::LeftButton);
        QTest::mouseClick(w, Qt::MiddleButton);
        EXPECT_TRUE(w->isVisible());
        QTest::mouseRelease(w, Qt::RightButton);
    });
    EXPECT_EQ(status, plot_ok) << plot_last_error();
    EXPECT_TRUE(plot_last_output().empty());
    EXPECT_FALSE(flow_model.field_vel);
    EXPECT_EQ(plot_window(), nullptr);

    // The screen's window and its 23 streamlines.
    const display_list &d = layer_display();
    EXPECT_EQ(d.device, "cons");
    EXPECT_EQ(d.font, "Times New Roman");
    EXPECT_EQ(d.axes.x_from, -187.5f);
    EXPECT_EQ(d.axes.y_to, 112.5f);
    EXPECT_EQ(plot_last_segments().back().streamline, 22);
    EXPECT_TRUE(std::filesystem::is_empty(dir_)); // no file written
}

TEST_F(screen, closing_the_window_ends_the_run) {
    solve_sample("circle.mt");
    EXPECT_EQ(plot_with([](QWidget *w) { w->close(); }), plot_ok) << plot_last_error();
    EXPECT_FALSE(flow_model.field_vel);
}

// Without a QApplication there is no window to show: an error, not an end of the process.
TEST_F(screen, no_application_is_an_error) {
    solve_sample("circle.mt");
    EXPECT_EQ(plot_flow(device_screen, "x"), plot_err_display);
    EXPECT_FALSE(plot_last_error().empty());
    EXPECT_FALSE(flow_model.field_vel);
}

} // namespace
