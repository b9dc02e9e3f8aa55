#pragma once

#include "platform/Services.h"

#include <QString>
#include <QStringList>

#include <functional>

// Standard blocking alert dialogs: the program comes forward first, the
// first button is the affirmative default, and every text is plain text
// (some come from the network).
namespace Alert {

enum class Style { informational, critical };

struct Dialog {
    QString message;
    QString informative{};
    // Empty: one translated "Tamam".
    QStringList buttons{};
    Style style = Style::informational;
};

// The chosen button's index, 0 for the first; closing the dialog counts as
// the last button.
int run(const Dialog& dialog);

// Tests answer here instead of a dialog.
std::function<int(const Dialog&)>& answerer();
// Where the answerer is kept: a service of the program.
Services::Maker state();

}  // namespace Alert
