// Frame cost of a typical stage: a 600x600 window with a 355-pixel sprite and
// its shadow and ten animating hearts, drawn at 1x.
#include "platform/LayerRenderer.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

QImage spriteImage() {
    QImage sprite(":/Sprites/cat/01_arms_up.png");
    if (!sprite.isNull()) return sprite;
    // Without the art, an opaque figure of the same size and coverage.
    QImage img(260, 355, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(240, 200, 170));
    p.setPen(QPen(QColor(60, 40, 40), 5));
    p.drawEllipse(QRectF(40, 10, 180, 170));
    p.drawRoundedRect(QRectF(70, 170, 120, 170), 40, 40);
    return img;
}

QPainterPath heartPath(double s) {
    QPainterPath path;
    path.moveTo(0, -s * 0.45);
    path.cubicTo(-s * 0.9, s * 0.15, -s * 0.45, s * 0.75, 0, s * 0.35);
    path.cubicTo(s * 0.45, s * 0.75, s * 0.9, s * 0.15, 0, -s * 0.45);
    return path;
}

void BM_StageFrame(benchmark::State& state) {
    RunLoop::useVirtualTime();
    auto root = plain();
    root->setFrame(QRectF(0, 0, 600, 600));
    auto sprite = plain();
    QImage image = spriteImage();
    sprite->setContents(image);
    sprite->setFrame(QRectF(170, 40, image.width(), image.height()));
    sprite->setShadow(Qt::black, 0.22, 5, QSizeF(0, -2));
    root->addSublayer(sprite);
    for (int i = 0; i < 10; ++i) {
        auto heart = plain(LayerKind::Shape);
        heart->setPath(heartPath(26));
        heart->setFillColor(QColor(236, 84, 110));
        heart->setPosition(QPointF(60 + i * 50, 420));
        root->addSublayer(heart);
        move(*heart, QPointF(60 + i * 50, 560), 2.0);
        keyframes(*heart, "transform.scale", {0.6, 1.2, 1.0}, 0.5, AnimationForever);
        keyframes(*heart, "opacity", {1.0, 0.4, 1.0}, 0.8, AnimationForever);
    }
    QImage frame(600, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RunLoop::advance(1.0 / 60.0);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        LayerRenderer::render(*root, painter, 600, RunLoop::uptime());
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel("one 600x600 frame");
    RunLoop::useRealTime();
}
BENCHMARK(BM_StageFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
