#pragma once

#include <QString>

// Developer snapshot runs: while a folder is set, features save pictures of
// what they show into it and log the moments a run checks. The developer
// tools set it from "--snapshot"; features only read it.
namespace Snapshots {

// The folder, a service of the program's set so that every test starts without one.
struct Folder {
    QString dir;
};

// Empty in normal runs.
QString& folder();

inline bool on() {
    return !folder().isEmpty();
}

}  // namespace Snapshots
