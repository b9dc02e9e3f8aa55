#pragma once

#include "characters/CharacterExchange.h"
#include "platform/Task.h"
#include "stage/DefaultCharacter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// What the character choice window shows and does, without widgets: the
// selected card, the first-use language pick, and storing the choice.
// `changed` fires after every change.
class AvatarChoice : public QObject {
    Q_OBJECT
  public:
    AvatarChoice(CharacterExchange& exchange, bool firstRun, QObject* parent = nullptr);

    bool firstRun() const { return firstRun_; }
    const std::optional<DefaultCharacter>& choice() const { return choice_; }
    bool personal() const { return personal_; }
    const std::optional<QString>& message() const { return message_; }
    bool hasSelection() const { return personal_ || choice_.has_value(); }
    bool selected(DefaultCharacter character) const { return !personal_ && choice_ == character; }

    void tapBuiltIn(DefaultCharacter character);
    // True when the creation window should open and this one close.
    bool tapPersonal();
    // The confirm button; true once the window may close.
    Task<bool> apply();
    // The language menu: another language is stored and the program restarts.
    void pickLanguage(const QString& code);

    // Restarts the program; tests put a recorder here.
    std::function<void()> relaunch;

  signals:
    void changed();

  private:
    CharacterExchange& exchange_;
    bool firstRun_;
    std::optional<DefaultCharacter> choice_;
    bool personal_;
    std::optional<QString> message_;
};
