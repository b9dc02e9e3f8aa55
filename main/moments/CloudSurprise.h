#pragma once

#include "cloud/CoupleCloud.h"
#include "moments/Surprise.h"

namespace CloudSurprise {

// Queues `surprise` on `cloud` as one "surprise" event: its words and drawing
// as payload, its photo as the attachment; what became of it.
SendOutcome sendSurprise(CoupleCloud& cloud, const Surprise& surprise);

}  // namespace CloudSurprise
