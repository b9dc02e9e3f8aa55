/*
 * Follows drawn characters and built-in choices between this device, the backend and the partner.
 * Requests pass through a proxy that records them and can replace single replies, while a missing
 * canned answer leaves the request to the real backend. Creating a character calls the drawing
 * function, lists the sheets in storage, downloads two of them and installs the sliced sprites.
 * The partner acts through direct calls that bypass the exchange under test, and the sync calls
 * then have to bring the local store in line. Signals and recorded requests show that nothing is
 * announced or fetched without need.
 */
#include "CharacterFixture.h"

#include "characters/CharacterExchange.h"
#include "characters/CharacterStore.h"
#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "stage/DefaultCharacter.h"
#include "support/ImageFixtures.h"

#include <QJsonArray>
#include <QPainter>
#include <QSignalSpy>

using namespace charactertest;
using Owner = CharacterStore::Owner;
using Info = CharacterExchange::CharacterInfo;

namespace {

class CharacterExchangeTest : public charactertest::CharacterFixture {};

}  // namespace

TEST_F(CharacterExchangeTest, CreatedCharactersAreInstalledListedAndActivated) {
    const auto first = await(exchange->createCharacter(photo()));
    ASSERT_TRUE(first) << first.error().description().toStdString();
    EXPECT_EQ(CharacterStore::installedID(Owner::mine), *first);
    // Poses come from both sheets, so a sprite for each of them shows that both were downloaded
    // and sliced.
    for (const QString& pose : CharacterSlicer::sheet1Poses() + CharacterSlicer::sheet2Poses()) {
        EXPECT_TRUE(CharacterStore::sprite(pose, Owner::mine)) << pose.toStdString();
    }
    // Listed under the user's folder, then both sheets fetched from it.
    const QList<Seen> listed = proxy->to("/storage/v1/object/list/characters");
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].json().value("prefix").toString(), me + "/" + *first + "/");
    EXPECT_EQ(requestsTo("/storage/v1/object/authenticated/characters/" + me.toUtf8() + "/" +
                         first->toUtf8() + "/sheet"),
              2);

    // Creating another character makes it the active one and keeps the earlier one in the list.
    const auto second = await(exchange->createCharacter(photo()));
    ASSERT_TRUE(second);
    const QList<Info> mine = await(exchange->myCharacters());
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine[0].id, *second);  // newest first
    EXPECT_TRUE(mine[0].active);
    EXPECT_EQ(mine[1].id, *first);
    EXPECT_FALSE(mine[1].active);

    // Going back to an older character has to install it on this device again, besides marking it
    // active on the server.
    ASSERT_TRUE(await(exchange->activateCharacter(*first)));
    EXPECT_EQ(CharacterStore::installedID(Owner::mine), *first);
    // Still at index 1: the list is ordered by creation, not by which character is active.
    EXPECT_TRUE(await(exchange->myCharacters())[1].active);

    // Watched from here so that the installs above are not counted; removing the character gives
    // exactly one signal.
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixCharacterChanged);
    ASSERT_TRUE(await(exchange->activateCharacter(std::nullopt)));
    EXPECT_FALSE(CharacterStore::installedID(Owner::mine));
    EXPECT_EQ(changed.count(), 1);
    // Without a pair nothing is announced.
    EXPECT_EQ(cloud->pendingCount(), 0);
}

// The rows fail at two stages. A bad reply from the drawing function gives the drawing text or the
// server's own message, and a bad listing gives the text for missing sheets. In none of them is a
// character left installed.
TEST_F(CharacterExchangeTest, RepliesThatCannotBeInstalledFailWithTheirTexts) {
    const QString notFound = "Karakter sayfaları bulunamadı";
    struct Row {
        const char* name;
        std::optional<Canned> function;  // none: the real drawing
        std::optional<Canned> listing;   // none: the real listing
        QString text;
        // Zero in each row: both sheet names are checked before the first download. With a good
        // sheet1.png and a sheet2 name that leaves the folder, not even sheet1.png is fetched.
        int downloads = 0;
    } rows[] = {
        {"an id that is a number", json(QJsonObject{{"id", 5}}), {}, "Karakter çizilemedi"},
        {"an id that leaves its folder",
         json(QJsonObject{{"id", "../x"}}),
         {},
         "Karakter çizilemedi"},
        {"too many requests",
         json(QJsonObject{{"message", "Çok fazla karakter isteği. Bir dakika sonra tekrar dene."}},
              429),
         {},
         "Çok fazla karakter isteği. Bir dakika sonra tekrar dene."},
        {"a listing that is an object", {}, json(QJsonObject{{"name", "sheet1.png"}}), notFound},
        {"no second sheet", {}, json(QJsonArray{QJsonObject{{"name", "sheet1.png"}}}), notFound},
        {"a sheet name that leaves the folder",
         {},
         json(QJsonArray{QJsonObject{{"name", "sheet1.png"}},
                         QJsonObject{{"name", "sheet2.png/../../x"}}}),
         notFound},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Forgets the requests of the previous row, so the download count below belongs to this
        // row alone.
        proxy->clear();
        proxy->answer = [&row](const Seen& seen) -> std::optional<Canned> {
            if (seen.path() == "/functions/v1/character") return row.function;
            if (seen.path() == "/storage/v1/object/list/characters") return row.listing;
            return std::nullopt;
        };
        const auto made = await(exchange->createCharacter(photo()));
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().description(), row.text);
        EXPECT_EQ(requestsTo("/storage/v1/object/authenticated/"), row.downloads);
        EXPECT_FALSE(CharacterStore::installedID(Owner::mine));
    }
    // The HTTP status is kept beside the text, so a caller can still tell a 429 from other
    // failures.
    EXPECT_EQ(CharacterExchange::CharacterError::failed("x", 429).status(), 429);
}

