#pragma once

#include "cloud/CloudCore.h"

#include <QString>

// Where a client finds the backend: the configured one, or in tests any other.
struct CloudBackend {
    QString url;
    QString key;
    // A PEM file whose certificates are then the only ones trusted for the
    // backend, for a server with its own certificate; empty: the system's.
    QString certificate = {};
    static CloudBackend configured() {
        return {CloudConfig::url(), CloudConfig::key(), CloudConfig::certificate()};
    }
};
