#pragma once

// The window that draws a character from a photo.
class CharacterPanel {
public:
    static void show();
};
