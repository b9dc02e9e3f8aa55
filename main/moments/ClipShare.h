#pragma once

#include "moments/SharedItem.h"

#include <optional>

// Sends the partner what is on the clipboard.
class ClipShare {
  public:
    // A sent item for the clipboard's text, or none when there is nothing to send.
    static std::optional<SharedItem> readClipboard();
    // Keeps the item in the drawer, records it in the history of sent items
    // (which hands it to the cloud client) and counts a share.
    static void sendCurrentClipboard();
};