TEST_F(CharacterExchangeTest, TheFirstSheetIsTheFirstNameStartingWithSheet1Dot) {
    // sheet10.png begins with "sheet1" but not with "sheet1.".
    proxy->answer = [](const Seen& seen) -> std::optional<Canned> {
        if (seen.path() == "/storage/v1/object/list/characters") {
            return json(QJsonArray{QJsonObject{{"name", "sheet2.png"}},
                                   QJsonObject{{"name", "sheet1.webp"}},
                                   QJsonObject{{"name", "sheet10.png"}}});
        }
        // The listed names are made up, so storage has no such files; any sheet asked for gets the
        // same usable picture.
        if (seen.path().startsWith("/storage/v1/object/authenticated/")) {
            return Canned{200, greenSheet(), "image/png"};
        }
        return std::nullopt;
    };
    const auto made = await(exchange->createCharacter(photo()));
    ASSERT_TRUE(made) << made.error().description().toStdString();
    QList<QByteArray> names;
    for (const Seen& seen : proxy->seen()) {
        if (seen.path().startsWith("/storage/v1/object/authenticated/"))
            names << seen.path().mid(seen.path().lastIndexOf('/') + 1);
    }
    // Comparing the whole list also fixes the order: sheet1 is fetched first although the listing
    // names sheet2 before it, and sheet10.png is not fetched at all.
    EXPECT_EQ(names, (QList<QByteArray>{"sheet1.webp", "sheet2.png"}));
}

TEST_F(CharacterExchangeTest, ThePartnersCharacterFollowsTheirActiveOne) {
    const DirectSession partner = pairUp();
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixCharacterChanged);
    // A partner without a drawn character is no change, so nothing is installed and no signal is
    // sent.
    await(exchange->syncPartnerCharacter(false));
    EXPECT_FALSE(CharacterStore::installedID(Owner::partner));
    EXPECT_EQ(changed.count(), 0);

    const QString theirs = partnerCreates(partner);
    await(exchange->syncPartnerCharacter(false));
    EXPECT_EQ(CharacterStore::installedID(Owner::partner), theirs);
    EXPECT_TRUE(CharacterStore::sprite("05_envelope", Owner::partner));

    // The same id is fetched again only when forced.
    proxy->clear();
    await(exchange->syncPartnerCharacter(false));
    // With the id already installed, neither the listing nor a sheet is requested.
    EXPECT_EQ(requestsTo("/storage/"), 0);
    await(exchange->syncPartnerCharacter(true));
    // Two downloads, one for each sheet.
    EXPECT_EQ(requestsTo("/storage/v1/object/authenticated/characters/"), 2);

    // A row of anyone but the partner is never taken for theirs.
    proxy->answer = [](const Seen& seen) -> std::optional<Canned> {
        if (seen.path() != "/rest/v1/characters") return std::nullopt;
        return json(QJsonArray{QJsonObject{{"id", "c-1"},
                                           {"user_id", "someone-else"},
                                           {"active", true},
                                           {"created_at", "2026-01-01T00:00:00Z"}}});
    };
    // The foreign row is active and well formed, so only its user id rules it out. It counts as
    // the partner having no character, which removes the one installed before.
    await(exchange->syncPartnerCharacter(true));
    EXPECT_FALSE(CharacterStore::installedID(Owner::partner));
    proxy->answer = nullptr;

    // No force is needed here: the character was removed above, so the partner's id no longer
    // matches an installed one.
    await(exchange->syncPartnerCharacter(false));
    EXPECT_EQ(CharacterStore::installedID(Owner::partner), theirs);
    // Dividing by 100 accepts any 2xx status, for example 204 / 100 = 2.
    ASSERT_EQ(
        callDirectly(backendAddress(), partner, "POST", "/rest/v1/rpc/deactivate_character").first /
            100,
        2);
    await(exchange->syncPartnerCharacter(false));
    EXPECT_FALSE(CharacterStore::installedID(Owner::partner));
}

