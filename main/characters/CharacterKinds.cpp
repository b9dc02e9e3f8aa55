/*
 * Registers the handler that announces the partner's new character, and stays silent when a
 * character event carries no ref.
 */
#include "characters/CharacterKinds.h"

#include "platform/Lang.h"

void registerCharacterKinds(KindReceivers& receivers, std::function<void(const QString&)> announce,
                            std::function<QString()> partnerName) {
    receivers[EventKind::character] = {.play = [announce, partnerName](const CloudEvent& event) {
        if (!event.payload.ref) return;
        announce(T("✨ %@ yeni karakterini hazırladı", partnerName()));
    }};
}
