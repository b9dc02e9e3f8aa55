#include "notes/ComposerPanel.h"

void ComposerPanel::show(bool) {}
