/*
 * Gives each built-in character its stored word and its title, and keeps two choices in the
 * settings, the user's and the partner's. One table serves both directions, so a word written by a
 * setter reads back as the same character. Nothing is cached here: each getter goes to the
 * settings again.
 */
#include "stage/DefaultCharacter.h"

#include "platform/Lang.h"
#include "platform/RawEnum.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

namespace {

// None has two sources: no entry under the key, or an entry whose text is not in the table.
std::optional<DefaultCharacter> read(const QString& name) {
    auto raw = Settings::optionalString(Storage::key(name));
    return raw ? DefaultCharacters::fromRaw(*raw) : std::nullopt;
}

// None is saved by removing the entry, so a later read finds nothing rather than an unknown word.
void write(const QString& name, std::optional<DefaultCharacter> character) {
    if (character) {
        Settings::set(Storage::key(name), DefaultCharacters::rawValue(*character));
    } else {
        Settings::remove(Storage::key(name));
    }
}

}  // namespace

namespace DefaultCharacters {

namespace {
// Built on the first call and shared afterwards. The words are what the settings hold, so changing
// one turns choices already saved under it into none.
const RawEnum<DefaultCharacter>& characters() {
    static const RawEnum<DefaultCharacter> table{{DefaultCharacter::woman, "woman"},
                                                 {DefaultCharacter::man, "man"},
                                                 {DefaultCharacter::cat, "cat"},
                                                 {DefaultCharacter::dog, "dog"},
                                                 {DefaultCharacter::panda, "panda"}};
    return table;
}
}  // namespace

const QList<DefaultCharacter>& all() {
    return characters().all();
}
QString rawValue(DefaultCharacter character) {
    return characters().raw(character);
}
std::optional<DefaultCharacter> fromRaw(const QString& raw) {
    return characters().parse(raw);
}

QString title(DefaultCharacter character) {
    switch (character) {
        case DefaultCharacter::woman:
            return T("Kadın");
        case DefaultCharacter::man:
            return T("Erkek");
        case DefaultCharacter::cat:
            return T("Kedi");
        case DefaultCharacter::dog:
            return T("Köpek");
        case DefaultCharacter::panda:
            return T("Panda");
    }
    return {};
}

std::optional<DefaultCharacter> mine() {
    return read("avatar.mine");
}
void setMine(std::optional<DefaultCharacter> character) {
    write("avatar.mine", character);
}
std::optional<DefaultCharacter> partner() {
    return read("avatar.partner");
}
void setPartner(std::optional<DefaultCharacter> character) {
    write("avatar.partner", character);
}

}  // namespace DefaultCharacters
