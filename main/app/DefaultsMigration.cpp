#include "app/DefaultsMigration.h"

namespace DefaultsMigration {

void run() {}

}  // namespace DefaultsMigration
