#include "keepsakes/KeepsakeReplay.h"

void KeepsakeReplay::show(const Reminder&) {}
