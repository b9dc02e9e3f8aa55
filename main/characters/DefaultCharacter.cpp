/*
 * Ties each built-in character to a fixed text name and to a title passed through T, and keeps two
 * optional choices in the settings. The setters go through write and rawValue to the store, and
 * the getters come back through read and fromRaw, so a stored text counts as a choice only if it
 * matches a raw name exactly.
 */
#include "characters/DefaultCharacter.h"

#include "cloud/Storage.h"
#include "platform/Settings.h"
#include "stage/Lang.h"

namespace {

// A missing setting and a text that matches no character both give nullopt, so callers can't tell
// them apart.
std::optional<DefaultCharacter> read(const QString& name) {
    auto raw = Settings::optionalString(Storage::key(name));
    return raw ? DefaultCharacters::fromRaw(*raw) : std::nullopt;
}

// An empty choice removes the key, so a later read finds nothing stored.
void write(const QString& name, std::optional<DefaultCharacter> character) {
    if (character) {
        Settings::set(Storage::key(name), DefaultCharacters::rawValue(*character));
    } else {
        Settings::remove(Storage::key(name));
    }
}

}  // namespace

namespace DefaultCharacters {

const QList<DefaultCharacter>& all() {
    static const QList<DefaultCharacter> characters{DefaultCharacter::woman, DefaultCharacter::man,
                                                    DefaultCharacter::cat, DefaultCharacter::dog,
                                                    DefaultCharacter::panda};
    return characters;
}

// The settings hold these texts: change one and choices saved under the old text read as none.
QString rawValue(DefaultCharacter character) {
    switch (character) {
        case DefaultCharacter::woman: return "woman";
        case DefaultCharacter::man: return "man";
        case DefaultCharacter::cat: return "cat";
        case DefaultCharacter::dog: return "dog";
        case DefaultCharacter::panda: return "panda";
    }
    return {};
}

// Searches all(), so a character left out of that list could be saved but not read back.
std::optional<DefaultCharacter> fromRaw(const QString& raw) {
    for (DefaultCharacter c : all()) {
        if (rawValue(c) == raw) return c;
    }
    return std::nullopt;
}

QString title(DefaultCharacter character) {
    switch (character) {
        case DefaultCharacter::woman: return T("Kadın");
        case DefaultCharacter::man: return T("Erkek");
        case DefaultCharacter::cat: return T("Kedi");
        case DefaultCharacter::dog: return T("Köpek");
        case DefaultCharacter::panda: return T("Panda");
    }
    return {};
}

std::optional<DefaultCharacter> mine() { return read("avatar.mine"); }
void setMine(std::optional<DefaultCharacter> character) { write("avatar.mine", character); }
std::optional<DefaultCharacter> partner() { return read("avatar.partner"); }
void setPartner(std::optional<DefaultCharacter> character) { write("avatar.partner", character); }

}  // namespace DefaultCharacters
