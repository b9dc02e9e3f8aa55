#pragma once

#include <QSizeF>

// The drawing pad's own space: drawings are stored and sent in it, origin at
// the top left, y down, whatever size they are shown at.
namespace SketchSize {

inline QSizeF base() {
    return {240, 170};
}

}  // namespace SketchSize
