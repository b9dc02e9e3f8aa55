#include "platform/X11Presenter.h"

#include "platform/Log.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QSocketNotifier>
#include <QSysInfo>

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

struct X11Presenter::Buffer {
    unsigned segment = 0;
    uchar* data = nullptr;
    size_t bytes = 0;
    QImage image;
    // Kept open for the buffer's life: beginning a painter on every frame
    // cost as much as clearing the frame.
    std::unique_ptr<QPainter> painter;
    bool busy = false;  // put, the server has not yet said it read it
    bool fresh = true;  // never painted: new shared memory reads as zeros, i.e. transparent
    QRegion stale;      // changed since this buffer was last put
};

// The presenters' own connection to the X server. Qt's connection would do,
// but its events reach the main thread through Qt's reader thread, which
// would wake both threads for every frame's completion. Here the main thread
// reads the completions itself when it puts the next frame, and waits for the
// socket only while a frame is held back because both buffers are being read. The price is ordering
// across the two connections: a window is used only once Qt has exposed it, the server has read
// every put before a window is hidden or destroyed, and a window resized on Qt's connection is
// exposed again by the server.
struct PresenterConnection {
    xcb_connection_t* c = nullptr;
    uint8_t completion = 0;
    bool opened = false;
    bool failed = false;
    QSocketNotifier* notifier = nullptr;  // owned by the application
    std::vector<X11Presenter*> presenters;

    static PresenterConnection& get() {
        static PresenterConnection connection;
        return connection;
    }

    ~PresenterConnection() {
        if (c) xcb_disconnect(c);
    }

    bool usable() {
        if (!opened) open();
        return c && !failed;
    }

    void open() {
        opened = true;
        auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->display()) return;
        // Pixels are handed over as they lie in memory.
        if (QSysInfo::ByteOrder != QSysInfo::LittleEndian) return;
        c = xcb_connect(DisplayString(x11->display()), nullptr);
        if (xcb_connection_has_error(c)) return giveUp("no connection to the X server");
        const xcb_setup_t* setup = xcb_get_setup(c);
        if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
            return giveUp("the X server orders pixels differently");
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
        if (!shm || !shm->present) return giveUp("the X server has no shared memory");
        xcb_shm_query_version_reply_t* version =
            xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
        // Segments are passed as file descriptors: nothing to leak if we crash.
        const bool fds = version && (version->major_version > 1 ||
                                     (version->major_version == 1 && version->minor_version >= 2));
        free(version);
        if (!fds) return giveUp("the X server cannot share memory by descriptor");
        completion = shm->first_event + XCB_SHM_COMPLETION;
        notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, qGuiApp);
        notifier->setEnabled(false);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] { read(); });
    }

    // Before any presenter exists: the windows keep Qt's painting.
    void giveUp(const char* why) {
        logLine(QString("frames are painted by Qt: %1").arg(why));
        failed = true;
    }

    // An error once presenting: every window goes back to Qt's painting.
    void fail(const QString& why) {
        if (failed) return;
        failed = true;
        logLine("frames are painted by Qt from now on: " + why);
        if (notifier) notifier->setEnabled(false);
        for (X11Presenter* p : presenters) {
            QMetaObject::invokeMethod(
                qGuiApp,
                [f = p->failed_] {
                    if (f) f();
                },
                Qt::QueuedConnection);
        }
    }

    void read() {
        if (failed) return;
        // What earlier replies queued, then one read of the socket: reading
        // until it is empty would cost a second call every frame.
        readQueued();
        if (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            dispatch(e);
            readQueued();
        }
        if (xcb_connection_has_error(c)) return fail("the connection to the X server broke");
        bool holding = false;
        for (X11Presenter* p : presenters)
            holding = holding || !p->unput_.isEmpty() || !p->unexposed_.isEmpty();
        if (notifier) notifier->setEnabled(holding && !failed);
    }

    // What arrived while waiting for a reply, without reading the socket.
    void readQueued() {
        while (xcb_generic_event_t* e = xcb_poll_for_queued_event(c)) dispatch(e);
    }

    void dispatch(xcb_generic_event_t* e) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == 0) {
            const auto* error = reinterpret_cast<xcb_generic_error_t*>(e);
            fail(QString("X error %1 of request %2.%3")
                     .arg(error->error_code)
                     .arg(error->major_code)
                     .arg(error->minor_code));
        } else if (type == completion) {
            const auto* done = reinterpret_cast<xcb_shm_completion_event_t*>(e);
            // Copied: a presenter may put its next frame, never add or remove one.
            const std::vector<X11Presenter*> now = presenters;
            for (X11Presenter* p : now) p->completed(done->shmseg);
        }
        free(e);
    }

    // Waits until the server has handled every request sent so far.
    void sync() {
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        readQueued();
    }
};

