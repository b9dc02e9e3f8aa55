/*
 * Checks the stage window's placement, stacking and lifetime, and its view's handling of mouse,
 * hover and drops. Stage code measures y upwards while Qt's widgets measure it downwards, so many
 * expected values are flips of what was sent. Events go to the view through sendEvent, which
 * returns only after they are handled, so the recorded callbacks can be checked at once. The view
 * reports clicks in its own coordinates, but presses, drags and releases in global ones.
 */
#include "stage/StageWindow.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Sends a mouse event to the view at a Qt widget point.
void mouse(StageView& view, QEvent::Type type, QPoint at,
           Qt::MouseButtons buttons = Qt::LeftButton) {
    const QPointF global = view.mapToGlobal(QPointF(at));
    // The first button argument names the button that caused the event, and the second the buttons
    // held after it. A release therefore passes NoButton for the second.
    QMouseEvent event(type, QPointF(at), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// Records what a view reports. The callbacks capture this object's address, so it must stay where
// it is for as long as the view may call them.
struct Calls {
    QList<QPointF> clicks, downs, drags, ups;
    QList<bool> hovers;
    void wire(StageView& v) {
        v.onClick = [this](QPointF p) { clicks << p; };
        v.onMouseDown = [this](QPointF p) { downs << p; };
        v.onMouseDragged = [this](QPointF p) { drags << p; };
        v.onMouseUp = [this](QPointF p) { ups << p; };
        v.onHover = [this](bool in) { hovers << in; };
    }
};

}  // namespace

TEST(StageWindow, FrameIsGlobalYUpAndTheRootSpansTheWindow) {
    FakeDesktop desktop({laptop()});
    StageWindow window(QRectF(100, 200, 300, 150), WindowLevel::status, false);
    EXPECT_EQ(window.frame(), QRectF(100, 200, 300, 150));
    // On the 900 pt high screen the window's top edge is 900 - 200 - 150 = 550 down from the top.
    EXPECT_EQ(window.geometry(), QRect(100, 900 - 200 - 150, 300, 150)) << "Qt's y runs down";
    EXPECT_EQ(window.root()->frame(), QRectF(0, 0, 300, 150));
    EXPECT_TRUE(window.root()->masksToBounds());
    EXPECT_FALSE(window.allowsKey);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);

    // Moving and resizing the window must take the root layer along, or its contents would be
    // clipped to the old size.
    window.setFrame(QRectF(0, 0, 40, 30));
    EXPECT_EQ(window.geometry(), QRect(0, 870, 40, 30));
    EXPECT_EQ(window.root()->frame(), QRectF(0, 0, 40, 30));
}

TEST(StageWindow, ShowAndDismissKeepTheLiveSetAndStackByLevel) {
    FakeDesktop desktop({laptop()});
    auto lip = StageWindow::make({0, 0, 10, 10}, WindowLevel::notchLip, false);
    auto sit = StageWindow::make({0, 0, 10, 10}, WindowLevel::floating, false);
    auto toast = StageWindow::make({0, 0, 10, 10}, WindowLevel::aboveMenuBar, false);
    for (auto* w : {lip.get(), sit.get(), toast.get()}) w->show();
    // Other windows may already be live in this process, so only the last three entries are
    // compared. They stand in the order in which they were shown.
    EXPECT_EQ(StageWindow::live().mid(StageWindow::live().size() - 3),
              (QList<StageWindow*>{lip.get(), sit.get(), toast.get()}));
    QList<OverlayWindow*> stack = OverlayWindow::stack();
    // The stack covers all overlay windows, so those from elsewhere are removed before the order
    // is compared.
    stack.removeIf(
        [&](OverlayWindow* w) { return w != lip.get() && w != sit.get() && w != toast.get(); });
    EXPECT_EQ(stack, (QList<OverlayWindow*>{sit.get(), toast.get(), lip.get()}))
        << "bottom to top by level";

    // A window that is not clickable lets every click through.
    ASSERT_TRUE(sit->windowHandle());
    EXPECT_TRUE(sit->windowHandle()->flags() & Qt::WindowTransparentForInput);

    sit->dismiss();
    EXPECT_FALSE(sit->isVisible());
    EXPECT_FALSE(StageWindow::live().contains(sit.get()));
    sit->show();
    EXPECT_TRUE(sit->isVisible()) << "a dismissed window can be shown again";
    EXPECT_TRUE(StageWindow::live().contains(sit.get()));

    // The pointer is kept only to be looked up in the list; it is not followed after the window is
    // gone.
    StageWindow* gone = toast.get();
    toast.reset();
    EXPECT_FALSE(StageWindow::live().contains(gone)) << "the last owner's release hides it";
}

