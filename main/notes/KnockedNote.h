#pragma once

#include <QDateTime>
#include <QPointF>
#include <QString>

#include <optional>

// The note a partner knocked with, as the knock scene hands it off: it
// reaches the reminder store once, then opens as a card from the clicked
// envelope, or is sealed on the tray when nobody clicked.
namespace KnockedNote {

void handOff(const QString& note, const QDateTime& heldSince, std::optional<QPointF> openedFrom);

}  // namespace KnockedNote
