/*
 * Keeps one shared visibility flag and signals only when its value really changes.
 */
#include "app/PanelDock.h"

#include "platform/Services.h"

PanelDock& PanelDock::shared() {
    return Services::get<PanelDock>();
}

void PanelDock::setPresented(bool presented) {
    if (presented_ == presented) return;
    presented_ = presented;
    emit presentedChanged(presented);
}
