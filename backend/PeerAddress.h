#pragma once

#include <QHostAddress>
#include <QString>

// What limits per address count by. An IPv6 host commonly holds a whole /64
// network and can pick a fresh address from it for every connection, so an
// IPv6 peer is known by its /64; an IPv4 peer (also one mapped into IPv6)
// by its address.
namespace PeerAddress {

QString key(const QHostAddress& address);

}  // namespace PeerAddress