TEST(StageView, TakesMouseEventsOnlyInsideItsHitArea) {
    FakeDesktop desktop({laptop()});
    StageWindow window(QRectF(100, 200, 300, 150), WindowLevel::status, true);
    StageView& view = window.stageView();
    Calls calls;
    calls.wire(view);

    // No hit area: nothing anywhere.
    mouse(view, QEvent::MouseButtonPress, {150, 75});
    mouse(view, QEvent::MouseButtonRelease, {150, 75}, Qt::NoButton);
    EXPECT_TRUE(calls.clicks.isEmpty());
    EXPECT_TRUE(calls.ups.isEmpty());
    EXPECT_TRUE(view.hitRegion().isEmpty());

    // The left half of the view, in its y-up coordinates the lower 50 pt too.
    view.setHitArea([](QPointF p) { return p.x() < 150 && p.y() < 50; });
    // Flipped in a view 150 high, (10, 140) is at y = 10 and (149, 101) at y = 49, both inside.
    // (151, 140) is too far right, and (10, 10) is at y = 140, too high.
    struct Row {
        QPoint qt;
        bool taken;
    } rows[] = {{{10, 140}, true}, {{149, 101}, true}, {{151, 140}, false}, {{10, 10}, false}};
    for (const Row& r : rows) {
        // Empties the lists but keeps the object in place, so the callbacks still point to it.
        calls = {};
        calls.wire(view);
        mouse(view, QEvent::MouseButtonPress, r.qt);
        // A press decides the whole gesture. From (149, 101) the move reaches x = 154, outside the
        // area, and the drag and release still arrive because the press was inside.
        mouse(view, QEvent::MouseMove, r.qt + QPoint(5, 0));
        mouse(view, QEvent::MouseButtonRelease, r.qt + QPoint(5, 0), Qt::NoButton);
        if (!r.taken) {
            EXPECT_TRUE(calls.clicks.isEmpty() && calls.drags.isEmpty() && calls.ups.isEmpty())
                << r.qt.x() << "," << r.qt.y();
            continue;
        }
        ASSERT_EQ(calls.clicks.size(), 1);
        // The click is reported at the point of the press, not at the release 5 pt further right.
        EXPECT_EQ(calls.clicks[0], QPointF(r.qt.x(), 150 - r.qt.y())) << "view-local, y up";
        const QPointF globalDown = Screens::fromQt(view.mapToGlobal(QPointF(r.qt)));
        EXPECT_EQ(calls.downs, QList<QPointF>{globalDown});
        EXPECT_EQ(calls.drags, QList<QPointF>{globalDown + QPointF(5, 0)});
        EXPECT_EQ(calls.ups, QList<QPointF>{globalDown + QPointF(5, 0)});
    }

    // The X input region is the same area in Qt's coordinates.
    EXPECT_EQ(view.hitRegion(), QRegion(0, 100, 150, 50));
}

TEST(StageView, HitRegionFollowsARoundArea) {
    StageView view;
    view.resize(200, 100);
    view.setHitArea([](QPointF p) { return QLineF(p, QPointF(100, 50)).length() <= 40; });
    const QRegion region = view.hitRegion();
    struct Row {
        // The circle has radius 40 around (100, 50). Points 39 away are in and points 41 away are
        // out. (130, 20) lies within the bounding square but is about 42.4 from the centre, so it
        // shows that the region is round.
        QPoint qt;
        bool inside;
    } rows[] = {{{100, 50}, true}, {{100, 11}, true},  {{100, 9}, false},
                {{139, 50}, true}, {{141, 50}, false}, {{130, 20}, false}};
    for (const Row& r : rows)
        EXPECT_EQ(region.contains(r.qt), r.inside) << r.qt.x() << "," << r.qt.y();
    // The circle is about 80 rows high and needs one run in each, so fewer than 100 rectangles
    // means that neighbouring pixels were joined.
    EXPECT_LT(region.rectCount(), 100) << "rows with equal runs merge";
}

TEST(StageView, HoverAndDropsNeedTheirSettings) {
    StageView view;
    view.resize(100, 100);
    Calls calls;
    calls.wire(view);
    QEvent leave(QEvent::Leave);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));

    QApplication::sendEvent(&view, &enter);
    QApplication::sendEvent(&view, &leave);
    EXPECT_TRUE(calls.hovers.isEmpty()) << "no hover cursor, no hover callbacks";

    view.setHoverCursor(QCursor(Qt::OpenHandCursor));
    EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
    QApplication::sendEvent(&view, &enter);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(calls.hovers, (QList<bool>{true, false}));

    view.setHoverCursor(std::nullopt);
    QApplication::sendEvent(&view, &enter);
    // Still 2: taking the cursor away turns the hover callbacks off again.
    EXPECT_EQ(calls.hovers.size(), 2);

    // Drags: refused without onDrop, accepted as a copy with it.
    int entered = 0;
    view.onDragEntered = [&] { ++entered; };
    // The drag and drop events hold only a pointer to this data, so it must outlive them.
    QMimeData data;
    data.setText("merhaba");
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(&view, &refused);
    EXPECT_FALSE(refused.isAccepted());
    // A refused drag does not reach onDragEntered, although that callback is set.
    EXPECT_EQ(entered, 0);

    QString dropped;
    view.onDrop = [&](const QMimeData* m) {
        dropped = m->text();
        return true;
    };
    // The source offers both copy and move; the view must settle on copy, so that the source does
    // not remove its original.
    QDragEnterEvent accepted(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                             Qt::NoModifier);
    QApplication::sendEvent(&view, &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    EXPECT_EQ(accepted.dropAction(), Qt::CopyAction);
    EXPECT_EQ(entered, 1);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(dropped, "merhaba");
}
