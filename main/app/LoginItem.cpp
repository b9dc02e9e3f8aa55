#include "app/LoginItem.h"

namespace LoginItem {

void enableOnFirstLaunch() {}

}  // namespace LoginItem
