#include "keepsakes/BoxPanel.h"

void BoxPanel::show(BoxTab) {}
