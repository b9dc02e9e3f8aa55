#pragma once

#include <QTcpServer>

// The listening socket behind QHttpServer. QHttpServer 6.4 buffers a whole
// request body before any handler runs, so this looks at every request head
// first and answers one that declares a body beyond the limit (or an
// unbounded one) itself, before a byte of its body is kept.
class HttpListener : public QTcpServer {
public:
    explicit HttpListener(qint64 bodyLimit, QObject* parent = nullptr);

    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    qint64 bodyLimit_;
};
