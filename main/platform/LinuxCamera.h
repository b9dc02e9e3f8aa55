#pragma once

#include "platform/Camera.h"

#include <QString>

// A camera runs while some process holds a video device open: one of the
// descriptors under <proc>/<pid>/fd links to a path starting with the device
// prefix. Processes we may not inspect are skipped.
class LinuxCamera : public Camera {
  public:
    explicit LinuxCamera(QString procRoot = "/proc", QString devicePrefix = "/dev/video");
    bool inUse() override;

  private:
    QByteArray procRoot_;
    QByteArray devicePrefix_;
};
