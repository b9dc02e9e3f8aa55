#pragma once

#include "app/Composition.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"

// The program's services for a benchmark, as the tests have them: each made
// on its first use, so that a benchmark writes its history before the stores
// read it. Made after the application, they go before it, while it can still
// take their windows down.
struct ServiceSet {
    ServiceSet() { Services::offer(Composition::makers()); }
    ~ServiceSet() {
        RunLoop::dropPending();
        Services::reset();
    }
    ServiceSet(const ServiceSet&) = delete;
    ServiceSet& operator=(const ServiceSet&) = delete;
};
