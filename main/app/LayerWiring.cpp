/*
 * Connects components that do not call each other directly, by filling the hooks they expose. Each
 * hook is reached through an accessor whose result is assigned to, either a function's address or
 * a small lambda. The lambdas look up their shared objects when they are called, not while
 * connecting. A hook takes effect from its assignment on, so whatever fires earlier misses it.
 */
#include "app/LayerWiring.h"

#include "app/CalendarWatcher.h"
#include "app/DevMode.h"
#include "app/PrivacyPanel.h"
#include "app/Quiet.h"
#include "app/ReportPanel.h"
#include "characters/CharacterStore.h"
#include "characters/CharacterView.h"
#include "cloud/SharedList.h"
#include "cloud/StampBook.h"
#include "devtools/Debug.h"
#include "games/GameStore.h"
#include "games/TurnHint.h"
#include "keepsakes/LettersTab.h"
#include "keepsakes/StampsTab.h"
#include "moments/GiftTray.h"
#include "moments/JourneyBar.h"
#include "moments/PhotoCard.h"
#include "moments/VoicePlayer.h"
#include "notes/ComposerPanel.h"
#include "notes/MorningCard.h"
#include "notes/PinBoard.h"
#include "notes/ReadingCard.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/Log.h"
#include "stage/HeartScene.h"
#include "stage/SceneDirector.h"
#include "stage/Sfx.h"
#include "stage/Shelf.h"
#include "stage/Sprites.h"
#include "stage/StageWindow.h"
#include "stage/Toast.h"

namespace {

// Turns the raw text used by the sprite hooks back into a CharacterStore owner; an empty result
// makes those hooks answer with nothing.
std::optional<CharacterStore::Owner> owner(const QString& raw) {
    return CharacterStore::fromRaw(raw);
}

}  // namespace

namespace LayerWiring {

void connect() {
    Sfx::quietRule() = &Quiet::nightMuted;
    SharedList::tickedHook() = [] { Sfx::play("Pop", 0.3f); };

    StageWindow::shownHook() = &Debug::scheduleSnapshots;
    // Both conditions are read at each scene start, so switching developer mode during a run takes
    // effect from the next scene.
    SceneDirector::startHook() = [](const QString& scene) {
        // The developer log: snapshot runs and developer mode.
        if (!Debug::snapshotDir().isEmpty() || DevMode::on()) logLine("scene start: " + scene);
    };
    HeartScene::caughtHook() = [] { StampBook::shared().count("hearts"); };
    // The edit holds the stamp by reference, so it is only valid while this hook is running.
    StampBook::letterHook() = [](const QUuid& letter, const QString& stamp) {
        ReminderStore::shared().update(letter, [&](Reminder& r) { r.stamp = stamp; });
    };
    ComposerPanel::developerMode() = &DevMode::on;
    TurnHint::developerMode() = &DevMode::on;
    // Copies just the start and title into the card's own event type, so the card needs to know
    // nothing of the calendar's.
    MorningCard::todayEvents() = [] {
        QList<MorningCard::Event> events;
        for (const auto& e : CalendarWatcher::shared().todayEvents())
            events << MorningCard::Event{e.start, e.title};
        return events;
    };
    PhotoCard::reportHook() = [](const QString& kind, const QString& excerpt) {
        ReportPanel::show(kind, excerpt);
    };

    // Assignment replaces what a slot held. The relayout list is likewise set as a whole, not
    // appended to, so a second connect() leaves three entries and not six.
    Shelf::Owners& shelf = Shelf::owners();
    shelf.journeyActive = [] { return JourneyBar::shared().isActive(); };
    shelf.sealedRowWidth = [] { return SealedTray::shared().rowWidth(); };
    shelf.pinCount = [] { return PinBoard::shared().count(); };
    shelf.relayout = {[] { SealedTray::shared().relayout(); },
                      [] { PinBoard::shared().relayout(); }, [] { GiftTray::shared().relayout(); }};

    // A received voice note plays through the one voice player.
    ReadingCard::Links& card = ReadingCard::links();
    card.playVoice = [](const QString& path) { VoicePlayer::shared().play(path); };
    card.toggleVoice = [](const QString& path) { VoicePlayer::shared().toggle(path); };

    Sprites::DrawnCharacters& drawn = Sprites::drawn();
    // Owners cross this boundary as raw strings: shownOwner gives one out, and the two hooks below
    // convert the string they receive back before asking the store.
    drawn.shownOwner = [] { return CharacterStore::rawValue(CharacterStore::shownOwner()); };
    drawn.installedID = [](const QString& raw) -> std::optional<QString> {
        if (auto o = owner(raw)) return CharacterStore::installedID(*o);
        return std::nullopt;
    };
    drawn.sprite = [](const QString& pose, const QString& raw) -> std::optional<QString> {
        if (auto o = owner(raw)) return CharacterStore::sprite(pose, *o);
        return std::nullopt;
    };

    GameStore::announcer() = &Toast::showNearMenuBar;
    CharacterView::privacyHook() = &PrivacyPanel::show;

    LettersTab::reportHook() = [](const QString& kind, const QString& excerpt) {
        ReportPanel::show(kind, excerpt);
    };
}

}  // namespace LayerWiring
