/*
 * Fetches the shared set of shell callbacks from the Services registry.
 */
#include "home/HomeOwners.h"

#include "platform/Services.h"

HomeOwners& HomeOwners::shared() {
    return Services::get<HomeOwners>();
}
