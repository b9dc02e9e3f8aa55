#pragma once

#include <QList>
#include <QString>

#include <optional>

// The five built-in characters; the raw value names the sprite folder.
enum class DefaultCharacter { woman, man, cat, dog, panda };

namespace DefaultCharacters {

const QList<DefaultCharacter>& all();
QString rawValue(DefaultCharacter character);
// Exactly the five raw values, case-sensitive.
std::optional<DefaultCharacter> fromRaw(const QString& raw);
QString title(DefaultCharacter character);

// Shown when the owner whose character is shown has chosen none.
constexpr DefaultCharacter fallback = DefaultCharacter::cat;

// The user's choice under Storage::key("avatar.mine"); none when absent or unknown.
std::optional<DefaultCharacter> mine();
void setMine(std::optional<DefaultCharacter> character);
// The partner's choice under Storage::key("avatar.partner"); none removes the entry.
std::optional<DefaultCharacter> partner();
void setPartner(std::optional<DefaultCharacter> character);

}  // namespace DefaultCharacters
