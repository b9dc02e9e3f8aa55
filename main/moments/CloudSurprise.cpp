#include "moments/CloudSurprise.h"

#include "platform/EventKind.h"

namespace CloudSurprise {

void sendSurprise(CoupleCloud& cloud, const Surprise& surprise) {
    cloud.send(EventKinds::wire(EventKind::surprise),
               CloudPayload{.text = surprise.text, .lines = surprise.lines}, surprise.photo);
}

}  // namespace CloudSurprise
