#include "stage/Sfx.h"

namespace Sfx {

bool& enabled() {
    static bool on = true;
    return on;
}

// The sounds themselves arrive with the stage; until then a play is silent.
void play(const QString&, float) {}

}  // namespace Sfx
