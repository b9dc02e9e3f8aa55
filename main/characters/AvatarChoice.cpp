/*
 * Holds the selection while the window is open and stores it only on confirmation or when the user
 * goes on to a photo character. Taps change the fields and emit changed(), from which the view
 * redraws itself; apply() then writes the built-in choice, switches off an installed personal
 * character and syncs.
 */
#include "characters/AvatarChoice.h"

#include "characters/CharacterStore.h"
#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/Relaunch.h"

#include <QPointer>

// An installed personal character wins over a stored built-in one: while personal_ is set,
// selected() is false for each built-in card even if choice_ has a value.
AvatarChoice::AvatarChoice(CharacterExchange& exchange, bool firstRun, QObject* parent)
    : QObject(parent),
      relaunch(&Relaunch::now),
      exchange_(exchange),
      firstRun_(firstRun),
      choice_(DefaultCharacters::mine()),
      personal_(CharacterStore::installedID(CharacterStore::Owner::mine).has_value()) {}

void AvatarChoice::tapBuiltIn(DefaultCharacter character) {
    choice_ = character;
    personal_ = false;
    message_.reset();
    emit changed();
}

bool AvatarChoice::tapPersonal() {
    if (!personal_ && !choice_) {
        message_ =
            T("Önce hazır bir karakter seç; fotoğraf karakterin hazır olana kadar o görünür.");
        emit changed();
        return false;
    }
    // Past the check above, choice_ is certain to hold a value here.
    if (!personal_) {
        // The built-in one stands for the user until the drawn one is ready.
        DefaultCharacters::setMine(choice_);
        emit NotificationHub::shared().vendrixCharacterChanged();
        exchange_.syncAvatars();
    }
    return true;
}

Task<bool> AvatarChoice::apply() {
    // Nothing to store: a personal character is in use already, or nothing was picked.
    if (personal_ || !choice_) co_return true;
    QPointer<AvatarChoice> self(this);
    DefaultCharacters::setMine(choice_);
    emit NotificationHub::shared().vendrixCharacterChanged();
    if (CharacterStore::installedID(CharacterStore::Owner::mine)) {
        const auto off = co_await exchange_.activateCharacter(std::nullopt);
        if (!off) {
            if (self) {
                // The built-in choice stays stored even so; false keeps the window open to show
                // why.
                message_ = off.error().description();
                emit changed();
            }
            co_return false;
        }
    }
    co_await exchange_.syncAvatars();
    co_return true;
}

void AvatarChoice::pickLanguage(const QString& code) {
    // Picking the current language again must not restart the program.
    if (code == Lang::code()) return;
    Lang::setCode(code);
    if (relaunch) relaunch();
}
