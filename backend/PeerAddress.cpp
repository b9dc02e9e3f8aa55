/*
 * Builds the text under which a peer is counted: 2001:db8:1:2:3:4:5:6 becomes "2001:db8:1:2::/64".
 */
#include "PeerAddress.h"

namespace PeerAddress {

QString key(const QHostAddress& address) {
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    // Mapped addresses come first, or they would all share one /64.
    if (mapped) return QHostAddress(v4).toString();
    if (address.protocol() != QAbstractSocket::IPv6Protocol) return address.toString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 8; i < 16; ++i) bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

}  // namespace PeerAddress
