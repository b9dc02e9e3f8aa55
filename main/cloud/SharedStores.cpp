/*
 * Holds the one pointer to the stores in use. setLive() must come before live(), which
 * dereferences it; ownership stays with the caller.
 */
#include "cloud/SharedStores.h"

namespace {

SharedStores*& installed() {
    static SharedStores* stores = nullptr;
    return stores;
}

}  // namespace

SharedStores& SharedStores::live() {
    Q_ASSERT_X(installed(), "SharedStores::live", "the program's stores are connected at launch");
    return *installed();
}

void SharedStores::setLive(SharedStores* stores) {
    installed() = stores;
}
