#pragma once

// The note composer, in typing or drawing mode.
class ComposerPanel {
public:
    static void show(bool drawing);
};
