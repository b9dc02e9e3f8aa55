#include "moments/HandoffController.h"
#include "platform/DragWatch.h"
#include "stage/StageWindow.h"
#include "support/XSession.h"

#include <QDrag>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr const char* kInside = "ZINVO_HANDOFF_SESSION";

// A label that starts a drag of its text when the mouse moves while pressed,
// as any program's drag source does.
class DragSource : public QLabel {
  public:
    DragSource() : QLabel("drag me") {
        setWindowFlags(Qt::FramelessWindowHint);
        setFixedSize(160, 80);
    }

  protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton) || dragging_) return;
        dragging_ = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setText("for you");
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

  private:
    bool dragging_ = false;
};

}  // namespace

using XSession::within;

// The watch needs a real X server and a real drag: the test runs itself again
// inside scripts/xsession, where xdotool drags a Qt drag source to the edge.
TEST(HandoffX11, AContentDragPushedAgainstTheRightEdgeCallsTheCharacterAndAPlainPressDoesNot) {
    if (!XSession::inside(kInside)) {
        XSession::expectPassesInside(kInside, "HandoffX11.*");
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    DragSource source;
    source.move(300, 300);
    source.show();
    ASSERT_TRUE(within(3, [&] { return source.isVisible(); }));
    HandoffController& controller = HandoffController::shared();
    controller.start();

    // Seen during the drag, whose own event loop runs the watcher.
    std::optional<HandoffSession::Origin> seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!controller.session() || seen) return;
        seen = controller.session()->origin();
        // Photographed for a look when asked to.
        const QString shots = qEnvironmentVariable("ZINVO_E2E_SHOTS");
        if (!shots.isEmpty())
            QTimer::singleShot(400, [shots] {
                QProcess::startDetached("import", {"-window", "root", shots + "/handoff-edge.png"});
            });
    });
    look.start(30);

    const int right = QGuiApplication::primaryScreen()->geometry().right();

    // A press on the desktop dragged to the edge moves no content.
    QProcess plain;
    plain.start("bash", {"-c",
                         "xdotool mousemove 900 700 mousedown 1; sleep 0.4; "
                         "xdotool mousemove 1200 700; sleep 0.2; xdotool mousemove " +
                             QString::number(right) + " 700; sleep 1; xdotool mouseup 1"});
    ASSERT_TRUE(within(10, [&] { return plain.state() == QProcess::NotRunning; }));
    within(0.5, [] { return false; });
    EXPECT_FALSE(seen) << "a plain press never calls the character";

    const int before = DragWatch::changeCount();
    QProcess drag;
    drag.start("bash", {"-c",
                        "xdotool mousemove 380 340 mousedown 1; sleep 0.4; "
                        "for x in 420 600 900 1200 " +
                            QString::number(right - 5) +
                            "; do xdotool mousemove $x 360; sleep 0.15; done; "
                            "sleep 1.2; xdotool mouseup 1"});
    ASSERT_TRUE(within(15, [&] { return drag.state() == QProcess::NotRunning; }));
    within(0.3, [] { return false; });
    EXPECT_GT(DragWatch::changeCount(), before) << "the drag took the drag selection";
    ASSERT_TRUE(seen) << "the character came";
    EXPECT_EQ(*seen, HandoffSession::Origin::edge);
    EXPECT_TRUE(within(3, [&] { return controller.session() == nullptr; }))
        << "released without a drop on it: gone";
}
