/*
 * Checks what the home model counts, words and stores. The unseen count is drawn from several
 * shared places: the letters in ReminderStore, the envelopes in SealedTray, the seen date in
 * Settings and the games waiting in GameStore; the tests change those places and then ask the
 * model. Setters are checked the other way, by reading the value back from the module that owns
 * it. HomeFixture gives each test a fresh settings file, and the tests that depend on the time fix
 * it first, with Clock or by hand.
 */
#include "app/EdgeBadge.h"
#include "app/Quiet.h"
#include "app/Shield.h"
#include "games/GameStore.h"
#include "games/Side.h"
#include "home/HomeFixture.h"
#include "home/HomeModel.h"
#include "notes/DeliveryPolicy.h"
#include "notes/ReadingActions.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "stage/PanelTheme.h"
#include "stage/Sfx.h"
#include "stage/Sprites.h"
#include "support/TestEnv.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

class HomeModelTest : public HomeFixture {};

// Istanbul local time on 2 March 2026 (UTC+3).
QDateTime local(int day, int hour, int minute = 0) {
    // A named zone keeps these moments independent of the machine's own zone.
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone("Europe/Istanbul"));
}

Reminder letter(const QDateTime& due, Reminder::Kind kind = Reminder::Kind::partner) {
    Reminder r;
    r.kind = kind;
    r.text = "Merhaba";
    r.due = due;
    r.delivered = true;
    return r;
}

// Noon in Istanbul is 09:00 UTC. The destructor restores real time even when an ASSERT leaves the
// test early.
struct Clock {
    Clock() { RunLoop::useVirtualTime(local(2, 12).toUTC()); }
    ~Clock() { RunLoop::useRealTime(); }
};

}  // namespace

TEST_F(HomeModelTest, UnseenCountsNewPartnerLettersSealedOnesOnceAndWaitingGames) {
    Clock clock;
    ReminderStore& store = ReminderStore::shared();
    // The dividing line between seen and new: the letter of 08:00 falls before it, the one of
    // 10:00 after.
    Settings::set(Storage::key("incomingSeenAt"), local(2, 9));
    store.add(letter(local(2, 8)));                         // seen
    store.add(letter(local(2, 10)));                        // new
    store.add(letter(local(2, 11), Reminder::Kind::mine));  // own letters never count
    Reminder sealed = letter(local(2, 11, 30));
    store.add(sealed);
    SealedTray::shared().add(sealed);  // new and sealed: counted once, as sealed

    HomeModel model;
    EXPECT_EQ(model.sealed(), 1);
    EXPECT_EQ(model.unseen(), 2) << "one new letter and one sealed envelope";
    EXPECT_EQ(HomeModel::unseenCount(), 2);
    EXPECT_EQ(model.incoming().size(), 2) << "the sealed letter is not listed until opened";

    GameStore::shared().answerDaily("Deniz", Side::partner);
    ASSERT_EQ(GameStore::shared().needsYou(Side::me).size(), 1);
    EXPECT_EQ(HomeModel::unseenCount(), 3) << "the badge counts the waiting game";
    EXPECT_EQ(model.unseen(), 2) << "the inbox does not";

    model.markSeen();
    // Marking seen at 12:00 covers the letter of 10:00 but not the envelope; the badge adds the
    // waiting game, 1 + 1 = 2.
    EXPECT_EQ(model.unseen(), 1) << "only the envelope still counts";
    EXPECT_EQ(HomeModel::unseenCount(), 2);
}

TEST_F(HomeModelTest, LettersReadOrAnsweredOnTheirCardAreNotNew) {
    Clock clock;
    Settings::set(Storage::key("incomingSeenAt"), local(2, 9));
    Reminder read = letter(local(2, 10));
    read.done = true;
    Reminder answered = letter(local(2, 10, 30));
    answered.reply = "Olur";
    ReminderStore::shared().add(read);
    ReminderStore::shared().add(answered);
    ReminderStore::shared().add(letter(local(2, 11)));
    // Three letters are newer than the seen date, but the done one and the replied one drop out.
    EXPECT_EQ(HomeModel::unseenCount(), 1);
    HomeModel model;
    EXPECT_EQ(model.unseen(), 1);
}

TEST_F(HomeModelTest, ALetterWhoseCardLeftByItselfCountsUntilItIsRead) {
    Clock clock;
    Settings::set(Storage::key("incomingSeenAt"), local(2, 9));
    const Reminder arrived = letter(local(2, 10));
    ReminderStore::shared().add(arrived);
    ReadingActions(arrived).leftAlone(false);
    EXPECT_EQ(HomeModel::unseenCount(), 1) << "the edge badge";
    HomeModel model;
    EXPECT_EQ(model.unseen(), 1) << "the inbox";

    // Looking at the inbox, or a day later, does not read it.
    model.markSeen();
    // The letter is from 10:00 and the inbox was marked seen at 12:00, yet it still counts: a
    // letter left alone does not go by the seen date.
    EXPECT_EQ(model.unseen(), 1);
    RunLoop::advance(24 * 3600);
    EXPECT_EQ(HomeModel::unseenCount(), 1);

    // Opened from the inbox and closed.
    ReadingActions(arrived).putAway();
    EXPECT_EQ(HomeModel::unseenCount(), 0);
    EXPECT_EQ(model.unseen(), 0);
}

