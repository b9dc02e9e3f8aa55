#pragma once

// The "on my way" panel: minutes and an optional note.
class OnMyWayPanel {
public:
    static void show();
};