TEST_F(CharacterExchangeTest, NothingIsSyncedBeforeThePairIsConfirmed) {
    // Gives the avatar sync something it would write, so that the absence of requests is due to
    // the missing pair.
    DefaultCharacters::setMine(DefaultCharacter::dog);
    proxy->clear();
    await(exchange->syncPartnerCharacter(true));
    await(exchange->syncAvatars());
    EXPECT_TRUE(proxy->seen().isEmpty());
    // Listing needs no pair; a row without a user id is left out.
    proxy->answer = [](const Seen& seen) -> std::optional<Canned> {
        if (seen.path() != "/rest/v1/characters") return std::nullopt;
        // The first row has neither an active flag nor a date, which must read as inactive and as
        // created now.
        return json(
            QJsonArray{QJsonObject{{"id", "a"}, {"user_id", "u"}}, QJsonObject{{"id", "b"}}});
    };
    const QList<Info> listed = await(exchange->myCharacters());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, "a");
    EXPECT_FALSE(listed[0].active);
    EXPECT_LE(qAbs(listed[0].created.secsTo(RunLoop::now())), 5);  // no date: now
}

TEST_F(CharacterExchangeTest, BuiltInChoicesAreWrittenOncePerChoiceAndReadFromThePartner) {
    const DirectSession partner = pairUp();
    // Counts only PATCH requests; reads of the same path are left out.
    const auto writes = [&] {
        int n = 0;
        for (const Seen& seen : proxy->to("/rest/v1/members")) n += seen.method == "PATCH";
        return n;
    };
    DefaultCharacters::setMine(DefaultCharacter::dog);
    proxy->clear();
    await(exchange->syncAvatars());
    await(exchange->syncAvatars());
    // The second sync finds the choice already written and sends nothing.
    EXPECT_EQ(writes(), 1);
    DefaultCharacters::setMine(DefaultCharacter::panda);
    await(exchange->syncAvatars());
    EXPECT_EQ(writes(), 2);
    // Three syncs but two events: the partner is told once for each choice written.
    ASSERT_TRUE(waitUntil([&] { return eventsSeenBy(partner).size() == 2; }));
    for (const QJsonObject& event : eventsSeenBy(partner)) {
        EXPECT_EQ(event.value("kind").toString(), "character");
    }

    // Created after the own choices were made, so only changes of the partner's choice are
    // counted.
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixCharacterChanged);
    // Writes as the partner, straight to the backend. A JSON null clears the choice. A failed
    // assertion in here leaves only the lambda, not the test.
    const auto setTheirs = [&](const QJsonValue& avatar) {
        const auto written =
            callDirectly(backendAddress(), partner, "PATCH",
                         "/rest/v1/members?user_id=eq." + partner.userID, {{"avatar", avatar}});
        ASSERT_EQ(written.first / 100, 2) << written.second.constData();
    };
    setTheirs("cat");
    await(exchange->syncAvatars());
    EXPECT_EQ(DefaultCharacters::partner(), DefaultCharacter::cat);
    await(exchange->syncAvatars());
    // The repeated sync read the same cat again and must not signal a second time.
    EXPECT_EQ(changed.count(), 1);
    setTheirs(QJsonValue::Null);
    await(exchange->syncAvatars());
    EXPECT_FALSE(DefaultCharacters::partner());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(CharacterExchangeTest, APairedPartnerIsToldOfEveryChangeOfTheDrawnCharacter) {
    const DirectSession partner = pairUp();
    const auto made = await(exchange->createCharacter(photo()));
    ASSERT_TRUE(made);
    ASSERT_TRUE(await(exchange->activateCharacter(std::nullopt)));
    // Polled because the events may still be on their way when the calls above return. One is for
    // the creation and one for the removal.
    ASSERT_TRUE(waitUntil([&] { return eventsSeenBy(partner).size() == 2; }));
    const QList<QJsonObject> events = eventsSeenBy(partner);
    EXPECT_EQ(events[0].value("kind").toString(), "character");
    // A new character names itself, so the partner's side can announce it.
    EXPECT_EQ(events[0].value("payload").toObject().value("ref").toString(), *made);
    // A removal has no new character to name, so its event carries no ref.
    EXPECT_EQ(events[1].value("kind").toString(), "character");
    EXPECT_FALSE(events[1].value("payload").toObject().contains("ref"));
}
