#include "app/RelaunchParts.h"

#include "app/Shell.h"
#include "characters/CharacterPanel.h"
#include "home/HomePage.h"
#include "keepsakes/BoxPanel.h"
#include "keepsakes/BoxSelection.h"
#include "keepsakes/CountdownPanel.h"
#include "keepsakes/KeepsakeReplay.h"
#include "moments/JourneyBar.h"
#include "notes/ReadingCard.h"
#include "notes/ReminderStore.h"
#include "platform/Json.h"
#include "platform/Relaunch.h"
#include "platform/RunLoop.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

namespace {

bool shown(const QWidget* window) {
    return window && window->isVisible();
}

// A window that opens with no argument: kept as `true` while it is open.
Relaunch::Part window(const QString& name, QWidget* (*current)(), void (*show)()) {
    return {name, [current] { return shown(current()) ? QJsonValue(true) : QJsonValue(); },
            [show](const QJsonValue& value) {
                if (value.toBool()) show();
            }};
}

}  // namespace

namespace RelaunchParts {

void keep(Shell& shell) {
    Relaunch& relaunch = Relaunch::shared();
    QPointer<Shell> weak(&shell);

    relaunch.keep({"home",
                   [weak]() -> QJsonValue {
                       const auto page = weak ? weak->openHomePage() : std::nullopt;
                       return page ? QJsonValue(HomePages::rawValue(*page)) : QJsonValue();
                   },
                   [weak](const QJsonValue& value) {
                       const auto page = HomePages::fromRaw(value.toString());
                       if (weak && page) weak->showHomeOn(*page);
                   }});

    // The bar keeps its start, so the walker stands where it stood and the
    // minutes go on counting down; a trip that ended meanwhile is not shown.
    relaunch.keep({"trip",
                   []() -> QJsonValue {
                       const JourneyBar& bar = JourneyBar::shared();
                       if (!bar.isActive() || !bar.ticking()) return {};
                       return QJsonObject{{"began", Json::fromDate(bar.began())},
                                          {"eta", Json::fromDate(bar.eta())}};
                   },
                   [](const QJsonValue& value) {
                       const auto began = Json::toDate(value["began"]);
                       const auto eta = Json::toDate(value["eta"]);
                       if (!began || !eta || *eta <= RunLoop::now() || *began > *eta) return;
                       JourneyBar::shared().start(*eta, *began);
                   }});

    relaunch.keep({"box",
                   []() -> QJsonValue {
                       const BoxSelection* selection = BoxPanel::selection();
                       if (!shown(BoxPanel::window()) || !selection) return {};
                       return BoxTabs::rawValue(selection->tab());
                   },
                   [](const QJsonValue& value) {
                       if (const auto tab = BoxTabs::fromRaw(value.toString()))
                           BoxPanel::show(*tab);
                   }});
    relaunch.keep(window("countdown", &CountdownPanel::current, &CountdownPanel::show));
    relaunch.keep(window("character", &CharacterPanel::current, &CharacterPanel::show));

    // The letter on the card being read opens again as a card that stays
    // until it is closed: as it is stored, so an answer given is kept.
    relaunch.keep({"card",
                   []() -> QJsonValue {
                       const std::shared_ptr<ReadingCard> card = ReadingCard::current();
                       if (!card || card->finished()) return {};
                       return Json::uuidText(card->reminder().id);
                   },
                   [](const QJsonValue& value) {
                       const auto id = Json::uuid(value);
                       const auto letter =
                           id ? ReminderStore::shared().reminder(*id) : std::nullopt;
                       if (letter) KeepsakeReplay::show(*letter);
                   }});
}

}  // namespace RelaunchParts
