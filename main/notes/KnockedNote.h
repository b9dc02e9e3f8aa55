#pragma once

#include "stage/KnockScene.h"

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <optional>

// The note a partner knocked with, as the knock scene hands it off: it
// reaches the reminder store once, then opens as a card from the clicked
// envelope, or is sealed on the tray when nobody clicked.
namespace KnockedNote {

void handOff(const QString& note, const QDateTime& heldSince, std::optional<QPointF> openedFrom);
// The same for a note the sender's entry names: stored under that id, so that
// a knock read again is one letter, and not shown again once stored.
void handOffAs(const QUuid& id, const QString& note, const QDateTime& heldSince,
               std::optional<QPointF> openedFrom);

// The hand-off for a note that has just arrived: the note is kept on disk
// ("knock-notes") until the scene hands it off, so that a quit while the
// scene waits in the queue or plays loses nothing. Kept under the sender's
// entry id when there is one: a knock read again after a crash that lost the
// record of its first reading is kept once.
KnockScene::HandOff kept(const QString& note, std::optional<QUuid> entry = std::nullopt);
// The note of the sender's entry is already here: kept for its scene, or
// stored as a letter.
bool holds(const QUuid& entry);
// At launch: every note the last run kept but never handed off waits sealed
// on the tray, and the file is emptied.
void restoreKept();

}  // namespace KnockedNote
