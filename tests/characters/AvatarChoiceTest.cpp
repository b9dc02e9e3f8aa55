/*
 * Drives the avatar choice through its taps and its apply step, and compares its message with what
 * ends up stored. Built-in choices are kept on the device, while turning a drawn character off
 * also needs the server, which the fixture's proxy can make fail. The language choice is tested
 * with a counter in place of the relaunch.
 */
#include "CharacterFixture.h"

#include "characters/AvatarChoice.h"
#include "characters/CharacterStore.h"
#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"

#include <QSignalSpy>

using namespace charactertest;

namespace {

class AvatarChoiceTest : public CharacterFixture {};

}  // namespace

TEST_F(AvatarChoiceTest, TheOwnPhotoCardNeedsABuiltInCharacterFirst) {
    AvatarChoice choice(*exchange, true);
    EXPECT_FALSE(choice.hasSelection());
    EXPECT_FALSE(choice.tapPersonal());
    EXPECT_EQ(choice.message(),
              "Önce hazır bir karakter seç; fotoğraf karakterin hazır olana kadar o görünür.");
    EXPECT_FALSE(DefaultCharacters::mine());

    choice.tapBuiltIn(DefaultCharacter::dog);
    EXPECT_FALSE(choice.message());
    // Watched only from here, so the one signal counted comes from the personal tap, which stores
    // the dog selected before it.
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixCharacterChanged);
    EXPECT_TRUE(choice.tapPersonal());
    EXPECT_EQ(DefaultCharacters::mine(), DefaultCharacter::dog);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(AvatarChoiceTest, ABuiltInChoiceTurnsTheDrawnCharacterOff) {
    ASSERT_TRUE(await(exchange->createCharacter(photo())));
    AvatarChoice choice(*exchange, false);
    EXPECT_TRUE(choice.personal());
    // Confirming the drawn one changes nothing.
    EXPECT_TRUE(await(choice.apply()));
    EXPECT_TRUE(CharacterStore::installedID(CharacterStore::Owner::mine));

    choice.tapBuiltIn(DefaultCharacter::cat);
    // Only the deactivation fails; other requests get no canned answer. The built-in choice is
    // stored before that call, and the drawn character stays installed until it succeeds, so
    // applying again finishes the job.
    proxy->answer = [](const Seen& seen) -> std::optional<Canned> {
        if (seen.path() != "/rest/v1/rpc/deactivate_character") return std::nullopt;
        return json(QJsonObject{{"message", "Bakımdayız"}}, 503);
    };
    EXPECT_FALSE(await(choice.apply()));
    EXPECT_EQ(choice.message(), "Bakımdayız");
    EXPECT_EQ(DefaultCharacters::mine(), DefaultCharacter::cat);  // stored already
    EXPECT_TRUE(CharacterStore::installedID(CharacterStore::Owner::mine));

    proxy->answer = nullptr;
    EXPECT_TRUE(await(choice.apply()));
    EXPECT_FALSE(CharacterStore::installedID(CharacterStore::Owner::mine));
}

TEST_F(AvatarChoiceTest, PickingAnotherLanguageStoresItAndRestarts) {
    AvatarChoice choice(*exchange, true);
    int relaunches = 0;
    choice.relaunch = [&] { ++relaunches; };
    // Picking the language already in use must not relaunch.
    choice.pickLanguage(Lang::code());
    EXPECT_EQ(relaunches, 0);
    choice.pickLanguage("ja");
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(Lang::chosen(), "ja");
    EXPECT_EQ(T("Karakterim"), "自分のキャラ") << "the tables are read in the new language";
    // Removes the stored language so that it does not carry over into later tests.
    Settings::remove("appLanguage");
}