namespace {

std::unique_ptr<X11Presenter::Buffer> allocate(xcb_connection_t* c, const QSize& size) {
    auto b = std::make_unique<X11Presenter::Buffer>();
    b->bytes = size_t(size.width()) * size_t(size.height()) * 4;
    const int fd = memfd_create("zinvo-frame", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* data = MAP_FAILED;
    if (ftruncate(fd, off_t(b->bytes)) == 0)
        data = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    b->data = static_cast<uchar*>(data);
    b->segment = xcb_generate_id(c);
    xcb_shm_attach_fd(c, b->segment, fd, 1);  // the descriptor goes to the server and is closed
    b->image = QImage(b->data, size.width(), size.height(), size.width() * 4,
                      QImage::Format_ARGB32_Premultiplied);
    b->painter = std::make_unique<QPainter>(&b->image);
    b->stale = QRect(QPoint(), size);
    return b;
}

void freeBuffer(xcb_connection_t* c, X11Presenter::Buffer& b) {
    // A put still pending is read before the detach: requests run in order.
    xcb_shm_detach(c, b.segment);
    b.painter.reset();
    b.image = QImage();
    munmap(b.data, b.bytes);
}

// Zeros (transparent) over a part of the buffer, row by row, without the
// painter's state changes around a fill.
void clearPart(X11Presenter::Buffer& b, const QRect& part) {
    const QRect r = part & b.image.rect();
    if (r.isEmpty()) return;
    const qsizetype line = b.image.bytesPerLine();
    uchar* row = b.data + qsizetype(r.y()) * line + qsizetype(r.x()) * 4;
    for (int y = 0; y < r.height(); ++y, row += line) std::memset(row, 0, size_t(r.width()) * 4);
}

// The rectangles a changed region is painted in, each under a clip of its
// own: a clip of several rectangles sends every image drawn into it through
// Qt's span path, which hands tall spans to its thread pool and waits, while
// one rectangle lets an image be blended whole. Neighbouring rectangles are
// painted as one where that adds little.
std::vector<QRect> paintedParts(const QRegion& region) {
    std::vector<QRect> parts(region.begin(), region.end());
    auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
    std::vector<qint64> covered;
    for (const QRect& r : parts) covered.push_back(area(r));
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < parts.size() && !merged; ++i) {
            for (size_t j = i + 1; j < parts.size(); ++j) {
                const QRect both = parts[i] | parts[j];
                if (area(both) > 2 * (covered[i] + covered[j])) continue;
                parts[i] = both;
                covered[i] += covered[j];
                parts.erase(parts.begin() + qsizetype(j));
                covered.erase(covered.begin() + qsizetype(j));
                merged = true;
                break;
            }
        }
    }
    return parts;
}

}  // namespace

std::unique_ptr<X11Presenter> X11Presenter::create(unsigned long window, qreal devicePixelRatio,
                                                   Paint paint, std::function<void()> failed) {
    if (devicePixelRatio != 1.0 || !window) return nullptr;
    if (!PresenterConnection::get().usable()) return nullptr;
    return std::unique_ptr<X11Presenter>(
        new X11Presenter(window, std::move(paint), std::move(failed)));
}

X11Presenter::X11Presenter(unsigned long window, Paint paint, std::function<void()> failed)
    : window_(window), paint_(std::move(paint)), failed_(std::move(failed)) {
    PresenterConnection::get().presenters.push_back(this);
}

