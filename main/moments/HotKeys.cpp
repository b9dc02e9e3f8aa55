/*
 * Keeps key bindings in the order they were registered and runs those whose key code and modifiers
 * both match a pressed combination exactly.
 */
#include "moments/HotKeys.h"

#include "platform/Services.h"

HotKeys& HotKeys::shared() {
    return Services::get<HotKeys>();
}

// Nothing is replaced: a combination registered twice runs both callbacks. An empty callback is
// stored, but trigger() passes over it.
void HotKeys::registerKey(quint32 keyCode, quint32 modifiers, std::function<void()> callback) {
    bindings_.append(Binding{keyCode, modifiers, std::move(callback)});
}

bool HotKeys::trigger(quint32 keyCode, quint32 modifiers) {
    bool ran = false;
    // Copies, so a callback may register further keys.
    const QList<Binding> bindings = bindings_;
    for (const Binding& b : bindings) {
        if (b.keyCode == keyCode && b.modifiers == modifiers && b.callback) {
            b.callback();
            ran = true;
        }
    }
    return ran;
}
