#include "cloud/CloudSync.h"

CloudSync& CloudSync::shared() {
    static CloudSync* sync = new CloudSync;
    return *sync;
}

void CloudSync::push(const QString&) {
    // Without a backend session this installation is never paired, and the
    // synchronisation uploads nothing while unpaired.
}
