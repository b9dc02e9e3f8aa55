#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

// Puts a window's frames on X11 straight from shared memory, without Qt's
// backing store: a frame paints only its damaged rectangles into one of two
// buffers and hands those rectangles to the server without waiting for it.
// A buffer is painted again only once the server reports it has read it, so
// it receives everything that changed since it was last put.
class X11Presenter {
  public:
    // Paints the window's content inside `region` (window coordinates) onto a
    // painter whose clip is that region and where that region is transparent.
    using Paint = std::function<void(QPainter&, const QRegion&)>;

    // Null where frames cannot be put this way: not on X11, no shared memory,
    // a scaled screen, or after any error. `failed` is told, on a later turn,
    // when an error ends presenting for good; the owner then paints with Qt.
    static std::unique_ptr<X11Presenter> create(unsigned long window, qreal devicePixelRatio,
                                                Paint paint, std::function<void()> failed);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // The window (mapped) shows `region` stale, e.g. an expose: puts it at once.
    void expose(const QRegion& region, const QSize& size);
    // Content changed in `region`; nothing is put before the window's first
    // expose, which paints it whole.
    void present(const QRegion& region);
    // The window is hidden or about to go: frees the buffers, waits until the
    // server has read the last one, and puts nothing until the next expose.
    void release();

    // What the last frame put, in window coordinates, and how many frames were put.
    const QRegion& lastPut() const { return lastPut_; }
    int framesPut() const { return framesPut_; }
    // Bytes held in shared memory now.
    qint64 bufferBytes() const;

    struct Buffer;

  private:
    X11Presenter(unsigned long window, Paint paint, std::function<void()> failed);
    void put();
    void completed(unsigned segment);
    void fail();
    friend struct PresenterConnection;

    unsigned long window_;
    unsigned gc_ = 0;
    Paint paint_;
    std::function<void()> failed_;
    QSize size_;
    bool exposed_ = false;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    QRegion unput_;      // changed since the last frame was put
    QRegion unexposed_;  // exposed since the last frame was put
    QRegion lastPut_;
    int framesPut_ = 0;
};