TEST_F(HomeModelTest, WithoutASeenDateOrWithAnUnreadableOneEveryLetterIsNew) {
    Clock clock;
    ReminderStore::shared().add(letter(local(1, 8)));
    ReminderStore::shared().add(letter(local(2, 8)));
    EXPECT_EQ(HomeModel::unseenCount(), 2);
    // Text that is no date is treated like a missing one, so letters show as new rather than being
    // hidden.
    Settings::set(Storage::key("incomingSeenAt"), QString("dün"));
    EXPECT_EQ(HomeModel::unseenCount(), 2);
    HomeModel model;
    EXPECT_EQ(model.unseen(), 2);
}

TEST_F(HomeModelTest, GreetingFollowsTheHour) {
    // The rows sit on both sides of the changes at 5, 12, 18 and 23 o'clock: 11:59 is still
    // Günaydın, 12:00 is not.
    const struct {
        int hour, minute;
        const char* greeting;
    } rows[] = {{4, 59, "İyi geceler"},   {5, 0, "Günaydın"},     {11, 59, "Günaydın"},
                {12, 0, "İyi günler"},    {17, 59, "İyi günler"}, {18, 0, "İyi akşamlar"},
                {22, 59, "İyi akşamlar"}, {23, 0, "İyi geceler"}, {0, 0, "İyi geceler"}};
    for (const auto& r : rows) {
        RunLoop::useVirtualTime(local(2, r.hour, r.minute).toUTC());
        EXPECT_EQ(HomeModel::greeting(), r.greeting) << r.hour << ":" << r.minute;
    }
    RunLoop::useRealTime();
}

TEST_F(HomeModelTest, WhenNamesTodayAndYesterdayElseDayAndMonth) {
    Clock clock;  // 2 March, 12:00
    // Calendar days decide, not elapsed hours: 1 March 00:01 is almost 36 hours before the clock's
    // noon and still reads Dün, while 14:05 is ahead of it and still reads Bugün. The year is not
    // shown.
    const struct {
        QDateTime date;
        const char* text;
    } rows[] = {
        {local(2, 14, 5), "Bugün 14:05"},
        {local(2, 0, 0), "Bugün 00:00"},
        {local(1, 23, 59), "Dün 23:59"},
        {local(1, 0, 1), "Dün 00:01"},
        {QDateTime(QDate(2026, 2, 28), QTime(9, 40), QTimeZone("Europe/Istanbul")),
         "28 Şubat 09:40"},
        {local(3, 9, 40), "3 Mart 09:40"},  // tomorrow reads as a date too
        {QDateTime(QDate(2025, 12, 31), QTime(23, 0), QTimeZone("Europe/Istanbul")),
         "31 Aralık 23:00"},
    };
    for (const auto& r : rows) EXPECT_EQ(HomeModel::when(r.date), r.text) << r.text;
}

TEST_F(HomeModelTest, ListPreviewShowsThreeEntriesAndCountsTheRest) {
    const struct {
        QStringList open;
        const char* preview;
    } rows[] = {
        {{}, ""},
        {{"Süt"}, "Süt"},
        {{"Süt", "Ekmek", "Yumurta"}, "Süt · Ekmek · Yumurta"},
        {{"Süt", "Ekmek", "Yumurta", "Peynir"}, "Süt · Ekmek · Yumurta · +1"},
        {{"Süt", "Ekmek", "Yumurta", "Peynir", "Çay"}, "Süt · Ekmek · Yumurta · +2"},
    };
    // Beyond three entries the rest become a number: five entries show three and +2.
    for (const auto& r : rows) EXPECT_EQ(HomeModel::preview(r.open), r.preview) << r.preview;
}

TEST_F(HomeModelTest, SizePresetIsTheFirstWithinAThousandthElseTheMiddle) {
    // The presets are 0.34, 0.44 and 0.54. 0.4401 is 0.0001 off and 0.3395 is 0.0005 off, so both
    // match; 0.5 and 2 are near none and give the middle, 1.
    const struct {
        double scale;
        int index;
    } rows[] = {{0.34, 0}, {0.44, 1}, {0.4401, 1}, {0.54, 2}, {0.5, 1}, {0.3395, 0}, {2, 1}};
    for (const auto& r : rows) EXPECT_EQ(HomeModel::sizeIndexFor(r.scale), r.index) << r.scale;
}

