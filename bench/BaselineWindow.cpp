// The yardstick for the stage's CPU cost: a bare Qt window animating one
// image at 60 frames a second, the least any animating Qt program pays.
// Run by hand beside the program (bench/demo-cpu does):
//   BaselineWindow [seconds]    (default 40)
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

class Window : public QWidget {
  public:
    Window() {
        image_ = QImage(":/Sprites/cat/01_arms_up.png");
        if (image_.isNull()) {
            image_ = QImage(120, 160, QImage::Format_ARGB32_Premultiplied);
            image_.fill(QColor(240, 200, 170));
        }
        image_ = image_.scaledToHeight(160, Qt::SmoothTransformation);
        resize(400, 300);
        clock_.start();
        connect(&timer_, &QTimer::timeout, this, [this] { update(); });
        timer_.start(1000 / 60);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const double t = clock_.elapsed() / 1000.0;
        const double x = (width() - image_.width()) * (0.5 + 0.5 * std::sin(t * 2));
        p.drawImage(QPointF(x, (height() - image_.height()) / 2.0), image_);
    }

  private:
    QImage image_;
    QTimer timer_;
    QElapsedTimer clock_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 40;
    Window window;
    window.show();
    QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
    return app.exec();
}
