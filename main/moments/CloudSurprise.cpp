/*
 * Maps a surprise onto one cloud send, with text and lines as payload and the photo passed
 * separately.
 */
#include "moments/CloudSurprise.h"

#include "platform/EventKind.h"

namespace CloudSurprise {

SendOutcome sendSurprise(CoupleCloud& cloud, const Surprise& surprise) {
    return cloud.send(EventKind::surprise,
                      CloudPayload{.text = surprise.text, .lines = surprise.lines}, surprise.photo);
}

}  // namespace CloudSurprise
