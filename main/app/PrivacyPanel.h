#pragma once

#include "platform/Services.h"

#include <QString>

class QWidget;

// The privacy policy in its own floating window: the Turkish text for the
// Turkish language, the English one for every other.
class PrivacyPanel {
  public:
    // The open window, kept among the program's services: how it is made.
    static Services::Maker openState();

    // Brings the open window forward, or opens one.
    static void show();
    static void close();
    // The open window, or none.
    static QWidget* current();

    // The policy's resource for a language code.
    static QString resource(const QString& languageCode);
    // Its text; a short notice when it cannot be read.
    static QString text(const QString& languageCode);
};
