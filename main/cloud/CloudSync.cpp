#include "cloud/CloudSync.h"

CloudSync& CloudSync::shared() {
    static CloudSync* sync = new CloudSync;
    return *sync;
}

void CloudSync::push(const QString&) {
    // Nothing is marked yet. When marking and uploading arrive they must wait
    // while CoupleCloud::isCreator() is unknown: the partner who did not
    // create the pair converts its values before they go up.
}
