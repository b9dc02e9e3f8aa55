#pragma once

#include "cloud/KindReceivers.h"
#include "cloud/SendOutcome.h"

#include <QString>

#include <optional>

class CoupleCloud;

// The notes' received kinds: a note and a reply are stored and delivered
// under the delivery rules; a liked note or photo is announced.
void registerNoteKinds(KindReceivers& receivers);

namespace NoteKinds {

// Tells the partner that `text` of theirs was liked: records "liked" in the
// history, which sends it through the shared cloud client, or `cloud`; what
// the client made of it as the send found it. `of` names what was liked
// (OutItem::kLikedPhoto); none for a note. Without a pair nothing is
// recorded and the answer says so.
SendOutcome sendLiked(const QString& text, std::optional<QString> of = std::nullopt);
SendOutcome sendLiked(CoupleCloud& cloud, const QString& text,
                      std::optional<QString> of = std::nullopt);

}  // namespace NoteKinds
