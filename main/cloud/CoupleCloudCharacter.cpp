// The partner's character, exchanged through the backend.
#include "cloud/CoupleCloud.h"

Task<void> CoupleCloud::syncPartnerCharacter(bool) {
    co_return;
}
