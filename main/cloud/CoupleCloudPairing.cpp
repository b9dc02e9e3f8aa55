// Pairing and membership calls.
#include "cloud/CoupleCloud.h"

void CoupleCloud::startWaiting() {}

void CoupleCloud::partnerDidLeave() {}
