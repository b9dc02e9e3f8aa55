// The realtime channel.
#include "cloud/CoupleCloud.h"

#include <QWebSocket>

void CoupleCloud::connect() {}

void CoupleCloud::disconnect() {
    heartbeat_.stop();
    if (socket_) {
        QWebSocket* socket = socket_;
        socket_ = nullptr;
        socket->close(QWebSocketProtocol::CloseCodeGoingAway);
        socket->deleteLater();
    }
    setLive(false);
}
