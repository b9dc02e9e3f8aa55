#pragma once

#include "platform/Layer.h"
#include "stage/Toast.h"

#include <QString>

// The first text in a layer tree, depth first; empty when it holds none.
inline QString findText(const Layer& layer) {
    if (!layer.string().isEmpty()) return layer.string();
    for (const LayerPtr& sub : layer.sublayers()) {
        if (QString text = findText(*sub); !text.isEmpty()) return text;
    }
    return {};
}

// What the toast on screen says; empty when there is none.
inline QString toastText() {
    return Toast::current() ? findText(*Toast::current()->root()) : QString();
}
