// screen.cpp -- the plot window over Qt 6 widgets, painted from the display list.
// The picture is drawn by memcairo into an image of the window's size, as for a file.
#include "screen.h"
#include "plot.h"
#include "render.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <vector>

namespace {

const char window_caption[] = "DISLIN 1 / Click MB2 to continue ...";

// The one widget of the screen device: repaints the list, ends the loop when dismissed.
class plot_window final : public QWidget {
  public:
    plot_window(const display_list &d, QEventLoop &loop) : list_(d), loop_(loop) {
        setWindowTitle(QString::fromUtf8(window_caption));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        // Drawn again only when the size changed (the list does not change while shown),
        // in the screen's own pixels.
        const double ratio = devicePixelRatioF();
        const QSize pixels(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
        if (image_.size() != pixels) {
            std::string error;
            if (render_image(list_, pixels.width(), pixels.height(), pixels_, error) == plot_ok) {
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
    void closeEvent(QCloseEvent *event) override {
        event->accept();
        loop_.quit();
    }

  private:
    const display_list &list_;
    QEventLoop &loop_;
    std::vector<unsigned char> pixels_;
    QImage image_;
};

} // namespace

int screen_check(std::string &error) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        error = "não há aplicação gráfica para abrir a janela do gráfico";
        return plot_err_display;
    }
    if (!QGuiApplication::primaryScreen()) {
        error = "não há tela para abrir a janela do gráfico";
        return plot_err_display;
    }
    return plot_ok;
}

int screen_show(const display_list &d, std::string &error) {
    if (int status = screen_check(error); status != plot_ok) return status;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int width = screen.width();
    const int height = width * page_height / page_width;

    QEventLoop loop;
    plot_window window(d, loop);
    window.resize(width, height);
    window.move(screen.topLeft());
    window.show();
    loop.exec();
    return plot_ok;
}
