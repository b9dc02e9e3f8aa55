/*
 * Keeps the registered states in a plain list searched by key. add() replaces a state whose key is
 * present, so keys stay unique.
 */
#include "cloud/SharedStates.h"

#include "platform/Services.h"

SharedStates& SharedStates::shared() {
    return Services::get<SharedStates>();
}

void SharedStates::add(SharedState state) {
    for (SharedState& s : states_) {
        if (s.key == state.key) {
            // Assigned in place, so keys() keeps its order.
            s = std::move(state);
            return;
        }
    }
    states_ << std::move(state);
}

const SharedState* SharedStates::find(const QString& key) const {
    for (const SharedState& s : states_) {
        // Points into states_: a later add() may move or overwrite it.
        if (s.key == key) return &s;
    }
    return nullptr;
}

QStringList SharedStates::keys() const {
    QStringList keys;
    for (const SharedState& s : states_) keys << s.key;
    return keys;
}
