#pragma once

#include "platform/Services.h"

#include <QList>
#include <QPointer>
#include <QString>

class PanelFrame;

// The "on my way" panel: how many minutes until home and an optional note.
// One at a time: showing it again brings the open one forward as it is.
class OnMyWayPanel {
  public:
    // The open window, kept among the program's services: how it is made.
    static Services::Maker openState();

    struct Option {
        QString label;  // shown as it is, untranslated
        double minutes;
    };
    static const QList<Option>& options();
    static constexpr double kDefaultMinutes = 30;

    static void show();

    // The open panel, if any, and what it holds.
    static PanelFrame* current();
    static double minutes();
    static void choose(double minutes);
    static void setNote(const QString& note);
    static QString note();
    // The information line: when the user will be home.
    static QString infoLine();
    // Send and Cancel.
    static void send();
    static void cancel();
};
