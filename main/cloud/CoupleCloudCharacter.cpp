// The partner's character, exchanged through the backend.
#include "cloud/CoupleCloud.h"

Task<void> CoupleCloud::syncPartnerCharacter(bool force) {
    if (partnerCharacterSync) co_await partnerCharacterSync(force);
}
