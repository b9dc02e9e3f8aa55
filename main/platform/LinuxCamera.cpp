/*
 * Answers by walking the process tree anew on each call, with nothing cached. inUse() takes the
 * numeric entries as processes, and holdsDevice() reads where each one's descriptors link to. Both
 * stop at the first match but still close their directory.
 */
#include "platform/LinuxCamera.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace {

bool isNumber(const char* name) {
    if (!*name) return false;
    for (; *name; ++name) {
        if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
    }
    return true;
}

// Whether one of the process's descriptors points at a device under the prefix.
bool holdsDevice(const QByteArray& fdDir, const QByteArray& prefix) {
    DIR* fds = opendir(fdDir.constData());
    if (!fds) return false;  // gone, or not ours to look at
    bool found = false;
    char target[4096];
    while (dirent* entry = readdir(fds)) {
        if (!isNumber(entry->d_name)) continue;
        const QByteArray link = fdDir + '/' + entry->d_name;
        // readlink() writes no terminator, so one byte is held back: at most 4095 are read and
        // target[n] stays in bounds.
        const ssize_t n = readlink(link.constData(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        // Only the start has to match: /dev/video0 and /dev/video12 both count under /dev/video.
        if (std::strncmp(target, prefix.constData(), size_t(prefix.size())) == 0) {
            found = true;
            break;
        }
    }
    closedir(fds);
    return found;
}

}  // namespace

LinuxCamera::LinuxCamera(QString procRoot, QString devicePrefix)
    : procRoot_(procRoot.toLocal8Bit()), devicePrefix_(devicePrefix.toLocal8Bit()) {}

bool LinuxCamera::inUse() {
    DIR* proc = opendir(procRoot_.constData());
    if (!proc) return false;
    bool found = false;
    while (dirent* entry = readdir(proc)) {
        if (!isNumber(entry->d_name)) continue;
        if (holdsDevice(procRoot_ + '/' + entry->d_name + "/fd", devicePrefix_)) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}
