#pragma once

#include "platform/Services.h"

#include <QPointer>
#include <QString>

#include <functional>

class PanelFrame;
class QLineEdit;

// A small panel that asks for one line of text and hands it to its caller.
// One at a time: a new one replaces the open one without sending.
class QuickNotePanel {
  public:
    // The open window, kept among the program's services: how it is made.
    static Services::Maker openState();

    // Answers whether the text was taken; the panel closes only then, so a
    // refused send keeps what was typed.
    using OnSend = std::function<bool(const QString& text)>;

    // `title`, `placeholder` and `button` are shown as given (the caller
    // translates them); `onSend` gets the field's text exactly as typed.
    static void show(const QString& title, const QString& placeholder, const QString& button,
                     OnSend onSend);

    // The open panel, if any, and its field.
    static PanelFrame* current();
    static QLineEdit* field();
    // What Return and the button do.
    static void submit();
};