X11Presenter::~X11Presenter() {
    release();
    auto& list = PresenterConnection::get().presenters;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

qint64 X11Presenter::bufferBytes() const {
    qint64 sum = 0;
    for (const auto& b : buffers_) sum += qint64(b->bytes);
    return sum;
}

void X11Presenter::expose(const QRegion& region, const QSize& size) {
    PresenterConnection& pc = PresenterConnection::get();
    if (pc.failed || size.isEmpty()) return;
    if (size != size_) {
        for (auto& b : buffers_) freeBuffer(pc.c, *b);
        buffers_.clear();
        size_ = size;
        // A resized window holds nothing we put.
        unput_ &= QRect(QPoint(), size_);
        unexposed_ = QRect(QPoint(), size_);
    }
    if (!exposed_) {
        // The window exists on the server now (Qt mapped it); it must be an
        // ARGB window, which the buffers' format assumes.
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(pc.c, xcb_get_geometry(pc.c, xcb_drawable_t(window_)), nullptr);
        const bool argb = geometry && geometry->depth == 32;
        free(geometry);
        if (!argb) return pc.fail("an overlay window is not an ARGB window");
        gc_ = xcb_generate_id(pc.c);
        const uint32_t noExposures = 0;
        xcb_create_gc(pc.c, gc_, xcb_drawable_t(window_), XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        exposed_ = true;
    }
    // Shown again, not changed: put from a buffer as it is, painting only
    // what it lacks.
    pc.read();
    unexposed_ += region & QRect(QPoint(), size_);
    put();
}

void X11Presenter::present(const QRegion& region) {
    PresenterConnection& pc = PresenterConnection::get();
    if (!exposed_ || pc.failed) return;
    pc.read();  // the completions of earlier frames
    if (pc.failed) return;
    const QRegion changed = region & QRect(QPoint(), size_);
    if (changed.isEmpty()) return;
    for (auto& b : buffers_) b->stale += changed;
    unput_ += changed;
    put();
}

void X11Presenter::put() {
    PresenterConnection& pc = PresenterConnection::get();
    if ((unput_.isEmpty() && unexposed_.isEmpty()) || pc.failed) return;
    Buffer* buffer = nullptr;
    for (auto& b : buffers_) {
        if (!b->busy) {
            buffer = b.get();
            break;
        }
    }
    if (!buffer) {
        // A second buffer only once a frame comes while the first is read.
        // An expose with nothing changed waits for the buffer being read,
        // which holds the window as it is: a second one would be painted
        // whole for it (the window manager's expose follows the first put).
        if (buffers_.size() >= 2 || (unput_.isEmpty() && !buffers_.empty())) {
            if (pc.notifier) pc.notifier->setEnabled(true);  // the next completion puts it
            return;
        }
        auto b = allocate(pc.c, size_);
        if (!b) return pc.fail("no shared memory for a frame");
        buffer = b.get();
        buffers_.push_back(std::move(b));
    }
    // The buffer is painted where it lacks the tree, but only what the window
    // lacks is put: a second buffer, new or behind by a frame, would otherwise
    // send the server pixels it already shows.
    const QRegion region = buffer->stale & QRect(QPoint(), size_);
    const QRegion putRegion = unput_ | unexposed_;
    const std::vector<QRect> parts = paintedParts(region);
    {
        // A new buffer painted in one part needs no clearing: writing a whole
        // screen of zeros would only fault in pages that nothing is drawn on.
        // Parts may overlap, and an overlap is cleared before it is painted again.
        const bool clear = !buffer->fresh || parts.size() > 1;
        QPainter& painter = *buffer->painter;
        // Clip and transform set by hand: saving the painter's state copies all of it.
        for (const QRect& part : parts) {
            if (clear) clearPart(*buffer, part);
            painter.setClipRect(part);
            paint_(painter, QRegion(part));
            painter.setWorldTransform(QTransform());
        }
    }
    buffer->fresh = false;
    const int count = putRegion.rectCount();
    int i = 0;
    for (const QRect& r : putRegion) {
        // Only the last rectangle asks for the completion: requests run in order.
        const uint8_t last = ++i == count ? 1 : 0;
        xcb_shm_put_image(pc.c, xcb_drawable_t(window_), gc_, uint16_t(size_.width()),
                          uint16_t(size_.height()), int16_t(r.x()), int16_t(r.y()),
                          uint16_t(r.width()), uint16_t(r.height()), int16_t(r.x()), int16_t(r.y()),
                          32, XCB_IMAGE_FORMAT_Z_PIXMAP, last, buffer->segment, 0);
    }
    xcb_flush(pc.c);
    buffer->busy = true;
    buffer->stale = QRegion();
    unput_ = QRegion();
    unexposed_ = QRegion();
    lastPut_ = putRegion;
    ++framesPut_;
}

void X11Presenter::completed(unsigned segment) {
    for (auto& b : buffers_) {
        if (b->segment != segment) continue;
        b->busy = false;
        put();  // what changed while both buffers were read
        return;
    }
}

void X11Presenter::release() {
    PresenterConnection& pc = PresenterConnection::get();
    if (!pc.c) return;
    for (auto& b : buffers_) freeBuffer(pc.c, *b);
    buffers_.clear();
    if (gc_) xcb_free_gc(pc.c, gc_);
    gc_ = 0;
    const bool wasExposed = exposed_;
    exposed_ = false;
    unput_ = QRegion();
    unexposed_ = QRegion();
    size_ = QSize();
    // Qt may destroy the window right after: the server must be done with it.
    if (wasExposed && !pc.failed) pc.sync();
}
