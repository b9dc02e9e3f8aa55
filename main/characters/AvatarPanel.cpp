#include "characters/AvatarPanel.h"

#include "platform/RunLoop.h"

void AvatarPanel::show(bool, std::function<void()> onClose) {
    // No window opens yet; closing at once keeps the caller's sequence going.
    if (onClose) wait(0, std::move(onClose));
}
