#pragma once

#include "platform/Services.h"

#include <QPointer>

// The open window of a panel that shows one at a time. Kept in the set of
// services, so that each test starts with none open.
template <class Window>
struct OpenWindow {
    QPointer<Window> window;

    static Services::Maker maker() {
        return Services::maker<OpenWindow>([] { return new OpenWindow; });
    }
    static QPointer<Window>& get() { return Services::get<OpenWindow>().window; }
};