TEST_F(HomeModelTest, EveryMirroredSettingIsWrittenThroughToItsOwner) {
    HomeModel model;
    model.setNightQuiet(false);
    EXPECT_FALSE(Quiet::nightEnabled());
    model.setNightQuiet(true);
    EXPECT_TRUE(Quiet::nightEnabled());

    model.setAlwaysSeal(true);
    EXPECT_TRUE(Shield::alwaysSeal());

    model.setAnimation(AnimationStyle::simple);
    EXPECT_EQ(DeliveryPolicy::animation(), AnimationStyle::simple);

    model.setSizeIndex(2);
    EXPECT_DOUBLE_EQ(Sprites::scale(), 0.54);
    model.setSizeIndex(7);  // not a preset: nothing changes
    EXPECT_EQ(model.sizeIndex(), 2);
    EXPECT_DOUBLE_EQ(Sprites::scale(), 0.54);
    model.setSizeIndex(1);

    model.setSound(false);
    EXPECT_FALSE(Sfx::enabled());
    model.setSound(true);
    EXPECT_TRUE(Sfx::enabled());

    model.setTheme(PanelTheme::dark);
    EXPECT_EQ(PanelThemes::current(), PanelTheme::dark);
    // The theme is stored as this word; another word would not match settings files already
    // written.
    EXPECT_EQ(Settings::string("panelTheme"), "Koyu");
    model.setTheme(PanelTheme::light);

    model.setEdgeBadge(false);
    EXPECT_FALSE(EdgeBadge::enabled());
    model.setEdgeBadge(true);
    EXPECT_TRUE(EdgeBadge::enabled());
}

TEST_F(HomeModelTest, PartnerNameIsStoredTrimmedAndRemovedWhenBlank) {
    HomeModel fresh;
    EXPECT_EQ(fresh.partnerName(), "Sevgilin") << "nothing stored yet";

    const struct {
        const char* typed;
        std::optional<QString> stored;
    } rows[] = {
        {"Deniz", "Deniz"}, {"  Deniz\t ", "Deniz"}, {"   ", std::nullopt},
        {"", std::nullopt}, {"Ada\n", "Ada\n"},  // line breaks are not trimmed
    };
    for (const auto& r : rows) {
        fresh.setPartnerName(r.typed);
        // The model keeps the text as typed while the stored copy is trimmed, so a trailing space
        // typed before a second word is not taken away.
        EXPECT_EQ(fresh.partnerName(), r.typed) << "shown as typed";
        // A blank name removes the key instead of storing an empty string, so the default name can
        // apply again.
        EXPECT_EQ(Settings::optionalString("partnerName"), r.stored) << r.typed;
    }
    Settings::set("partnerName", QString("Ece"));
    // The model holds its own copy, so a name stored from elsewhere is read in with reload.
    fresh.reload();
    EXPECT_EQ(fresh.partnerName(), "Ece");
    HomeModel later;
    EXPECT_EQ(later.partnerName(), "Ece");
}

TEST_F(HomeModelTest, HeadshotIsTheTopSquareOfThePeekPose) {
    const QImage shot = HomeModel::headshot();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), shot.height());
}

// The badge's letters are counted from the store's changes; after each kind
// of change the count is what walking every letter gives.
TEST_F(HomeModelTest, UnseenCountFollowsEveryChangeAsACountOfEveryLetterWould) {
    Clock clock;
    ReminderStore& store = ReminderStore::shared();
    // A count from scratch to check the model's against. Sealed letters are skipped in the loop
    // and come in through the tray's count, so they are not counted twice; without a readable seen
    // date the epoch stands in, which makes these letters new.
    const auto recount = [&] {
        const QDateTime seen = Settings::date(Storage::key("incomingSeenAt"))
                                   .value_or(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
        int n = 0;
        for (const Reminder& r : store.letters()) {
            n += r.kind == Reminder::Kind::partner && !r.sealed.value_or(false) && r.due > seen &&
                 !r.done && !r.reply;
        }
        return n + SealedTray::shared().count();
    };
    Settings::set(Storage::key("incomingSeenAt"), local(2, 9));
    const Reminder early = letter(local(2, 8)), late = letter(local(2, 10));
    // Due at 12:00, exactly the clock's time, so the later store.check() can deliver it.
    Reminder waiting = letter(local(2, 12));
    waiting.delivered = false;
    // The steps build on one another, so their order matters. early is answered before the seen
    // date moves back to 1 March, so its reply, not its date, keeps it out of the count.
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"letters before and after the inbox was seen",
         [&] { store.add(early), store.add(late), store.add(letter(local(2, 11))); }},
        {"one not yet delivered", [&] { store.add(waiting); }},
        {"delivered", [&] { store.check(); }},
        {"sealed", [&] { SealedTray::shared().add(late); }},
        {"read", [&] { store.markDone(waiting.id); }},
        {"answered", [&] { store.update(early.id, [](Reminder& r) { r.reply = "Olur"; }); }},
        {"deleted", [&] { HomeModel::deleteLetter(late.id); }},
        {"the inbox seen earlier",
         [&] { Settings::set(Storage::key("incomingSeenAt"), local(1, 0)); }},
        {"the inbox seen now", [&] { HomeModel().markSeen(); }},
    };
    for (const auto& step : steps) {
        // Comparing after each change names the step that went wrong; at the end, two errors could
        // cancel out.
        step.change();
        EXPECT_EQ(HomeModel::unseenCount(), recount()) << step.name;
    }
}
