#include "platform/Snapshots.h"

namespace Snapshots {

QString& folder() {
    static QString dir;
    return dir;
}

}  // namespace Snapshots
