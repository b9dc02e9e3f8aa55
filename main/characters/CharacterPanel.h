#pragma once

#include "platform/Services.h"

class CharacterView;
class QWidget;

// The one character creation window.
class CharacterPanel {
  public:
    // The open window, kept in the program's set of services.
    static Services::Maker openState();
    // Brings the open window forward unchanged, or opens a new one with
    // fresh state, centred.
    static void show();
    static void close();
    // The open window and its content, or none.
    static QWidget* current();
    static CharacterView* view();
};
