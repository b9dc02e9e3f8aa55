#include "moments/CloudSurprise.h"

namespace CloudSurprise {

void sendSurprise(CoupleCloud& cloud, const Surprise& surprise) {
    cloud.send("surprise", CloudPayload{.text = surprise.text, .lines = surprise.lines},
               surprise.photo);
}

}  // namespace CloudSurprise
