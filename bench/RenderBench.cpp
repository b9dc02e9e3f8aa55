// Frame cost of a typical stage: a 600x600 window with a 355-pixel sprite and
// its shadow and ten animating hearts, drawn at 1x.
#include "ServiceSet.h"
#include "notes/NoteCardView.h"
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

// The next frame, 1/60 s on, drawn into `frame` as the stage draws its window.
void nextFrame(QImage& frame, const Layer& root) {
    RunLoop::advance(1.0 / 60.0);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    LayerRenderer::render(root, painter, frame.height(), RunLoop::uptime());
    painter.end();
    benchmark::DoNotOptimize(frame.constBits());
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
        nextFrame(frame, *root);
    }
    state.SetLabel("one 600x600 frame");
    RunLoop::useRealTime();
}
BENCHMARK(BM_StageFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The character's body language: a sprite with its shadow that breathes,
// squashes and jiggles inside a holder that swings, in a 600x600 window at
// 1x, frame after frame as the stage draws it. The moves repeat, as they do
// over a scene.
void BM_SwayingSprite(benchmark::State& state) {
    RunLoop::useVirtualTime();
    auto root = plain();
    root->setFrame(QRectF(0, 0, 600, 600));
    auto holder = plain();
    const QImage image = spriteImage();
    holder->setBounds(QRectF(0, 0, image.width(), image.height()));
    holder->setAnchorPoint(QPointF(0.5, 0));
    holder->setPosition(QPointF(300, 60));
    auto sprite = plain();
    sprite->setContents(image);
    sprite->setBounds(QRectF(0, 0, image.width(), image.height()));
    sprite->setAnchorPoint(QPointF(0.5, 0));
    sprite->setPosition(QPointF(image.width() / 2.0, 0));
    sprite->setShadow(Qt::black, 0.22, 5, QSizeF(0, -2));
    holder->addSublayer(sprite);
    root->addSublayer(holder);
    const auto moves = [&](int round) {
        switch (round % 4) {
            case 0:
                keyframes(*sprite, "transform",
                          {LayerTransform{}, LayerTransform::scale(1.048, 0.92),
                           LayerTransform::scale(0.976, 1.032), LayerTransform{}},
                          0.35, 0, "squash");
                break;
            case 1: {
                QList<LayerValue> values;
                for (double r : {0.0, 0.09, -0.08, 0.06, -0.04, 0.0})
                    values << LayerTransform::rotationZ(r);
                keyframes(*sprite, "transform", values, 0.6, 0, "squash");
                break;
            }
            case 2:
                keyframes(*holder, "transform.rotation.z", {0.0, 0.2, -0.15, 0.0}, 1.2, 0, "swing");
                break;
            case 3:
                keyframes(*sprite, "transform",
                          {LayerTransform{}, LayerTransform::scale(1.01, 1.035), LayerTransform{}},
                          1.2, 0, "squash");
                break;
        }
    };
    QImage frame(600, 600, QImage::Format_ARGB32_Premultiplied);
    int round = 0;
    double next = 0;
    for (auto _ : state) {
        if (RunLoop::uptime() >= next) {
            moves(round++);
            next = RunLoop::uptime() + 1.3;
        }
        nextFrame(frame, *root);
    }
    state.SetLabel("one 600x600 frame");
    RunLoop::useRealTime();
}
BENCHMARK(BM_SwayingSprite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A note card writing itself at the reading point: masked lines of
// handwriting uncovered one after the other, or ink strokes drawn along, in
// a 600x400 window at 1x. The reveal starts again once it is over.
Reminder writingCard(bool ink) {
    Reminder r{.kind = Reminder::Kind::partner,
               .text =
                   "Akşam eve gelince sana sürprizim var, erken gel olur mu? Seni çok "
                   "özledim, bugün hep seni düşündüm.",
               .due = QDateTime(QDate(2026, 3, 2), QTime(18, 30))};
    if (!ink) return r;
    QList<Stroke> strokes;
    for (int s = 0; s < 6; ++s) {
        Stroke stroke;
        for (int i = 0; i <= 40; ++i) {
            const double u = i / 40.0;
            stroke.points << QPointF(20 + 280 * u, 30 * s + 12 * std::sin(u * 30 + s));
            stroke.times << s * 0.7 + u * 0.6;
        }
        strokes << stroke;
    }
    r.strokes = strokes;
    return r;
}

void BM_CardWriting(benchmark::State& state) {
    RunLoop::useVirtualTime();
    auto root = plain();
    root->setFrame(QRectF(0, 0, 600, 400));
    NoteCardView card(writingCard(state.range(0) == 1), 1);
    card.layer()->setPosition(QPointF(300, 200));
    card.layer()->setTransform(LayerTransform::rotationZ(0.024));
    root->addSublayer(card.layer());
    double ends = 0;
    QImage frame(600, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (RunLoop::uptime() >= ends) ends = RunLoop::uptime() + card.writeOn() + 0.1;
        nextFrame(frame, *root);
    }
    state.SetLabel(state.range(0) == 1 ? "ink, one 600x400 frame" : "text, one 600x400 frame");
    RunLoop::useRealTime();
}
BENCHMARK(BM_CardWriting)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const ServiceSet services;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
