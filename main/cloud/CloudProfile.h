#pragma once

#include "platform/Storage.h"

#include <QString>

// Whose settings and files a client uses: the running profile, or in tests
// another one, so that two clients can live side by side in one process.
struct CloudProfile {
    QString prefix;
    QString folder{};  // empty: Storage::folder()

    static CloudProfile current() { return {Storage::prefix()}; }
    QString key(const QString& name) const { return prefix + name; }
    // "<folder>/<prefix><name>.json", the folder created on the way.
    QString file(const QString& name) const;
};
