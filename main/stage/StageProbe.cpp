/*
 * Builds a set of sample windows at fixed offsets from the primary screen's top left and logs each
 * frame in both coordinate systems. The windows live in a Probe kept by Services, because run
 * returns while its delayed bursts, sprinkle and front-window query are still pending. Clicks on
 * the disc are logged later, from the callbacks set in makeHitWindow.
 */
#include "stage/StageProbe.h"

#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/Services.h"
#include "stage/Anim.h"
#include "stage/Geo.h"
#include "stage/Hearts.h"
#include "stage/NotchLip.h"
#include "stage/SendGate.h"
#include "stage/Sfx.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

#include <QLineF>

#include <memory>

namespace {

QString num(double v) {
    return QString::number(v, 'f', 1);
}

QString rect(const QRectF& r) {
    return QString("(%1, %2, %3, %4)").arg(num(r.x()), num(r.y()), num(r.width()), num(r.height()));
}

void report(const QString& name, const StageWindow& w) {
    logLine("stage window " + name + " frame=" + rect(w.frame()) +
            " qt=" + rect(Screens::toQt(w.frame())) + " level=" + QString::number(w.level()));
}

// Everything the probe shows stays up until the program quits.
struct Probe {
    // Shared, so that the delayed bursts can refer to their window weakly.
    std::shared_ptr<StageWindow> hit;
    std::shared_ptr<StageWindow> burst;
    std::unique_ptr<NotchLip> lip;
};

Probe& probe() {
    return Services::get<Probe>();
}

std::shared_ptr<StageWindow> makeHitWindow(const Screen& screen) {
    // 400 x 300 pt, 200 pt in from the left, its top 300 pt below the screen's top.
    const double top = screen.frame.y() + screen.frame.height();
    // With y up the origin is the bottom edge: 300 for the gap and 300 for the window's own
    // height. On a screen whose top is 1080 the window spans 480 to 780.
    auto w = StageWindow::make(QRectF(screen.frame.x() + 200, top - 300 - 300, 400, 300),
                               WindowLevel::status, true);
    const QPointF centre(200, 150);
    const double radius = 90;

    // The window's extent as a dashed outline; the rest stays see-through.
    LayerPtr outline = plain(LayerKind::Shape);
    QPainterPath box;
    // Inset by 2 because half of the 3 pt stroke falls outside the path; the window clips its root
    // layer and would cut the line at the edge.
    box.addRect(QRectF(2, 2, 396, 296));
    outline->setPath(box);
    outline->setFillColor(Qt::transparent);
    outline->setStrokeColor(QColor(40, 90, 220));
    outline->setLineWidth(3);
    outline->setLineDashPattern({12, 8});
    w->root()->addSublayer(outline);

    LayerPtr disc = plain(LayerKind::Shape);
    QPainterPath circle;
    circle.addEllipse(centre, radius, radius);
    disc->setPath(circle);
    disc->setFillColor(QColor::fromRgbF(0.93f, 0.28f, 0.43f, 0.9f));
    disc->setStrokeColor(Qt::white);
    disc->setLineWidth(3);
    w->root()->addSublayer(disc);

    StageView& view = w->stageView();
    // The same centre and radius as the drawn disc, so what is seen is what takes clicks: (200,
    // 230) is 80 away and hits, (300, 150) is 100 away and misses.
    view.setHitArea([centre, radius](QPointF p) { return QLineF(p, centre).length() <= radius; });
    view.onClick = [](QPointF p) {
        logLine("stage click " + num(p.x()) + " " + num(p.y()));
        Sfx::play("Tink");
    };
    // This point is global while the click's is view-local, so the two log lines of one press
    // differ even if the pointer stays still.
    view.onMouseUp = [](QPointF p) { logLine("stage release " + num(p.x()) + " " + num(p.y())); };
    return w;
}

}  // namespace

namespace StageProbe {

Services::Maker shown() {
    return Services::maker<Probe>([] { return new Probe; });
}

void run() {
    const Screen screen = Geo::primary();
    logLine("stage geo frame=" + rect(screen.frame) + " visible=" + rect(screen.visibleFrame) +
            " menuBar=" + num(Geo::menuBarHeight(screen)) +
            " bottomEdge=" + num(Geo::bottomEdge(screen)));

    Probe& p = probe();
    p.hit = makeHitWindow(screen);
    p.hit->show();
    report("hit", *p.hit);

    p.lip = std::make_unique<NotchLip>(screen);
    p.lip->open();
    report("lip", p.lip->window());

    // The send gate's own warning: a second heart at once is refused.
    SendGate::allow("heart");
    SendGate::allow("heart");
    // Null when no toast is up; then no toast line is logged.
    if (StageWindow* toast = Toast::current()) report("toast", *toast);

    const double top = screen.frame.y() + screen.frame.height();
    // Starts at 700, to the right of the hit window, which ends at 600, so the two do not overlap.
    p.burst = StageWindow::make(QRectF(screen.frame.x() + 700, top - 650, 300, 300),
                                WindowLevel::status, false);
    p.burst->show();
    report("burst", *p.burst);
    // Bursts 0.4 s into each snapshot interval, so pictures catch them in flight.
    for (double at : {0.4, 1.3, 2.7}) {
        // Held weakly, so a pending burst neither keeps the window alive nor draws into one that
        // is gone.
        std::weak_ptr<StageWindow> weak = p.burst;
        wait(at, [weak, scale = screen.backingScale] {
            if (auto w = weak.lock()) Hearts::burst(QPointF(150, 150), *w->root(), scale);
        });
    }
    // Another application's window the character could sit on.
    wait(0.3, [] {
        const auto front = Geo::frontWindowFrame();
        logLine("stage front window " +
                (front ? "frame=" + rect(*front) + " qt=" + rect(Screens::toQt(*front))
                       : QString("none")));
    });
    // Takes a global point and the screen instead of a window's root; the screen is copied because
    // run has returned by then.
    wait(0.5,
         [screen, top] { Hearts::sprinkle(QPointF(screen.frame.x() + 1100, top - 600), screen); });
}

}  // namespace StageProbe
