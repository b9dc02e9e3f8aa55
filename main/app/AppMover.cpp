#include "app/AppMover.h"

namespace AppMover {

bool offerIfNeeded() { return false; }

}  // namespace AppMover
