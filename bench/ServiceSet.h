#pragma once

#include "app/Composition.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"

// The program's services for a benchmark, as the tests have them: each made
// on its first use, so that a benchmark writes its history before the stores
// read it. Made after the application and the benchmark's settings file,
// they go before both: the settings are written while their folder is still
// there, not as the program ends, which would make the folder again.
struct ServiceSet {
    ServiceSet() { Services::offer(Composition::makers()); }
    ~ServiceSet() {
        RunLoop::dropPending();
        Services::reset();
        Settings::sync();
    }
    ServiceSet(const ServiceSet&) = delete;
    ServiceSet& operator=(const ServiceSet&) = delete;
};
