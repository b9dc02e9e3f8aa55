#include "platform/LayerClock.h"
#include "platform/LayerView.h"
#include "platform/OverlayWindow.h"
#include "platform/RunLoop.h"
#include "platform/X11Presenter.h"
#include "support/Repaints.h"
#include "support/TestEnv.h"
#include "support/XSession.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr const char* kInside = "ZINVO_PRESENTER_SESSION";

// An overlay holding nothing but a layer view, as the stage builds them.
struct Overlay {
    explicit Overlay(const QRectF& frame)
        : window(std::make_unique<OverlayWindow>(frame, 25, false)),
          view(new LayerView(window.get())) {
        view->setGeometry(QRect(QPoint(), window->size()));
        view->root()->setFrame(QRectF(0, 0, window->width(), window->height()));
    }
    void resize(const QRectF& frame) {
        window->setFrame(frame);
        view->setGeometry(QRect(QPoint(), window->size()));
        view->root()->setFrame(QRectF(0, 0, window->width(), window->height()));
    }
    std::unique_ptr<OverlayWindow> window;
    LayerView* view;
};

// Translucent shapes, an image with soft alpha and text: what premultiplied
// pixels and clipping could get wrong.
void fill(LayerView& view) {
    LayerPtr box = Layer::make();
    box->setFrame(QRectF(10, 10, 120, 110));
    box->setBackgroundColor(QColor(200, 40, 60, 160));
    box->setCornerRadius(18);
    view.root()->addSublayer(box);

    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(20, 90, 220, 200));
    p.drawEllipse(QRectF(2, 2, 36, 36));
    p.end();
    LayerPtr picture = Layer::make();
    picture->setFrame(QRectF(150, 60, 50, 50));
    picture->setContents(image);
    view.root()->addSublayer(picture);

    LayerPtr text = Layer::make(LayerKind::Text);
    text->setFrame(QRectF(20, 120, 200, 30));
    text->setString("Merhaba");
    text->setFontSize(18);
    text->setForegroundColor(Qt::black);
    view.root()->addSublayer(text);
}

// A plain square whose moves and fades the tests follow.
LayerPtr addDot(LayerView& view, const QRectF& frame, const QColor& color) {
    LayerPtr dot = Layer::make();
    dot->setFrame(frame);
    dot->setBackgroundColor(color);
    view.root()->addSublayer(dot);
    return dot;
}

// The window's pixels as the X server holds them.
QImage readBack(const QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(window.winId()), 0, 0,
                      uint16_t(window.width()), uint16_t(window.height()), ~0u),
        nullptr);
    if (!reply) return QImage();
    QImage image;
    if (reply->depth == 32 &&
        xcb_get_image_data_length(reply) == window.width() * window.height() * 4)
        image = QImage(xcb_get_image_data(reply), window.width(), window.height(),
                       QImage::Format_ARGB32_Premultiplied)
                    .copy();
    free(reply);
    return image;
}

// The window shows exactly what the view's tree draws (the server reads
// puts from another connection, so it may take a moment).
bool showsTree(const Overlay& o) {
    const QImage expected = o.view->snapshot().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return XSession::within(5, [&] { return readBack(*o.window) == expected; });
}

// Lets late exposes from the window manager and compositor arrive.
void quiet() {
    XSession::within(0.3, [] { return false; });
}

bool showsTreeWithin(Overlay& o) {
    settleRepaints();
    return showsTree(o);
}

}  // namespace

