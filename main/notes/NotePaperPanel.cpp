#include "notes/NotePaperPanel.h"

void NotePaperPanel::show() {}

void NotePaperPanel::debugSnapshot(const QString&) {}
