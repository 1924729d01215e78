// screen.cpp -- the plot window over Qt 6 widgets, painted from the display list.
// The picture is drawn by memcairo into an image of the window's size, as for a file.
//
// Design note. The window must fit the screen's available area with its frame and
// caption, but the frame is the window manager's and becomes known only once the window
// is shown and framed. So the window is placed first as if it had no frame, and placed
// again whenever the frame it has differs from the one it was placed for; a frame that
// stays the same (a move or a resize by the user) leaves the window alone.
#include "screen.h"
#include "render.h"
#include "status.h"

#include "solver/i18n.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

const char window_caption[] = "DISLIN 1 / Click MB2 to continue ...";

// The one widget of the screen device: repaints the list, ends the loop when dismissed.
class screen_window final : public QWidget {
  public:
    screen_window(const display_list &d, const device_record &dev, QEventLoop &loop)
        : list_(d), device_(dev), loop_(loop) {
        setWindowTitle(QString::fromUtf8(window_caption));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Places the window for the frame it has now, unless it was placed for that frame.
    void place() {
        const QRect inner = geometry(), outer = frameGeometry();
        const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom());
        if (placed_ && frame == frame_) return;
        placed_ = true;
        frame_ = frame;
        const QRect client = screen_fit(QGuiApplication::primaryScreen()->availableGeometry(),
                                        frame.left(), frame.top(), frame.right(), frame.bottom());
        resize(client.size());
        move(client.topLeft() - QPoint(frame.left(), frame.top()));
    }

  protected:
    void moveEvent(QMoveEvent *) override { place(); }
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *) override {
        // Drawn again only when the size changed (the list does not change while shown),
        // in the screen's own pixels.
        const double ratio = devicePixelRatioF();
        const QSize pixels(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
        if (image_.size() != pixels) {
            std::string error;
            if (render_image(list_, device_, pixels.width(), pixels.height(), pixels_, error) ==
                plot_ok) {
                image_ = QImage(pixels_.data(), pixels.width(), pixels.height(), pixels.width() * 4,
                                QImage::Format_RGBA8888);
                image_.setDevicePixelRatio(ratio);
            } else {
                image_ = QImage();
            }
        }
        QPainter painter(this);
        if (image_.isNull())
            painter.fillRect(rect(), Qt::white);
        else
            painter.drawImage(0, 0, image_);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::RightButton) close();
    }
    // Escape dismisses the window as the right button does, for whoever has no mouse at
    // hand; every other key is left alone.
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape)
            close();
        else
            QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override {
        event->accept();
        loop_.quit();
    }

  private:
    const display_list &list_;
    const device_record &device_;
    QEventLoop &loop_;
    std::vector<unsigned char> pixels_;
    QImage image_;
    bool placed_ = false;
    QMargins frame_;
};

} // namespace

QRect screen_fit(const QRect &available, int left, int top, int right, int bottom) {
    const int room_width = std::max(available.width() - left - right, 1);
    const int room_height = std::max(available.height() - top - bottom, 1);
    const int width = std::max(std::min(room_width, room_height * page_width / page_height), 1);
    const int height = std::max(width * page_height / page_width, 1);
    const int x = available.x() + (available.width() - (width + left + right)) / 2 + left;
    const int y = available.y() + (available.height() - (height + top + bottom)) / 2 + top;
    return {x, y, width, height};
}

bool screen_named() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

int screen_check(std::string &error) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        error = _("não há aplicação gráfica para abrir a janela do gráfico");
        return plot_err_display;
    }
    if (!QGuiApplication::primaryScreen()) {
        error = _("não há tela para abrir a janela do gráfico");
        return plot_err_display;
    }
    return plot_ok;
}

int screen_show(const display_list &d, const device_record &dev, std::string &error) {
    if (int status = screen_check(error); status != plot_ok) return status;
    QEventLoop loop;
    screen_window window(d, dev, loop);
    window.place();
    window.show();
    loop.exec();
    return plot_ok;
}
