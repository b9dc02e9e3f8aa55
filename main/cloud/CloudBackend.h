#pragma once

#include "cloud/CloudCore.h"

#include <QString>

// Where a client finds the backend: the configured one, or in tests any other.
struct CloudBackend {
    QString url;
    QString key;
    static CloudBackend configured() { return {CloudConfig::url(), CloudConfig::key()}; }
};
