#pragma once

// The surprise composer.
class SurprisePanel {
public:
    static void show();
};
