#include "cloud/CoupleCloud.h"

#include "notes/OutItem.h"

CoupleCloud& CoupleCloud::shared() {
    static CoupleCloud* cloud = new CoupleCloud;
    return *cloud;
}

void CoupleCloud::forward(const OutItem&) {
    // Without a backend session this installation is never paired, and an
    // unpaired client drops every event it is handed.
}
