#include "app/Tips.h"

namespace Tips {

void showIntroIfNeeded() {}

}  // namespace Tips
