#pragma once

#include <QString>

// The shared-state synchronisation, reduced to what the stores hand over.
class CloudSync {
public:
    static CloudSync& shared();

    // Marks a shared-state key ("games", "goals", "list", "countdown") for
    // upload one second after the last local change.
    void push(const QString& key);
};