TEST(X11Presenter, OffscreenWindowsPaintWithQt) {
    if (XSession::inside(kInside)) GTEST_SKIP() << "for the offscreen platform";
    VirtualTime vt;
    ASSERT_EQ(X11Presenter::create(1, 1.0, {}, {}), nullptr);
    Overlay o(QRectF(100, 100, 240, 160));
    fill(*o.view);
    o.window->present();
    settleRepaints();
    EXPECT_EQ(o.window->presenter(), nullptr);
    EXPECT_EQ(o.window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              o.view->snapshot().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// The real server: the test runs itself again inside scripts/xsession.
TEST(X11Presenter, OnARealXServer) {
    if (XSession::inside(kInside)) GTEST_SKIP() << "the outer run";
    XSession::expectPassesInside(kInside, "X11PresenterOnX11.*", 4);
}

TEST(X11PresenterOnX11, FramesReachTheWindowAsTheTreeDrawsThem) {
    if (!XSession::inside(kInside)) GTEST_SKIP() << "runs inside an X session";
    VirtualTime vt;
    Overlay o(QRectF(100, 100, 240, 160));
    fill(*o.view);
    o.window->present();
    ASSERT_TRUE(XSession::within(
        5, [&] { return o.window->presenter() && o.window->presenter()->framesPut() > 0; }));
    X11Presenter& presenter = *o.window->presenter();
    EXPECT_TRUE(showsTree(o)) << "the first expose paints it whole";
    quiet();
    EXPECT_EQ(o.view->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              o.view->snapshot().convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << "grab() still renders the tree";

    // A moved layer puts its old and new place, nothing else.
    LayerPtr dot = addDot(*o.view, QRectF(200, 20, 10, 10), Qt::green);
    settleRepaints(LayerClock::kFrameInterval);
    quiet();
    const int frames = presenter.framesPut();
    dot->setPosition(dot->position() + QPointF(-20, 0));
    settleRepaints(LayerClock::kFrameInterval);
    EXPECT_EQ(presenter.framesPut(), frames + 1);
    // y up: the dot spans rows 160-30 .. 160-20 of the window.
    const QRect moved = presenter.lastPut().boundingRect();
    EXPECT_TRUE(moved.contains(QRect(180, 130, 30, 10))) << moved.x() << "," << moved.y();
    EXPECT_LE(moved.width() * moved.height(), 34 * 14) << "not the window";
    EXPECT_TRUE(showsTree(o));

    // Hidden: no buffers; shown again: drawn whole.
    o.window->withdraw();
    settleRepaints();
    EXPECT_EQ(presenter.bufferBytes(), 0);
    dot->setHidden(true);
    settleRepaints(LayerClock::kFrameInterval);
    o.window->present();
    EXPECT_TRUE(showsTreeWithin(o));

    // Resized: buffers of the new size, drawn whole.
    o.resize(QRectF(100, 100, 300, 200));
    EXPECT_TRUE(showsTreeWithin(o));
    EXPECT_EQ(presenter.bufferBytes() % (300 * 200 * 4), 0);
    EXPECT_GT(presenter.bufferBytes(), 0);
}

TEST(X11PresenterOnX11, AStillWindowPutsNothingWhileAnotherAnimates) {
    if (!XSession::inside(kInside)) GTEST_SKIP() << "runs inside an X session";
    VirtualTime vt;
    Overlay still(QRectF(20, 20, 120, 120)), moving(QRectF(300, 20, 200, 200));
    fill(*still.view);
    LayerPtr dot = addDot(*moving.view, QRectF(20, 20, 16, 16), Qt::red);
    still.window->present();
    moving.window->present();
    ASSERT_TRUE(XSession::within(5, [&] {
        return still.window->presenter() && moving.window->presenter() &&
               still.window->presenter()->framesPut() > 0 &&
               moving.window->presenter()->framesPut() > 0;
    }));
    settleRepaints(1);  // the layers' implicit fade-ins
    quiet();
    const int stillFrames = still.window->presenter()->framesPut();
    const int movingFrames = moving.window->presenter()->framesPut();
    LayerAnimation fade;
    fade.keyPath = "opacity";
    fade.from = 1.0;
    fade.to = 0.2;
    fade.duration = 0.5;
    dot->addAnimation(fade, "fade");
    // Frames faster than the server reads them are merged, never queued.
    for (int i = 0; i < 30; ++i) settleRepaints(LayerClock::kFrameInterval);
    EXPECT_EQ(still.window->presenter()->framesPut(), stillFrames);
    EXPECT_GT(moving.window->presenter()->framesPut(), movingFrames);
    EXPECT_TRUE(
        QRect(16, 160, 24, 24).contains(moving.window->presenter()->lastPut().boundingRect()));
    EXPECT_TRUE(showsTree(moving));
}

// A frame that comes while the server still reads the last one is painted
// into a second buffer, whole since it is new, yet only the change is put.
TEST(X11PresenterOnX11, AFrameWhileTheLastIsReadPutsOnlyWhatChanged) {
    if (!XSession::inside(kInside)) GTEST_SKIP() << "runs inside an X session";
    VirtualTime vt;
    Overlay o(QRectF(300, 20, 200, 200));
    fill(*o.view);
    LayerPtr dot = addDot(*o.view, QRectF(20, 20, 16, 16), Qt::red);
    o.window->present();
    ASSERT_TRUE(XSession::within(
        5, [&] { return o.window->presenter() && o.window->presenter()->framesPut() > 0; }));
    settleRepaints(1);
    quiet();
    X11Presenter& presenter = *o.window->presenter();

    // Another client holding the server keeps the first frame unread.
    xcb_connection_t* holder = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(holder), 0);
    xcb_grab_server(holder);
    free(xcb_get_input_focus_reply(holder, xcb_get_input_focus(holder), nullptr));  // held now
    const int frames = presenter.framesPut();
    for (const qreal step : {40, 4}) {
        dot->setPosition(dot->position() + QPointF(step, 0));
        settleRepaints(LayerClock::kFrameInterval);
    }
    const QRect put = presenter.lastPut().boundingRect();
    const int bytes = int(presenter.bufferBytes());
    xcb_ungrab_server(holder);
    xcb_flush(holder);
    xcb_disconnect(holder);

    EXPECT_EQ(presenter.framesPut(), frames + 2);
    EXPECT_EQ(bytes, 2 * 200 * 200 * 4) << "the second frame has a buffer of its own";
    // y up: the dot spans rows 164..180; the last step took it from x 60 to 64.
    EXPECT_TRUE(QRect(56, 160, 28, 24).contains(put))
        << put.x() << "," << put.y() << " " << put.width() << "x" << put.height();
    EXPECT_TRUE(showsTree(o));
}

TEST(X11PresenterOnX11, AWindowHoldingOtherWidgetsPaintsWithQt) {
    if (!XSession::inside(kInside)) GTEST_SKIP() << "runs inside an X session";
    VirtualTime vt;
    Overlay mixed(QRectF(20, 20, 200, 160));
    fill(*mixed.view);
    new QLabel("Not a layer", mixed.window.get());
    mixed.window->present();
    settleRepaints();
    EXPECT_EQ(mixed.window->presenter(), nullptr);

    // A widget added to a presented window sends it back to Qt's painting,
    // which draws the whole window again.
    Overlay o(QRectF(300, 20, 240, 160));
    fill(*o.view);
    o.window->present();
    ASSERT_TRUE(XSession::within(5, [&] { return o.window->presenter() != nullptr; }));
    auto* label = new QLabel(o.window.get());
    label->setGeometry(0, 0, 1, 1);
    EXPECT_EQ(o.window->presenter(), nullptr);
    label->hide();
    EXPECT_TRUE(showsTreeWithin(o));
}
