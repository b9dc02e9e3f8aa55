/*
 * Looks up the snapshot folder in the current service set.
 */
#include "platform/Snapshots.h"

#include "platform/Services.h"

namespace Snapshots {

QString& folder() {
    return Services::get<Folder>().dir;
}

}  // namespace Snapshots
