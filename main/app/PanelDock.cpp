#include "app/PanelDock.h"

PanelDock& PanelDock::shared() {
    static PanelDock* dock = new PanelDock;
    return *dock;
}

void PanelDock::setPresented(bool presented) {
    if (presented_ == presented) return;
    presented_ = presented;
    emit presentedChanged(presented);
}
