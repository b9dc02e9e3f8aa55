#pragma once

#include "cloud/CloudCore.h"

#include <QString>

// The invitation as the inviting partner hands it on, and what a failed
// pairing call tells the user.
namespace Invitation {

// Two lines: the invite link, then the code and its 24 hours.
QString message(const QString& code);
// What a paste into the join field stands for: the first invite link inside
// it (the whole message above is the likeliest paste), else the text itself.
QString joinInput(const QString& text);
// Replaces the clipboard's content with the message.
void copy(const QString& code);
// The backend's refusals named by the words they contain, else the error
// itself after "Bağlanılamadı:".
QString errorText(const CloudError& error);

}  // namespace Invitation
